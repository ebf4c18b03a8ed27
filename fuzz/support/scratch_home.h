#pragma once

#include <filesystem>
#include <string_view>

namespace tarvenix::fuzzing {

// One private folder for the whole fuzzing process, emptied before every input. Made once,
// because a fresh folder per input would cost more than the code under test; left behind at
// the end and removed by the next run. HOME and the XDG
// folders point into it, so nothing the code under test writes can reach the real ones.
class ScratchHome {
  public:
    static ScratchHome& instance();

    const std::filesystem::path& path() const { return path_; }
    // Removes everything inside, keeping the folder itself.
    void clear();
    // Writes a file (creating folders) with mode 0600.
    void write(const std::filesystem::path& relative, std::string_view bytes);

  private:
    ScratchHome();
    std::filesystem::path path_;
};

}  // namespace tarvenix::fuzzing
