#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::Entry {

// The usage text of -h/--help: every mode and option on one line each, and the settings file.
std::string helpText(const std::filesystem::path& settingsFile);

// "tarvenix <version>", with "dev" for a build without one.
std::string versionLine(const char* buildVersion);

// The two lines of a command line the program cannot take.
std::string usageErrorText(const std::string& reason);

}  // namespace tarvenix::Entry
