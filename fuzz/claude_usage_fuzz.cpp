// The Claude usage answer, in either layout: rows only of known shapes, nothing the user would
// see as a broken number, and the same rows for the same answer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "claude/claude_rows.h"
#include "platform/json.h"
#include "support/fuzz_check.h"
#include "support/text_checks.h"

namespace {

bool sameRows(const std::vector<tarvenix::LimitRow>& a, const std::vector<tarvenix::LimitRow>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].title != b[i].title || a[i].detail != b[i].detail ||
            a[i].resetsAt != b[i].resetsAt ||
            !(a[i].usedPercent == b[i].usedPercent ||
              (std::isnan(a[i].usedPercent) && std::isnan(b[i].usedPercent)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Json = tarvenix::Json;
    namespace fuzzing = tarvenix::fuzzing;
    const auto answer =
        Json::parseObject(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!answer) return 0;

    const auto rows = tarvenix::ClaudeProvider::parseRows(*answer);
    FUZZ_REQUIRE(sameRows(rows, tarvenix::ClaudeProvider::parseRows(*answer)),
                 "the same answer gives the same rows");
    for (const auto& row : rows) {
        FUZZ_REQUIRE(std::string_view(row.id).starts_with("claude-"), "row ids are the provider's");
        FUZZ_REQUIRE(fuzzing::isValidUtf8(row.id) && fuzzing::isValidUtf8(row.title),
                     "row texts are UTF-8");
        FUZZ_REQUIRE(!std::isnan(row.usedPercent), "a percentage is a number");
        FUZZ_REQUIRE(!row.resetsAt || std::isfinite(*row.resetsAt), "a reset is a finite instant");
        if (row.detail) {
            std::string_view detail = *row.detail;
            FUZZ_REQUIRE(detail.starts_with("$") && detail.ends_with(" USD") &&
                             detail.find(',') == std::string_view::npos &&
                             detail.find("nan") == std::string_view::npos &&
                             detail.find("inf") == std::string_view::npos,
                         "an amount is written as dollars with a decimal point");
        }
    }
    return 0;
}
