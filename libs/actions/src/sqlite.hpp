#pragma once

// Thin RAII wrappers over the SQLite C API: every call is checked and turned into a value, every
// connection closed and every statement finalized by its owner.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::actions::sqlite {

struct [[nodiscard]] Error {
  int code = 0;  // extended result code
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

class Statement {
 public:
  [[nodiscard]] Result<void> bind(int index, std::int64_t value);
  [[nodiscard]] Result<void> bind(int index, std::string_view text);
  // Binds the values to ?1, ?2, ... in order; the first failure is the result.
  template <class... Values>
  [[nodiscard]] Result<void> bind_all(const Values&... values) {
    int index = 0;
    Result<void> bound;
    ((bound = bound ? bind(++index, values) : std::move(bound)), ...);
    return bound;
  }
  // True when a row is ready, false when the statement has finished.
  [[nodiscard]] Result<bool> step();
  // Typed column reads of the current row; a column of another type is an error.
  [[nodiscard]] Result<std::int64_t> column_int64(int index) const;
  // NULL gives nothing; another type than integer is an error.
  [[nodiscard]] Result<std::optional<std::int64_t>> column_optional_int64(int index) const;
  [[nodiscard]] Result<std::string> column_text(int index) const;

 private:
  friend class Database;
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Error last_error(int rc) const;
  Error type_error(int index, int found) const;
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

class Database {
 public:
  // Opens (creating when missing) the file read-write. The path is handed to SQLite as UTF-8,
  // which it converts to the wide form itself on Windows.
  [[nodiscard]] static Result<Database> open(const std::filesystem::path& file);

  [[nodiscard]] Result<void> busy_timeout(int milliseconds);
  // Runs a batch of statements that return nothing the caller needs.
  [[nodiscard]] Result<void> exec(const char* sql);
  [[nodiscard]] Result<Statement> prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit Database(sqlite3* db) : db_(db) {}
  Error last_error(int rc) const;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace tovrin::actions::sqlite
