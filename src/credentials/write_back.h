#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "credentials/session_store.h"
#include "platform/json.h"

// The one way a renewed session is written into a store, whoever owns the store:
//   lock    an advisory lock on the store's sidecar, waited for at most kLockWait, held only
//           around the read and the write below (never across network traffic);
//   re-read the store as it is now;
//   compare write only while it still holds the session whose refresh token was redeemed;
//           anything else there is a login or a sibling's renewal, and is left as it is;
//   replace atomically, keeping what the store's owner chose (file mode and owner).
// A store that is missing stays missing, and one whose content is not a JSON object is never
// rewritten. Only our own copy is replaced whatever it holds, and created when missing.
namespace tarvenix::WriteBack {

inline constexpr std::chrono::milliseconds kLockWait{5000};

struct Rule {
    // Whether the store's current document still holds the redeemed session.
    std::function<bool(const Json::OrderedJson& current)> holdsRedeemed;
    // The bytes to write; `current` is the store's document (nothing when it has none).
    std::function<std::string(const Json::OrderedJson* current)> replacement;
    // Our own copy just after a renewal: replaced whatever it holds, created when missing.
    bool always = false;
    // Our own copy when a write is tried again: created when missing, else compared as usual.
    bool createWhenMissing = false;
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

Outcome commit(SessionStore& store, const Rule& rule);

// A few Spanish words for the diagnostics: what happened to the store. Never its content.
std::string describe(const Outcome& outcome);

}  // namespace tarvenix::WriteBack
