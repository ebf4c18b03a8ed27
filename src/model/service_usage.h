#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/instant.h"

namespace tarvenix {

// One usage limit of a service, built once and never changed.
struct LimitRow {
    std::string id;
    std::string title;
    double usedPercent = 0;  // as received: not clamped
    std::optional<Instant> resetsAt = std::nullopt;
    std::optional<std::string> detail = std::nullopt;
    // The length of the limit's window when the service tells it; what the pace is measured on.
    std::optional<double> windowSeconds = std::nullopt;
};

// 100 − usedPercent, limited to at most 100 and then to at least 0.
double leftPercent(const LimitRow& row);

// What a failed fetch says about the numbers shown before it.
enum class ErrorKind {
    // The network, the server or a renewal to try again: the last good numbers still hold.
    passing,
    // No credentials, or a session that must be signed in again: nothing earlier holds.
    signedOut,
};

// One service's state after a fetch; a default-made record is the empty one.
struct ServiceUsage {
    std::optional<std::string> planBadge;
    std::vector<LimitRow> rows;
    std::optional<std::string> error;
    std::optional<Instant> updatedAt;
    // What the user must hear about although the fetch went on, such as a renewed session that
    // could not be saved; each text starts in lower case ("no pude guardar …") and is shown after
    // "Aviso: " (standard error in the headless modes, the tray item's tooltip in the tray).
    std::vector<std::string> warnings;
    ErrorKind errorKind = ErrorKind::passing;  // what `error` tells, when there is one
    // The rows, the badge and `updatedAt` come from an earlier answer, kept through this error.
    bool stale = false;
};

}  // namespace tarvenix
