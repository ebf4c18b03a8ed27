#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {

// Launch at login through an XDG autostart entry: a desktop file the session starts at login.
class LoginItem {
  public:
    // `entryFile` is the desktop file to manage; `executable` the program it starts.
    LoginItem(std::filesystem::path entryFile, std::filesystem::path executable);

    // The entry of the running program at its usual place.
    static LoginItem forRunningProgram();

    // <config home>/autostart/tarvenix.desktop; the config home is $XDG_CONFIG_HOME when it is
    // an absolute path, otherwise <home>/.config.
    static std::filesystem::path entryFileFor(std::optional<std::string_view> xdgConfigHome,
                                              const std::filesystem::path& home);
    static std::filesystem::path defaultEntryFile();  // from the environment
    // /proc/self/exe resolved; empty when it cannot be read.
    static std::filesystem::path runningExecutable();

    // The whole desktop entry that starts `executable`.
    static std::string desktopEntry(const std::filesystem::path& executable);
    // The executable as one argument of an Exec line, quoted and escaped as desktop files require.
    static std::string execArgument(std::string_view executable);

    // On when the entry exists and is not switched off by Hidden=true or
    // X-GNOME-Autostart-enabled=false.
    bool isEnabled() const;
    // Writes the entry atomically, creating the autostart folder; false on failure.
    bool enable();
    // Removes the entry; true when it is gone (or was never there).
    bool disable();

    const std::filesystem::path& entryFile() const { return entryFile_; }

  private:
    std::filesystem::path entryFile_;
    std::filesystem::path executable_;
};

}  // namespace tarvenix
