#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::testing {

// A folder on which every new write fails, for as long as the object lives. As root it is a
// small tmpfs mounted over the folder and filled up (space, or inodes), so the kernel itself says
// ENOSPC; where mounting is not allowed, the process's file-size limit is lowered instead, and
// writes fail with EFBIG. Files put in `seed` before the folder fills are there on it.
class FullFilesystem {
  public:
    enum class Exhaust { space, inodes };

    FullFilesystem(const std::filesystem::path& folder, Exhaust exhaust,
                   const std::filesystem::path& seedName, const std::string& seedBytes);
    ~FullFilesystem();
    FullFilesystem(const FullFilesystem&) = delete;
    FullFilesystem& operator=(const FullFilesystem&) = delete;

    // Whether the tmpfs is in place (else the file-size limit is what fails writes).
    bool mounted() const { return mounted_; }
    // Makes room again (unmounts after copying the folder's files back, or lifts the limit).
    void release();

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool limited_ = false;
    unsigned long oldLimit_ = 0;
};

}  // namespace tarvenix::testing
