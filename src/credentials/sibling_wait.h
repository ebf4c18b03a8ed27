#pragma once

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

// After a refresh token was refused: with rotating tokens another process that traded it first
// holds the live session and is about to store it. The tools take their locks only once their
// answer is in, so a free lock proves nothing for a moment; after that, a free lock means nobody
// is writing, and one last look settles it.
namespace tarvenix::SiblingWait {

inline constexpr std::chrono::milliseconds kGrace{1000};
inline constexpr std::chrono::milliseconds kWait{3000};
inline constexpr std::chrono::milliseconds kPoll{50};

// Calls `look` until it finds something: for kGrace in any case, and up to kWait while `busy`
// says another process holds the session's lock. The time is the clock's, and never less than
// the pauses taken, so a wall clock set back cannot stretch the wait.
template <class Look, class Busy>
auto await(Look look, Busy busy, const Clock& clock) -> decltype(look()) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const Instant started = clock.now();
    for (int pauses = 0;; ++pauses) {
        if (auto found = look()) return found;
        const Milliseconds measured = std::chrono::duration<double>(clock.now() - started);
        const Milliseconds elapsed = std::max(measured, Milliseconds(pauses * kPoll));
        const bool plausible = elapsed < kGrace || busy();
        if (!plausible || elapsed >= kWait) return look();
        clock.sleepFor(kPoll);
    }
}

}  // namespace tarvenix::SiblingWait
