// The SQLite driver: one connection, WAL journal with full synchronous commits (an
// acknowledged write survives a crash or power loss), a busy time-out, the database file
// created owner-only because it holds session hashes. Prepared statements are kept by their
// text and reused (reset, bindings cleared) instead of being compiled for every call.
#include "storage/sqlite/SqliteStorage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <unordered_map>
#include <vector>

#include "storage/sql/SqlStorage.h"

namespace quintara::server {

namespace {

DbError errorOf(int rc, sqlite3* db) {
    const int primary = rc & 0xff;
    DbError e;
    e.kind = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? DbError::Busy
             : primary == SQLITE_FULL                           ? DbError::Full
                                                                : DbError::Other;
    e.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return e;
}

// Compiled statements by their text, handed out one user at a time and taken back reset.
class StatementCache {
  public:
    using Idle = std::vector<sqlite3_stmt*>;
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [sql, idle] : idle_)
            for (sqlite3_stmt* s : idle) sqlite3_finalize(s);
    }
    // Null with the error code in `rc` when the text does not compile. `home` is where the
    // statement goes back to.
    sqlite3_stmt* take(const std::string& sql, Idle*& home, int& rc) {
        home = &idle_[sql];
        rc = SQLITE_OK;
        if (!home->empty()) {
            sqlite3_stmt* s = home->back();
            home->pop_back();
            return s;
        }
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1),
                                SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    static void give(Idle& home, sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        home.push_back(s);
    }

  private:
    sqlite3* db_;
    std::unordered_map<std::string, Idle> idle_;  // nodes never move: `home` stays valid
};

class SqliteStatement final : public SqlStatement {
  public:
    SqliteStatement(sqlite3* db, StatementCache& cache, const std::string& sql) : db_(db) {
        stmt_ = cache.take(sql, home_, rc_);
    }
    ~SqliteStatement() override {
        if (stmt_) StatementCache::give(*home_, stmt_);
    }
    void bind(std::int64_t v) override { sqlite3_bind_int64(stmt_, ++n_, v); }
    void bind(const std::string& v) override {
        sqlite3_bind_text(stmt_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    Step step() override {
        if (!stmt_) return Error;
        rc_ = sqlite3_step(stmt_);
        if (rc_ == SQLITE_ROW) return Row;
        if (rc_ == SQLITE_DONE) {
            affected_ = sqlite3_changes(db_);
            return Done;
        }
        return Error;
    }
    std::int64_t integer(int col) override { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) override {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    std::int64_t affected() override { return affected_; }
    DbError error() override { return errorOf(rc_, db_); }

  private:
    sqlite3* db_;
    StatementCache::Idle* home_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK, n_ = 0;
    std::int64_t affected_ = 0;
};

class SqliteConnection final : public SqlConnection {
  public:
    explicit SqliteConnection(sqlite3* db) : handle_{db}, cache_(db) {}
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<SqlStatement> prepare(const std::string& sql) override {
        return std::make_unique<SqliteStatement>(handle_.db, cache_, sql);
    }
    std::unique_ptr<DbError> exec(const std::string& sql) override {
        const int rc = sqlite3_exec(handle_.db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return nullptr;
        return std::make_unique<DbError>(errorOf(rc, handle_.db));
    }

  private:
    // Closed last, after the cache has finalized every statement.
    struct Handle {
        sqlite3* db;
        ~Handle() { sqlite3_close(db); }
    } handle_;
    StatementCache cache_;
};

}  // namespace

Outcome<std::unique_ptr<Storage>> openSqliteStorage(const std::string& path) {
    sqlite3* db = nullptr;
    const mode_t old = ::umask(077);  // the database and its WAL files: owner only
    const int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    ::umask(old);
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return refuse(Refusal::Storage, "Cannot open the database " + path + ": " + why);
    }
    sqlite3_busy_timeout(db, 2000);
    auto connection = std::make_unique<SqliteConnection>(db);
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (auto e = connection->exec(pragma))
            return refuse(Refusal::Storage,
                          "Cannot set up the database " + path + ": " + e->message);
    }
    return openSqlStorage(std::move(connection));
}

}  // namespace quintara::server
