#include "support/secret_tool.h"

#include <cstdlib>

#include "support/shell_command.h"

namespace tarvenix::testing {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string words(const Attributes& attributes) {
    std::string line;
    for (const auto& [name, value] : attributes) line += " " + quoted(name) + " " + quoted(value);
    return line;
}

}  // namespace

std::string whyNoTestSecretService() {
    const char* marker = std::getenv("TARVENIX_TEST_SECRET_SERVICE");
    if (!marker || std::string(marker) != "1") {
        return "not run under scripts/with-secret-service.sh; a real keyring is never touched";
    }
    ShellResult owned = runShellCommand(
        "gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path "
        "/org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "
        "org.freedesktop.secrets 2>/dev/null");
    if (owned.out.find("true") == std::string::npos) return "no Secret Service on the session bus";
    return "";
}

bool secretToolStore(const Attributes& attributes, const std::string& secret,
                     const std::string& label) {
    // secret-tool reads the whole of a piped stdin; an empty secret cannot be piped.
    if (secret.empty()) return false;
    return runShellCommand("secret-tool store --label=" + quoted(label) + words(attributes), secret)
               .status == 0;
}

std::optional<std::string> secretToolLookup(const Attributes& attributes) {
    ShellResult ran = runShellCommand("secret-tool lookup" + words(attributes) + " 2>/dev/null");
    if (ran.status != 0) return std::nullopt;
    return ran.out;
}

void secretToolClear(const Attributes& attributes) {
    runShellCommand("secret-tool clear" + words(attributes) + " 2>/dev/null");
}

std::string codexKeyFromShell(const std::filesystem::path& folder) {
    ShellResult ran = runShellCommand("printf %s \"$(realpath -- " + quoted(folder.string()) +
                                      ")\" | sha256sum | cut -c1-16");
    std::string digits = ran.out.substr(0, ran.out.find('\n'));
    return "cli|" + digits;
}

}  // namespace tarvenix::testing
