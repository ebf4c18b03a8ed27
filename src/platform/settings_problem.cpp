#include "platform/settings_problem.h"

#include <algorithm>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "model/number_text.h"
#include "platform/json.h"

namespace tarvenix {

namespace {

using nlohmann::json;

// Reads without building a tree and remembers where the reading stopped.
class Reader final : public nlohmann::json_sax<json> {
  public:
    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        failedAt = position;
        return false;
    }

    std::optional<std::size_t> failedAt;  // bytes read when the syntax broke, the bad one included
    bool tooDeep = false;
    bool topIsObject = false;  // the first value is an object (a lone scalar is none)

  private:
    bool open(bool object) {
        if (!started_) topIsObject = object;
        started_ = true;
        if (++depth_ > Json::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool scalar() {
        started_ = true;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool started_ = false;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int lineAt(std::string_view bytes, std::size_t index) {
    const std::size_t end = std::min(index, bytes.size());
    return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + end, '\n'));
}

// What a person would fix at the byte the reader stopped on.
std::string syntaxReason(std::string_view bytes, std::size_t read) {
    if (read == 0 || read > bytes.size()) return "el texto se acaba antes de tiempo";
    const char bad = bytes[read - 1];
    const auto printable =
        static_cast<unsigned char>(bad) > 0x20 && static_cast<unsigned char>(bad) < 0x7f;
    if (!printable) return "JSON no válido";
    const std::string shown = std::string("«") + bad + "»";
    if (bad == '}' || bad == ']') {
        std::size_t before = read - 1;
        while (before > 0 && isSpace(bytes[before - 1])) --before;
        if (before > 0 && bytes[before - 1] == ',') return "sobra una coma antes de " + shown;
    }
    return "JSON no válido junto a " + shown;
}

}  // namespace

std::optional<SettingsProblem> settingsProblem(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), isSpace)) return std::nullopt;
    Reader reader;
    const bool read = json::sax_parse(bytes, &reader);
    if (reader.tooDeep)
        return SettingsProblem{std::nullopt,
                               "anida más de " + NumberText::decimal(Json::kMaxDepth) + " niveles"};
    if (!read) {
        const std::size_t at = reader.failedAt.value_or(bytes.size() + 1);
        return SettingsProblem{lineAt(bytes, at == 0 ? 0 : at - 1), syntaxReason(bytes, at)};
    }
    if (!reader.topIsObject) {
        const auto first = std::find_if_not(bytes.begin(), bytes.end(), isSpace);
        return SettingsProblem{lineAt(bytes, static_cast<std::size_t>(first - bytes.begin())),
                               "no es un objeto JSON"};
    }
    return std::nullopt;
}

}  // namespace tarvenix
