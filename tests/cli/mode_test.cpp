#include "cli/mode.h"

#include <gtest/gtest.h>

#include "history/history_export.h"

namespace tarvenix::Entry {
namespace {

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;  // as describe() writes it
    bool verbose = false;
};

std::string describe(const Mode& mode) {
    return std::visit(
        [](const auto& m) -> std::string {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, HelpMode>) return "help";
            if constexpr (std::is_same_v<M, VersionMode>) return "version";
            if constexpr (std::is_same_v<M, UsageError>)
                return "error:" + m.reason + (m.suggestion.empty() ? "" : " → " + m.suggestion);
            if constexpr (std::is_same_v<M, CheckMode>) return "check";
            if constexpr (std::is_same_v<M, JsonMode>) return "json";
            if constexpr (std::is_same_v<M, WaybarMode>) return "waybar";
            if constexpr (std::is_same_v<M, StatusMode>) return "status";
            if constexpr (std::is_same_v<M, I3blocksMode>) return "i3blocks";
            if constexpr (std::is_same_v<M, PolybarMode>) return "polybar";
            if constexpr (std::is_same_v<M, SnapshotMode>) return "snapshot:" + m.path;
            if constexpr (std::is_same_v<M, HistoryMode>)
                return "history:" + m.since.value_or("all") + ":" + m.service.value_or("both") +
                       (m.json ? ":json" : ":csv");
            return "app";
        },
        mode);
}

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ParseArguments : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ParseArguments, PicksTheRunTheArgumentsAskFor) {
    std::vector<std::string> arguments = {"tarvenix"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const Invocation invocation = parseArguments(arguments, [](std::string_view since) {
        return HistoryExport::parseSince(since, 0).has_value();
    });
    EXPECT_EQ(describe(invocation.mode), GetParam().expected);
    EXPECT_EQ(invocation.verbose, GetParam().verbose);
}

const std::string kUnknown = "error:opción desconocida: ";
const std::string kNoPath = "error:falta la ruta del archivo después de --snapshot";

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseArguments,
    ::testing::Values(
        ModeCase{"no_arguments", {}, "app"}, ModeCase{"check", {"--check"}, "check"},
        ModeCase{
            "check_wins_over_an_earlier_snapshot", {"--snapshot", "a.png", "--check"}, "check"},
        ModeCase{"check_right_after_snapshot_still_wins", {"--snapshot", "--check"}, "check"},
        ModeCase{"check_wins_over_a_snapshot_without_path", {"--check", "--snapshot"}, "check"},
        ModeCase{"check_wins_over_the_other_outputs", {"--json", "--check", "--status"}, "check"},
        ModeCase{"snapshot_with_path", {"--snapshot", "out.png"}, "snapshot:out.png"},
        ModeCase{"first_snapshot_wins", {"--snapshot", "A", "--snapshot", "B"}, "snapshot:A"},
        ModeCase{"path_may_begin_with_dashes", {"--snapshot", "--out"}, "snapshot:--out"},
        ModeCase{"path_may_be_a_lone_double_dash", {"--snapshot", "--"}, "snapshot:--"},
        ModeCase{"snapshot_alone_is_an_error", {"--snapshot"}, kNoPath},
        ModeCase{"snapshot_last_is_an_error", {"-v", "--snapshot"}, kNoPath, true},
        ModeCase{"history", {"--history"}, "history:all:both:csv"},
        ModeCase{"history_with_its_options",
                 {"--history", "--since", "24h", "--service", "codex", "--format", "json"},
                 "history:24h:codex:json"},
        ModeCase{"history_since_a_date",
                 {"--since", "2026-12-01", "--history"},
                 "history:2026-12-01:both:csv"},
        ModeCase{"history_since_what_it_cannot_read",
                 {"--history", "--since", "ayer"},
                 "error:no entiendo --since ayer (use 7d, 24h o una fecha como 2026-12-01)"},
        ModeCase{"history_of_an_unknown_service",
                 {"--history", "--service", "gemini"},
                 "error:servicio desconocido: gemini (claude o codex)"},
        ModeCase{"history_in_an_unknown_format",
                 {"--history", "--format", "xml"},
                 "error:formato desconocido: xml (csv o json)"},
        ModeCase{"history_option_without_history",
                 {"--since", "7d"},
                 "error:--since solo vale con --history"},
        ModeCase{"history_option_without_its_value",
                 {"--history", "--since"},
                 "error:falta el valor de --since"},
        ModeCase{"history_beside_another_output",
                 {"--history", "--json"},
                 "error:--history y --json no se pueden usar juntas"},
        ModeCase{"json", {"--json"}, "json"}, ModeCase{"waybar", {"--waybar"}, "waybar"},
        ModeCase{"status", {"--status"}, "status"},
        ModeCase{"an_output_said_twice", {"--status", "--status"}, "status"},
        ModeCase{"two_outputs_cannot_be_combined",
                 {"--json", "--waybar"},
                 "error:--json y --waybar no se pueden usar juntas"},
        ModeCase{"json_wins_over_a_snapshot", {"--snapshot", "a.png", "--json"}, "json"},
        ModeCase{"help", {"--help"}, "help"}, ModeCase{"short_help", {"-h"}, "help"},
        ModeCase{"help_anywhere_wins", {"--check", "--chek", "-h"}, "help"},
        ModeCase{"help_right_after_snapshot", {"--snapshot", "--help"}, "help"},
        ModeCase{"version", {"--version"}, "version"},
        ModeCase{"help_wins_over_version", {"--version", "--help"}, "help"},
        ModeCase{"version_wins_over_a_typo", {"--chek", "--version"}, "version"},
        ModeCase{"a_typo", {"--chek"}, kUnknown + "--chek → --check"},
        ModeCase{"a_typo_beside_check", {"--check", "--chek"}, kUnknown + "--chek → --check"},
        ModeCase{"two_letters_swapped", {"--stauts"}, kUnknown + "--stauts → --status"},
        ModeCase{"one_dash_short", {"-json"}, kUnknown + "-json → --json"},
        ModeCase{"too_far_for_a_suggestion", {"--colour"}, kUnknown + "--colour"},
        ModeCase{"i3blocks", {"--i3blocks"}, "i3blocks"},
        ModeCase{"polybar", {"--polybar", "-v"}, "polybar", true},
        ModeCase{"i3blocks_and_polybar_cannot_be_combined",
                 {"--i3blocks", "--polybar"},
                 "error:--i3blocks y --polybar no se pueden usar juntas"},
        ModeCase{"check_wins_over_i3blocks", {"--i3blocks", "--check"}, "check"},
        ModeCase{"the_first_unknown_is_named", {"-x", "--yes"}, kUnknown + "-x"},
        ModeCase{"check_must_match_exactly", {"--CHECK"}, kUnknown + "--CHECK"},
        ModeCase{"no_value_after_check", {"--check=1"}, kUnknown + "--check=1 → --check"},
        ModeCase{"a_lone_dash", {"-"}, kUnknown + "-"},
        ModeCase{"verbose", {"--verbose"}, "app", true},
        ModeCase{"short_verbose_with_check", {"--check", "-v"}, "check", true},
        ModeCase{"verbose_with_a_snapshot",
                 {"--snapshot", "p.png", "--verbose"},
                 "snapshot:p.png",
                 true},
        ModeCase{"a_lone_double_dash_is_no_option", {"--", "--check"}, "check"},
        ModeCase{"words_that_are_no_options_are_left_alone", {"panel", "--status"}, "status"},
        ModeCase{"qt_platform_and_its_value", {"-platform", "offscreen"}, "app"},
        ModeCase{"qt_options_with_two_dashes", {"--platform", "xcb", "--style", "Fusion"}, "app"},
        ModeCase{"qt_value_that_looks_like_an_option", {"-style", "-weird"}, "app"},
        ModeCase{"qt_value_joined_by_equals", {"-style=Fusion", "-stylesheet=a.qss"}, "app"},
        ModeCase{"qt_flags", {"-reverse", "-nograb", "-session", "abc"}, "app"},
        ModeCase{"qt_display_beside_status", {"-display", ":1", "--status"}, "status"},
        ModeCase{"qt_option_without_its_value", {"-platform"}, "error:falta el valor de -platform"},
        ModeCase{"an_unknown_option_with_equals", {"-colour=red"}, kUnknown + "-colour=red"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix::Entry
