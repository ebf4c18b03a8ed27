#pragma once

#include <algorithm>
#include <chrono>

namespace tarvenix {

// What is left of a wait that ends at `deadline`; nothing once it has passed.
inline std::chrono::milliseconds remainingUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

}  // namespace tarvenix
