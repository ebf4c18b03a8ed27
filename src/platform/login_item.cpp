#include "platform/login_item.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/base_folders.h"
#include "platform/files.h"

namespace tarvenix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

// Characters that force an Exec argument into double quotes. The backslash and control
// characters are added: unquoted, a reader would take them as escapes or separators.
bool needsQuoting(char c) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20 ||
           c == 0x7f;
}

// Escapes of a desktop-file string value, applied to the whole value after the Exec quoting.
std::string escapeStringValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// Whether the entry's own group switches it off.
bool switchedOff(std::string_view document) {
    bool inEntryGroup = false;
    while (!document.empty()) {
        auto end = document.find('\n');
        std::string_view line = trim(document.substr(0, end));
        document = end == std::string_view::npos ? std::string_view{} : document.substr(end + 1);

        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntryGroup = line == kEntryGroup;
            continue;
        }
        auto equals = line.find('=');
        if (!inEntryGroup || equals == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
    }
    return false;
}

}  // namespace

LoginItem::LoginItem(fs::path entryFile, fs::path executable, std::optional<std::string> searchPath)
    : entryFile_(std::move(entryFile)),
      executable_(std::move(executable)),
      searchPath_(std::move(searchPath)) {}

LoginItem LoginItem::forRunningProgram() {
    const char* path = std::getenv("PATH");
    return LoginItem(defaultEntryFile(), runningExecutable(),
                     path ? std::optional<std::string>(path) : std::nullopt);
}

fs::path LoginItem::entryFileFor(std::optional<std::string_view> xdgConfigHome,
                                 const fs::path& home) {
    return BaseFolders::configHome(home, xdgConfigHome) / "autostart" / "tarvenix.desktop";
}

fs::path LoginItem::defaultEntryFile() {
    return BaseFolders::configHome(Files::homeDirectory()) / "autostart" / "tarvenix.desktop";
}

fs::path LoginItem::runningExecutable() {
    std::error_code ec;
    fs::path target = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : programAt(target);
}

fs::path LoginItem::programAt(const fs::path& linkTarget) {
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string& text = linkTarget.native();
    std::error_code ec;
    if (!text.ends_with(kDeleted) || fs::exists(linkTarget, ec)) return linkTarget;
    return fs::path(text.substr(0, text.size() - kDeleted.size()));
}

std::string LoginItem::execArgument(std::string_view executable) {
    bool quoted = false;
    for (char c : executable) quoted = quoted || needsQuoting(c);

    std::string argument;
    if (quoted) argument += '"';
    for (char c : executable) {
        if (c == '%') {
            argument += "%%";  // a lone % would start a field code
            continue;
        }
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        argument += c;
    }
    if (quoted) argument += '"';
    return escapeStringValue(argument);
}

std::optional<fs::path> LoginItem::findOnPath(std::string_view name, std::string_view searchPath) {
    while (true) {
        auto colon = searchPath.find(':');
        fs::path folder(searchPath.substr(0, colon));
        if (folder.is_absolute()) {
            fs::path candidate = folder / name;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        searchPath.remove_prefix(colon + 1);
    }
}

std::string LoginItem::launchCommand(const fs::path& executable,
                                     std::optional<std::string_view> searchPath) {
    const std::string name = executable.filename().string();
    if (searchPath && !name.empty()) {
        if (auto found = findOnPath(name, *searchPath)) {
            std::error_code ec;
            if (fs::equivalent(*found, executable, ec)) return execArgument(name);
        }
    }
    return execArgument(executable.native());
}

std::string LoginItem::desktopEntry(std::string_view command) {
    std::string entry;
    entry += kEntryGroup;
    entry +=
        "\nType=Application\nName=Tarvenix\n"
        "Comment=Muestra cuánto llevas usado de tus límites en Claude Code y Codex\n"
        "Icon=tarvenix\nExec=";
    entry += command;
    entry += "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return entry;
}

bool LoginItem::isEnabled() const {
    auto document = Files::readWholeFile(entryFile_);
    return document && !switchedOff(*document);
}

bool LoginItem::enable() {
    if (executable_.empty() || !executable_.is_absolute()) return false;
    std::error_code ec;
    fs::create_directories(entryFile_.parent_path(), ec);
    if (ec) return false;
    return Files::replaceAtomicallyOwnerOnly(entryFile_,
                                             desktopEntry(launchCommand(executable_, searchPath_)));
}

bool LoginItem::disable() {
    std::error_code ec;
    fs::remove(entryFile_, ec);
    return !ec;
}

}  // namespace tarvenix
