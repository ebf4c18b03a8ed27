#pragma once

#include "report/machine_report.h"

namespace tarvenix::Entry {

class ProgramContext;

// Every account fetched at the same time; returns when all are in.
UsageRecords fetchAll(ProgramContext& context);

}  // namespace tarvenix::Entry
