#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fakes/home_files.h"

namespace tarvenix::testing {

// A fresh directory under the system temp folder, removed with everything in it at the end.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the home (creating folders), with the given mode.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes,
                                std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
    std::string read(const std::filesystem::path& relative) const;
    // The settings file a program run with XDG_CONFIG_HOME=<home>/.config reads.
    std::filesystem::path settingsPath() const;

  private:
    std::filesystem::path path_;
};

// Contents of a file in tests/data.
std::string fixture(std::string_view name);

}  // namespace tarvenix::testing
