#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvenix::testing {

class TempHome;
class TlsTestServer;

using Environment = std::map<std::string, std::optional<std::string>>;

// Settings that send every vendor request to the loopback server and trust its authority.
void writeLoopbackSettings(TempHome& home, const TlsTestServer& server,
                           const nlohmann::json& extra = nlohmann::json::object());

// A Claude Code session file good for another hour, and the Codex session file.
void writeFreshSessions(TempHome& home);

// The environment of a program run inside the home: its settings and sessions only, no display,
// and no keyring reachable, so nothing of the user's own session can leak in.
Environment isolatedEnvironment(const TempHome& home);

}  // namespace tarvenix::testing
