#include "platform/clock.h"

#include <thread>

namespace tarvenix {

Instant SystemClock::now() const {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SystemClock::sleepFor(std::chrono::milliseconds pause) const {
    std::this_thread::sleep_for(pause);
}

}  // namespace tarvenix
