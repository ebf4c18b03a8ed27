#include "platform/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/number_text.h"
#include "platform/base_folders.h"

namespace tarvenix {

namespace {

namespace fs = std::filesystem;

fs::path temporaryFolder() {
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') return tmpdir;
    return "/tmp";
}

std::string octal(mode_t mode) {
    std::string digits;
    for (int shift = 9; shift >= 0; shift -= 3)
        digits += static_cast<char>('0' + ((mode >> shift) & 07));
    return digits;
}

// Why `folder` may not hold our socket, or nothing when it is a private folder of this user's.
std::string problemWith(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return "no puedo crearla";
    if (S_ISLNK(info.st_mode)) return "es un enlace simbólico";
    if (!S_ISDIR(info.st_mode)) return "no es una carpeta";
    if (info.st_uid != ::geteuid()) return "es de otro usuario";
    if ((info.st_mode & 07777) != S_IRWXU)
        return "no es privada (modo " + octal(info.st_mode) + ")";
    return {};
}

}  // namespace

RuntimeFolder runtimeFolder() {
    if (std::optional<fs::path> runtime = BaseFolders::runtimeHome()) return {*runtime, {}};
    const fs::path fallback = temporaryFolder() / ("tarvenix-" + NumberText::decimal(::getuid()));
    // An existing folder is never changed: only one made here is known to be ours throughout.
    ::mkdir(fallback.c_str(), S_IRWXU);
    const std::string problem = problemWith(fallback);
    if (problem.empty()) return {fallback, {}};
    return {{}, "la carpeta " + fallback.string() + " " + problem};
}

RuntimeFolder runtimeFolderForTray() {
    RuntimeFolder folder = runtimeFolder();
    if (!folder.path.empty()) return folder;
    std::string pattern =
        (temporaryFolder() / ("tarvenix-" + NumberText::decimal(::getuid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        folder.problem += "; tampoco puedo crear otra, así que no escucho a otros inicios";
        return folder;
    }
    folder.path = pattern;
    folder.madeForThisRun = true;
    folder.problem +=
        "; uso " + pattern + ", donde otros inicios y la línea de órdenes no me " + "encontrarán";
    return folder;
}

}  // namespace tarvenix
