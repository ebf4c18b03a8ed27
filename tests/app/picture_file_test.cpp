#include "app/picture_file.h"

#include <filesystem>
#include <string>
#include <unistd.h>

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

TEST(ReplaceFileWhole, PutsThePictureWhereADanglingLinkPoints) {
    testing::TempHome home;
    fs::create_directories(home.path() / "pictures");
    fs::create_symlink("pictures/later.png", home.path() / "dangling.png");
    fs::create_symlink("dangling.png", home.path() / "chain.png");
    ASSERT_TRUE(replaceFileWhole((home.path() / "chain.png").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(home.path() / "dangling.png"));
    EXPECT_EQ(home.read("pictures/later.png"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "pictures"), {}), 1);
}

TEST(ReplaceFileWhole, WritesAPipeOrADeviceDirectly) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // What `tarvenix --snapshot /dev/stdout | …` hands over: a path to a pipe.
    const std::string pipePath = "/proc/self/fd/" + std::to_string(ends[1]);
    EXPECT_TRUE(replaceFileWhole(pipePath, "png bytes"));
    ::close(ends[1]);
    char buffer[32] = {};
    EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 9);
    EXPECT_EQ(std::string(buffer), "png bytes");
    ::close(ends[0]);

    EXPECT_TRUE(replaceFileWhole("/dev/null", "new"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ReplaceFileWhole, RefusesAFolderAnEmptyPathAndALoop) {
    testing::TempHome home;
    fs::create_directories(home.path() / "folder");
    fs::create_symlink("b.png", home.path() / "a.png");
    fs::create_symlink("a.png", home.path() / "b.png");
    for (const fs::path& path :
         {home.path() / "folder", home.path() / "a.png", fs::path(), home.path() / "no/such.png"}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(replaceFileWhole(path.string(), "new"));
    }
    EXPECT_TRUE(fs::is_directory(home.path() / "folder"));
}

}  // namespace
}  // namespace tarvenix::Entry
