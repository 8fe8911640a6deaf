// The PostgreSQL driver over libpq: each statement text is prepared once per connection
// ("?" rewritten to $1, $2, ...) and run with PQexecPrepared (parameters sent apart from the
// text), rows are read as text. A lock wait that timed out reads as busy, a deadlock or a
// serialisation failure as a conflict (the work may run again), a full disk as full. A
// connection that broke (the server restarted, the backend was terminated) reads as lost:
// the next transaction connects again, at once the first time and then at most once per
// back-off (50 ms, doubling up to 2 s) while the server cannot be reached, and the
// statements are prepared again on the new connection as they are used.
#include "storage/postgres/PostgresStorage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "storage/sql/SqlStorage.h"

namespace quintara::server {

namespace {

DbError errorOf(PGresult* res, PGconn* conn) {
    DbError e;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    e.kind = PQstatus(conn) == CONNECTION_BAD     ? DbError::Lost
             : code == "40001" || code == "40P01" ? DbError::Conflict
             : code == "55P03"                    ? DbError::Busy
             : code == "53100"                    ? DbError::Full
                                                  : DbError::Other;
    e.message = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' '))
        e.message.pop_back();
    return e;
}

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
    // A new connection: nothing is prepared there yet.
    void reset(PGconn* conn) {
        conn_ = conn;
        names_.clear();
    }
    // The statement's name, prepared now if new; null (with `failure` set) when it does
    // not prepare.
    const std::string* name(const std::string& sql, PGresult*& failure) {
        auto it = names_.find(sql);
        if (it != names_.end()) return &it->second;
        const std::string n = "q" + std::to_string(names_.size());
        PGresult* res = PQprepare(conn_, n.c_str(), numbered(sql).c_str(), 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            failure = res;
            return nullptr;
        }
        PQclear(res);
        return &names_.emplace(sql, n).first->second;
    }

  private:
    PGconn* conn_ = nullptr;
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
        if (!ran_) {
            ran_ = true;
            const std::string* name = prepared_.name(sql_, res_);
            if (!name) return Error;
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
        if (++row_ < rows_) return Row;
        return Done;
    }
    std::int64_t integer(int col) override {
        const char* v = PQgetvalue(res_, row_, col);
        std::int64_t out = 0;
        std::from_chars(v, v + PQgetlength(res_, row_, col), out);
        return out;
    }
    std::string text(int col) override {
        return std::string(PQgetvalue(res_, row_, col),
                           static_cast<std::size_t>(PQgetlength(res_, row_, col)));
    }
    std::int64_t affected() override {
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

PGconn* connectTo(const std::string& url, std::string& why) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) == CONNECTION_OK) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);  // "already exists" notes
        return conn;
    }
    why = PQerrorMessage(conn);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    PQfinish(conn);
    return nullptr;
}

class PgConnection final : public SqlConnection {
  public:
    PgConnection(PGconn* conn, std::string url) : conn_(conn), url_(std::move(url)) {
        prepared_.reset(conn);
    }
    ~PgConnection() override { PQfinish(conn_); }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<SqlStatement> prepare(const std::string& sql) override {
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
    std::unique_ptr<DbError> reopen() override {
        if (PQstatus(conn_) != CONNECTION_BAD) return nullptr;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextTry_)
            return std::make_unique<DbError>(
                DbError{DbError::Lost, "no connection to the server; reconnecting"});
        std::string why;
        if (PGconn* fresh = connectTo(url_, why)) {
            PQfinish(conn_);
            conn_ = fresh;
            prepared_.reset(fresh);
            backOff_ = kFirstBackOff;
            nextTry_ = {};
            return nullptr;
        }
        nextTry_ = now + backOff_;
        backOff_ = std::min(backOff_ * 2, kLastBackOff);
        return std::make_unique<DbError>(DbError{DbError::Lost, why});
    }

  private:
    static constexpr std::chrono::milliseconds kFirstBackOff{50}, kLastBackOff{2000};
    PGconn* conn_;
    const std::string url_;
    Prepared prepared_;
    std::chrono::milliseconds backOff_ = kFirstBackOff;
    std::chrono::steady_clock::time_point nextTry_{};
};

}  // namespace

Outcome<std::unique_ptr<Storage>> openPostgresStorage(const std::string& url) {
    std::string why;
    PGconn* conn = connectTo(url, why);
    if (!conn) return refuse(Refusal::Storage, "Cannot connect to PostgreSQL: " + why);
    return openSqlStorage(std::make_unique<PgConnection>(conn, url));
}

}  // namespace quintara::server
