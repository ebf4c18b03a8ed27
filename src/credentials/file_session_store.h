#pragma once

#include <filesystem>

#include "credentials/session_store.h"

namespace tarvenix {

// A credentials file another program owns. Writes replace it atomically and keep its owner and
// mode; the lock sidecar `<name>.lock` sits beside the file the path finally names.
class FileSessionStore final : public SessionStore {
  public:
    explicit FileSessionStore(std::filesystem::path path);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;

  private:
    std::filesystem::path path_;
};

}  // namespace tarvenix
