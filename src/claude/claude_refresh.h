#pragma once

#include <optional>

#include "claude/claude_lineages.h"
#include "credentials/platform.h"
#include "platform/http_client.h"

namespace tarvenix::ClaudeProvider {

// One trade of a lineage's refresh token at the token endpoint; nothing is written.
struct Exchange {
    enum class Result {
        granted,         // `renewed` carries the new tokens
        refused,         // 400 or 401: the refresh token is spent or revoked
        unavailable,     // no answer, 408, 429 or 5xx: worth trying again later
        otherAnswer,     // any other answer: counted with the refusals
        noRefreshToken,  // nothing was sent
    };
    Result result = Result::noRefreshToken;
    long status = 0;
    std::optional<Lineage> renewed;
    std::optional<HttpFailure> failure;  // why nothing came back, for the diagnostics
};
Exchange exchange(const Lineage& lineage, const Platform& platform);

}  // namespace tarvenix::ClaudeProvider
