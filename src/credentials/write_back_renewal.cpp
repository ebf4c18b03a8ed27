#include "credentials/write_back_renewal.h"

#include "credentials/write_failure.h"

namespace tarvenix::WriteBack {

Written writeAll(std::vector<Target>& targets, Attempt attempt, Locking locking) {
    Written written;
    bool theirsTook = false;
    std::vector<std::string> theirsRefused;
    std::vector<std::string> oursRefused;
    for (Target& target : targets) {
        SessionStore& store = *target.store;
        Outcome outcome = locking == Locking::held ? commitHeld(store, target.rule, attempt)
                                                   : commit(store, target.rule, attempt);
        const std::string place = store.place();
        const bool ours = store.ours();
        if (outcome.kind == Outcome::Kind::written) {
            theirsTook = theirsTook || !ours;
        } else if (outcome.kind == Outcome::Kind::failed) {
            written.unwritten.push_back(place);
            (ours ? oursRefused : theirsRefused)
                .push_back(WriteFailure::warning(place, outcome.reason));
        }
        written.stores.push_back(Written::Store{place, ours, std::move(outcome)});
    }
    // The session can be lost only while no tool store took it: then every refusal counts.
    if (!theirsTook && !theirsRefused.empty()) {
        written.warnings = std::move(theirsRefused);
        written.warnings.insert(written.warnings.end(), oursRefused.begin(), oursRefused.end());
    } else {
        written.unwritten.clear();
    }
    return written;
}

Written commitRenewal(const Renewed& renewed, std::vector<Target>& targets, Attempt attempt,
                      Locking locking, PendingSessions* pending) {
    Written written = writeAll(targets, attempt, locking);
    if (!pending) return written;
    if (written.unwritten.empty()) {
        pending->drop(renewed.provider);
        return written;
    }
    written.kept = renewed.entry;
    written.kept->stores = written.unwritten;
    pending->put(renewed.provider, *written.kept);
    return written;
}

}  // namespace tarvenix::WriteBack
