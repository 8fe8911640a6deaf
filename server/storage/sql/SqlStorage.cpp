/*
 * Implements the storage interface once for both SQL dialects, on top of a connection that only
 * prepares and runs statements. A public operation hands its body to tx, or to read when it only
 * selects; the body returns a value or a refusal, and a failed statement throws Failed, which
 * those wrappers turn into a fault after undoing the work. Between beginBatch and endBatch, tx
 * becomes a savepoint, and the first storage fault is remembered in spoiled_ so that later
 * operations are refused and the batch is rolled back at its end. Helpers such as playerById,
 * change and loadRoom open no transaction of their own and must be called from inside such a body.
 * Opening the storage runs the pending migrations before anyone receives it.
 */
#include "storage/sql/SqlStorage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "common/Json.h"
#include "storage/ListText.h"
#include "storage/Schema.h"

namespace quintara::server {

namespace {

// A failed statement inside a transaction: unwinds to the transaction's rollback.
struct Failed {
    DbError error;
};

// ---------------------------------------------------------------------------------------
// Low level: a prepared statement with bound parameters; a failure throws Failed, which
// only this file catches (the transaction wrappers below).

class Stmt {
  public:
    // Placeholders have no numbers here: each bind call fills the next "?", so the chained calls
    // must follow the order in the SQL text, not the order of the caller's parameters.
    Stmt(SqlConnection& db, const std::string& sql) : s_(db.prepare(sql)) {}
    Stmt& bind(std::int64_t v) {
        s_->bind(v);
        return *this;
    }
    Stmt& bind(int v) { return bind(static_cast<std::int64_t>(v)); }
    Stmt& bind(const std::string& v) {
        s_->bind(v);
        return *this;
    }
    // Runs a statement expected to finish without rows to read.
    void run() {
        // One step runs the whole statement. A returned row is no error and is dropped, which lets
        // migrate() run a SELECT here just for its lock.
        if (s_->step() == SqlStatement::Error) throw Failed{s_->error()};
    }
    // Moves to the next row; false at the end.
    bool row() {
        // The first call also executes the statement, so an INSERT ... RETURNING is run by row()
        // alone. Calling run() before it would consume the first row.
        const auto r = s_->step();
        if (r == SqlStatement::Error) throw Failed{s_->error()};
        return r == SqlStatement::Row;
    }
    std::int64_t i64(int col) { return s_->integer(col); }
    std::string text(int col) { return s_->text(col); }
    // Meaningful only after run(). The operations below use a count of 0 to learn that ON CONFLICT
    // DO NOTHING skipped the insert or that a guarded UPDATE matched no row.
    std::int64_t affected() { return s_->affected(); }

  private:
    std::unique_ptr<SqlStatement> s_;
};

// readPlayer takes these twelve columns by position. playerBySession and loadRoom spell out the
// same list with a "p." prefix for their joins, so a column added or moved here must change in all
// of them and in readPlayer. The referrer's id is reduced to 0 or 1 because PlayerRow keeps only
// whether there is one.
constexpr const char* kPlayerColumns =
    "id, device_id, name, service_id, invitation_id, picture, coins, xp, wins, losses, "
    "power_ups, CASE WHEN referred_by IS NULL THEN 0 ELSE 1 END";

// `first` is the column where the player's part of the row begins. loadRoom selects the member's
// status as column 0 and passes 1, so coins, at offset 6, are read from column 7.
PlayerRow readPlayer(Stmt& s, int first = 0) {
    PlayerRow p;
    p.id = s.i64(first);
    p.deviceId = s.text(first + 1);
    p.name = s.text(first + 2);
    p.serviceId = s.text(first + 3);
    p.invitationId = s.text(first + 4);
    p.picture = s.text(first + 5);
    p.coins = s.i64(first + 6);
    p.xp = s.i64(first + 7);
    p.wins = s.i64(first + 8);
    p.losses = s.i64(first + 9);
    p.powerUps = s.i64(first + 10);
    p.referred = s.i64(first + 11) != 0;
    return p;
}

// Puts the player columns between the two pieces. The pieces bring their own spaces: the head ends
// with one and the tail begins with one, or the words of the query would run together.
std::string sql(const std::string& head, const std::string& tail = "") {
    return head + kPlayerColumns + tail;
}

// Pictures are kept as base64 text: both backends store it as it is, bound like any text.
std::string base64(const std::string& bytes) {
    // Base64 turns each started group of 3 bytes into 4 characters: 5 bytes give 4 * ((5 + 2) / 3)
    // = 8. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator
    // and is not counted in its result.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return out;
}
std::string unbase64(const std::string& text) {
    std::string out(3 * (text.size() / 4), '\0');
    // EVP_DecodeBlock counts padding as decoded zero bytes, so the 8 characters made from 5 bytes
    // come back as 6. The trailing "=" signs tell how many of them to cut off.
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // Text that is not base64 becomes an empty string, so picture() then answers a present but
    // empty value, unlike the nullopt it gives for an unknown id.
    if (n < 0) return {};
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) ++padding;
    // The subtraction is unsigned. Taking the smaller of the two numbers keeps it from wrapping
    // round to a huge size if fewer bytes were decoded than there are padding signs.
    out.resize(static_cast<std::size_t>(n) - std::min<std::size_t>(padding, n));
    return out;
}

// Each operation follows one pattern: a lambda passed to tx or read, which runs it before
// returning, so capturing the arguments by reference is enough. tx may run the lambda several
// times, so whatever it computes must start afresh inside it, as the position counter in invite
// does. The class takes no lock around the connection, batch_ or spoiled_, so callers must not run
// two operations on one object at the same time.
class SqlStorage final : public Storage {
  public:
    // db_ and postgres_ are built from conn_, which works because the members are declared in that
    // order and are initialised in the order of declaration.
    explicit SqlStorage(std::unique_ptr<SqlConnection> db)
        : conn_(std::move(db)),
          db_(*conn_),
          postgres_(db_.dialect() == SqlConnection::Dialect::Postgres) {}

    // -----------------------------------------------------------------------------------
    // Transactions

    // Runs `body` in one IMMEDIATE transaction; a refusal or a failed statement rolls all of
    // it back. The writer lock is taken at BEGIN, so a busy database fails before any work.
    // One that met another writer (a deadlock) runs again, a few times at most. Inside a
    // batch the transaction is a savepoint of the batch's.
    template <class T>
    Outcome<T> tx(const std::function<Outcome<T>()>& body) {
        // There is no second run inside a batch: a deadlock rolls back the outer transaction with
        // the earlier operations in it, so only the batch's owner can repeat the whole.
        if (batch_) return savepoint(body);
        for (int run = 1;; ++run) {
            Outcome<T> result = txOnce(body);
            // Success and a refusal by the body end the loop at once. Only a transient fault,
            // which storageFault sets for a conflict, starts another run; with kRuns at 5, the
            // fifth conflict is returned to the caller.
            if (result || !result.fault().transient || run == kRuns) return result;
        }
    }
    template <class T>
    Outcome<T> txOnce(const std::function<Outcome<T>()>& body) {
        // The connection may reconnect only while no transaction is open, so this has to come
        // before BEGIN.
        if (auto e = db_.reopen()) return storageFault(*e);
        // IMMEDIATE is SQLite's own word and would be a syntax error in PostgreSQL, where rows are
        // locked one by one instead (see playerById).
        if (auto e = db_.exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE")) return storageFault(*e);
        try {
            Outcome<T> result = body();
            if (!result) {
                // A refusal can come after writes: buyVoiceMessage records the item before it
                // finds that the coins are missing. The rollback takes such writes back.
                db_.exec("ROLLBACK");
                return result;
            }
            if (auto e = db_.exec("COMMIT")) {
                // A failed COMMIT can leave the transaction open, as SQLite does when it is busy;
                // without this the next BEGIN would fail. Its own result is ignored, since the
                // COMMIT's error is the one to report.
                db_.exec("ROLLBACK");
                return storageFault(*e, true);
            }
            return result;
        } catch (const Failed& f) {
            db_.exec("ROLLBACK");
            return storageFault(f.error);
        }
    }
    template <class T>
    Outcome<T> savepoint(const std::function<Outcome<T>()>& body) {
        // Once the batch is spoiled its operations cannot be kept, so the first fault is answered
        // again without touching the database and without counting another error.
        if (spoiled_) return *spoiled_;
        if (auto e = db_.exec("SAVEPOINT op")) return storageFault(*e);
        try {
            Outcome<T> result = body();
            // ROLLBACK TO undoes the work since the savepoint but leaves the savepoint itself in
            // place, so the RELEASE that follows is needed after a refusal as well as after a
            // success. Releasing it each time also lets every operation reuse the name "op".
            if (!result) db_.exec("ROLLBACK TO op");
            db_.exec("RELEASE op");
            return result;
        } catch (const Failed& f) {
            // The batch is lost whatever happens here (SQLite may have rolled it back already).
            db_.exec("ROLLBACK TO op");
            db_.exec("RELEASE op");
            // storageFault stores this fault in spoiled_, which is what makes the rest of the
            // batch refuse and endBatch roll back.
            return storageFault(f.error);
        }
    }
    // Reads outside a write transaction (WAL readers never block the writer); inside a batch
    // they see the batch's writes.
    template <class T>
    Outcome<T> read(const std::function<Outcome<T>()>& body) {
        if (spoiled_) return *spoiled_;
        // A batch already has its transaction open, and the connection must not be reopened in the
        // middle of one. No BEGIN is sent here and nothing is rolled back, so a body given to read
        // must only select.
        if (!batch_)
            if (auto e = db_.reopen()) return storageFault(*e);
        try {
            return body();
        } catch (const Failed& f) {
            return storageFault(f.error);
        }
    }

    // A batch that cannot begin is spoiled from the start.
    Outcome<Done> beginBatch() override {
        // The flag is set before anything can fail, so that storageFault records a failed reopen
        // or BEGIN in spoiled_. endBatch must therefore be called even after beginBatch has
        // answered a fault: it is what clears both fields and lets operations run on their own
        // again.
        batch_ = true;
        spoiled_.reset();
        if (auto e = db_.reopen()) return storageFault(*e);
        if (auto e = db_.exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE")) return storageFault(*e);
        return Done{};
    }

    Outcome<Done> endBatch() override {
        // Cleared before the COMMIT, so that a fault from the COMMIT is returned but not stored as
        // the spoiling fault of a batch that is already over.
        batch_ = false;
        std::optional<Fault> failed = std::move(spoiled_);
        // Moving out of an optional leaves it engaged, so it has to be emptied explicitly;
        // otherwise later reads would be refused with this batch's fault.
        spoiled_.reset();
        if (!failed) {
            if (auto e = db_.exec("COMMIT")) failed = storageFault(*e, true);
        }
        if (!failed) return Done{};
        // Reached when the batch was spoiled, including one whose BEGIN failed, and when the
        // COMMIT failed. The result is ignored because there may be no transaction left to roll
        // back.
        db_.exec("ROLLBACK");
        return *failed;
    }

    // `committing`: the COMMIT itself failed, so a lost connection leaves its outcome unknown.
    Fault storageFault(const DbError& e, bool committing = false) {
        // Counts failures of the database, not refusals by the rules of the server. Each run
        // counts: a transaction that meets a conflict five times adds 5.
        ++errors_;
        Fault f = [&] {
            switch (e.kind) {
                case DbError::Busy:
                    return refuse(Refusal::Storage,
                                  "The database is busy; nothing was changed, try again.");
                case DbError::Conflict:
                    return refuse(Refusal::Storage,
                                  "The database met a conflicting write; nothing was changed, "
                                  "try again.");
                case DbError::Full:
                    return refuse(Refusal::Storage,
                                  "The database's disk is full; nothing was changed.");
                case DbError::Lost:
                    // Before the COMMIT a broken connection means the server drops the open
                    // transaction. During it the COMMIT may have taken effect before the answer
                    // was lost, so the message must not promise that nothing changed.
                    return committing ? refuse(Refusal::Storage,
                                               "The database connection was lost while "
                                               "committing; the change may not have been kept.")
                                      : refuse(Refusal::Storage,
                                               "The database connection was lost; nothing was "
                                               "changed, try again.");
                case DbError::Other:
                    break;
            }
            return refuse(Refusal::Storage,
                          "The database failed (" + e.message + "); nothing was changed.");
        }();
        // Only a conflict guarantees that the whole transaction was rolled back and is worth
        // running again as it is. A connection lost while committing must not be marked this way,
        // since a second run could apply the same change twice.
        f.transient = e.kind == DbError::Conflict;
        // Only the first fault is kept. Later ones are often its consequences and would hide the
        // cause that endBatch has to report.
        if (batch_ && !spoiled_) spoiled_ = f;
        return f;
    }

    std::int64_t errorCount() const override { return errors_; }

    // -----------------------------------------------------------------------------------
    // Schema

    Outcome<int> migrate() override {
        // All pending migrations share this one transaction, so a failure in any of them leaves
        // the database at the version it had before.
        return tx<int>([&]() -> Outcome<int> {
            // Processes starting together: one migrates, the others wait for its commit.
            if (postgres_) Stmt(db_, "SELECT pg_advisory_xact_lock(7350)").run();
            Stmt create(db_,
                        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            create.run();
            // There is one row per migration applied, so the highest number is the current
            // version; an empty table gives 0.
            Stmt get(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
            int version = get.row() ? static_cast<int>(get.i64(0)) : 0;
            // `version` is both the number of migrations applied and the index of the next. With
            // five migrations, a database at version 3 runs indexes 3 and 4 and records 4 and 5;
            // one at version 5 runs nothing. A migration already recorded is not run again, so a
            // schema change needs a new entry at the end of kMigrations, not an edit of an old
            // one.
            for (; version < static_cast<int>(kMigrations.size()); ++version) {
                const std::string text(kMigrations[static_cast<std::size_t>(version)]);
                // A migration holds several statements, which is why it goes through exec and not
                // through Stmt. exec returns its error, so it is thrown here by hand to reach the
                // transaction's rollback.
                if (auto e = db_.exec(migrationFor(text, db_.dialect()))) throw Failed{*e};
                Stmt set(db_, "INSERT INTO schema_version (version) VALUES (?)");
                set.bind(version + 1);
                set.run();
            }
            return version;
        });
    }

    // -----------------------------------------------------------------------------------
    // Players

    std::optional<PlayerRow> playerWhere(const std::string& where, const std::string& key) {
        // `where` becomes part of the SQL text and must be a column name written in this file,
        // never input; only `key` is bound. Both columns used, device_id and invitation_id, are
        // UNIQUE, so at most one row matches.
        Stmt s(db_, sql("SELECT ", " FROM players WHERE " + where + " = ?"));
        s.bind(key);
        if (s.row()) return readPlayer(s);
        return std::nullopt;
    }
    // `lock`: PostgreSQL holds the row until the transaction ends, so that two processes
    // cannot both spend the same coins (SQLite's writer lock already serialises).
    std::optional<PlayerRow> playerById(Id id, bool lock = false) {
        // FOR UPDATE is added for PostgreSQL alone, as SQLite has no such clause.
        Stmt s(db_, sql("SELECT ", std::string(" FROM players WHERE id = ?") +
                                       (lock && postgres_ ? " FOR UPDATE" : "")));
        s.bind(id);
        if (s.row()) return readPlayer(s);
        return std::nullopt;
    }

    Outcome<PlayerRow> signIn(const std::string& deviceId, const std::string& name,
                              const std::string& tokenHash, const PlayerRow& fresh,
                              std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            // The device id decides between the two paths. For a known device only the name
            // changes; its ids and coins stay, and `fresh` is not used.
            auto existing = playerWhere("device_id", deviceId);
            Id id = 0;
            if (existing) {
                id = existing->id;
                Stmt rename(db_, "UPDATE players SET name = ? WHERE id = ?");
                rename.bind(name).bind(id);
                rename.run();
            } else {
                // Of `fresh` only the two ids and the coins are stored. Experience, results,
                // power-ups and the picture take the column defaults.
                Stmt add(db_,
                         "INSERT INTO players (device_id, name, service_id, invitation_id, coins, "
                         "created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id");
                add.bind(deviceId)
                    .bind(name)
                    .bind(fresh.serviceId)
                    .bind(fresh.invitationId)
                    .bind(fresh.coins)
                    .bind(now);
                if (!add.row()) throw Failed{DbError{DbError::Other, "no id returned"}};
                id = add.i64(0);
                // The starting balance gets its ledger row too, so that the player's ledger
                // accounts for the balance from the first coin: 1000 starting coins give a row
                // with coins 1000 and balance 1000.
                writeLedger(id, Change{id, fresh.coins, 0, 0, 0, 0, "starting-coins"}, fresh.coins,
                            now);
            }
            Stmt session(
                db_, "INSERT INTO sessions (token_hash, player_id, created_at) VALUES (?, ?, ?)");
            // Every sign-in adds a session and leaves the earlier ones alone, so a token handed
            // out before keeps working.
            session.bind(tokenHash).bind(id).bind(now);
            session.run();
            // Read again so that the answer carries the new name or the column defaults. It is not
            // tested for absence, because the row was found or inserted earlier in this same
            // transaction.
            return *playerById(id);
        });
    }

    Outcome<std::optional<PlayerRow>> playerBySession(const std::string& tokenHash) override {
        return read<std::optional<PlayerRow>>([&]() -> Outcome<std::optional<PlayerRow>> {
            Stmt s(db_, ("SELECT p.id, p.device_id, p.name, p.service_id, p.invitation_id, "
                         "p.picture, p.coins, p.xp, p.wins, p.losses, p.power_ups, "
                         "CASE WHEN p.referred_by IS NULL THEN 0 ELSE 1 END FROM sessions s JOIN "
                         "players p ON "
                         "p.id = s.player_id WHERE s.token_hash = ?"));
            s.bind(tokenHash);
            if (s.row()) return std::optional<PlayerRow>(readPlayer(s));
            // An unknown token is a successful answer without a player, not a fault; a fault here
            // means that the database failed.
            return std::optional<PlayerRow>();
        });
    }

    Outcome<std::optional<PlayerRow>> player(Id id) override {
        return read<std::optional<PlayerRow>>(
            [&]() -> Outcome<std::optional<PlayerRow>> { return playerById(id); });
    }

    Outcome<std::optional<PlayerRow>> playerByInvitationId(const std::string& id) override {
        return read<std::optional<PlayerRow>>([&]() -> Outcome<std::optional<PlayerRow>> {
            return playerWhere("invitation_id", id);
        });
    }

    Outcome<PlayerRow> setName(Id id, const std::string& name) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            Stmt s(db_, "UPDATE players SET name = ? WHERE id = ?");
            s.bind(name).bind(id);
            s.run();
            // An UPDATE that matches no row is not an error, so reading the row back is what
            // reveals an unknown player.
            auto p = playerById(id);
            if (!p) return refuse(Refusal::NotFound, "No such player.");
            return *p;
        });
    }

    Outcome<PlayerRow> setPicture(Id player, const std::string& newId, const std::string& png,
                                  std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            // The conflict is on player_id, so a player has at most one picture. The first upload
            // is stored under `newId` with version 1; a later one keeps the old id, raises the
            // version and leaves `newId` unused. That is why the id and version are taken from
            // RETURNING and not from the arguments.
            Stmt s(db_,
                   "INSERT INTO pictures (id, player_id, version, png, updated_at) VALUES (?, ?, "
                   "1, ?, ?) ON CONFLICT (player_id) DO UPDATE SET version = pictures.version + "
                   "1, png = excluded.png, updated_at = excluded.updated_at RETURNING id, version");
            s.bind(newId).bind(player).bind(base64(png)).bind(now);
            if (!s.row()) throw Failed{DbError{DbError::Other, "no picture returned"}};
            // The version makes the address change with each upload while the id stays: an id of
            // abc gives /v1/pictures/abc?v=1 and then /v1/pictures/abc?v=2.
            const std::string address =
                "/v1/pictures/" + s.text(0) + "?v=" + std::to_string(s.i64(1));
            Stmt set(db_, "UPDATE players SET picture = ? WHERE id = ?");
            set.bind(address).bind(player);
            set.run();
            auto p = playerById(player);
            if (!p) return refuse(Refusal::NotFound, "No such player.");
            return *p;
        });
    }

    Outcome<std::optional<std::string>> picture(const std::string& id) override {
        return read<std::optional<std::string>>([&]() -> Outcome<std::optional<std::string>> {
            Stmt s(db_, "SELECT png FROM pictures WHERE id = ?");
            s.bind(id);
            if (!s.row()) return std::optional<std::string>();
            return std::optional<std::string>(unbase64(s.text(0)));
        });
    }

    Outcome<std::vector<std::pair<std::string, std::int64_t>>> raiseSteps(
        Id player, const std::vector<std::pair<std::string, std::int64_t>>& steps) override {
        using Steps = std::vector<std::pair<std::string, std::int64_t>>;
        // Shared by both paths below. In the writing path it runs inside the same transaction, so
        // it sees the values just raised.
        auto kept = [&] {
            Stmt s(db_, "SELECT name, steps FROM achievements WHERE player_id = ? ORDER BY name");
            s.bind(player);
            Steps out;
            while (s.row()) out.emplace_back(s.text(0), s.i64(1));
            return out;
        };
        // Asking only reads (a GET runs on the reader).
        if (steps.empty()) return read<Steps>([&]() -> Outcome<Steps> { return kept(); });
        return tx<Steps>([&]() -> Outcome<Steps> {
            for (const auto& [name, value] : steps) {
                // A name without a row is stored as given. Otherwise the higher value stays: with
                // 5 kept, 3 leaves 5 and 8 makes it 8. A name listed twice in one call therefore
                // ends at its highest value whatever the order.
                Stmt s(db_,
                       "INSERT INTO achievements (player_id, name, steps) VALUES (?, ?, ?) ON "
                       "CONFLICT (player_id, name) DO UPDATE SET steps = CASE WHEN "
                       "excluded.steps > achievements.steps THEN excluded.steps ELSE "
                       "achievements.steps END");
                s.bind(player).bind(name).bind(value);
                s.run();
            }
            return kept();
        });
    }

    Outcome<std::vector<PlayerRow>> searchPlayers(const std::string& keyword, Id except,
                                                  std::int64_t minXp, int limit) override {
        return read<std::vector<PlayerRow>>([&]() -> Outcome<std::vector<PlayerRow>> {
            Stmt s(db_, sql("SELECT ",
                            " FROM players WHERE id <> ? AND xp >= ? AND "
                            "lower(name) LIKE ? ESCAPE '!' ORDER BY name, id LIMIT ?"));
            std::string pattern = "%";
            for (char c : keyword) {
                // LIKE treats % and _ as wildcards, so they are escaped with "!", and so is "!"
                // itself. The keyword A_b% becomes %a!_b!%% and finds only names that contain
                // "a_b%" in any case. An empty keyword becomes %% and matches every name.
                if (c == '%' || c == '_' || c == '!') pattern += '!';
                // Lower-cased to match lower(name) in the query. Only the ASCII letters are
                // changed; the bytes of multi-byte UTF-8 characters pass through whole.
                pattern += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            pattern += "%";
            s.bind(except).bind(minXp).bind(pattern).bind(limit);
            std::vector<PlayerRow> out;
            while (s.row()) out.push_back(readPlayer(s));
            return out;
        });
    }

    Outcome<std::vector<PlayerRow>> leaderboard(int offset, int limit) override {
        return read<std::vector<PlayerRow>>([&]() -> Outcome<std::vector<PlayerRow>> {
            // The id settles ties, so players with equal experience keep one order and do not move
            // between pages. LIMIT comes before OFFSET in the text, hence the binds below are in
            // the opposite order to the parameters.
            Stmt s(db_, sql("SELECT ", " FROM players ORDER BY xp DESC, id LIMIT ? OFFSET ?"));
            s.bind(limit).bind(offset);
            std::vector<PlayerRow> out;
            while (s.row()) out.push_back(readPlayer(s));
            return out;
        });
    }

    // -----------------------------------------------------------------------------------
    // Economy: the one place where counters change.

    void writeLedger(Id player, const Change& c, std::int64_t balance, std::int64_t now) {
        // `balance` is the coins after the change, worked out by the caller. It must run in the
        // transaction that changes the player's row, or the ledger and the counters could part
        // ways.
        Stmt s(
            db_,
            "INSERT INTO ledger (player_id, coins, xp, wins, losses, power_ups, balance, reason, "
            "at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(player)
            .bind(c.coins)
            .bind(c.xp)
            .bind(c.wins)
            .bind(c.losses)
            .bind(c.powerUps)
            .bind(balance)
            .bind(c.reason)
            .bind(now);
        s.run();
    }

    // Applies one change inside the caller's transaction; a refusal when it would overdraw.
    Outcome<PlayerRow> change(const Change& c, std::int64_t now) {
        // The row is locked before the checks, so the coins and power-ups tested are still the
        // current ones when the UPDATE below adds to them. A refusal undoes nothing here: the
        // caller has to return it, and tx then rolls back.
        auto p = playerById(c.player, true);
        if (!p) return refuse(Refusal::NotFound, "No such player.");
        // The balance may reach zero but not pass it: with 100 coins a change of -100 is applied
        // and one of -150 is refused. Testing here gives the player a refusal with a reason, where
        // the table's CHECK would only give a storage fault.
        if (p->coins + c.coins < 0) {
            Fault f = refuse(Refusal::Overdrawn, "You do not have enough coins.");
            // The unchanged balance travels with the refusal, so the caller can tell the player
            // what there is without another query.
            f.balance = p->coins;
            return f;
        }
        // The same rule for power-ups: using one with none left is refused. Experience, wins and
        // losses are added without a test.
        if (p->powerUps + c.powerUps < 0)
            return refuse(Refusal::Forbidden, "The one-eyed power-up was not paid for.");
        Stmt s(db_,
               "UPDATE players SET coins = coins + ?, xp = xp + ?, wins = wins + ?, "
               "losses = losses + ?, power_ups = power_ups + ? WHERE id = ?");
        s.bind(c.coins).bind(c.xp).bind(c.wins).bind(c.losses).bind(c.powerUps).bind(c.player);
        s.run();
        writeLedger(c.player, c, p->coins + c.coins, now);
        return *playerById(c.player);
    }

    // Inside a transaction: false when the key was used before.
    bool claimOnce(const std::string& key, std::int64_t now) {
        // once_key is the primary key, so the first insert affects one row and a repeat affects
        // none. The claim belongs to the caller's transaction: if that is rolled back, the key is
        // free again and the same change can be retried.
        Stmt s(db_, "INSERT INTO credits (once_key, at) VALUES (?, ?) ON CONFLICT DO NOTHING");
        s.bind(key).bind(now);
        s.run();
        return s.affected() == 1;
    }

    // The rows are changed (and locked) in the order of their ids, so that two transactions
    // changing the same players never wait for each other in a circle; the answer keeps the
    // order of `changes`.
    Outcome<std::vector<PlayerRow>> changesIn(const std::vector<Change>& changes,
                                              const std::string& onceKey, std::int64_t now) {
        std::vector<std::size_t> order(changes.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorts indexes, not changes, so each result can go back to its own place. For players 7,
        // 3, 7 the order becomes 1, 0, 2; a stable sort keeps the two changes of player 7 in the
        // order given, so the later one sees the balance left by the earlier.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return changes[a].player < changes[b].player;
        });
        std::vector<PlayerRow> out(changes.size());
        // An empty key means no protection against repeats: the changes are applied on each call.
        // Otherwise the key is claimed once for the whole set, before the first change.
        const bool apply = onceKey.empty() || claimOnce(onceKey, now);
        for (std::size_t i : order) {
            if (apply) {
                auto r = change(changes[i], now);
                // One refused change refuses the set: the changes applied before it in this loop,
                // and the claimed key, go with the caller's rollback.
                if (!r) return r.fault();
                out[i] = r.value();
            } else if (auto p = playerById(changes[i].player)) {
                out[i] = *p;
            }
        }
        // A player that is gone leaves no row (nothing was applied to it).
        std::erase_if(out, [](const PlayerRow& p) { return p.id == 0; });
        return out;
    }

    Outcome<std::vector<PlayerRow>> applyChanges(const std::vector<Change>& changes,
                                                 const std::string& onceKey,
                                                 std::int64_t now) override {
        return tx<std::vector<PlayerRow>>(
            [&]() -> Outcome<std::vector<PlayerRow>> { return changesIn(changes, onceKey, now); });
    }

    Outcome<std::int64_t> countLedger(Id player, const std::string& reason,
                                      std::int64_t since) override {
        return read<std::int64_t>([&]() -> Outcome<std::int64_t> {
            // `since` itself is included. The index on player, reason and time serves exactly this
            // query.
            Stmt s(db_,
                   "SELECT COUNT(*) FROM ledger WHERE player_id = ? AND reason = ? AND at >= ?");
            s.bind(player).bind(reason).bind(since);
            return s.row() ? s.i64(0) : 0;
        });
    }

    Outcome<std::vector<std::string>> ownedVoiceMessages(Id player) override {
        return read<std::vector<std::string>>([&]() -> Outcome<std::vector<std::string>> {
            Stmt s(db_, "SELECT item FROM voice_messages WHERE player_id = ? ORDER BY item");
            s.bind(player);
            std::vector<std::string> out;
            while (s.row()) out.push_back(s.text(0));
            return out;
        });
    }

    Outcome<PlayerRow> buyVoiceMessage(Id player, const std::string& item, std::int64_t price,
                                       std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            // Recording the item first makes the primary key the test for a second purchase,
            // before any coins are touched. If the coins then fall short, the refusal from
            // change() makes tx take the item back as well.
            Stmt s(db_,
                   "INSERT INTO voice_messages (player_id, item) VALUES (?, ?) ON CONFLICT DO "
                   "NOTHING");
            s.bind(player).bind(item);
            s.run();
            if (s.affected() == 0)
                return refuse(Refusal::Conflict, "voice-owned",
                              "You own this voice message already.");
            return change(Change{player, -price, 0, 0, 0, 0, "voice-message"}, now);
        });
    }

    Outcome<PlayerRow> useReferrer(Id player, Id referrer, std::int64_t coins,
                                   std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            // The condition on referred_by is what makes this happen once: a second call matches
            // no row, whichever referrer it names.
            Stmt s(db_, "UPDATE players SET referred_by = ? WHERE id = ? AND referred_by IS NULL");
            s.bind(referrer).bind(player);
            s.run();
            if (s.affected() == 0)
                return refuse(Refusal::Conflict, "referrer-used",
                              "You have used a referrer code already.");
            // The coins go to the player who used the code; the referrer's own row is not changed.
            return change(Change{player, coins, 0, 0, 0, 0, "referrer"}, now);
        });
    }

    // -----------------------------------------------------------------------------------
    // Rooms and invitations

    Outcome<Id> createRoom(Id creator, const std::string& title, bool professional,
                           std::int64_t price, std::int64_t now, std::int64_t expiresAt) override {
        return tx<Id>([&]() -> Outcome<Id> {
            // Paid first, so that a creator who is unknown or short of coins is refused before a
            // room exists. If a later insert fails, the payment is rolled back with it.
            auto paid = change(Change{creator, -price, 0, 0, 0, 0, "room"}, now);
            if (!paid) return paid.fault();
            Stmt s(db_,
                   "INSERT INTO rooms (title, creator_id, professional, created_at, expires_at) "
                   "VALUES (?, ?, ?, ?, ?) RETURNING id");
            s.bind(title).bind(creator).bind(professional ? 1 : 0).bind(now).bind(expiresAt);
            if (!s.row()) throw Failed{DbError{DbError::Other, "no id returned"}};
            const Id room = s.i64(0);
            // Position 0 belongs to the creator, and invite() numbers from 1 up, which is how the
            // creator comes first when the members are sorted by position.
            Stmt m(db_,
                   "INSERT INTO room_members (room_id, player_id, position, status) VALUES (?, ?, "
                   "0, 'accepted')");
            m.bind(room).bind(creator);
            m.run();
            return room;
        });
    }

    std::optional<RoomRow> loadRoom(Id id) {
        Stmt s(db_,
               "SELECT r.id, r.title, r.creator_id, r.professional, r.created_at, r.expires_at, "
               "CASE WHEN EXISTS (SELECT 1 FROM room_matches m WHERE m.room_id = r.id) THEN 1 "
               "ELSE 0 END FROM rooms r WHERE "
               "r.id = ?");
        s.bind(id);
        // The first query decides whether the room exists; without it, an unknown room could not
        // be told from one with no members.
        if (!s.row()) return std::nullopt;
        // Filled by position, so this list must follow the order of the fields in RoomRow. The
        // empty braces are the members, which the second query adds.
        RoomRow r{s.i64(0), s.text(1), s.i64(2), s.i64(3) != 0,
                  s.i64(4), s.i64(5),  {},       s.i64(6) != 0};
        Stmt m(db_, ("SELECT rm.status, p.id, p.device_id, p.name, p.service_id, p.invitation_id, "
                     "p.picture, p.coins, p.xp, p.wins, p.losses, p.power_ups, "
                     "CASE WHEN p.referred_by IS NULL THEN 0 ELSE 1 END FROM room_members rm JOIN "
                     "players p ON p.id = "
                     "rm.player_id WHERE rm.room_id = ? ORDER BY rm.position"));
        m.bind(id);
        while (m.row()) r.members.push_back(MemberRow{readPlayer(m, 1), m.text(0)});
        return r;
    }

    // The query must select room ids and have two placeholders, the player and then a number. That
    // number is the professional flag for roomsOf and the current time for invitationsOf.
    std::vector<RoomRow> roomsWhere(const char* query, Id player, std::int64_t flag) {
        Stmt s(db_, query);
        s.bind(player).bind(flag);
        std::vector<Id> ids;
        while (s.row()) ids.push_back(s.i64(0));
        std::vector<RoomRow> out;
        // The rooms are loaded only after all the ids have been read, so the id query is finished
        // before others use the connection. A room that has gone in the meantime is left out.
        for (Id id : ids)
            if (auto r = loadRoom(id)) out.push_back(std::move(*r));
        return out;
    }

    Outcome<std::vector<RoomRow>> roomsOf(Id player, bool professional) override {
        return read<std::vector<RoomRow>>([&]() -> Outcome<std::vector<RoomRow>> {
            // Only accepted memberships count, which includes the creator's own rooms. Expiry is
            // not tested here, unlike in invitationsOf.
            return roomsWhere(
                "SELECT r.id FROM rooms r JOIN room_members rm ON rm.room_id = r.id WHERE "
                "rm.player_id = ? AND rm.status = 'accepted' AND r.professional = ? ORDER BY r.id",
                player, professional ? 1 : 0);
        });
    }

    Outcome<std::optional<RoomRow>> room(Id id) override {
        return read<std::optional<RoomRow>>(
            [&]() -> Outcome<std::optional<RoomRow>> { return loadRoom(id); });
    }

    Outcome<Done> renameRoom(Id id, const std::string& title) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt s(db_, "UPDATE rooms SET title = ? WHERE id = ?");
            s.bind(title).bind(id);
            s.run();
            // Answers success even when no room has this id; a caller that needs to know must look
            // the room up first.
            return Done{};
        });
    }

    Outcome<Done> renewRoom(Id id, std::int64_t expiresAt) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt s(db_, "UPDATE rooms SET expires_at = ? WHERE id = ?");
            s.bind(expiresAt).bind(id);
            s.run();
            return Done{};
        });
    }

    Outcome<Done> deleteRoom(Id id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // Children go before the rows they refer to: the records before their match, and
            // everything before the room. Deleting each table by name also works where foreign
            // keys, and with them ON DELETE CASCADE, are not enforced, as in SQLite unless they
            // are switched on.
            for (const char* q :
                 {"DELETE FROM match_records WHERE room_id = ?",
                  "DELETE FROM room_matches WHERE room_id = ?",
                  "DELETE FROM finished_matches WHERE room_id = ?",
                  "DELETE FROM room_members WHERE room_id = ?", "DELETE FROM rooms WHERE id = ?"}) {
                Stmt s(db_, q);
                s.bind(id);
                s.run();
            }
            return Done{};
        });
    }

    Outcome<Done> invite(Id id, const std::vector<Id>& players) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt next(db_,
                      "SELECT COALESCE(MAX(position), 0) + 1 FROM room_members WHERE room_id = ?");
            next.bind(id);
            // One past the highest position in the room: 1 when only the creator is there, 3 when
            // 0, 1 and 2 are taken.
            std::int64_t position = next.row() ? next.i64(0) : 1;
            for (Id p : players) {
                // A new player is added as invited, and one who had canceled is invited again at
                // the old position. Members already invited or accepted, the creator among them,
                // match neither case and stay as they are. The counter still moves on for them, so
                // positions may have gaps; only their order matters.
                Stmt s(db_,
                       "INSERT INTO room_members (room_id, player_id, position, status) VALUES "
                       "(?, ?, ?, 'invited') ON CONFLICT (room_id, player_id) DO UPDATE SET "
                       "status = 'invited' WHERE room_members.status = 'canceled'");
                s.bind(id).bind(p).bind(position++);
                s.run();
            }
            return Done{};
        });
    }

    Outcome<std::vector<RoomRow>> invitationsOf(Id player, std::int64_t now) override {
        return read<std::vector<RoomRow>>([&]() -> Outcome<std::vector<RoomRow>> {
            // A room that expires exactly at `now` is already left out.
            return roomsWhere(
                "SELECT r.id FROM rooms r JOIN room_members rm ON rm.room_id = r.id WHERE "
                "rm.player_id = ? AND rm.status = 'invited' AND r.expires_at > ? ORDER BY r.id",
                player, now);
        });
    }

    Outcome<Done> answerInvitation(Id id, Id player, const std::string& status) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // Only an open invitation can be answered, so a second answer is refused and cannot
            // overturn the first. The status is stored as given; its value is not checked here.
            Stmt s(db_,
                   "UPDATE room_members SET status = ? WHERE room_id = ? AND player_id = ? AND "
                   "status = 'invited'");
            s.bind(status).bind(id).bind(player);
            s.run();
            if (s.affected() == 0)
                return refuse(Refusal::NotFound, "You have no open invitation to this room.");
            return Done{};
        });
    }

    // -----------------------------------------------------------------------------------
    // Room matches

    Outcome<Done> createMatch(const RoomMatchRow& m) override {
        return tx<Done>([&]() -> Outcome<Done> {
            std::string roster;
            // Ids 12 and 7 are stored as "12,7," with a comma after the last one too; match()
            // takes the text apart again with splitInts.
            for (Id id : m.roster) roster += std::to_string(id) + ",";
            // room_id is the primary key, so a room has one current match. A second create is
            // refused and leaves the running match alone; deleteMatch has to come first.
            Stmt s(db_,
                   "INSERT INTO room_matches (room_id, players, roster, dealt, hands, ended) "
                   "VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT DO NOTHING");
            s.bind(m.room)
                .bind(m.players)
                .bind(roster)
                .bind(joinInts(m.dealt, ','))
                .bind(joinTexts(m.hands, '^'));
            s.run();
            if (s.affected() == 0)
                return refuse(Refusal::Conflict, "The room has a match already.");
            // Records that the match starts with are numbered from 0, so the next index for
            // appendRecord is their count. Their played text is stored empty; m.played is not
            // read.
            for (std::size_t i = 0; i < m.records.size(); ++i) {
                Stmt r(db_,
                       "INSERT INTO match_records (room_id, seq, record, played) VALUES (?, ?, ?, "
                       "'')");
                r.bind(m.room).bind(static_cast<std::int64_t>(i)).bind(m.records[i]);
                r.run();
            }
            return Done{};
        });
    }

    Outcome<std::optional<RoomMatchRow>> match(Id id) override {
        return read<std::optional<RoomMatchRow>>([&]() -> Outcome<std::optional<RoomMatchRow>> {
            Stmt s(
                db_,
                "SELECT players, roster, dealt, hands, ended FROM room_matches WHERE room_id = ?");
            s.bind(id);
            if (!s.row()) return std::optional<RoomMatchRow>();
            RoomMatchRow m;
            m.room = id;
            m.players = static_cast<int>(s.i64(0));
            for (int v : splitInts(s.text(1), ',')) m.roster.push_back(v);
            m.dealt = splitInts(s.text(2), ',');
            m.hands = splitTexts(s.text(3), '^');
            m.ended = s.i64(4) != 0;
            // Sorting by seq puts each record at its own index, and the played list is filled in
            // step with it, so the same index in both speaks of the same record.
            Stmt r(db_, "SELECT record, played FROM match_records WHERE room_id = ? ORDER BY seq");
            r.bind(id);
            while (r.row()) {
                m.records.push_back(r.text(0));
                m.played.push_back(r.text(1));
            }
            return std::optional<RoomMatchRow>(std::move(m));
        });
    }

    Outcome<Done> appendRecord(Id id, std::size_t index, const std::string& record,
                               const std::string& played, const std::vector<std::string>& hands,
                               bool ended, const std::vector<Change>& changes, std::int64_t now,
                               const FinishedMatchRow* finished) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // The pair of room and seq is the primary key and settles races: if two devices both
            // send record 7, the first is stored and the second affects no row. It is refused
            // before the hands or any coins change.
            Stmt r(db_,
                   "INSERT INTO match_records (room_id, seq, record, played) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT DO NOTHING");
            r.bind(id).bind(static_cast<std::int64_t>(index)).bind(record).bind(played);
            r.run();
            if (r.affected() == 0)
                return refuse(Refusal::Conflict,
                              "Another record was stored first; reload the match.");
            Stmt m(db_, "UPDATE room_matches SET hands = ?, ended = ? WHERE room_id = ?");
            m.bind(joinTexts(hands, '^')).bind(ended ? 1 : 0).bind(id);
            m.run();
            if (!changes.empty()) {
                auto c = changesIn(
                    changes, "room-match:" + std::to_string(id) + ":" + std::to_string(index), now);
                // A refused change refuses the record as well: the rollback removes the record
                // inserted above and restores the former hands.
                if (!c) return c.fault();
            }
            // This depends on the pointer alone, not on `ended`, so the caller must pass the
            // finished match together with the record that ends it.
            if (finished) {
                Stmt f(
                    db_,
                    "INSERT INTO finished_matches (room_id, ended_at, winner_chip, names, dealt, "
                    "hands, records) VALUES (?, ?, ?, ?, ?, ?, ?)");
                f.bind(id)
                    .bind(finished->endedAt)
                    .bind(finished->winnerChip)
                    .bind(namesText(finished->names))
                    .bind(joinInts(finished->dealt, ','))
                    .bind(joinTexts(finished->hands, '^'))
                    .bind(joinTexts(finished->records, '^'));
                f.run();
            }
            return Done{};
        });
    }

    // Names are free text and could contain any separator, so they are kept as JSON, while the
    // other lists are joined with a plain character.
    static std::string namesText(const std::vector<std::string>& names) {
        return JsonOut().begin().strings("names", names).end().text();
    }
    static std::vector<std::string> namesOf(const std::string& text) {
        auto in = JsonIn::parse(text);
        // Unreadable names give an empty list, so the match can still be shown without them and
        // one bad row does not fail the whole answer.
        if (!in) return {};
        auto names = in->texts("names", 6, 256);
        return names ? names.value() : std::vector<std::string>{};
    }
    static FinishedMatchRow readFinished(Stmt& s) {
        FinishedMatchRow m;
        m.id = s.i64(0);
        m.room = s.i64(1);
        m.endedAt = s.i64(2);
        m.winnerChip = static_cast<int>(s.i64(3));
        m.names = namesOf(s.text(4));
        m.dealt = splitInts(s.text(5), ',');
        m.hands = splitTexts(s.text(6), '^');
        m.records = splitTexts(s.text(7), '^');
        return m;
    }
    // readFinished takes these columns by position. The text ends with the room condition, so what
    // callers append must start with a space and continue from there.
    static constexpr const char* kFinishedColumns =
        "SELECT id, room_id, ended_at, winner_chip, names, dealt, hands, records FROM "
        "finished_matches WHERE room_id = ?";

    Outcome<std::vector<FinishedMatchRow>> finishedMatches(Id room, int limit) override {
        return read<std::vector<FinishedMatchRow>>([&]() -> Outcome<std::vector<FinishedMatchRow>> {
            // The id settles the order of matches that ended at the same moment, the later stored
            // first.
            Stmt s(db_, std::string(kFinishedColumns) + " ORDER BY ended_at DESC, id DESC LIMIT ?");
            s.bind(room).bind(limit);
            std::vector<FinishedMatchRow> out;
            while (s.row()) out.push_back(readFinished(s));
            return out;
        });
    }

    Outcome<std::optional<FinishedMatchRow>> finishedMatch(Id room, Id match) override {
        return read<std::optional<FinishedMatchRow>>(
            [&]() -> Outcome<std::optional<FinishedMatchRow>> {
                // The room condition stays in force, so a match id that belongs to another room
                // finds nothing.
                Stmt s(db_, std::string(kFinishedColumns) + " AND id = ?");
                s.bind(room).bind(match);
                if (!s.row()) return std::optional<FinishedMatchRow>();
                return std::optional<FinishedMatchRow>(readFinished(s));
            });
    }

    Outcome<std::int64_t> purgeFinishedMatches(std::int64_t before) override {
        return tx<std::int64_t>([&]() -> Outcome<std::int64_t> {
            // A match that ended exactly at `before` is kept.
            Stmt s(db_, "DELETE FROM finished_matches WHERE ended_at < ?");
            s.bind(before);
            s.run();
            return s.affected();
        });
    }

    Outcome<Done> deleteMatch(Id id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // Removes the current match and frees the room for a new one. Rows in finished_matches
            // stay, so past matches can still be watched.
            for (const char* q : {"DELETE FROM match_records WHERE room_id = ?",
                                  "DELETE FROM room_matches WHERE room_id = ?"}) {
                Stmt s(db_, q);
                s.bind(id);
                s.run();
            }
            return Done{};
        });
    }

    Outcome<Done> putLiveMatch(const std::string& id, const std::string& head,
                               std::int64_t now) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // A repeated call replaces the head and the time; the records already appended under
            // this id are not touched.
            Stmt s(db_,
                   "INSERT INTO live_matches (id, head, updated_at) VALUES (?, ?, ?) ON "
                   "CONFLICT (id) DO UPDATE SET head = excluded.head, updated_at = "
                   "excluded.updated_at");
            s.bind(id).bind(head).bind(now);
            s.run();
            return Done{};
        });
    }

    Outcome<Done> appendLiveRecord(const std::string& id, int index,
                                   const std::string& record) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // Unlike appendRecord, a second write of the same number replaces the first and is not
            // refused, so an owner that repeats a write still ends up with one row for it.
            Stmt s(db_,
                   "INSERT INTO live_records (match_id, seq, record) VALUES (?, ?, ?) ON "
                   "CONFLICT (match_id, seq) DO UPDATE SET record = excluded.record");
            s.bind(id).bind(static_cast<std::int64_t>(index)).bind(record);
            s.run();
            return Done{};
        });
    }

    Outcome<Done> deleteLiveMatch(const std::string& id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // live_records has no foreign key to live_matches in the schema, so nothing else would
            // remove the records; both deletes share one transaction.
            for (const char* q : {"DELETE FROM live_records WHERE match_id = ?",
                                  "DELETE FROM live_matches WHERE id = ?"}) {
                Stmt s(db_, q);
                s.bind(id);
                s.run();
            }
            return Done{};
        });
    }

    Outcome<std::vector<LiveMatchRow>> liveMatches(const std::string& prefix) override {
        using Rows = std::vector<LiveMatchRow>;
        return read<Rows>([&]() -> Outcome<Rows> {
            Rows out;
            {
                Stmt s(db_, "SELECT id, head FROM live_matches ORDER BY id");
                while (s.row()) {
                    std::string id = s.text(0);
                    // Compares bytes, so characters that LIKE would read as wildcards have no
                    // special meaning. With the prefix "a1", the id "a1-7" is taken while "a2-1"
                    // and the shorter "a" are not; an empty prefix takes every match.
                    if (id.compare(0, prefix.size(), prefix) == 0)
                        out.push_back({id, s.text(1), {}});
                }
            }
            // The records are fetched only after the block above has closed its statement, one
            // query for each match.
            for (LiveMatchRow& m : out) {
                Stmt s(db_, "SELECT record FROM live_records WHERE match_id = ? ORDER BY seq");
                s.bind(m.id);
                while (s.row()) m.records.push_back(s.text(0));
            }
            return out;
        });
    }

    // -----------------------------------------------------------------------------------
    // Action ids

    Outcome<std::optional<KeptAnswer>> claimAction(Id player, const std::string& id,
                                                   const std::string& request,
                                                   std::int64_t now) override {
        return tx<std::optional<KeptAnswer>>([&]() -> Outcome<std::optional<KeptAnswer>> {
            // PostgreSQL: a claim of the same id by a batch still open waits for it here.
            Stmt claim(db_,
                       "INSERT INTO action_answers (player_id, action_id, request, status, body, "
                       "at) VALUES (?, ?, ?, 0, '', ?) ON CONFLICT DO NOTHING");
            claim.bind(player).bind(id).bind(request).bind(now);
            claim.run();
            // An inserted row means that the claim is new, and the empty answer tells the caller
            // to carry the action out. It should then call keepAnswer or dropAction in the same
            // batch, or the claim would stay with status 0 until it is purged.
            if (claim.affected() == 1) return std::optional<KeptAnswer>();
            Stmt kept(db_,
                      "SELECT request, status, body FROM action_answers WHERE player_id = ? AND "
                      "action_id = ?");
            kept.bind(player).bind(id);
            if (!kept.row())  // purged between the two statements
                return refuse(Refusal::Conflict, "The action is being carried out; try again.");
            // The stored request goes back with the answer, so the caller can see whether the id
            // was first used for something else. Status 0 means claimed with no answer kept yet.
            return std::optional<KeptAnswer>(
                KeptAnswer{kept.text(0), static_cast<int>(kept.i64(1)), kept.text(2)});
        });
    }

    Outcome<Done> keepAnswer(Id player, const std::string& id, int status,
                             const std::string& body) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // Fills in the row that claimAction inserted. Without such a claim it matches nothing
            // and still answers success.
            Stmt s(db_,
                   "UPDATE action_answers SET status = ?, body = ? WHERE player_id = ? AND "
                   "action_id = ?");
            s.bind(status).bind(body).bind(player).bind(id);
            s.run();
            return Done{};
        });
    }

    Outcome<Done> dropAction(Id player, const std::string& id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            // With the row gone, the next claimAction with this id counts as new.
            Stmt s(db_, "DELETE FROM action_answers WHERE player_id = ? AND action_id = ?");
            s.bind(player).bind(id);
            s.run();
            return Done{};
        });
    }

    Outcome<std::int64_t> purgeActions(std::int64_t before) override {
        return tx<std::int64_t>([&]() -> Outcome<std::int64_t> {
            // `at` is the time of the claim, not of the answer, and an action claimed exactly at
            // `before` is kept.
            Stmt s(db_, "DELETE FROM action_answers WHERE at < ?");
            s.bind(before);
            s.run();
            return s.affected();
        });
    }

    Outcome<Done> analyticsEvent(Id player, const std::string& screen, const std::string& platform,
                                 const std::string& type, const std::string& label,
                                 std::int64_t now) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt s(db_,
                   "INSERT INTO analytics (player_id, screen, platform, type, label, at) VALUES "
                   "(?, ?, ?, ?, ?, ?)");
            s.bind(player).bind(screen).bind(platform).bind(type).bind(label).bind(now);
            s.run();
            return Done{};
        });
    }

  private:
    static constexpr int kRuns = 5;  // runs of a transaction that meets another writer
    // Must stay ahead of db_ and postgres_, which are initialised from it.
    std::unique_ptr<SqlConnection> conn_;
    SqlConnection& db_;
    bool postgres_;
    // Atomic so that errorCount() can be read from another thread while an operation runs here.
    std::atomic<std::int64_t> errors_{0};
    // True from beginBatch to endBatch. It turns tx into a savepoint, stops read from reopening
    // the connection and lets storageFault spoil the batch.
    bool batch_ = false;
    std::optional<Fault> spoiled_;  // the first failure inside the batch
};

}  // namespace

Outcome<std::unique_ptr<Storage>> openSqlStorage(std::unique_ptr<SqlConnection> connection) {
    // The storage takes over the connection, so a failed migration closes both when this function
    // returns and the caller gets only the fault.
    auto storage = std::make_unique<SqlStorage>(std::move(connection));
    auto migrated = storage->migrate();
    if (!migrated) return migrated.fault();
    return std::unique_ptr<Storage>(std::move(storage));
}

}  // namespace quintara::server
