#pragma once

#include <optional>

#include "model/instant.h"
#include "model/service_usage.h"

namespace tarvenix {
class Settings;
}

// The tray program's numbers through a failed fetch: the last good answer stays beside the error
// that followed it, and each output decides from its age how to show it.
namespace tarvenix::KeptValues {

// The record the store holds after `next`: `next` itself, or, when it failed for a reason that
// may pass and an answer came before, the earlier rows, badge and `updatedAt` with `next`'s error
// and warnings, marked stale.
ServiceUsage through(const ServiceUsage& previous, ServiceUsage next);

// Kept values older than two refresh intervals: the label no longer shows them as current.
bool tooOld(const ServiceUsage& usage, Instant now, const Settings& settings);

}  // namespace tarvenix::KeptValues
