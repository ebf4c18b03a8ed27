#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The base folders of the desktop's folder rules, each found one way for the whole program: the
// variable's value when it is an absolute path, else its default. A relative or empty value is
// invalid by those rules and ignored. Each comes in two forms: one that reads the environment,
// and one given the variable's value (nothing: unset), for callers that pass the environment in.
namespace tarvenix::BaseFolders {

inline constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kStateVariable = "XDG_STATE_HOME";
inline constexpr const char* kRuntimeVariable = "XDG_RUNTIME_DIR";

// $XDG_CONFIG_HOME, else <home>/.config.
std::filesystem::path configHome(const std::filesystem::path& home);
std::filesystem::path configHome(const std::filesystem::path& home,
                                 std::optional<std::string_view> value);

// $XDG_STATE_HOME, else <home>/.local/state.
std::filesystem::path stateHome(const std::filesystem::path& home);
std::filesystem::path stateHome(const std::filesystem::path& home,
                                std::optional<std::string_view> value);

// $XDG_RUNTIME_DIR; it has no default, so nothing when it is unset or not absolute.
std::optional<std::filesystem::path> runtimeHome();
std::optional<std::filesystem::path> runtimeHome(std::optional<std::string_view> value);

}  // namespace tarvenix::BaseFolders
