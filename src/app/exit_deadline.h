#pragma once

#include <chrono>

namespace tarvenix::Entry {

// From now on the process ends within `grace` with `status`, even when a worker it would wait
// for never returns (a keyring call or a file read stuck where no abort reaches it). Standard
// output and error are flushed first; nothing else runs, which is also what keeps a late worker
// from meeting libraries already torn down.
void endWithin(std::chrono::milliseconds grace, int status);

}  // namespace tarvenix::Entry
