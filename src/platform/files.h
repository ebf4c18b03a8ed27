#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarvenix::Files {

// $HOME, or the password database's entry when $HOME is unset or empty.
std::filesystem::path homeDirectory();

// The whole file, or nothing on any failure.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same, but nothing for a file larger than `maxBytes`, which is not read at all.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// Why readWholeFile gave nothing.
enum class ReadFailure {
    missing,     // nothing at that path
    notRegular,  // a folder, a named pipe, a device or a socket: never read
    tooLarge,
    unreadable,  // refused, or a read that failed
};
// Only a regular file is read, and its open never waits (a named pipe with no writer would
// stall it for good). `why`, when given, is set when nothing comes back.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         ReadFailure* why);
// A few Spanish words for a ReadFailure: "no es un archivo normal".
std::string_view describe(ReadFailure failure);

bool exists(const std::filesystem::path& path);

// Writes a new 0600 file beside the target, syncs it, renames it over the target and syncs the
// directory. A symbolic link is followed: the file it points to is replaced, the link stays.
// On failure the target is untouched and no temporary file is left behind. A new file in a
// folder of another user's (root working in a user's home) is given that folder's owner.
bool replaceAtomicallyOwnerOnly(const std::filesystem::path& target, std::string_view bytes);

// The same for a file of our own whose place nobody else should choose: a symbolic link at
// `target` is replaced itself, never written through. 0, or the errno of the failing step
// (EISDIR for a folder in its place).
int replaceOwnFile(const std::filesystem::path& target, std::string_view bytes);

// The same for a file others may read, such as a picture: a symbolic link is followed and stays,
// an existing file keeps its mode bits, and a new one gets `newMode` less the umask, as open()
// would give it. 0, or the errno of the failing step.
int replaceKeepingMode(const std::filesystem::path& target, std::string_view bytes,
                       mode_t newMode = 0666);

// The umask of this process, read without changing it: umask() can only be read by setting it,
// and a brief 0 there would leave a file another thread makes meanwhile open to all.
mode_t currentUmask();

// Replaces a file that belongs to someone else's program the same way, but keeps what its owner
// chose: the old file's mode bits, narrowed to owner-only (a 0400 file stays 0400, a 0644 one
// becomes 0600), and, when we run as root, its owner and group. A new file is 0600. The temporary
// file is named `.<name>.tarvenix-XXXXXX`; leftovers of that pattern older than `staleAfter` (a
// process killed mid-write) are removed first. 0 on success, else the errno of the failing step.
int replaceKeepingOwnerAndMode(const std::filesystem::path& target, std::string_view bytes,
                               std::chrono::seconds staleAfter = std::chrono::minutes(5));

// Root working in another user's folder hands what it creates there to that folder's owner, or
// the user's own runs could no longer lock, save or replace it. These do nothing for another
// process, or where the folder is root's own.
//
// The file open as `fd` at `path`, when it is root's and its folder is not: given the folder's
// owner and group. False only when that change was due and failed.
bool adoptFolderOwner(int fd, const std::filesystem::path& path);
// Makes `folder` with `mode` and every missing folder above it as mkdir -p would (0755 less the
// umask), each new one given the owner of the folder it was made in. 0 when the folder is there
// at the end, else the errno.
int createFolders(const std::filesystem::path& folder, mode_t mode = 0700);

// The path a chain of symbolic links finally names (the path itself when it is no link); a
// dangling link resolves to the missing file it names. Nothing for a loop or an unreadable link.
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path);

}  // namespace tarvenix::Files
