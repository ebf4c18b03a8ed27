#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::Entry {

// The usage text of -h/--help: every mode and option on one line each, and the settings file.
std::string helpText(const std::filesystem::path& settingsFile);

// "tarvenix <version>", with "dev" for a build without one.
std::string versionLine(const char* buildVersion);

// The lines of a command line the program cannot take: the reason, the option that was likely
// meant when there is one, and the hint to --help.
std::string usageErrorText(const std::string& reason, const std::string& suggestion = {});

}  // namespace tarvenix::Entry
