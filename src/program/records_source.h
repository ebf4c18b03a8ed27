#pragma once

#include "report/machine_report.h"

namespace tarvenix::Entry {

class ProgramContext;

// Both services fetched at the same time; returns when both are in.
UsageRecords fetchBoth(ProgramContext& context);

// The running tray program's records when one answers on its socket, else fetchBoth(): a status
// bar that runs us every minute must not add a request per minute to each vendor.
UsageRecords currentRecords(ProgramContext& context);

}  // namespace tarvenix::Entry
