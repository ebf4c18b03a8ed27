#include "platform/login_item.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "settings/app_settings.h"
#include "support/temp_home.h"
#include "support/without_root_override.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using testing::WithoutRootOverride;

// What a desktop session reads from the entry's Exec line: the key-file string, split into
// arguments by the shell-like quoting rules, with %% turned back into %. GLib is the reader.
std::vector<std::string> execArgumentsAsRead(const fs::path& entry) {
    GKeyFile* file = g_key_file_new();
    std::vector<std::string> arguments;
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
            for (gchar** arg = argv; *arg; ++arg) {
                std::string text = *arg;
                for (auto at = text.find("%%"); at != std::string::npos;
                     at = text.find("%%", at + 1)) {
                    text.erase(at, 1);
                }
                arguments.push_back(text);
            }
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_key_file_free(file);
    return arguments;
}

std::string keyValue(const fs::path& entry, const char* key) {
    GKeyFile* file = g_key_file_new();
    std::string value;
    if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* text = g_key_file_get_value(file, "Desktop Entry", key, nullptr);
        if (text) value = text;
        g_free(text);
    }
    g_key_file_free(file);
    return value;
}

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class LoginItemTest : public ::testing::Test {
  protected:
    fs::path entryFile() const {
        return home.path() / ".config" / "autostart" / "tarvenix.desktop";
    }
    LoginItem item(const fs::path& executable = "/opt/tarvenix/bin/tarvenix") const {
        return LoginItem(entryFile(), executable);
    }

    TempHome home;
};

TEST_F(LoginItemTest, EnableWritesAnEntryThatStartsTheProgramAndDisableRemovesIt) {
    LoginItem login = item();
    EXPECT_FALSE(login.isEnabled());

    ASSERT_TRUE(AppSettings::setLaunchAtLogin(login, true));
    EXPECT_TRUE(login.isEnabled());
    EXPECT_EQ(home.read(".config/autostart/tarvenix.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tarvenix\n"
              "Comment=Muestra cuánto llevas usado de tus límites en Claude Code y Codex\n"
              "Icon=tarvenix\n"
              "Exec=/opt/tarvenix/bin/tarvenix\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(fs::status(entryFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(keyValue(entryFile(), "Type"), "Application");
    EXPECT_EQ(keyValue(entryFile(), "Icon"), "tarvenix");
    EXPECT_EQ(execArgumentsAsRead(entryFile()),
              std::vector<std::string>{"/opt/tarvenix/bin/tarvenix"});
    EXPECT_EQ(listing(entryFile().parent_path()), std::set<std::string>{"tarvenix.desktop"});

    ASSERT_TRUE(AppSettings::setLaunchAtLogin(login, false));
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_FALSE(login.isEnabled());
    EXPECT_TRUE(login.disable()) << "removing an entry that is not there succeeds";
}

TEST_F(LoginItemTest, EnableReplacesAnEntrySwitchedOffByHand) {
    home.write(".config/autostart/tarvenix.desktop",
               "[Desktop Entry]\nType=Application\nExec=/old/path\nHidden=true\n");
    LoginItem login = item();
    ASSERT_FALSE(login.isEnabled());

    ASSERT_TRUE(login.enable());
    EXPECT_TRUE(login.isEnabled());
    EXPECT_EQ(execArgumentsAsRead(entryFile()),
              std::vector<std::string>{"/opt/tarvenix/bin/tarvenix"});
}

TEST_F(LoginItemTest, TheRunningProgramIsAnAbsolutePathToAFile) {
    fs::path self = LoginItem::runningExecutable();
    EXPECT_TRUE(self.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(self));

    LoginItem login(entryFile(), self);
    ASSERT_TRUE(login.enable());
    EXPECT_EQ(execArgumentsAsRead(entryFile()), std::vector<std::string>{self.string()});
}

TEST_F(LoginItemTest, AProgramReplacedWhileRunningIsStartedFromItsPlace) {
    // The link target of a program whose file an upgrade replaced, and a file that really has
    // the mark in its name.
    fs::path installed = home.write("usr/bin/tarvenix", "new");
    EXPECT_EQ(LoginItem::programAt(installed.string() + " (deleted)"), installed);
    fs::path marked = home.write("opt/odd (deleted)", "odd");
    EXPECT_EQ(LoginItem::programAt(marked), marked);
    EXPECT_EQ(LoginItem::programAt(installed), installed);

    LoginItem login(entryFile(), LoginItem::programAt(installed.string() + " (deleted)"),
                    installed.parent_path().string());
    fs::permissions(installed, fs::perms::owner_all);
    ASSERT_TRUE(login.enable());
    EXPECT_EQ(execArgumentsAsRead(entryFile()), std::vector<std::string>{"tarvenix"});
}

TEST_F(LoginItemTest, WithoutAnAbsoluteProgramPathNothingIsWritten) {
    for (const fs::path& executable : {fs::path{}, fs::path("bin/tarvenix")}) {
        LoginItem login = item(executable);
        EXPECT_FALSE(login.enable()) << executable;
        EXPECT_FALSE(fs::exists(entryFile()));
    }
}

// desktop-file-validate's findings on a file: its output, empty when it has nothing to say.
std::optional<std::string> validatorFindings(const fs::path& entry) {
    std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    if (status != 0 && output.empty()) output = "exit status " + std::to_string(status);
    return output;
}

TEST_F(LoginItemTest, TheEntryPassesTheDesktopFileValidator) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    fs::create_directories(entryFile().parent_path());
    for (const std::string& command : std::vector<std::string>{
             "tarvenix", "/usr/bin/tarvenix",
             LoginItem::execArgument("/home/ana/Mis programas/100% tarvenix")}) {
        ASSERT_TRUE(
            Files::replaceAtomicallyOwnerOnly(entryFile(), LoginItem::desktopEntry(command)));
        EXPECT_EQ(validatorFindings(entryFile()), "") << command;
    }
}

struct PathCase {
    std::string name;
    std::string executable;
    std::string execLine;  // as it stands in the file
};

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class LoginItemPaths : public LoginItemTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LoginItemPaths, QuotesTheProgramSoTheSessionReadsItBack) {
    const PathCase& row = GetParam();
    EXPECT_EQ(LoginItem::execArgument(row.executable), row.execLine);

    LoginItem login = item(row.executable);
    ASSERT_TRUE(login.enable());
    EXPECT_EQ(execArgumentsAsRead(entryFile()), std::vector<std::string>{row.executable});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LoginItemPaths,
    ::testing::Values(PathCase{"Plain", "/usr/bin/tarvenix", "/usr/bin/tarvenix"},
                      PathCase{"Space", "/home/ana/Mis programas/tarvenix",
                               R"("/home/ana/Mis programas/tarvenix")"},
                      PathCase{"Reserved", "/opt/a&b;c(d)/tarvenix", R"("/opt/a&b;c(d)/tarvenix")"},
                      PathCase{"Apostrophe", "/opt/ana's/tarvenix", R"("/opt/ana's/tarvenix")"},
                      PathCase{"DoubleQuote", "/opt/\"x\"/tarvenix", R"("/opt/\\"x\\"/tarvenix")"},
                      PathCase{"DollarAndBacktick", "/opt/$HOME/`id`/tarvenix",
                               R"("/opt/\\$HOME/\\`id\\`/tarvenix")"},
                      PathCase{"Backslash", "/opt/a\\b/tarvenix", R"("/opt/a\\\\b/tarvenix")"},
                      PathCase{"Percent", "/opt/100%/tarvenix", "/opt/100%%/tarvenix"},
                      PathCase{"PercentInQuotes", "/opt/100% sure/%u", R"("/opt/100%% sure/%%u")"},
                      PathCase{"Tab", "/opt/a\tb/tarvenix", R"("/opt/a\tb/tarvenix")"},
                      PathCase{"Accents", "/home/josé/Aplicaciones/tarvenix",
                               "/home/josé/Aplicaciones/tarvenix"}),
    [](const auto& info) { return info.param.name; });

// A file tree under a temporary folder: "bin/tarvenix" an executable, "bin/tarvenix=0644" a
// file without execute permission, "bin/tarvenix/" a folder, "bin/tarvenix->opt/tarvenix" a
// link to another entry of the tree.
void makeTree(const fs::path& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        auto arrow = entry.find("->");
        auto equals = entry.find('=');
        if (arrow != std::string::npos) {
            fs::path link = root / entry.substr(0, arrow);
            fs::create_directories(link.parent_path());
            fs::create_symlink(root / entry.substr(arrow + 2), link);
        } else if (entry.back() == '/') {
            fs::create_directories(root / entry);
        } else {
            fs::path file = root / entry.substr(0, equals);
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "#!/bin/sh\n";
            fs::permissions(file, equals == std::string::npos
                                      ? fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
        }
    }
}

struct LaunchCase {
    std::string name;
    std::vector<std::string> tree;
    std::string running;                    // below the tree
    std::optional<std::string> searchPath;  // ":"-separated; "@" stands for the tree's root
    bool byName;                            // Exec names the program rather than its path
};

void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.name; }

class LoginItemLaunch : public LoginItemTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LoginItemLaunch, NamesTheProgramOnlyWhenThePathLeadsToThisVeryFile) {
    const LaunchCase& row = GetParam();
    const fs::path root = home.path() / "root";
    makeTree(root, row.tree);
    const fs::path running = root / row.running;
    std::optional<std::string> searchPath = row.searchPath;
    if (searchPath) {
        for (auto at = searchPath->find('@'); at != std::string::npos;
             at = searchPath->find('@', at)) {
            searchPath->replace(at, 1, root.string());
        }
    }

    LoginItem login(entryFile(), running, searchPath);
    ASSERT_TRUE(login.enable());
    EXPECT_EQ(
        execArgumentsAsRead(entryFile()),
        std::vector<std::string>{row.byName ? running.filename().string() : running.string()});
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LoginItemLaunch,
    ::testing::Values(
        LaunchCase{"InstalledAndFirstOnPath",
                   {"usr/bin/tarvenix"},
                   "usr/bin/tarvenix",
                   "@/usr/local/bin:@/usr/bin",
                   true},
        LaunchCase{"BuildFolderWhileAnotherIsInstalled",
                   {"usr/bin/tarvenix", "src/build/tarvenix"},
                   "src/build/tarvenix",
                   "@/usr/bin",
                   false},
        LaunchCase{"NothingOfThatNameOnPath",
                   {"usr/bin/other", "opt/tarvenix"},
                   "opt/tarvenix",
                   "@/usr/bin",
                   false},
        LaunchCase{"ShadowedByAnEarlierCopy",
                   {"home/ana/.local/bin/tarvenix", "usr/bin/tarvenix"},
                   "usr/bin/tarvenix",
                   "@/home/ana/.local/bin:@/usr/bin",
                   false},
        LaunchCase{"LinkOnPathToTheRunningFile",
                   {"opt/tarvenix/tarvenix", "home/ana/.local/bin/tarvenix->opt/tarvenix/tarvenix"},
                   "opt/tarvenix/tarvenix",
                   "@/home/ana/.local/bin",
                   true},
        LaunchCase{"NotExecutableEarlierEntryIsPassedOver",
                   {"home/ana/bin/tarvenix=0644", "usr/bin/tarvenix"},
                   "usr/bin/tarvenix",
                   "@/home/ana/bin:@/usr/bin",
                   true},
        LaunchCase{"FolderEarlierEntryIsPassedOver",
                   {"opt/tarvenix/", "usr/bin/tarvenix"},
                   "usr/bin/tarvenix",
                   "@/opt:@/usr/bin",
                   true},
        LaunchCase{"EmptyAndRelativeEntriesAreNotLookedIn",
                   {"usr/bin/tarvenix"},
                   "usr/bin/tarvenix",
                   "::bin:usr/bin",
                   false},
        LaunchCase{"EmptyPath", {"usr/bin/tarvenix"}, "usr/bin/tarvenix", "", false},
        LaunchCase{"NoPath", {"usr/bin/tarvenix"}, "usr/bin/tarvenix", std::nullopt, false},
        LaunchCase{"OtherNameFoundByItsOwnName",
                   {"usr/bin/tarvenix-nightly"},
                   "usr/bin/tarvenix-nightly",
                   "@/usr/bin",
                   true},
        LaunchCase{"FolderWithASpaceOnPath",
                   {"Mis programas/tarvenix"},
                   "Mis programas/tarvenix",
                   "@/Mis programas",
                   true}),
    [](const auto& info) { return info.param.name; });

struct StatusCase {
    std::string name;
    std::string content;
    bool enabled;
};

void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

class LoginItemStatus : public LoginItemTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LoginItemStatus, IsOnWhenTheEntryExistsAndIsNotSwitchedOff) {
    home.write(".config/autostart/tarvenix.desktop", GetParam().content);
    EXPECT_EQ(item().isEnabled(), GetParam().enabled);
}

constexpr const char* kHead =
    "[Desktop Entry]\nType=Application\nName=Tarvenix\nExec=/usr/bin/tarvenix\n";

INSTANTIATE_TEST_SUITE_P(
    Entries, LoginItemStatus,
    ::testing::Values(
        StatusCase{"OurEntry", LoginItem::desktopEntry("/usr/bin/tarvenix"), true},
        StatusCase{"Hidden", std::string(kHead) + "Hidden=true\n", false},
        StatusCase{"HiddenFalse", std::string(kHead) + "Hidden=false\n", true},
        StatusCase{"AutostartDisabled", std::string(kHead) + "X-GNOME-Autostart-enabled=false\n",
                   false},
        StatusCase{"SpacesAroundTheEquals", std::string(kHead) + "Hidden = true\n", false},
        StatusCase{"WindowsLineEnds",
                   "[Desktop Entry]\r\nExec=/usr/bin/tarvenix\r\nHidden=true\r\n", false},
        StatusCase{"KeysAreCaseSensitive", std::string(kHead) + "hidden=true\n", true},
        StatusCase{"OtherGroupDoesNotCount",
                   std::string(kHead) + "[Desktop Action quit]\nHidden=true\n", true},
        StatusCase{"CommentDoesNotCount", std::string(kHead) + "# Hidden=true\n", true},
        StatusCase{"EmptyFile", "", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoginItemTest, AFolderAtTheEntryPathIsOff) {
    fs::create_directories(entryFile());
    EXPECT_FALSE(item().isEnabled());
}

TEST_F(LoginItemTest, ARefusedChangeReportsFalseAndChangesNothing) {
    // Enabling into a read-only autostart folder.
    fs::path folder = entryFile().parent_path();
    fs::create_directories(folder);
    home.write(".config/autostart/other.desktop", "[Desktop Entry]\nExec=other\n");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    LoginItem login = item();
    {
        WithoutRootOverride guard;
        EXPECT_FALSE(AppSettings::setLaunchAtLogin(login, true));
    }
    EXPECT_EQ(listing(folder), std::set<std::string>{"other.desktop"});
    EXPECT_FALSE(login.isEnabled());

    // Disabling an entry in a read-only folder.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(login.enable());
    std::string before = home.read(".config/autostart/tarvenix.desktop");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutRootOverride guard;
        EXPECT_FALSE(AppSettings::setLaunchAtLogin(login, false));
    }
    EXPECT_TRUE(login.isEnabled());
    EXPECT_EQ(home.read(".config/autostart/tarvenix.desktop"), before);
    EXPECT_EQ(listing(folder), (std::set<std::string>{"other.desktop", "tarvenix.desktop"}));
}

TEST_F(LoginItemTest, AMissingAutostartFolderIsCreatedUnlessItsParentIsReadOnly) {
    fs::path config = home.path() / ".config";
    fs::create_directories(config);
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
    LoginItem login = item();
    {
        WithoutRootOverride guard;
        EXPECT_FALSE(login.enable());
    }
    EXPECT_FALSE(fs::exists(config / "autostart"));

    fs::permissions(config, fs::perms::owner_all);
    EXPECT_TRUE(login.enable());
    EXPECT_TRUE(login.isEnabled());
}

struct LocationCase {
    std::string name;
    std::optional<std::string> xdgConfigHome;
    std::string expected;
};

void PrintTo(const LocationCase& row, std::ostream* out) { *out << row.name; }

class LoginItemLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LoginItemLocation, FollowsTheConfigHome) {
    EXPECT_EQ(LoginItem::entryFileFor(GetParam().xdgConfigHome, "/home/ana"),
              fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, LoginItemLocation,
    ::testing::Values(
        LocationCase{"Unset", std::nullopt, "/home/ana/.config/autostart/tarvenix.desktop"},
        LocationCase{"Empty", "", "/home/ana/.config/autostart/tarvenix.desktop"},
        LocationCase{"Absolute", "/srv/conf", "/srv/conf/autostart/tarvenix.desktop"},
        LocationCase{"RelativeIsIgnored", "conf", "/home/ana/.config/autostart/tarvenix.desktop"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix
