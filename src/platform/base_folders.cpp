#include "platform/base_folders.h"

#include <cstdlib>

namespace tarvenix::BaseFolders {

namespace fs = std::filesystem;

namespace {

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

std::optional<fs::path> absolute(std::optional<std::string_view> value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return fs::path(*value);
}

}  // namespace

fs::path configHome(const fs::path& home) { return configHome(home, environment(kConfigVariable)); }

fs::path configHome(const fs::path& home, std::optional<std::string_view> value) {
    return absolute(value).value_or(home / ".config");
}

fs::path stateHome(const fs::path& home) { return stateHome(home, environment(kStateVariable)); }

fs::path stateHome(const fs::path& home, std::optional<std::string_view> value) {
    return absolute(value).value_or(home / ".local" / "state");
}

std::optional<fs::path> runtimeHome() { return runtimeHome(environment(kRuntimeVariable)); }

std::optional<fs::path> runtimeHome(std::optional<std::string_view> value) {
    return absolute(value);
}

}  // namespace tarvenix::BaseFolders
