#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "claude/claude_refresh.h"
#include "credentials/pending_sessions.h"

namespace tarvenix::ClaudeProvider {

// The renewals of one fetch. It remembers which refresh tokens were already traded (so a copy of
// the same session in two stores costs one request), keeps a renewed session that could not be
// written everywhere in the platform's pending sessions, and gathers the warnings for the record.
class Renewal {
  public:
    explicit Renewal(const Platform& platform);

    // Writes a session kept from an earlier fetch again. Its lineage, while some store still
    // lacks it: it is then the only live copy there is, and the fetch must use it.
    std::optional<Lineage> retryPending();

    struct Result {
        std::optional<std::string> accessToken;
        // The last status of an exchange that is worth trying again (0: no answer), when no
        // lineage could be renewed and at least one failure was of that kind.
        std::optional<long> unavailableStatus;
    };
    // Renews the lineages in order until one succeeds, or finds that another process already
    // did. Before every further exchange, and after a refused one, the stores are read again.
    Result renew(const std::vector<Lineage>& lineages);

    // A token the usage endpoint refused: never taken for a fresh one again in this fetch.
    void rejected(const std::string& accessToken) { rejected_ = accessToken; }

    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    std::optional<std::string> freshTokenInStores() const;
    std::optional<std::string> awaitSiblingRenewal();
    std::string accessTokenAfterGrant(const Lineage& renewed, const std::string& redeemed);

    const Platform& platform_;
    std::set<std::string> traded_;
    std::optional<PendingSessions::Entry> pending_;
    std::vector<std::string> warnings_;
    std::optional<std::string> rejected_;
    bool siblingAwaited_ = false;
};

// The access token of the first lineage that is good for more than the freshness margin, other
// than `refused`.
std::optional<std::string> freshAccessToken(const std::vector<Lineage>& lineages,
                                            const Platform& platform,
                                            const std::optional<std::string>& refused = {});

}  // namespace tarvenix::ClaudeProvider
