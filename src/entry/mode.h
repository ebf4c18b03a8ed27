#pragma once

#include <string>
#include <variant>
#include <vector>

namespace tarvenix::Entry {

struct CheckMode {};
struct SnapshotMode {
    std::string path;
};
struct AppMode {};
using Mode = std::variant<CheckMode, SnapshotMode, AppMode>;

// The argument list as the process received it, program path first.
Mode selectMode(const std::vector<std::string>& arguments);

}  // namespace tarvenix::Entry
