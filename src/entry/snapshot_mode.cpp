#include <cstdio>

#include "entry/modes.h"

namespace tarvenix::Entry {

int runSnapshotMode(int, char**, const std::string&) {
    std::fputs("tarvenix: el modo --snapshot todavía no está disponible\n", stderr);
    return 2;
}

}  // namespace tarvenix::Entry
