#include <gtest/gtest.h>

#include "entry/mode.h"

namespace tarvenix::Entry {
namespace {

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    Mode expected;
};

std::string describe(const Mode& mode) {
    if (std::holds_alternative<CheckMode>(mode)) return "check";
    if (const auto* s = std::get_if<SnapshotMode>(&mode)) return "snapshot:" + s->path;
    return "app";
}

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class SelectMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SelectMode, PicksTheModeTheArgumentsAskFor) {
    EXPECT_EQ(describe(selectMode(GetParam().arguments)), describe(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SelectMode,
    ::testing::Values(
        ModeCase{"no_arguments", {"tarvenix"}, AppMode{}},
        ModeCase{"check", {"tarvenix", "--check"}, CheckMode{}},
        ModeCase{"check_wins_over_an_earlier_snapshot", {"tarvenix", "--snapshot", "a.png", "--check"}, CheckMode{}},
        ModeCase{"snapshot_with_path", {"tarvenix", "--snapshot", "out.png"}, SnapshotMode{"out.png"}},
        ModeCase{"snapshot_alone", {"tarvenix", "--snapshot"}, AppMode{}},
        ModeCase{"snapshot_last", {"tarvenix", "-v", "--snapshot"}, AppMode{}},
        ModeCase{"first_snapshot_wins", {"tarvenix", "--snapshot", "A", "--snapshot", "B"}, SnapshotMode{"A"}},
        ModeCase{"path_may_begin_with_dashes", {"tarvenix", "--snapshot", "--out"}, SnapshotMode{"--out"}},
        ModeCase{"check_must_match_exactly", {"tarvenix", "--CHECK", "--check=1"}, AppMode{}},
        ModeCase{"unknown_arguments_ignored", {"tarvenix", "--help"}, AppMode{}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvenix::Entry
