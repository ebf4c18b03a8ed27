#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {

// Launch at login through an XDG autostart entry: a desktop file the session starts at login.
class LoginItem {
  public:
    // `entryFile` is the desktop file to manage; `executable` the absolute path of the program it
    // starts; `searchPath` the PATH the program would be found through by name (none: always the
    // absolute path).
    LoginItem(std::filesystem::path entryFile, std::filesystem::path executable,
              std::optional<std::string> searchPath = std::nullopt);

    // The entry of the running program at its usual place, found through this process's PATH.
    static LoginItem forRunningProgram();

    // <config home>/autostart/tarvenix.desktop; the config home is $XDG_CONFIG_HOME when it is
    // an absolute path, otherwise <home>/.config.
    static std::filesystem::path entryFileFor(std::optional<std::string_view> xdgConfigHome,
                                              const std::filesystem::path& home);
    static std::filesystem::path defaultEntryFile();  // from the environment
    // /proc/self/exe resolved; empty when it cannot be read.
    static std::filesystem::path runningExecutable();
    // What /proc/<pid>/exe names, as a path to start the program by: the kernel marks a program
    // whose file was replaced since it started (a package upgrade) with " (deleted)"; the program
    // now at the unmarked path is the one to start.
    static std::filesystem::path programAt(const std::filesystem::path& linkTarget);

    // What the entry's Exec names: the bare program name when looking it up in `searchPath`
    // finds this very file (so an entry written by an installed program survives upgrades and
    // moves of the package's files), the absolute path otherwise (a build folder, a copy
    // elsewhere).
    static std::string launchCommand(const std::filesystem::path& executable,
                                     std::optional<std::string_view> searchPath);
    // The first executable regular file called `name` in the absolute folders of `searchPath`,
    // as exec would find it; relative and empty entries are skipped, since the session that
    // reads the entry runs in another working folder.
    static std::optional<std::filesystem::path> findOnPath(std::string_view name,
                                                           std::string_view searchPath);

    // The whole desktop entry whose Exec line runs `command`.
    static std::string desktopEntry(std::string_view command);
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
    std::optional<std::string> searchPath_;
};

}  // namespace tarvenix
