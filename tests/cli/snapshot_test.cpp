#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/qt_module.h"
#include "support/program_home.h"
#include "support/program_run.h"
#include "support/temp_home.h"
#include "support/tls_test_server.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::runProgram;
using testing::ScriptedResponse;
using testing::TempHome;
using testing::TlsTestServer;

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size from the header of a complete PNG file (signature, IHDR first, IEND last), if it is one.
std::optional<PngSize> pngSize(const std::string& bytes) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    static const std::string end("IEND\xae\x42\x60\x82", 8);
    if (bytes.size() < 33 + 12 || bytes.compare(0, 8, signature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0 || bytes.compare(bytes.size() - 8, 8, end) != 0) {
        return std::nullopt;
    }
    return PngSize{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

// The program in a home of its own, pointed at the loopback server.
class SnapshotProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_QT_MODULE();
        testing::writeLoopbackSettings(home, server);
        testing::writeFreshSessions(home);
        server.script("GET", "/api/oauth/usage",
                      {ScriptedResponse::json(200, testing::fixture("claude-usage-limits.json"))});
        server.script("GET", "/backend-api/wham/usage",
                      {ScriptedResponse::json(200, testing::fixture("codex-usage.json"))});
    }

    ProgramResult snapshot(const std::string& path,
                           std::map<std::string, std::optional<std::string>> changes = {}) {
        testing::Environment environment = testing::isolatedEnvironment(home);
        for (auto& [name, value] : changes) environment[name] = value;
        return runProgram({TARVENIX_BINARY, "--snapshot", path}, environment);
    }

    std::optional<PngSize> pictureAt(const fs::path& file) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return std::nullopt;
        return pngSize(home.read(fs::relative(file, home.path())));
    }

    TlsTestServer server;
    TempHome home;
};

TEST_F(SnapshotProgram, DrawsThePanelFromFreshDataAt720PixelsWide) {
    const fs::path file = home.path() / "panel.png";
    const ProgramResult result = snapshot(file.string());

    EXPECT_EQ(result.exitStatus, 0) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.out, "Snapshot: " + file.string() + "\n");
    const auto size = pictureAt(file);
    ASSERT_TRUE(size) << "a complete PNG file";
    EXPECT_EQ(size->width, 720u);
    // Two cards with five rows: much taller than two cards holding an error line each (about 600).
    EXPECT_GT(size->height, 1000u);
    EXPECT_EQ(size->height % 2, 0u) << "twice the panel's height";
    EXPECT_EQ(server.requestsTo("/api/oauth/usage").size(), 1u);
    EXPECT_EQ(server.requestsTo("/backend-api/wham/usage").size(), 1u);
}

TEST_F(SnapshotProgram, BothServicesHiddenFetchesNothingAndDrawsTheShortPanel) {
    testing::writeLoopbackSettings(home, server, {{"showClaude", false}, {"showCodex", false}});
    const fs::path file = home.path() / "hidden.png";
    const ProgramResult result = snapshot(file.string());

    EXPECT_EQ(result.out, "Snapshot: " + file.string() + "\n");
    const auto size = pictureAt(file);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 720u);
    EXPECT_LT(size->height, 720u);
    EXPECT_TRUE(server.requests().empty());
}

// Standard output as the path, a pipe under the test as under a shell: the picture alone.
TEST_F(SnapshotProgram, StandardOutputTakesThePictureAlone) {
    const ProgramResult result = snapshot("/dev/stdout");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const auto size = pngSize(result.out);
    ASSERT_TRUE(size) << "a complete PNG and nothing after it";
    EXPECT_EQ(size->width, 720u);
}

TEST_F(SnapshotProgram, ALinkToAFileNotMadeYetGetsThePicture) {
    fs::create_directories(home.path() / "pictures");
    fs::create_symlink(home.path() / "pictures" / "panel.png", home.path() / "latest.png");
    const fs::path link = home.path() / "latest.png";
    const ProgramResult result = snapshot(link.string());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Snapshot: " + link.string() + "\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(pictureAt(home.path() / "pictures" / "panel.png"));
}

// Every write that cannot happen is said, ends with status 1 and leaves nothing behind.
TEST_F(SnapshotProgram, AWriteThatCannotHappenIsReportedNotCelebrated) {
    const std::string missing = (home.path() / "no" / "such" / "folder" / "panel.png").string();
    home.write("folder/keep", "");
    const std::string folder = (home.path() / "folder").string();
    for (const std::string& path : {missing, folder, std::string("/dev/full"), std::string()}) {
        SCOPED_TRACE("path '" + path + "'");
        const ProgramResult result = snapshot(path);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "No pude guardar el snapshot en " + path + "\n");
    }
    EXPECT_FALSE(fs::exists(home.path() / "no"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "folder"), {}), 1)
        << "no temporary file left in the folder";
}

// Past a limit on file sizes (here the shell's ulimit, in 512-byte blocks) the write fails half
// way: the old picture must come through byte for byte.
TEST_F(SnapshotProgram, AWriteThatFailsHalfWayKeepsTheOldPicture) {
    const std::string old(300000, 'o');
    home.write("panel.png", old);
    const std::string path = (home.path() / "panel.png").string();
    // SIGXFSZ is left as the shell has it: the program itself must turn it into a failed write.
    const std::string command =
        "ulimit -f 64 && exec '" + std::string(TARVENIX_BINARY) + "' --snapshot '" + path + "'";
    const ProgramResult result =
        runProgram({"/bin/sh", "-c", command}, testing::isolatedEnvironment(home));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "No pude guardar el snapshot en " + path + "\n");
    EXPECT_EQ(home.read("panel.png"), old);
    for (const auto& entry : fs::directory_iterator(home.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".panel.png."))
            << "a temporary file was left: " << entry.path();
}

// A real full filesystem: a small tmpfs, where the test may mount one (as root).
TEST_F(SnapshotProgram, AFullDiskKeepsTheOldPicture) {
    const fs::path mount = home.path() / "small";
    fs::create_directories(mount);
    const std::string mountCommand =
        "mount -t tmpfs -o size=64k tmpfs '" + mount.string() + "' 2>/dev/null";
    if (std::system(mountCommand.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string old(40000, 'o');
    home.write("small/panel.png", old);
    const std::string path = (mount / "panel.png").string();
    const ProgramResult result = snapshot(path);
    const std::string kept = home.read("small/panel.png");
    const auto left = std::distance(fs::directory_iterator(mount), {});
    std::system(("umount '" + mount.string() + "'").c_str());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "No pude guardar el snapshot en " + path + "\n");
    EXPECT_EQ(kept, old);
    EXPECT_EQ(left, 1) << "the temporary file is gone";
}

TEST_F(SnapshotProgram, ADisplaySetButDeadChangesNothing) {
    const fs::path file = home.path() / "dead-display.png";
    const ProgramResult result = snapshot(file.string(), {{"DISPLAY", ":97"}});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Snapshot: " + file.string() + "\n");
    ASSERT_TRUE(pictureAt(file));
    EXPECT_EQ(pictureAt(file)->width, 720u);
}

TEST_F(SnapshotProgram, ReplacesAnExistingFileAndTakesARelativePathAsGiven) {
    home.write("pictures/panel.png", std::string(100000, 'x'));
    std::error_code ec;
    const fs::path before = fs::current_path();
    fs::current_path(home.path(), ec);
    ASSERT_FALSE(ec);
    const ProgramResult result = snapshot("pictures/panel.png");
    fs::current_path(before);

    EXPECT_EQ(result.exitStatus, 0) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.out, "Snapshot: pictures/panel.png\n");
    const auto size = pictureAt(home.path() / "pictures" / "panel.png");
    ASSERT_TRUE(size) << "the old bytes are gone, not kept at the end";
    EXPECT_EQ(size->width, 720u);
}

TEST_F(SnapshotProgram, RunsUnderACommaLocale) {
    // glibc's German data compiled into the test's home, so the run does not depend on which
    // locales the machine has installed.
    const fs::path locales = home.path() / "locales";
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    fs::create_directories(locales);
    if (std::system(build.c_str()) != 0) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8 here";
    }
    const fs::path file = home.path() / "de.png";
    const ProgramResult result =
        snapshot(file.string(), {{"LOCPATH", locales.string()}, {"LC_ALL", "de_DE.UTF-8"}});

    EXPECT_EQ(result.exitStatus, 0) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.out, "Snapshot: " + file.string() + "\n");
    const auto size = pictureAt(file);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 720u);
}

}  // namespace
}  // namespace tarvenix
