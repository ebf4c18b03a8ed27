#include "test_watcher.h"

namespace tarvenix::testing {

void TestWatcher::RegisterStatusNotifierItem(const QString& service) {
    if (repeats_ == Repeats::dropped && registrations.contains(service)) return;
    registrations << service;
}

}  // namespace tarvenix::testing
