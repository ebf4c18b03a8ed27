#include <cstdio>

#include "entry/modes.h"

namespace tarvenix::Entry {

int runAppMode(int, char**) {
    std::fputs("tarvenix: la aplicación de bandeja todavía no está disponible\n", stderr);
    return 2;
}

}  // namespace tarvenix::Entry
