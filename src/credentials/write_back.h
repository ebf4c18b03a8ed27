#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "credentials/session_store.h"
#include "platform/json.h"

// The one way a renewed session is written into a store, whoever owns the store:
//   lock    an advisory lock on the store's lock file; a renewal takes it before it trades the
//           refresh token and holds it until the stores are written (commitHeld), a later retry
//           of a write that did not land takes it here for at most kLockWait (commit);
//   re-read the store as it is now;
//   compare write only while it still holds the session whose refresh token was redeemed (or a
//           session its own tool marked dead); anything else there is a login or a sibling's
//           renewal, and is left as it is;
//   replace atomically, keeping what the store's owner chose (file mode and owner).
// A store that is missing stays missing, and one whose content is not a JSON object is never
// rewritten. Only our own copy (SessionStore::ours) is replaced whatever it holds, just after
// the renewal, and created when missing, just after the renewal or when a write is tried again.
// What to do with several stores and with a session none of them took is write_back_renewal.h.
namespace tarvenix::WriteBack {

inline constexpr std::chrono::milliseconds kLockWait{5000};

// Why the session is written now, which decides what our own copy gets.
enum class Attempt {
    first,   // just after the trade: our own copy is replaced whatever it holds
    retry,   // a write that did not land, or a copy of ours that succeeds the stores': our own
             // copy is created when missing, else compared like any store
    follow,  // our own copy brought in line with a session a tool store holds: compared like
             // any store, never created
};

// What the provider says about its session: which documents hold its redeemed ancestor, and how
// the session is spelled in a store.
struct Rule {
    // Whether the store's current document may be replaced: it still holds the redeemed session.
    std::function<bool(const Json::OrderedJson& current)> holdsRedeemed;
    // The bytes to write; `current` is the store's document (nothing when it has none).
    std::function<std::string(const Json::OrderedJson* current)> replacement;
};

struct Outcome {
    enum class Kind {
        written,
        keptTheirs,      // the store holds another session now; `current` is it
        leftMissing,     // nothing there, and nothing is created
        leftUnreadable,  // unreadable or not a JSON object: left byte for byte
        failed,          // should have been written and was not; `reason` says why
    };
    Kind kind = Kind::failed;
    std::optional<Json::OrderedJson> current;
    std::string reason;
};

// Takes the store's lock, then commits as commitHeld does. A lock another process holds past
// kLockWait does not stop the write: the compare under it is the guard that counts.
Outcome commit(SessionStore& store, const Rule& rule, Attempt attempt);
// The re-read, compare and replace, for a caller that holds the store's lock already.
Outcome commitHeld(SessionStore& store, const Rule& rule, Attempt attempt);

// A few Spanish words for the diagnostics: what happened to the store. Never its content.
std::string describe(const Outcome& outcome);

}  // namespace tarvenix::WriteBack
