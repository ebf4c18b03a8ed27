#include "entry/picture_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix::Entry {
namespace {

namespace fs = std::filesystem;

TEST(ReplaceFileWhole, KeepsTheOldFilesModeAndFollowsALinkToTheRealFile) {
    testing::TempHome home;
    const fs::path real =
        home.write("pictures/real.png", "old",
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, home.path() / "link.png");
    ASSERT_TRUE(replaceFileWhole((home.path() / "link.png").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(home.path() / "link.png")) << "the link itself stays";
    EXPECT_EQ(home.read("pictures/real.png"), "new");
    EXPECT_EQ(testing::modeOf(real), 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "pictures"), {}), 1);
}

TEST(ReplaceFileWhole, RefusesWhatIsNoRegularFile) {
    testing::TempHome home;
    fs::create_directories(home.path() / "folder");
    fs::create_symlink(home.path() / "nowhere", home.path() / "dangling.png");
    for (const fs::path& path : {home.path() / "folder", home.path() / "dangling.png",
                                 fs::path("/dev/null"), fs::path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(replaceFileWhole(path.string(), "new"));
    }
    EXPECT_FALSE(fs::exists(home.path() / "nowhere"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace tarvenix::Entry
