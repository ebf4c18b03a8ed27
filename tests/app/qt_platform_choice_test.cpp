#include "app/qt_platform_choice.h"

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tarvenix::Entry {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

struct ChoiceCase {
    const char* name;
    Environment environment;
    bool preferNativeWayland;
    bool xAnswers;
    std::string platform;  // empty: Qt's own choice
    bool asksX;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class PlatformChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PlatformChoice, FollowsTheSessionTheSettingAndXWayland) {
    const ChoiceCase& c = GetParam();
    int asked = 0;
    const QtPlatformChoice choice = chooseQtPlatform(
        [&c](std::string_view name) -> std::optional<std::string> {
            auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        },
        c.preferNativeWayland,
        [&] {
            ++asked;
            return c.xAnswers;
        });
    EXPECT_EQ(choice.platform, c.platform);
    EXPECT_EQ(asked, c.asksX ? 1 : 0);
    EXPECT_FALSE(choice.reason.empty());
}

const Environment kX11{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}};
const Environment kWaylandWithXWayland{
    {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}};
const Environment kWaylandAlone{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}};

Environment with(Environment environment, const std::string& name, const std::string& value) {
    environment[name] = value;
    return environment;
}

Environment without(Environment environment, const std::string& name) {
    environment.erase(name);
    return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoice,
    ::testing::Values(
        ChoiceCase{"x11_session", kX11, false, true, "", false},
        ChoiceCase{"x11_session_with_the_setting", kX11, true, true, "", false},
        ChoiceCase{"nothing_set", {}, false, true, "", false},
        ChoiceCase{"wayland_with_xwayland", kWaylandWithXWayland, false, true, "xcb;wayland", true},
        ChoiceCase{"wayland_display_alone_marks_the_session",
                   without(kWaylandWithXWayland, "XDG_SESSION_TYPE"), false, true, "xcb;wayland",
                   true},
        ChoiceCase{"session_type_alone_marks_the_session",
                   without(kWaylandWithXWayland, "WAYLAND_DISPLAY"), false, true, "xcb;wayland",
                   true},
        ChoiceCase{"empty_wayland_display_is_not_a_session",
                   with(without(kX11, "XDG_SESSION_TYPE"), "WAYLAND_DISPLAY", ""), false, true, "",
                   false},
        ChoiceCase{"wayland_without_display", kWaylandAlone, false, true, "wayland;xcb", false},
        ChoiceCase{"wayland_with_an_empty_display", with(kWaylandAlone, "DISPLAY", ""), false, true,
                   "wayland;xcb", false},
        ChoiceCase{"wayland_with_a_display_that_does_not_answer", kWaylandWithXWayland, false,
                   false, "wayland;xcb", true},
        ChoiceCase{"the_setting_keeps_wayland_with_xwayland", kWaylandWithXWayland, true, true,
                   "wayland;xcb", false},
        ChoiceCase{"the_user_chose_wayland",
                   with(kWaylandWithXWayland, "QT_QPA_PLATFORM", "wayland"), false, true, "",
                   false},
        ChoiceCase{"the_user_chose_xcb_with_the_setting_on",
                   with(kWaylandWithXWayland, "QT_QPA_PLATFORM", "xcb"), true, true, "", false},
        ChoiceCase{"the_user_chose_offscreen_without_wayland",
                   with(kX11, "QT_QPA_PLATFORM", "offscreen"), false, true, "", false},
        ChoiceCase{"an_empty_qt_qpa_platform_is_no_choice",
                   with(kWaylandWithXWayland, "QT_QPA_PLATFORM", ""), false, true, "xcb;wayland",
                   true}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(PlatformChoiceReason, NamesTheDisplayThatDidNotAnswer) {
    const QtPlatformChoice choice = chooseQtPlatform(
        [](std::string_view name) -> std::optional<std::string> {
            if (name == "WAYLAND_DISPLAY") return "wayland-1";
            if (name == "DISPLAY") return ":7";
            return std::nullopt;
        },
        false, [] { return false; });
    EXPECT_NE(choice.reason.find(":7"), std::string::npos) << choice.reason;
    EXPECT_NE(choice.reason.find("esquina superior derecha"), std::string::npos) << choice.reason;
}

}  // namespace
}  // namespace tarvenix::Entry
