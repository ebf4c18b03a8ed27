#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/projection.h"
#include "history/sqlite.h"
#include "model/instant.h"

namespace tarvenix {

// One limit row as one successful fetch saw it.
struct HistorySample {
    std::string service;  // "claude", "codex"
    std::string account;  // empty: the one signed-in account
    std::string rowId;
    std::string title;
    double usedPercent = 0;
    std::optional<Instant> resetsAt;
    std::optional<double> windowSeconds;
    Instant fetchedAt = 0;
};

// The usage history: one SQLite file in WAL mode, shared by every process of the user.
class UsageHistory {
  public:
    static constexpr long long kSchemaVersion = 1;
    // Marks the file as ours; a database without it and with tables of its own is someone else's.
    static constexpr long long kApplicationId = 0x54525658;  // "TRVX"

    struct Options {
        // How long a write waits for another process's lock before the samples are dropped.
        std::chrono::milliseconds busyTimeout{2000};
    };

    // What opening found. `history` is absent when the file could not be used at all this time
    // (another process held it through the busy timeout, the disk is full, the folder is not
    // ours); `warning` is a text for "Aviso: " when the user must hear about the file.
    struct Opening {
        std::unique_ptr<UsageHistory> history;
        std::optional<std::string> warning;
    };

    // Opens the file for recording, making the folder (0700) and the file (0600) as needed. A
    // corrupt or foreign file, or anything else in its place, is renamed to
    // "<file>.bad-<time>" and a new one started; a file of a newer schema is opened read-only.
    static Opening open(const std::filesystem::path& file, Instant now, Options options);
    // Opens an existing file for reading only; absent when there is none or it is not ours.
    static std::unique_ptr<UsageHistory> openForReading(const std::filesystem::path& file);

    enum class Outcome {
        recorded,
        readOnly,  // a newer schema: nothing written
        busy,      // another process held the lock through the busy timeout
        corrupt,   // the file went bad under us
        failed,    // any other write failure, a full disk among them
    };
    // Adds the samples in one transaction; at most once a day also drops what is older than
    // `keepDays` days before `now`.
    Outcome record(const std::vector<HistorySample>& samples, Instant now, long long keepDays);

    // One row's samples fetched at or after `since`, oldest first.
    std::vector<HistorySample> rowSamples(const std::string& service, const std::string& account,
                                          const std::string& rowId, Instant since) const;
    // The same, only what a window is made of; the cheaper read every fetch makes.
    std::vector<Projection::WindowSample> windowSamples(const std::string& service,
                                                        const std::string& account,
                                                        const std::string& rowId,
                                                        Instant since) const;
    // Every sample fetched at or after `since`, of one service or of all, oldest first.
    std::vector<HistorySample> samples(Instant since,
                                       const std::optional<std::string>& service) const;

    bool readOnly() const { return readOnly_; }

  private:
    UsageHistory(Sqlite::Database db, bool readOnly) : db_(std::move(db)), readOnly_(readOnly) {}

    Sqlite::Database db_;
    bool readOnly_;
};

}  // namespace tarvenix
