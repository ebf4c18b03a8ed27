#include "history/usage_history.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "model/format_util.h"
#include "model/number_text.h"
#include "platform/files.h"

namespace tarvenix {

namespace {

namespace fs = std::filesystem;

constexpr double kDay = 86'400;

// Each row's samples lie together in time order: a window is one short range of the file.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS series (
    id INTEGER PRIMARY KEY,
    service TEXT NOT NULL,
    account TEXT NOT NULL,
    rowId TEXT NOT NULL,
    title TEXT NOT NULL,
    UNIQUE (service, account, rowId, title));
CREATE TABLE IF NOT EXISTS samples (
    series INTEGER NOT NULL REFERENCES series (id),
    fetchedAt REAL NOT NULL,
    usedPercent REAL NOT NULL,
    resetsAt REAL,
    windowSeconds REAL,
    PRIMARY KEY (series, fetchedAt)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID;
)sql";

constexpr std::string_view kSelectColumns =
    "SELECT series.service, series.account, series.rowId, series.title, samples.usedPercent, "
    "samples.resetsAt, samples.windowSeconds, samples.fetchedAt "
    "FROM series CROSS JOIN samples ON samples.series = series.id ";

int primary(int rc) { return rc & 0xff; }

bool isCorrupt(int rc) { return primary(rc) == SQLITE_CORRUPT || primary(rc) == SQLITE_NOTADB; }

bool isBusy(int rc) { return primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED; }

UsageHistory::Outcome outcomeOf(int rc) {
    if (isBusy(rc)) return UsageHistory::Outcome::busy;
    if (isCorrupt(rc)) return UsageHistory::Outcome::corrupt;
    return UsageHistory::Outcome::failed;
}

// "20261229T180506Z": sorts by time and needs no quoting in a shell.
std::string fileStamp(Instant now) {
    std::string stamp;
    for (char c : FormatUtil::iso8601Fractional(now).substr(0, 19))
        if (c != '-' && c != ':') stamp += c;
    return stamp + 'Z';
}

// Our folder is made private; one that already exists is the user's to arrange. Root working in
// a user's home gives what it makes there to the user (SQLite does the same for its journal).
bool ensureFolder(const fs::path& folder) { return Files::createFolders(folder, 0700) == 0; }

// SQLite makes new files by the umask; an empty file of ours is a valid empty database.
bool ensureFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    const bool adopted = Files::adoptFolderOwner(fd, file);
    return ::close(fd) == 0 && adopted;
}

// The file and its journal files, out of the way under one name that says when.
std::optional<fs::path> moveAside(const fs::path& file, Instant now) {
    fs::path aside = file;
    aside += ".bad-" + fileStamp(now);
    std::error_code error;
    fs::rename(file, aside, error);
    if (error) return std::nullopt;
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path journal = file;
        journal += suffix;
        fs::path journalAside = aside;
        journalAside += suffix;
        if (fs::exists(fs::symlink_status(journal, error)))
            fs::rename(journal, journalAside, error);
    }
    return aside;
}

// `busy`: another process held the file at a step that does not wait for it (two processes
// turning a new file to WAL at once).
enum class Found { ours, fresh, newer, bad, busy, unavailable };

Found failureOf(int rc) {
    if (isCorrupt(rc)) return Found::bad;
    return isBusy(rc) ? Found::busy : Found::unavailable;
}

struct Inspection {
    Found found = Found::unavailable;
    long long version = 0;
};

Inspection inspect(sqlite3* db) {
    const auto tableCount = Sqlite::scalar(db, "SELECT count(*) FROM sqlite_master");
    if (!tableCount) {
        const int error = sqlite3_extended_errcode(db);
        return {failureOf(error), 0};
    }
    const auto application = Sqlite::scalar(db, "PRAGMA application_id");
    const auto version = Sqlite::scalar(db, "PRAGMA user_version");
    if (!application || !version) return {Found::unavailable, 0};
    if (*tableCount == 0 && *application == 0) return {Found::fresh, 0};
    if (*application != UsageHistory::kApplicationId) return {Found::bad, *version};
    if (*version > UsageHistory::kSchemaVersion) return {Found::newer, *version};
    return {Found::ours, *version};
}

// Brings a file of ours (or a fresh one) to the current schema. Each step moves it one version
// forward; today there is one.
int migrate(sqlite3* db) {
    int rc = Sqlite::exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    const long long version = Sqlite::scalar(db, "PRAGMA user_version").value_or(0);
    if (version < 1) rc = Sqlite::exec(db, kSchema);
    if (rc == SQLITE_OK && version < UsageHistory::kSchemaVersion) {
        const std::string stamp =
            "PRAGMA application_id = " + NumberText::decimal(UsageHistory::kApplicationId) +
            "; PRAGMA user_version = " + NumberText::decimal(UsageHistory::kSchemaVersion);
        rc = Sqlite::exec(db, stamp.c_str());
    }
    if (rc == SQLITE_OK) rc = Sqlite::exec(db, "COMMIT");
    if (rc != SQLITE_OK) Sqlite::exec(db, "ROLLBACK");
    return rc;
}

struct Attempt {
    Found found = Found::unavailable;
    std::optional<Sqlite::Database> db = std::nullopt;
    long long version = 0;
};

Attempt attemptOpen(const fs::path& file, UsageHistory::Options options) {
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return {Found::bad};
    if (!ensureFile(file)) return {};
    auto db = Sqlite::open(file, false, false);
    if (!db) return {};
    sqlite3_busy_timeout(db->get(), static_cast<int>(options.busyTimeout.count()));
    const Inspection inspection = inspect(db->get());
    if (inspection.found != Found::ours && inspection.found != Found::fresh &&
        inspection.found != Found::newer)
        return {inspection.found};
    if (inspection.found == Found::newer) {
        db.reset();
        auto reader = Sqlite::open(file, false, true);
        if (!reader) return {};
        sqlite3_busy_timeout(reader->get(), static_cast<int>(options.busyTimeout.count()));
        return {Found::newer, std::move(reader), inspection.version};
    }
    // Readers never wait for the writer, and two writers wait their turn. In WAL mode a crash
    // can lose the last sample but never harm the file, so a commit need not wait for the disk.
    if (const int rc =
            Sqlite::exec(db->get(), "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        rc != SQLITE_OK)
        return {failureOf(rc)};
    if (inspection.found == Found::fresh || inspection.version < UsageHistory::kSchemaVersion) {
        const int rc = migrate(db->get());
        if (rc != SQLITE_OK) return {failureOf(rc)};
    }
    return {Found::ours, std::move(db), UsageHistory::kSchemaVersion};
}

std::vector<HistorySample> collect(Sqlite::Statement& statement) {
    std::vector<HistorySample> found;
    while (statement.step() == SQLITE_ROW) {
        found.push_back(HistorySample{.service = statement.text(0),
                                      .account = statement.text(1),
                                      .rowId = statement.text(2),
                                      .title = statement.text(3),
                                      .usedPercent = statement.real(4),
                                      .resetsAt = statement.optionalReal(5),
                                      .windowSeconds = statement.optionalReal(6),
                                      .fetchedAt = statement.real(7)});
    }
    return found;
}

}  // namespace

UsageHistory::Opening UsageHistory::open(const fs::path& file, Instant now, Options options) {
    if (!ensureFolder(file.parent_path())) return {};
    std::optional<std::string> warning;
    // A step that would not wait is tried again within the busy timeout, as SQLite's own waits.
    const auto giveUp = std::chrono::steady_clock::now() + options.busyTimeout;
    // A second attempt only after the bad file is out of the way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Attempt opened = attemptOpen(file, options);
        while (opened.found == Found::busy && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            opened = attemptOpen(file, options);
        }
        switch (opened.found) {
            case Found::ours:
            case Found::fresh:
                return {
                    std::unique_ptr<UsageHistory>(new UsageHistory(std::move(*opened.db), false)),
                    warning};
            case Found::newer:
                return {
                    std::unique_ptr<UsageHistory>(new UsageHistory(std::move(*opened.db), true)),
                    "el historial de uso " + file.string() +
                        " es de una versión más nueva de Tarvenix (esquema " +
                        NumberText::decimal(opened.version) + "); no guardo nada en él"};
            case Found::busy:
            case Found::unavailable:
                return {nullptr, warning};
            case Found::bad:
                if (attempt > 0) return {nullptr, warning};
                const auto aside = moveAside(file, now);
                if (!aside)
                    return {nullptr, "el historial de uso " + file.string() +
                                         " no se puede leer ni apartar; no guardo historial"};
                warning = "el historial de uso " + file.string() +
                          " no se podía leer; lo aparté como " + aside->filename().string() +
                          " y empiezo uno nuevo";
                break;
        }
    }
    return {nullptr, warning};
}

std::unique_ptr<UsageHistory> UsageHistory::openForReading(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error))) return nullptr;
    auto db = Sqlite::open(file, false, true);
    if (!db) return nullptr;
    sqlite3_busy_timeout(db->get(), 2000);
    if (Sqlite::scalar(db->get(), "PRAGMA application_id") != kApplicationId) return nullptr;
    return std::unique_ptr<UsageHistory>(new UsageHistory(std::move(*db), true));
}

UsageHistory::Outcome UsageHistory::record(const std::vector<HistorySample>& samples, Instant now,
                                           long long keepDays) {
    if (readOnly_) return Outcome::readOnly;
    sqlite3* db = db_.get();
    int rc = Sqlite::exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return outcomeOf(rc);
    auto fail = [db](int code) {
        Sqlite::exec(db, "ROLLBACK");
        return outcomeOf(code);
    };

    Sqlite::Statement series(db,
                             "INSERT INTO series (service, account, rowId, title) "
                             "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET title = "
                             "excluded.title RETURNING id");
    Sqlite::Statement insert(
        db,
        "INSERT OR REPLACE INTO samples (series, fetchedAt, usedPercent, resetsAt, "
        "windowSeconds) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!series.ok() || !insert.ok()) return fail(sqlite3_extended_errcode(db));
    for (const HistorySample& sample : samples) {
        series.bind(1, sample.service);
        series.bind(2, sample.account);
        series.bind(3, sample.rowId);
        series.bind(4, sample.title);
        if (series.step() != SQLITE_ROW) return fail(sqlite3_extended_errcode(db));
        const long long id = series.integer(0);
        series.step();
        series.reset();
        insert.bind(1, id);
        insert.bind(2, sample.fetchedAt);
        insert.bind(3, sample.usedPercent);
        insert.bind(4, sample.resetsAt);
        insert.bind(5, sample.windowSeconds);
        if (insert.step() != SQLITE_DONE) return fail(sqlite3_extended_errcode(db));
        insert.reset();
    }

    std::optional<double> prunedAt;
    {
        Sqlite::Statement last(db, "SELECT value FROM meta WHERE key = 'prunedAt'");
        if (last.step() == SQLITE_ROW) prunedAt = last.real(0);
    }
    // Also when the clock went back by more than a day: the mark is no longer to be trusted.
    if (!prunedAt || now - *prunedAt >= kDay || *prunedAt - now >= kDay) {
        Sqlite::Statement prune(db, "DELETE FROM samples WHERE fetchedAt < ?1");
        prune.bind(1, now - static_cast<double>(keepDays) * kDay);
        if (prune.step() != SQLITE_DONE) return fail(sqlite3_extended_errcode(db));
        rc = Sqlite::exec(db,
                          "DELETE FROM series WHERE NOT EXISTS "
                          "(SELECT 1 FROM samples WHERE samples.series = series.id)");
        if (rc != SQLITE_OK) return fail(rc);
        Sqlite::Statement mark(db,
                               "INSERT OR REPLACE INTO meta (key, value) VALUES ('prunedAt', ?1)");
        mark.bind(1, now);
        if (mark.step() != SQLITE_DONE) return fail(sqlite3_extended_errcode(db));
    }
    rc = Sqlite::exec(db, "COMMIT");
    if (rc != SQLITE_OK) return fail(rc);
    return Outcome::recorded;
}

namespace {

// One row's samples from `since` on, oldest first; bound by bindRowSince.
constexpr const char* kOneRowSince =
    "WHERE series.service = ?1 AND series.account = ?2 AND series.rowId = ?3 "
    "AND samples.fetchedAt >= ?4 ORDER BY samples.fetchedAt";

void bindRowSince(Sqlite::Statement& statement, const std::string& service,
                  const std::string& account, const std::string& rowId, Instant since) {
    statement.bind(1, service);
    statement.bind(2, account);
    statement.bind(3, rowId);
    statement.bind(4, since);
}

}  // namespace

std::vector<HistorySample> UsageHistory::rowSamples(const std::string& service,
                                                    const std::string& account,
                                                    const std::string& rowId, Instant since) const {
    Sqlite::Statement statement(db_.get(), std::string(kSelectColumns) + kOneRowSince);
    bindRowSince(statement, service, account, rowId, since);
    return collect(statement);
}

std::vector<Projection::WindowSample> UsageHistory::windowSamples(const std::string& service,
                                                                  const std::string& account,
                                                                  const std::string& rowId,
                                                                  Instant since) const {
    Sqlite::Statement statement(
        db_.get(), std::string("SELECT samples.fetchedAt, samples.usedPercent, samples.resetsAt "
                               "FROM series CROSS JOIN samples ON samples.series = series.id ") +
                       kOneRowSince);
    bindRowSince(statement, service, account, rowId, since);
    std::vector<Projection::WindowSample> found;
    while (statement.step() == SQLITE_ROW)
        found.push_back({statement.real(0), statement.real(1), statement.optionalReal(2)});
    return found;
}

std::vector<HistorySample> UsageHistory::samples(Instant since,
                                                 const std::optional<std::string>& service) const {
    Sqlite::Statement statement(
        db_.get(), std::string(kSelectColumns) +
                       "WHERE samples.fetchedAt >= ?1 AND (?2 IS NULL OR series.service = ?2) "
                       "ORDER BY samples.fetchedAt, series.service, series.rowId");
    statement.bind(1, since);
    if (service) statement.bind(2, *service);
    return collect(statement);
}

}  // namespace tarvenix
