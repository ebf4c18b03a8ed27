#include "claude/claude_stores.h"

namespace tarvenix::claude_stores {

std::filesystem::path credentialsFile(const std::filesystem::path& home) {
    return home / ".claude" / ".credentials.json";
}

double expiresAtMillis(const json::OrderedJson& oauth) {
    return json::numberMember(oauth, "expiresAt").value_or(0.0);
}

}  // namespace tarvenix::claude_stores
