#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix {

// One place a borrowed session is kept: a credentials file or a keyring item, another program's
// or our own copy. The write-back protocol (write_back.h) reads and writes it only through this
// interface, always read() and then write() on the same object, under the lock of lockFile().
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
    // Whether the store is our own copy, which the protocol may create and may replace whatever
    // it holds; everything else belongs to the tool and is only ever updated.
    virtual bool ours() const = 0;
    // The content as it is now. It also tells this object what a later write() replaces: another
    // program's keyring item is written under the account this read found it with.
    virtual Content read() = 0;
    // Replaces what the last read() on this object found, so a write follows a read under the
    // same lock: another program's keyring item is replaced only when that read found it, and
    // an item never read is not written (the write fails). Our own copy is created when missing.
    virtual std::optional<WriteError> write(const std::string& bytes) = 0;
    // Whether a document of about `bytes` could be written now, asked before a refresh token is
    // spent on a session the store is to keep. Nothing when it could.
    virtual std::optional<WriteError> prepare(std::size_t bytes) = 0;
};

// Credential documents are small; anything larger is not one and is never read further.
inline constexpr std::size_t kMaxSessionBytes = std::size_t{1024} * 1024;

}  // namespace tarvenix
