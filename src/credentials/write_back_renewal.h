#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "credentials/pending_sessions.h"
#include "credentials/write_back.h"

// A session written into every store it belongs in, and what is kept of it when it could not be:
//   1. each store, in the provider's order, through the protocol of write_back.h;
//   2. the session is safe once a store of the tool's took it, or when none of them refused it
//      (they hold a login or nothing now, which the protocol leaves alone);
//   3. otherwise the user hears of every store that refused it, and a renewal keeps it in the
//      pending sessions, to be used and written again at the next fetch (commitRenewal); once
//      it is safe, the provider's pending entry is dropped.
// The provider says what its session is (the rules) and which stores hold it (the targets); the
// protocol decides whether, when and how each is written, and what is kept.
namespace tarvenix::WriteBack {

// How the stores' locks are had: held by the caller already (a renewal holds its lock from
// before its trade), or taken here around each store (a later write).
enum class Locking { held, take };

// One store a session belongs in, and the provider's rule for it.
struct Target {
    std::unique_ptr<SessionStore> store;
    Rule rule;
};

// What writing one session into its stores achieved.
struct Written {
    struct Store {
        std::string place;
        bool ours = false;
        Outcome outcome;
    };
    std::vector<Store> stores;  // one per target, in their order
    // What the user must hear: only while no tool store took it, every store that refused it,
    // the tool's first.
    std::vector<std::string> warnings;
    // The places of the stores that refused it, while it is not safe; empty once it is.
    std::vector<std::string> unwritten;
    // What commitRenewal left in the pending sessions: nothing once the session is safe, or when
    // there are no pending sessions to keep it in.
    std::optional<PendingSessions::Entry> kept;
};

// Steps 1 and 2 and the warnings of 3, keeping nothing: for a copy of ours written into the
// tool's stores, which stays in our own copy when they refuse it.
Written writeAll(std::vector<Target>& targets, Attempt attempt, Locking locking);

// A renewed session as the pending sessions keep it; `stores` is filled in here.
struct Renewed {
    std::string provider;  // whose entry it is
    PendingSessions::Entry entry;
};

// writeAll, then the bookkeeping: `pending` (when there is one) keeps the session under its
// provider, with the places still to write, while it is not safe, and drops the provider's entry
// once it is. For a renewal's first write and for each later write of what was kept.
Written commitRenewal(const Renewed& renewed, std::vector<Target>& targets, Attempt attempt,
                      Locking locking, PendingSessions* pending);

}  // namespace tarvenix::WriteBack
