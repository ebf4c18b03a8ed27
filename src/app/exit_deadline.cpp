#include "app/exit_deadline.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarvenix::Entry {

void endWithin(std::chrono::milliseconds grace, int status) {
    // Detached: a process that finishes its own ending sooner simply takes the thread with it.
    std::thread([grace, status] {
        std::this_thread::sleep_for(grace);
        std::fflush(nullptr);
        std::_Exit(status);
    }).detach();
}

}  // namespace tarvenix::Entry
