#pragma once

#include <filesystem>

#include "credentials/session_store.h"

namespace tarvenix {

// A credentials file another program owns. Writes replace it atomically and keep its owner and
// mode. Its lock file is given: the tool's own lock where the tool takes one, else a file of
// ours in our state folder, so nothing of ours is left in the tool's folder.
class FileSessionStore final : public SessionStore {
  public:
    FileSessionStore(std::filesystem::path path, std::filesystem::path lockFile);

    std::string place() const override;
    std::filesystem::path lockFile() const override;
    bool ours() const override { return false; }
    Content read() override;
    std::optional<WriteError> write(const std::string& bytes) override;
    // Makes a temporary file of that size in the file's folder, the way a write would, and
    // removes it again: a full disk or a read-only folder answers before anything is spent.
    std::optional<WriteError> prepare(std::size_t bytes) override;

  private:
    std::filesystem::path path_;
    std::filesystem::path lockFile_;
};

}  // namespace tarvenix
