#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fakes/home_files.h"

namespace tarvenix::testing {

namespace fs = std::filesystem;

TempHome::TempHome() {
    std::string pattern = (fs::temp_directory_path() / "tarvenix-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempHome::~TempHome() {
    std::error_code ec;
    // Tests make folders read-only; give the owner back its rights so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path TempHome::write(const fs::path& relative, std::string_view bytes, fs::perms mode) {
    fs::path target = path_ / relative;
    if (!writeFile(target, bytes, mode))
        throw std::runtime_error("cannot write " + target.string());
    return target;
}

std::string TempHome::read(const fs::path& relative) const {
    return readFile(path_ / relative).value_or("");
}

fs::path TempHome::settingsPath() const { return path_ / ".config" / "tarvenix" / "settings.json"; }

std::string fixture(std::string_view name) {
    std::ifstream in(fs::path(TARVENIX_TEST_DATA_DIR) / name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + std::string(name));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace tarvenix::testing
