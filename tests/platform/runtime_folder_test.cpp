#include "platform/runtime_folder.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSomebodyElse = 65534;

// The environment a desktop-less session gives: no runtime folder, TMPDIR of the test's own.
class NoRuntimeDirectory {
  public:
    explicit NoRuntimeDirectory(const fs::path& tmpdir) {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
    }
    ~NoRuntimeDirectory() {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("TMPDIR");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

struct FallbackCase {
    const char* name;
    std::function<void(const fs::path& fallback)> prepare;  // nothing made when empty
    std::string problem;  // after "la carpeta <fallback> "; empty: the folder is used
    bool needsRoot = false;
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class RuntimeFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(RuntimeFallback, IsUsedOnlyWhenItIsAPrivateFolderOfOurOwn) {
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    testing::TempHome tmp;
    NoRuntimeDirectory environment(tmp.path());
    const fs::path fallback = tmp.path() / ("tarvenix-" + std::to_string(::getuid()));
    if (GetParam().prepare) GetParam().prepare(fallback);

    const RuntimeFolder folder = runtimeFolder();
    if (GetParam().problem.empty()) {
        EXPECT_EQ(folder.path, fallback);
        EXPECT_EQ(folder.problem, "");
        EXPECT_EQ(testing::modeOf(fallback), 0700u);
        EXPECT_EQ(runtimeFolderForTray().path, fallback);
        return;
    }
    EXPECT_TRUE(folder.path.empty());
    EXPECT_EQ(folder.problem, "la carpeta " + fallback.string() + " " + GetParam().problem);

    // The tray program makes a folder of its own instead, and says where.
    const RuntimeFolder own = runtimeFolderForTray();
    ASSERT_FALSE(own.path.empty());
    EXPECT_TRUE(own.madeForThisRun);
    EXPECT_EQ(own.path.parent_path(), tmp.path());
    EXPECT_NE(own.path, fallback);
    struct stat info {};
    ASSERT_EQ(::lstat(own.path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_NE(own.problem.find(own.path.string()), std::string::npos) << own.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RuntimeFallback,
    ::testing::Values(FallbackCase{"missing_and_made_now", {}, ""},
                      FallbackCase{"ours_and_private",
                                   [](const fs::path& f) { ::mkdir(f.c_str(), 0700); }, ""},
                      FallbackCase{"ours_but_readable_by_all",
                                   [](const fs::path& f) {
                                       ::mkdir(f.c_str(), 0700);
                                       ::chmod(f.c_str(), 0755);
                                   },
                                   "no es privada (modo 0755)"},
                      FallbackCase{"made_first_by_somebody_else",
                                   [](const fs::path& f) {
                                       ::mkdir(f.c_str(), 0700);
                                       ASSERT_EQ(::chown(f.c_str(), kSomebodyElse, kSomebodyElse),
                                                 0);
                                   },
                                   "es de otro usuario", true},
                      FallbackCase{"a_link_to_a_private_folder",
                                   [](const fs::path& f) {
                                       const fs::path real = f.parent_path() / "elsewhere";
                                       ::mkdir(real.c_str(), 0700);
                                       fs::create_directory_symlink(real, f);
                                   },
                                   "es un enlace simbólico"},
                      FallbackCase{"a_file", [](const fs::path& f) { std::ofstream(f) << "x"; },
                                   "no es una carpeta"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeFolderTest, TheSessionsRuntimeFolderIsUsedAsItIs) {
    testing::TempHome tmp;
    NoRuntimeDirectory environment(tmp.path());
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    EXPECT_EQ(runtimeFolder().path, tmp.path());
    EXPECT_FALSE(runtimeFolderForTray().madeForThisRun);
}

}  // namespace
}  // namespace tarvenix
