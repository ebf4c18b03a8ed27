#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tarvenix::testing {

// Why the tests cannot write to the Secret Service, or empty when they can: only beside the
// throw-away daemon of scripts/with-secret-service.sh, never a real user's keyring.
std::string whyNoTestSecretService();

// The keyring seen from outside the code under test, through the secret-tool command.
using Attributes = std::map<std::string, std::string>;
bool secretToolStore(const Attributes& attributes, const std::string& secret,
                     const std::string& label = "tool");
std::optional<std::string> secretToolLookup(const Attributes& attributes);
void secretToolClear(const Attributes& attributes);

// "cli|" and the first 16 hexadecimal digits of the SHA-256 of the folder's real path, computed
// by the shell's realpath and sha256sum.
std::string codexKeyFromShell(const std::filesystem::path& folder);

}  // namespace tarvenix::testing
