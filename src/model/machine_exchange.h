#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvenix {

// The outputs for status bars and scripts, which a running tray program answers from memory.
enum class MachineKind { json, waybar, status, i3blocks, polybar };

// What such an output writes and how the process ends: the text for standard output, the lines
// for standard error, the exit status.
struct MachineAnswer {
    int status = 0;
    std::string out;
    std::string err;
};

// The exchange over the tray program's socket. The program's front asks with one line and writes
// the answer as it comes, so it needs no part of the core: this header is all it includes of it.
// An answer is "tarvenix-answer <status> <out bytes> <err bytes>\n" followed by both texts.
namespace MachineExchange {

inline constexpr std::array<std::pair<MachineKind, std::string_view>, 5> kRequests{{
    {MachineKind::json, "json\n"},
    {MachineKind::waybar, "waybar\n"},
    {MachineKind::status, "status\n"},
    {MachineKind::i3blocks, "i3blocks\n"},
    {MachineKind::polybar, "polybar\n"},
}};

inline constexpr std::string_view kAnswerTag = "tarvenix-answer ";

inline std::string_view request(MachineKind kind) {
    for (const auto& [known, line] : kRequests)
        if (known == kind) return line;
    return {};
}

// The output a request line asks for; nothing for a line that is no such request.
inline std::optional<MachineKind> kindOf(std::string_view line) {
    for (const auto& [kind, known] : kRequests)
        if (known == line) return kind;
    return std::nullopt;
}

inline std::string encode(const MachineAnswer& answer) {
    std::string text(kAnswerTag);
    text += std::to_string(answer.status) + ' ' + std::to_string(answer.out.size()) + ' ' +
            std::to_string(answer.err.size()) + '\n';
    return text + answer.out + answer.err;
}

namespace detail {
// The decimal number at the start of `text` up to `end`, which it consumes with the separator.
template <class T>
bool take(std::string_view& text, char end, T& out) {
    const auto stop = text.find(end);
    if (stop == std::string_view::npos || stop == 0) return false;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + stop, out);
    if (error != std::errc() || rest != text.data() + stop) return false;
    text.remove_prefix(stop + 1);
    return true;
}
}  // namespace detail

// Nothing unless `text` is exactly one answer encode() made.
inline std::optional<MachineAnswer> decode(std::string_view text) {
    if (!text.starts_with(kAnswerTag)) return std::nullopt;
    text.remove_prefix(kAnswerTag.size());
    MachineAnswer answer;
    std::size_t outBytes = 0;
    std::size_t errBytes = 0;
    if (!detail::take(text, ' ', answer.status) || !detail::take(text, ' ', outBytes) ||
        !detail::take(text, '\n', errBytes) || outBytes > text.size() ||
        errBytes != text.size() - outBytes)
        return std::nullopt;
    answer.out = text.substr(0, outBytes);
    answer.err = text.substr(outBytes);
    return answer;
}

}  // namespace MachineExchange

}  // namespace tarvenix
