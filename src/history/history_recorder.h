#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "history/projection.h"
#include "history/usage_history.h"
#include "model/service_usage.h"

namespace tarvenix {

class Clock;
class Diagnostics;
class Settings;

// Between the fetches and the usage history: records each fresh fetch's rows and gives every row
// the points of its current window. Opens the file at its first use, never while the history is
// off; safe to call from the fetch threads at once.
class HistoryRecorder {
  public:
    HistoryRecorder(std::filesystem::path file, const Settings& settings, const Clock& clock,
                    const Diagnostics& diagnostics, UsageHistory::Options options = {});
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // A fetch's outcome: its rows are recorded when it succeeded, and each row gets its window's
    // points either way. What the user must hear about the file goes into `usage.warnings`.
    // `account` is the history's account column: empty for a service's first account.
    void take(std::string_view service, ServiceUsage& usage, std::string_view account = {});
    // Only the points, for records fetched by another process (the running tray program).
    void attach(std::string_view service, ServiceUsage& usage, std::string_view account = {});

    const std::filesystem::path& file() const { return file_; }

  private:
    // The open history, opening it when there is none yet; null when it cannot be used now.
    UsageHistory* history(ServiceUsage& usage);
    void attachLocked(UsageHistory& history, std::string_view service, std::string_view account,
                      ServiceUsage& usage, Instant now, bool withCurrent);

    std::filesystem::path file_;
    const Settings& settings_;
    const Clock& clock_;
    const Diagnostics& diagnostics_;
    UsageHistory::Options options_;
    std::mutex mutex_;
    std::unique_ptr<UsageHistory> history_;
    // Each row's samples read so far, by service, account and row id: a later fetch reads only what
    // came since, not a whole week again.
    std::map<std::string, std::vector<Projection::WindowSample>> windows_;
};

}  // namespace tarvenix
