#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/temp_home.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

constexpr const char* kFile = ".config/tarvenix/settings.json";

timespec modifiedAt(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mtim;
}

void setModifiedAt(const fs::path& file, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Same file, same inode: what an editor that writes in place does.
void rewriteInPlace(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct OutsideChange {
    std::string name;
    std::function<void(const fs::path&)> apply;
    std::optional<std::string> seen;  // percentMode at the next read
};

void PrintTo(const OutsideChange& c, std::ostream* out) { *out << c.name; }

class SettingsCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        home.write(kFile, R"({"percentMode":"used"})");
        ASSERT_EQ(settings.readString("percentMode"), "used");
    }

    TempHome home;
    fs::path file = home.path() / kFile;
    Settings settings{home.settingsPath()};
};

class SettingsOutsideChange : public SettingsCopy,
                              public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(SettingsOutsideChange, IsSeenAtTheNextRead) {
    GetParam().apply(file);
    EXPECT_EQ(settings.readString("percentMode"), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsOutsideChange,
    ::testing::Values(
        OutsideChange{"replaced_by_a_file_of_the_same_size_and_time",
                      [](const fs::path& file) {
                          const timespec then = modifiedAt(file);
                          fs::path other = file;
                          other += ".new";
                          rewriteInPlace(other, R"({"percentMode":"left"})");
                          setModifiedAt(other, then);
                          fs::rename(other, file);
                      },
                      "left"},
        OutsideChange{"rewritten_in_place_to_another_size_keeping_its_time",
                      [](const fs::path& file) {
                          const timespec then = modifiedAt(file);
                          rewriteInPlace(file, R"({"percentMode":"remaining"})");
                          setModifiedAt(file, then);
                      },
                      "remaining"},
        OutsideChange{"rewritten_in_place_to_the_same_size_at_a_later_time",
                      [](const fs::path& file) {
                          timespec later = modifiedAt(file);
                          rewriteInPlace(file, R"({"percentMode":"left"})");
                          later.tv_sec += 1;
                          setModifiedAt(file, later);
                      },
                      "left"},
        // Identity, size and modification time all kept: the change time still moves.
        OutsideChange{"rewritten_in_place_to_the_same_size_and_time",
                      [](const fs::path& file) {
                          const timespec then = modifiedAt(file);
                          rewriteInPlace(file, R"({"percentMode":"left"})");
                          setModifiedAt(file, then);
                      },
                      "left"},
        OutsideChange{"removed", [](const fs::path& file) { fs::remove(file); }, std::nullopt},
        OutsideChange{"no_longer_an_object",
                      [](const fs::path& file) { rewriteInPlace(file, "[1]"); }, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsCopy, AWriteOfOurOwnIsReadBackAndALaterSwapUnderItIsSeen) {
    ASSERT_TRUE(settings.write("percentMode", "left"));
    EXPECT_EQ(settings.readString("percentMode"), "left");
    const timespec then = modifiedAt(file);
    const std::string written = home.read(kFile);
    std::string swapped = written;
    swapped.replace(swapped.find("left"), 4, "used");
    rewriteInPlace(file, swapped);
    setModifiedAt(file, then);

    EXPECT_EQ(settings.readString("percentMode"), "used");
}

}  // namespace
}  // namespace tarvenix
