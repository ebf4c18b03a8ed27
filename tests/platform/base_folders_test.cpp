#include "platform/base_folders.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

namespace fs = std::filesystem;

struct BaseFolderCase {
    std::string name;
    std::optional<std::string> value;   // nothing: the variable is unset
    std::optional<std::string> chosen;  // the variable's folder; nothing: the default
};

class BaseFolderRule : public ::testing::TestWithParam<BaseFolderCase> {};

TEST_P(BaseFolderRule, TakesTheVariableOnlyWhenItIsAnAbsolutePath) {
    const BaseFolderCase& c = GetParam();
    const std::optional<std::string_view> value =
        c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    const fs::path home = "/home/ana";
    EXPECT_EQ(BaseFolders::configHome(home, value),
              c.chosen ? fs::path(*c.chosen) : home / ".config");
    EXPECT_EQ(BaseFolders::stateHome(home, value),
              c.chosen ? fs::path(*c.chosen) : home / ".local" / "state");
    EXPECT_EQ(BaseFolders::runtimeHome(value),
              c.chosen ? std::optional<fs::path>(*c.chosen) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BaseFolderRule,
    ::testing::Values(BaseFolderCase{"Unset", std::nullopt, std::nullopt},
                      BaseFolderCase{"Empty", "", std::nullopt},
                      BaseFolderCase{"Relative", "relative/folder", std::nullopt},
                      BaseFolderCase{"Absolute", "/srv/ana", "/srv/ana"},
                      BaseFolderCase{"AbsoluteWithSpaces", "/srv/a b/", "/srv/a b/"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
