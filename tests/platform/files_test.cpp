#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "support/without_root_override.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::TempHome;

std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Restores an environment variable at the end of a test.
class SavedEnv {
  public:
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~SavedEnv() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(ReplaceAtomicallyOwnerOnly, WritesTheBytesOwnerOnlyWhateverTheOldModeAndUmask) {
    struct Case {
        const char* name;
        std::optional<fs::perms> existing;  // nothing: the file does not exist yet
        mode_t umask;
    };
    const Case cases[] = {
        {"new file, usual umask", std::nullopt, 022},
        {"world-writable file, no umask", fs::perms::all, 0},
        {"owner-only file, umask removing owner write",
         fs::perms::owner_read | fs::perms::owner_write, 0277},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        if (c.existing) home.write("auth.json", "old content that is longer", *c.existing);
        mode_t old = ::umask(c.umask);
        std::string bytes("{\"a\":1}\n\0tail", 13);
        bool ok = Files::replaceAtomicallyOwnerOnly(home.path() / "auth.json", bytes);
        ::umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(home.read("auth.json"), bytes);
        EXPECT_EQ(modeOf(home.path() / "auth.json"), 0600u);
        EXPECT_EQ(entriesOf(home.path()), std::vector<std::string>{"auth.json"});
    }
}

TEST(ReplaceAtomicallyOwnerOnly, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
    TempHome home;
    home.write("store/real.json", "old");
    fs::create_directories(home.path() / "dot");
    fs::create_symlink("../store/real.json", home.path() / "dot" / "link.json");
    // A link to a link is followed to the end as well.
    fs::create_symlink("link.json", home.path() / "dot" / "link2.json");

    ASSERT_TRUE(Files::replaceAtomicallyOwnerOnly(home.path() / "dot" / "link2.json", "new"));

    EXPECT_TRUE(fs::is_symlink(home.path() / "dot" / "link.json"));
    EXPECT_TRUE(fs::is_symlink(home.path() / "dot" / "link2.json"));
    EXPECT_EQ(fs::read_symlink(home.path() / "dot" / "link.json"), "../store/real.json");
    EXPECT_EQ(home.read("store/real.json"), "new");
    EXPECT_EQ(modeOf(home.path() / "store" / "real.json"), 0600u);
    EXPECT_EQ(entriesOf(home.path() / "store"), std::vector<std::string>{"real.json"});
}

TEST(ReplaceAtomicallyOwnerOnly, ReadOnlyFolderFailsAndLeavesEverythingAsItWas) {
    TempHome home;
    home.write("creds/auth.json", "original");
    fs::permissions(home.path() / "creds", fs::perms::owner_read | fs::perms::owner_exec);
    bool ok;
    {
        testing::WithoutRootOverride guard;
        ok = Files::replaceAtomicallyOwnerOnly(home.path() / "creds" / "auth.json", "replacement");
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(home.read("creds/auth.json"), "original");
    EXPECT_EQ(entriesOf(home.path() / "creds"), std::vector<std::string>{"auth.json"});
}

TEST(ReplaceAtomicallyOwnerOnly, MissingFolderOrLinkLoopFails) {
    TempHome home;
    EXPECT_FALSE(Files::replaceAtomicallyOwnerOnly(home.path() / "absent" / "auth.json", "x"));
    fs::create_symlink("b", home.path() / "a");
    fs::create_symlink("a", home.path() / "b");
    EXPECT_FALSE(Files::replaceAtomicallyOwnerOnly(home.path() / "a", "x"));
    EXPECT_TRUE(fs::is_symlink(home.path() / "a"));
}

TEST(ReadWholeFile, GivesTheBytesOrNothing) {
    TempHome home;
    std::string binary("\xff\x00\x01 bytes", 9);
    home.write("binary", binary);
    home.write("empty", "");
    home.write("locked", "secret", fs::perms::none);
    fs::create_directories(home.path() / "folder");

    EXPECT_EQ(Files::readWholeFile(home.path() / "binary"), binary);
    EXPECT_EQ(Files::readWholeFile(home.path() / "empty"), std::string());
    EXPECT_FALSE(Files::readWholeFile(home.path() / "missing"));
    EXPECT_FALSE(Files::readWholeFile(home.path() / "folder"));
    {
        testing::WithoutRootOverride guard;
        EXPECT_FALSE(Files::readWholeFile(home.path() / "locked"));
    }
    EXPECT_TRUE(Files::exists(home.path() / "binary"));
    EXPECT_TRUE(Files::exists(home.path() / "folder"));
    EXPECT_FALSE(Files::exists(home.path() / "missing"));
}

TEST(HomeDirectory, ComesFromHomeElseFromThePasswordDatabase) {
    SavedEnv saved("HOME");
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);

    setenv("HOME", "/some/where", 1);
    EXPECT_EQ(Files::homeDirectory(), fs::path("/some/where"));
    setenv("HOME", "", 1);
    EXPECT_EQ(Files::homeDirectory(), fs::path(entry->pw_dir));
    unsetenv("HOME");
    EXPECT_EQ(Files::homeDirectory(), fs::path(entry->pw_dir));
}

}  // namespace
}  // namespace tarvenix
