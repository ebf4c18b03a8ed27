#include "fakes/home_files.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace tarvenix::testing {

namespace fs = std::filesystem;

bool writeFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::permissions(path, mode, ec);
    return !ec;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        found[entry.path().filename().string()] = readFile(entry.path()).value_or("");
    }
    return found;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

bool readableByOthers(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

}  // namespace tarvenix::testing
