#include "support/full_filesystem.h"

#include <csignal>
#include <fstream>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvenix::testing {

namespace fs = std::filesystem;

namespace {

std::map<fs::path, std::string> filesIn(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

FullFilesystem::FullFilesystem(const fs::path& folder, Exhaust exhaust, const fs::path& seedName,
                               const std::string& seedBytes)
    : folder_(folder) {
    fs::create_directories(folder_);
    const std::string options =
        exhaust == Exhaust::space ? "size=64k,mode=0700" : "size=1m,nr_inodes=4,mode=0700";
    if (::geteuid() == 0 &&
        ::mount("tarvenix-test", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted_ = true;
        std::ofstream(folder_ / seedName, std::ios::binary) << seedBytes;
        fs::permissions(folder_ / seedName, fs::perms::owner_read | fs::perms::owner_write);
        if (exhaust == Exhaust::space) {
            std::ofstream filler(folder_ / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
        } else {
            for (int i = 0; i < 8; ++i) std::ofstream(folder_ / ("f" + std::to_string(i)));
        }
        return;
    }
    std::ofstream(folder_ / seedName, std::ios::binary) << seedBytes;
    fs::permissions(folder_ / seedName, fs::perms::owner_read | fs::perms::owner_write);
    // A write past the limit fails with EFBIG once SIGXFSZ no longer ends the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldLimit_ = limit.rlim_cur;
    limit.rlim_cur = 1;
    limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FullFilesystem::~FullFilesystem() { release(); }

void FullFilesystem::release() {
    if (mounted_) {
        std::map<fs::path, std::string> files = filesIn(folder_);
        ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
        for (const auto& [name, bytes] : files) {
            const std::string text = name.string();
            if (text == "filler" || (text.size() == 2 && text[0] == 'f')) continue;
            std::ofstream(folder_ / name, std::ios::binary) << bytes;
            fs::permissions(folder_ / name, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    if (limited_) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = oldLimit_;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        limited_ = false;
    }
}

}  // namespace tarvenix::testing
