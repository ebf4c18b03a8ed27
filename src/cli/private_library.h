#pragma once

#include <optional>

namespace tarvenix {
class Diagnostics;
}

namespace tarvenix::Entry {

// A shared library of the program's own: beside the program in a build tree, in the program's
// private library folder once installed. Opened by its path, never through LD_LIBRARY_PATH, and
// kept for the rest of the process (Qt cannot be unloaded safely).
class PrivateLibrary {
  public:
    // Nothing when neither place holds a library the loader takes; a verbose run says which
    // files were tried and why the loader refused them.
    static std::optional<PrivateLibrary> open(const char* fileName, const Diagnostics& diagnostics);

    // The entry point `name`, or nothing (said in a verbose run).
    void* entry(const char* name, const Diagnostics& diagnostics) const;

  private:
    PrivateLibrary(void* handle, const char* fileName) : handle_(handle), fileName_(fileName) {}

    // Never closed: the library stays for the rest of the process.

    void* handle_;
    const char* fileName_;
};

// The library of the core (no Qt): settings, credentials, the providers, the history, the
// reports. Loaded by the modes that fetch or read the history.
inline constexpr const char* kCoreLibrary = "libtarvenix-core.so";
// The Qt module: the tray program and the snapshot. It loads the core itself.
inline constexpr const char* kQtModule = "tarvenix-qt.so";

}  // namespace tarvenix::Entry
