#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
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

TEST(ReplaceKeepingMode, AnOldFileKeepsItsModeAndANewOneGetsWhatTheUmaskLeaves) {
    struct Case {
        const char* name;
        std::optional<fs::perms> existing;  // nothing: the file does not exist yet
        mode_t umask;
        unsigned expected;
    };
    const Case cases[] = {
        {"new file, usual umask", std::nullopt, 022, 0644},
        {"new file, private umask", std::nullopt, 077, 0600},
        {"new file, no umask", std::nullopt, 0, 0666},
        {"readable old file, private umask",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::others_read,
         077, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        if (c.existing) home.write("picture.png", "old", *c.existing);
        const mode_t old = ::umask(c.umask);
        const mode_t seen = Files::currentUmask();
        const int error = Files::replaceKeepingMode(home.path() / "picture.png", "new");
        ::umask(old);
        EXPECT_EQ(seen, c.umask) << "reading the umask leaves it as it was";
        ASSERT_EQ(error, 0);
        EXPECT_EQ(home.read("picture.png"), "new");
        EXPECT_EQ(modeOf(home.path() / "picture.png"), c.expected);
        EXPECT_EQ(entriesOf(home.path()), std::vector<std::string>{"picture.png"});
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

// Why nothing came back, for a message that names it; a named pipe never stalls the read.
TEST(ReadWholeFile, SaysWhyItReadNothing) {
    TempHome home;
    home.write("big", std::string(100, 'x'));
    home.write("locked", "secret", fs::perms::none);
    fs::create_directories(home.path() / "folder");
    ASSERT_EQ(::mkfifo((home.path() / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        Files::ReadFailure why;
    } cases[] = {{"missing", Files::ReadFailure::missing},
                 {"folder", Files::ReadFailure::notRegular},
                 {"pipe", Files::ReadFailure::notRegular},
                 {"big", Files::ReadFailure::tooLarge},
                 {"locked", Files::ReadFailure::unreadable}};
    testing::WithoutRootOverride guard;
    for (const auto& c : cases) {
        Files::ReadFailure why = Files::ReadFailure::missing;
        EXPECT_FALSE(Files::readWholeFile(home.path() / c.name, 10, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    EXPECT_EQ(Files::describe(Files::ReadFailure::notRegular), "no es un archivo normal");
}

TEST(ReplaceOwnFile, ReplacesALinkInItsPlaceAndNeverWritesThroughIt) {
    TempHome home;
    const fs::path target = home.write("elsewhere", "theirs", fs::perms::owner_all);
    const fs::path file = home.path() / "state.json";
    fs::create_symlink(target, file);
    EXPECT_EQ(Files::replaceOwnFile(file, "ours"), 0);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(home.read("state.json"), "ours");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(home.read("elsewhere"), "theirs");
    EXPECT_EQ(modeOf(target), 0700u);

    fs::create_directories(home.path() / "folder.json");
    EXPECT_EQ(Files::replaceOwnFile(home.path() / "folder.json", "ours"), EISDIR);
    EXPECT_EQ(entriesOf(home.path()),
              (std::vector<std::string>{"elsewhere", "folder.json", "state.json"}));
}

// Root working in a user's home leaves there only what that user owns.
TEST(FolderOwner, WhatRootCreatesInAUsersFolderIsTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65533;
    TempHome home;
    const fs::path user = home.path() / "user";
    const fs::path root = home.path() / "root";
    fs::create_directories(user);
    fs::create_directories(root);
    ASSERT_EQ(::chown(user.c_str(), kUser, kGroup), 0);
    // A sidecar a root run left before: taken over by the next one.
    home.write("user/old.lock", "");

    ASSERT_EQ(Files::createFolders(user / ".local" / "state" / "tarvenix"), 0);
    ASSERT_TRUE(Files::replaceAtomicallyOwnerOnly(user / ".local" / "new.json", "{}"));
    ASSERT_EQ(Files::replaceOwnFile(user / ".local" / "own.json", "{}"), 0);
    { FileLock lock(user / ".credentials.json.lock", std::chrono::milliseconds(0)); }
    { FileLock lock(user / "old.lock", std::chrono::milliseconds(0)); }
    ASSERT_EQ(Files::createFolders(root / "state"), 0);
    ASSERT_TRUE(Files::replaceAtomicallyOwnerOnly(root / "new.json", "{}"));

    const struct {
        fs::path path;
        uid_t uid;
        gid_t gid;
    } expected[] = {{user / ".local", kUser, kGroup},
                    {user / ".local" / "state", kUser, kGroup},
                    {user / ".local" / "state" / "tarvenix", kUser, kGroup},
                    {user / ".local" / "new.json", kUser, kGroup},
                    {user / ".local" / "own.json", kUser, kGroup},
                    {user / ".credentials.json.lock", kUser, kGroup},
                    {user / "old.lock", kUser, kGroup},
                    {root / "state", 0, 0},
                    {root / "new.json", 0, 0}};
    for (const auto& e : expected) {
        struct stat info {};
        ASSERT_EQ(::lstat(e.path.c_str(), &info), 0) << e.path;
        EXPECT_EQ(info.st_uid, e.uid) << e.path;
        EXPECT_EQ(info.st_gid, e.gid) << e.path;
    }
    EXPECT_EQ(modeOf(user / ".local" / "state" / "tarvenix"), 0700u);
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
