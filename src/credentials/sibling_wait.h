#pragma once

#include <chrono>
#include <thread>

// After a refresh token was refused: with rotating tokens another process that traded it first
// holds the live session and is about to store it. The tools take their locks only once their
// answer is in, so a free lock proves nothing for a moment; after that, a free lock means nobody
// is writing, and one last look settles it.
namespace tarvenix::SiblingWait {

inline constexpr std::chrono::milliseconds kGrace{1000};
inline constexpr std::chrono::milliseconds kWait{3000};
inline constexpr std::chrono::milliseconds kPoll{50};

// Calls `look` until it finds something: for kGrace in any case, and up to kWait while `busy`
// says another process holds the session's lock.
template <class Look, class Busy>
auto await(Look look, Busy busy) -> decltype(look()) {
    const auto started = std::chrono::steady_clock::now();
    while (true) {
        if (auto found = look()) return found;
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const bool plausible = elapsed < kGrace || busy();
        if (!plausible || elapsed >= kWait) return look();
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace tarvenix::SiblingWait
