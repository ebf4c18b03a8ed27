#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "platform/http_client.h"

// What both providers do around a trade of a refresh token at a vendor's token endpoint.
namespace tarvenix::TokenExchange {

// No answer, a timeout, throttling or a server fault says nothing about the refresh token: the
// trade is worth trying again later, and logging in again would not help.
inline bool worthRetrying(const std::optional<HttpResponse>& response) {
    if (!response) return true;
    const long status = response->status;
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

// After a refresh token was refused: with rotating tokens a sibling process that traded it first
// holds the live session and is about to store it. Asks `lookInStores` until it finds something
// or the sibling has had its time.
template <class Look>
auto awaitSiblingRenewal(Look lookInStores) -> decltype(lookInStores()) {
    constexpr std::chrono::milliseconds kWait{3000};
    constexpr std::chrono::milliseconds kPoll{100};
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (true) {
        if (auto found = lookInStores()) return found;
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace tarvenix::TokenExchange
