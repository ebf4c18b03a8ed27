#include "entry/mode.h"

#include <algorithm>

namespace tarvenix::Entry {

Mode selectMode(const std::vector<std::string>& arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--check") != arguments.end()) {
        return CheckMode{};
    }
    auto snapshot = std::find(arguments.begin(), arguments.end(), "--snapshot");
    if (snapshot == arguments.end() || std::next(snapshot) == arguments.end()) return AppMode{};
    return SnapshotMode{*std::next(snapshot)};
}

}  // namespace tarvenix::Entry
