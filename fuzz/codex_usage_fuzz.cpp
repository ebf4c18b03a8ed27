// The Codex usage answer: at most the two windows, in order, each with a title; and the window
// title for any length at all, infinities and NaN included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codex/codex_rows.h"
#include "platform/json.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Json = tarvenix::Json;
    using tarvenix::CodexProvider::parseRows;
    using tarvenix::CodexProvider::windowTitle;

    if (size >= sizeof(double)) {
        double seconds;
        std::memcpy(&seconds, data, sizeof seconds);
        FUZZ_REQUIRE(!windowTitle(seconds, "primary_window").empty(), "every window has a title");
    }

    constexpr tarvenix::Instant kNow = 1'800'000'000.5;
    const auto answer =
        Json::parseObject(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!answer) return 0;
    const auto rows = parseRows(*answer, kNow);
    FUZZ_REQUIRE(rows.size() <= 2, "at most the primary and the secondary window");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        FUZZ_REQUIRE(row.id == "codex-primary_window" || row.id == "codex-secondary_window",
                     "row ids name the window");
        FUZZ_REQUIRE(i == 0 || row.id == "codex-secondary_window",
                     "the primary window comes first");
        FUZZ_REQUIRE(!row.title.empty(), "every row has a title");
        FUZZ_REQUIRE(!std::isnan(row.usedPercent), "a percentage is a number");
        FUZZ_REQUIRE(!row.resetsAt || !std::isnan(*row.resetsAt), "a reset is an instant");
    }
    return 0;
}
