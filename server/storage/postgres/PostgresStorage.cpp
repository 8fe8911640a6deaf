// The PostgreSQL driver over libpq: each statement text is prepared once per connection
// ("?" rewritten to $1, $2, ...) and run with PQexecPrepared (parameters sent apart from the
// text), rows are read as text. Lock waits and serialisation failures read as busy, a full
// disk as full.
#include "storage/postgres/PostgresStorage.h"

#include <libpq-fe.h>

#include <charconv>
#include <unordered_map>
#include <vector>

#include "storage/sql/SqlStorage.h"

namespace quintara::server {

namespace {

// Reads the SQLSTATE out of a failed result: serialisation failure (40001), deadlock (40P01) and
// lock not available (55P03) become Busy, disk full (53100) becomes Full, anything else Other. A
// null result carries no state, so it is Other with the connection's own message.
DbError errorOf(PGresult* res, PGconn* conn) {
    DbError e;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    e.kind = code == "40001" || code == "40P01" || code == "55P03" ? DbError::Busy
             : code == "53100"                                     ? DbError::Full
                                                                   : DbError::Other;
    e.message = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' '))
        e.message.pop_back();
    return e;
}

// Numbers the placeholders from left to right: "id = ? AND xp >= ?" becomes "id = $1 AND xp >=
// $2". A question mark inside a quoted literal would be rewritten too, so statement texts keep it
// for placeholders.
std::string numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

// The server-side names of the statements prepared on one connection, by their text.
class Prepared {
  public:
    explicit Prepared(PGconn* conn) : conn_(conn) {}
    // The statement's name, prepared now if new; null (with `failure` set) when it does
    // not prepare.
    const std::string* name(const std::string& sql, PGresult*& failure) {
        auto it = names_.find(sql);
        if (it != names_.end()) return &it->second;
        // The count grows only after a successful prepare, so a new text gets an unused name (q0,
        // then q1), and a text that failed is tried again next time.
        const std::string n = "q" + std::to_string(names_.size());
        PGresult* res = PQprepare(conn_, n.c_str(), numbered(sql).c_str(), 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            // The failed result passes to the caller, which must clear it; PgStatement keeps it in
            // res_ for error() and its destructor.
            failure = res;
            return nullptr;
        }
        PQclear(res);
        // An unordered_map does not move its elements when it grows, so the pointer stays good
        // while later statements are added.
        return &names_.emplace(sql, n).first->second;
    }

  private:
    PGconn* conn_;
    std::unordered_map<std::string, std::string> names_;
};

class PgStatement final : public SqlStatement {
  public:
    PgStatement(PGconn* conn, Prepared& prepared, const std::string& sql)
        : conn_(conn), prepared_(prepared), sql_(sql) {}
    ~PgStatement() override { PQclear(res_); }
    void bind(std::int64_t v) override { params_.push_back(std::to_string(v)); }
    void bind(const std::string& v) override { params_.push_back(v); }
    Step step() override {
        // The first call prepares and runs; libpq then holds the whole result, and later calls
        // only move row_ through it.
        if (!ran_) {
            ran_ = true;
            const std::string* name = prepared_.name(sql_, res_);
            if (!name) return Error;
            // These pointers borrow from params_, which must not change until PQexecPrepared
            // returns.
            std::vector<const char*> values;
            for (const auto& p : params_) values.push_back(p.c_str());
            res_ = PQexecPrepared(conn_, name->c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0);
            const auto status = PQresultStatus(res_);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return Error;
            rows_ = PQntuples(res_);
            row_ = -1;
        }
        if (!res_) return Error;
        // With two rows, row_ goes from -1 to 0 and 1 (Row), then 2 (Done). A command without rows
        // has rows_ 0 and is Done at once.
        if (++row_ < rows_) return Row;
        return Done;
    }
    std::int64_t integer(int col) override {
        const char* v = PQgetvalue(res_, row_, col);
        // An SQL NULL arrives as empty text, which from_chars cannot parse, so it reads as 0.
        std::int64_t out = 0;
        std::from_chars(v, v + PQgetlength(res_, row_, col), out);
        return out;
    }
    std::string text(int col) override {
        return std::string(PQgetvalue(res_, row_, col),
                           static_cast<std::size_t>(PQgetlength(res_, row_, col)));
    }
    std::int64_t affected() override {
        // PQcmdTuples gives an empty string for commands that count no rows, which leaves 0.
        const char* n = res_ ? PQcmdTuples(res_) : "";
        std::int64_t out = 0;
        std::from_chars(n, n + std::char_traits<char>::length(n), out);
        return out;
    }
    DbError error() override { return errorOf(res_, conn_); }

  private:
    PGconn* conn_;
    Prepared& prepared_;
    std::string sql_;
    std::vector<std::string> params_;
    PGresult* res_ = nullptr;
    bool ran_ = false;
    int rows_ = 0, row_ = -1;
};

class PgConnection final : public SqlConnection {
  public:
    explicit PgConnection(PGconn* conn) : conn_(conn), prepared_(conn) {}
    ~PgConnection() override { PQfinish(conn_); }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<SqlStatement> prepare(const std::string& sql) override {
        // The statement borrows the connection and its name cache, so it must be destroyed before
        // this object.
        return std::make_unique<PgStatement>(conn_, prepared_, sql);
    }
    std::unique_ptr<DbError> exec(const std::string& sql) override {
        PGresult* res = PQexec(conn_, sql.c_str());
        const auto status = PQresultStatus(res);
        std::unique_ptr<DbError> out;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            out = std::make_unique<DbError>(errorOf(res, conn_));
        PQclear(res);
        return out;
    }

  private:
    PGconn* conn_;
    Prepared prepared_;
};

}  // namespace

Outcome<std::unique_ptr<Storage>> openPostgresStorage(const std::string& url) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message lives in the connection object, so it is copied before PQfinish, which a
        // failed connection needs as well.
        std::string why = PQerrorMessage(conn);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        PQfinish(conn);
        return refuse(Refusal::Storage, "Cannot connect to PostgreSQL: " + why);
    }
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);  // "already exists" notes
    // From here PgConnection owns conn, so a failed migration inside openSqlStorage closes it too.
    auto connection = std::make_unique<PgConnection>(conn);
    auto storage = openSqlStorage(std::move(connection));
    return storage;
}

}  // namespace quintara::server
