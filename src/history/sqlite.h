#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

// Small owners of SQLite's handles; every call answers with SQLite's result code.
namespace tarvenix::Sqlite {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// Opens `file` (creating it with `create`), with extended result codes and no shared cache.
std::optional<Database> open(const std::filesystem::path& file, bool create, bool readOnly);

// Runs statements that return no rows.
int exec(sqlite3* db, const char* sql);

// One prepared statement; columns are read by index after step() answered SQLITE_ROW.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    bool ok() const { return statement_ != nullptr; }
    void bind(int index, std::string_view text);
    void bind(int index, double value);
    void bind(int index, long long value);
    void bind(int index, const std::optional<double>& value);
    int step();
    void reset();
    std::string text(int column) const;
    double real(int column) const;
    long long integer(int column) const;
    std::optional<double> optionalReal(int column) const;

  private:
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement_;
};

// The first column of the first row of `sql`, as an integer.
std::optional<long long> scalar(sqlite3* db, std::string_view sql);

}  // namespace tarvenix::Sqlite
