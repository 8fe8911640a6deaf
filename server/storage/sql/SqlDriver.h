// The little a SQL backend must provide for SqlStorage: prepared statements with bound
// parameters, written with "?" placeholders (a driver rewrites them if its server wants
// others), rows read as integers or texts, and errors sorted into the kinds the server
// answers differently (busy, a conflict with another writer, disk full, a lost connection,
// other). A connection that can break (a server's) reconnects between transactions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quintara::server {

struct DbError {
    // Conflict: a deadlock or a serialisation failure, the transaction rolled back whole.
    // Lost: the connection broke; it is opened again before the next transaction.
    enum Kind { Busy, Conflict, Full, Lost, Other } kind = Other;
    std::string message;
};

class SqlStatement {
  public:
    enum Step { Row, Done, Error };
    virtual ~SqlStatement() = default;
    virtual void bind(std::int64_t value) = 0;
    virtual void bind(const std::string& value) = 0;
    // The first call runs the statement; each call moves to the next row.
    virtual Step step() = 0;
    virtual std::int64_t integer(int column) = 0;
    virtual std::string text(int column) = 0;
    // Rows the statement inserted, updated or deleted (after it ran).
    virtual std::int64_t affected() = 0;
    virtual DbError error() = 0;
};

class SqlConnection {
  public:
    enum class Dialect { Sqlite, Postgres };
    virtual ~SqlConnection() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<SqlStatement> prepare(const std::string& sql) = 0;
    // Runs one or more statements without parameters; nothing on success.
    virtual std::unique_ptr<DbError> exec(const std::string& sql) = 0;
    // Called outside any transaction: a connection that broke connects again (not more often
    // than a short back-off allows) and prepares its statements anew. An error while it stays
    // broken.
    virtual std::unique_ptr<DbError> reopen() { return nullptr; }
};

}  // namespace quintara::server
