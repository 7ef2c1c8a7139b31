/*
 * Implements the checked SQLite wrappers. Every C call's return code is tested, and a failure
 * becomes an Error holding an extended result code and SQLite's message. Database owns the
 * connection and prepares Statements that hold its raw handle for reading errors. Typical use is
 * prepare, bind_all, then step until it returns false, reading typed columns while a row is ready.
 */
#include "sqlite.hpp"

#include <fmt/format.h>

#include <climits>

#include "tovrin/base/result.hpp"

namespace tovrin::actions::sqlite {
namespace {

// Any type code not listed, SQLITE_NULL included, is named "Null".
std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// With no connection handle, only rc and SQLite's static text for it are available; otherwise the
// connection's extended code and its last message are used.
Error error_of(sqlite3* db, int rc) {
  if (!db) return {rc, sqlite3_errstr(rc)};
  return {sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

}  // namespace

Error Statement::last_error(int rc) const {
  return error_of(db_, rc);
}

// Reports SQLITE_MISMATCH, naming the found type, the index and the column name, or "?" when
// SQLite gives no name.
Error Statement::type_error(int index, int found) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return {SQLITE_MISMATCH, fmt::format("invalid column type {} at index {}, name {}",
                                       type_name(found), index, name ? name : "?")};
}

Result<void> Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_.get(), index, value);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return {};
}

Result<void> Statement::bind(int index, std::string_view text) {
  // The length goes to SQLite as an int, so longer text is refused as too big before the call.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(Error{SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG)});
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so text need not outlive this call.
  int rc = sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return {};
}

// Any code other than a ready row or completion, a busy database included, is returned as an
// error.
Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(last_error(rc));
}

Result<std::int64_t> Statement::column_int64(int index) const {
  int type = sqlite3_column_type(stmt_.get(), index);
  if (type != SQLITE_INTEGER) return std::unexpected(type_error(index, type));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), index));
}

// NULL is checked first, because column_int64 would report it as a type mismatch.
Result<std::optional<std::int64_t>> Statement::column_optional_int64(int index) const {
  if (sqlite3_column_type(stmt_.get(), index) == SQLITE_NULL) return std::nullopt;
  TOVRIN_TRY(value, column_int64(index));
  return *value;
}

Result<std::string> Statement::column_text(int index) const {
  int type = sqlite3_column_type(stmt_.get(), index);
  if (type != SQLITE_TEXT) return std::unexpected(type_error(index, type));
  // After the type check, a null pointer for a TEXT column means SQLite ran out of memory. The
  // byte count is read after the text, in the order SQLite requires.
  const auto* text = sqlite3_column_text(stmt_.get(), index);
  if (!text) return std::unexpected(last_error(SQLITE_NOMEM));
  int size = sqlite3_column_bytes(stmt_.get(), index);
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

Error Database::last_error(int rc) const {
  return error_of(db_.get(), rc);
}

// sqlite3_open_v2 can hand back a connection even when opening fails, which is why the handle is
// wrapped before rc is checked.
Result<Database> Database::open(const std::filesystem::path& file) {
  const std::u8string name = file.u8string();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is owned even when the open failed, so it is always closed.
  Database db(raw);
  if (rc != SQLITE_OK) return std::unexpected(error_of(raw, rc));
  // Turns on extended result codes, so the codes in later errors are extended ones.
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

Result<void> Database::busy_timeout(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_.get(), milliseconds);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return {};
}

Result<void> Database::exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The error is built before message is freed, because it copies the text SQLite allocated.
    Error error{sqlite3_extended_errcode(db_.get()), message ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  sqlite3_free(message);
  return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(Error{SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG)});
  }
  sqlite3_stmt* raw = nullptr;
  // The statement is wrapped before rc is checked, so a failed prepare, which leaves raw null,
  // still goes through the finalizer.
  int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(db_.get(), raw);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return stmt;
}

std::int64_t Database::last_insert_rowid() const {
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_.get()));
}

}  // namespace tovrin::actions::sqlite
