#include "platform/clock.h"

#include <chrono>

namespace tarvenix {

Instant SystemClock::now() const {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace tarvenix
