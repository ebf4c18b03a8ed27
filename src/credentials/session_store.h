#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix {

// One place a borrowed session is kept: a credentials file or a keyring item. The write-back
// protocol (write_back.h) reads and writes it only through this interface.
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
    // The sidecar whose lock serialises our own writers of this store.
    virtual std::filesystem::path lockFile() const = 0;
    virtual Content read() = 0;
    // Replaces the content; a store that may be created (our own keyring copy) is created when
    // missing.
    virtual std::optional<WriteError> write(const std::string& bytes) = 0;
};

// Credential documents are small; anything larger is not one and is never read further.
inline constexpr std::size_t kMaxSessionBytes = std::size_t{1024} * 1024;

}  // namespace tarvenix
