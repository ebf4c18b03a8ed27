#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix {

// One place a borrowed session is kept: a credentials file or a keyring item. The write-back
// protocol (write_back.h) reads and writes it only through this interface, always in the order
// read() then write() on the same object, under the lock of lockFile(): a keyring store learns
// from its read() which item a write() must replace.
class SessionStore {
  public:
    struct Content {
        enum class Kind {
            missing,     // no such file or item
            unreadable,  // there, but could not be read (refused, too large)
            locked,      // there, in a locked keyring nobody was asked to unlock
            bytes,
        };
        Kind kind = Kind::missing;
        std::string bytes;
    };
    // A failed write: the errno when the system gave one, and a short Spanish reason.
    struct WriteError {
        int error = 0;
        std::string reason;
    };

    virtual ~SessionStore() = default;

    // Where it is, as the user would look for it: a path, or the keyring item's service.
    virtual std::string place() const = 0;
    // The lock file that serialises every writer of ours of this store (and, where the tool
    // takes the same lock, the tool's writers too).
    virtual std::filesystem::path lockFile() const = 0;
    virtual Content read() = 0;
    // Replaces the content; a store that may be created (our own keyring copy) is created when
    // missing.
    virtual std::optional<WriteError> write(const std::string& bytes) = 0;
    // Whether a document of about `bytes` could be written now, asked before a refresh token is
    // spent on a session the store is to keep. Nothing when it could.
    virtual std::optional<WriteError> prepare(std::size_t bytes) = 0;
};

// Credential documents are small; anything larger is not one and is never read further.
inline constexpr std::size_t kMaxSessionBytes = std::size_t{1024} * 1024;

}  // namespace tarvenix
