#include "platform/files.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvenix::Files {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when the scope ends.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that a failing close (a deferred write error) can be seen.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr std::string_view kTempMarker = ".tarvenix-";

// `.<name>.tarvenix-XXXXXX`: recognisable, so a leftover can be found and removed.
std::string tempPattern(const fs::path& resolved) {
    return "." + resolved.filename().string() + std::string(kTempMarker) + "XXXXXX";
}

// Leftovers of our own pattern for this target whose last change is older than `staleAfter`.
void removeStaleTemporaries(const fs::path& resolved, std::chrono::seconds staleAfter) {
    const std::string prefix = "." + resolved.filename().string() + std::string(kTempMarker);
    std::error_code ec;
    fs::directory_iterator entries(resolved.parent_path().empty() ? "." : resolved.parent_path(),
                                   ec);
    if (ec) return;
    const auto cutoff = fs::file_time_type::clock::now() - staleAfter;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entryError) continue;
        if (entry.last_write_time(entryError) < cutoff && !entryError) {
            fs::remove(entry.path(), entryError);
        }
    }
}

struct ReplaceMode {
    mode_t mode = S_IRUSR | S_IWUSR;
    std::optional<std::pair<uid_t, gid_t>> owner;  // set when the new file must change hands
};

// The owner and group a file made in `folder` should have when it is not to be root's: root
// working in a user's home leaves nothing there the user cannot lock, replace or remove.
std::optional<std::pair<uid_t, gid_t>> folderOwnerForRoot(const fs::path& folder) {
    if (::geteuid() != 0) return std::nullopt;
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || info.st_uid == 0)
        return std::nullopt;
    return std::make_pair(info.st_uid, info.st_gid);
}

// Writes `bytes` to a new temporary file beside `resolved`, gives it `how`, and renames it over
// the target. 0, or the errno of the step that failed; nothing is left behind on failure.
int writeAndRename(const fs::path& resolved, std::string_view bytes, const ReplaceMode& how) {
    fs::path directory = resolved.parent_path();
    if (directory.empty()) directory = ".";
    std::string temp = (directory / tempPattern(resolved)).string();
    // mkostemp creates with O_CREAT | O_EXCL and mode 0600, so nobody else can open it meanwhile.
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) return errno;
    const std::optional<std::pair<uid_t, gid_t>> owner =
        how.owner ? how.owner : folderOwnerForRoot(directory);

    int error = 0;
    auto step = [&error](bool ok) {
        if (!ok && error == 0) error = errno != 0 ? errno : EIO;
        return ok;
    };
    // The umask may have taken bits from 0600; the mode is set explicitly, owner first, since a
    // change of owner clears nothing we set afterwards.
    bool written = (!owner || step(::fchown(fd.get(), owner->first, owner->second) == 0)) &&
                   step(::fchmod(fd.get(), how.mode) == 0) && step(writeAll(fd.get(), bytes)) &&
                   step(::fsync(fd.get()) == 0);
    written = step(fd.close()) && written;
    if (!written || !step(::rename(temp.c_str(), resolved.c_str()) == 0)) {
        ::unlink(temp.c_str());
        return error != 0 ? error : EIO;
    }

    // The new content is in place; syncing the folder only makes the rename durable sooner,
    // so a folder that cannot be opened for it does not turn the replace into a failure.
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return 0;
}

}  // namespace

std::optional<fs::path> resolveLinks(fs::path path) {
    constexpr int kMaxHops = 40;  // the kernel's own limit for a chain of links
    for (int hop = 0; hop < kMaxHops; ++hop) {
        std::error_code ec;
        auto status = fs::symlink_status(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
        if (!fs::is_symlink(status)) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::nullopt;
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;

    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir) return {};
        return found->pw_dir;
    }
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    return readWholeFile(path, std::string().max_size());
}

std::optional<std::string> readWholeFile(const fs::path& path, std::size_t maxBytes) {
    return readWholeFile(path, maxBytes, nullptr);
}

std::string_view describe(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::missing:
            return "no existe";
        case ReadFailure::notRegular:
            return "no es un archivo normal";
        case ReadFailure::tooLarge:
            return "es demasiado grande";
        case ReadFailure::unreadable:
            break;
    }
    return "no se puede leer";
}

std::optional<std::string> readWholeFile(const fs::path& path, std::size_t maxBytes,
                                         ReadFailure* why) {
    auto fail = [why](ReadFailure failure) -> std::optional<std::string> {
        if (why != nullptr) *why = failure;
        return std::nullopt;
    };
    // O_NONBLOCK keeps a FIFO from stalling the open; only regular files are read.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return fail(errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing
                    : errno == ENXIO                    ? ReadFailure::notRegular
                                                        : ReadFailure::unreadable);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(ReadFailure::unreadable);
    if (!S_ISREG(info.st_mode)) return fail(ReadFailure::notRegular);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return fail(ReadFailure::tooLarge);

    std::string content;
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadFailure::unreadable);
        }
        if (n == 0) break;
        // The file may have grown since fstat.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes)
            return fail(ReadFailure::tooLarge);
        content.append(chunk, static_cast<std::size_t>(n));
    }
    return content;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool replaceAtomicallyOwnerOnly(const fs::path& target, std::string_view bytes) {
    std::optional<fs::path> resolved = resolveLinks(target);
    if (!resolved || resolved->filename().empty()) return false;
    return writeAndRename(*resolved, bytes, ReplaceMode{}) == 0;
}

mode_t currentUmask() {
    // The kernel reports it as "Umask:\t0022" since Linux 4.7.
    if (const std::optional<std::string> status =
            readWholeFile("/proc/self/status", std::size_t{64} * 1024)) {
        constexpr std::string_view kField = "\nUmask:";
        if (const std::size_t at = status->find(kField); at != std::string::npos) {
            const char* digits = status->c_str() + at + kField.size();
            while (*digits == '\t' || *digits == ' ') ++digits;
            unsigned value = 0;
            const char* end = status->c_str() + status->size();
            if (const auto [stop, ec] = std::from_chars(digits, end, value, 8);
                ec == std::errc() && stop != digits)
                return static_cast<mode_t>(value & 0777);
        }
    }
    return S_IRWXG | S_IRWXO;  // unknown: the narrowest, so nothing is opened up by mistake
}

int replaceKeepingMode(const fs::path& target, std::string_view bytes, mode_t newMode) {
    std::optional<fs::path> resolved = resolveLinks(target);
    if (!resolved) return ELOOP;
    if (resolved->filename().empty()) return EISDIR;
    ReplaceMode how;
    struct stat old {};
    how.mode = ::stat(resolved->c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                    : (newMode & ~currentUmask() & 07777);
    return writeAndRename(*resolved, bytes, how);
}

int replaceOwnFile(const fs::path& target, std::string_view bytes) {
    if (target.filename().empty()) return EISDIR;
    // rename() puts the new file in the link's place; whatever the link named is left alone.
    return writeAndRename(target, bytes, ReplaceMode{});
}

bool adoptFolderOwner(int fd, const fs::path& path) {
    const auto owner = folderOwnerForRoot(path.parent_path());
    struct stat info {};
    if (!owner || ::fstat(fd, &info) != 0 || info.st_uid != 0) return true;
    return ::fchown(fd, owner->first, owner->second) == 0;
}

int createFolders(const fs::path& folder, mode_t mode) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return 0;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (int error = createFolders(parent, S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
            error != 0)
            return error;
    }
    if (::mkdir(folder.c_str(), mode) != 0) {
        const int error = errno;
        return error == EEXIST && fs::is_directory(folder, ec) ? 0 : error;
    }
    if (const auto owner = folderOwnerForRoot(parent)) {
        // Made just now by us, so no link can stand here yet that lchown would have to spare.
        if (::lchown(folder.c_str(), owner->first, owner->second) != 0) return errno;
    }
    return 0;
}

int replaceKeepingOwnerAndMode(const fs::path& target, std::string_view bytes,
                               std::chrono::seconds staleAfter) {
    std::optional<fs::path> resolved = resolveLinks(target);
    if (!resolved) return ELOOP;
    if (resolved->filename().empty()) return EISDIR;
    removeStaleTemporaries(*resolved, staleAfter);

    ReplaceMode how;
    struct stat old {};
    if (::stat(resolved->c_str(), &old) == 0) {
        how.mode = old.st_mode & (S_IRUSR | S_IWUSR);
        if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
            how.owner = std::make_pair(old.st_uid, old.st_gid);
        }
    }
    return writeAndRename(*resolved, bytes, how);
}

}  // namespace tarvenix::Files
