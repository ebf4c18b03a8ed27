#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "claude/claude_lineages.h"
#include "claude/claude_refresh.h"
#include "credentials/pending_sessions.h"

namespace tarvenix::ClaudeProvider {

// The renewals of one fetch. A renewal takes the session's lock before it trades a refresh
// token and holds it until the stores are written, so no two processes of ours spend the same
// token; it reads the stores again under the lock and trades only when they still hold no fresh
// token. It remembers which refresh tokens were traded (so a copy of the same session in two
// stores costs one request), keeps a renewed session that could not be written everywhere in
// the platform's pending sessions (WriteBack::commitRenewal), and gathers the warnings for the
// record.
class Renewal {
  public:
    explicit Renewal(const Platform& platform);

    // Writes a session kept from an earlier fetch again. Its lineage, while some store still
    // lacks it: it is then the only live copy there is, and the fetch must use it.
    std::optional<Lineage> retryPending();
    // Forgets the kept session: the tool holds no session any more (a logout).
    void forgetPending();

    struct Result {
        std::optional<std::string> accessToken;
        // Why there is none, when it is not that every refresh token was refused.
        std::optional<std::string> error;
    };
    // A fresh access token other than `rejected`: one a store holds by now, or one traded for.
    Result renew(const std::optional<std::string>& rejected = std::nullopt);

    void addWarnings(const std::vector<std::string>& warnings);
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    struct Attempt;
    Attempt tradeUnderLock(const std::optional<std::string>& rejected);
    // The refusal text of the first store that cannot take the renewed session, when none can.
    std::optional<std::string> declinedFor(const Lineage& lineage,
                                           const StoredSessions& stored) const;
    std::string accessTokenAfterGrant(const Lineage& renewed);
    std::optional<std::string> awaitSibling(const std::optional<std::string>& rejected);

    const Platform& platform_;
    std::set<std::string> traded_;
    std::optional<PendingSessions::Entry> pending_;
    std::vector<std::string> warnings_;
};

// The access token of the first lineage that is good for more than the freshness margin, other
// than `refused`.
std::optional<std::string> freshAccessToken(const std::vector<Lineage>& lineages,
                                            const Platform& platform,
                                            const std::optional<std::string>& refused = {});

}  // namespace tarvenix::ClaudeProvider
