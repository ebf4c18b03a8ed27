#pragma once

#include "cli/machine_report.h"

namespace tarvenix::Entry {

class ProgramContext;

// Every account fetched at the same time; returns when all are in.
UsageRecords fetchAll(ProgramContext& context);

// The running tray program's records when one answers on its socket, else fetchAll(): a status
// bar that runs us every minute must not add a request per minute to each vendor.
UsageRecords currentRecords(ProgramContext& context);

}  // namespace tarvenix::Entry
