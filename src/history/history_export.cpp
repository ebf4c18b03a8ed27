#include "history/history_export.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "model/format_util.h"
#include "model/number_text.h"

namespace tarvenix::HistoryExport {

namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
std::string field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::optional<Instant> parseSince(std::string_view text, Instant now) {
    if (text.size() >= 2 && (text.back() == 'd' || text.back() == 'h' || text.back() == 'm')) {
        long long count = 0;
        const auto digits = text.substr(0, text.size() - 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (error == std::errc() && end == digits.data() + digits.size() && count >= 0 &&
            count <= 100'000) {
            const double unit = text.back() == 'd' ? 86'400 : text.back() == 'h' ? 3600 : 60;
            return now - static_cast<double>(count) * unit;
        }
        return std::nullopt;
    }
    // A bare date is that day's midnight in UTC.
    if (text.size() == 10) return FormatUtil::parseISODate(std::string(text) + "T00:00:00Z");
    return FormatUtil::parseISODate(std::string(text));
}

std::string csv(const std::vector<HistorySample>& samples) {
    std::string out = "fetchedAt,service,account,rowId,title,usedPercent,resetsAt,windowSeconds\n";
    for (const HistorySample& sample : samples) {
        out += FormatUtil::iso8601Fractional(sample.fetchedAt) + ',' + field(sample.service) + ',' +
               field(sample.account) + ',' + field(sample.rowId) + ',' + field(sample.title) + ',' +
               NumberText::shortest(sample.usedPercent) + ',' +
               (sample.resetsAt ? FormatUtil::iso8601Fractional(*sample.resetsAt) : "") + ',' +
               (sample.windowSeconds ? NumberText::shortest(*sample.windowSeconds) : "") + '\n';
    }
    return out;
}

std::string json(const std::vector<HistorySample>& samples) {
    using Document = nlohmann::ordered_json;
    Document list = Document::array();
    for (const HistorySample& sample : samples) {
        list.push_back({{"fetchedAt", FormatUtil::iso8601Fractional(sample.fetchedAt)},
                        {"service", sample.service},
                        {"account", sample.account},
                        {"rowId", sample.rowId},
                        {"title", sample.title},
                        {"usedPercent", sample.usedPercent},
                        {"resetsAt", sample.resetsAt
                                         ? Document(FormatUtil::iso8601Fractional(*sample.resetsAt))
                                         : Document()},
                        {"windowSeconds",
                         sample.windowSeconds ? Document(*sample.windowSeconds) : Document()}});
    }
    return list.dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
}

}  // namespace tarvenix::HistoryExport
