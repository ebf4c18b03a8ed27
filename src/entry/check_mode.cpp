#include <cstdio>

#include "entry/modes.h"

namespace tarvenix::Entry {

int runCheckMode() {
    std::fputs("tarvenix: --check todavía no está disponible\n", stderr);
    return 2;
}

}  // namespace tarvenix::Entry
