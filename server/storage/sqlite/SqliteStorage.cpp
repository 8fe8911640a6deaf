#include "storage/sqlite/SqliteStorage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <utility>

#include "storage/ListText.h"
#include "storage/Schema.h"

namespace quintara::server {

namespace {

// ---------------------------------------------------------------------------------------
// Low level: a prepared statement with bound parameters.

class Stmt {
  public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool prepared() const { return stmt_ != nullptr; }
    Stmt& bind(std::int64_t v) {
        sqlite3_bind_int64(stmt_, ++n_, v);
        return *this;
    }
    Stmt& bind(int v) { return bind(static_cast<std::int64_t>(v)); }
    Stmt& bind(const std::string& v) {
        sqlite3_bind_text(stmt_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::int64_t i64(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int n_ = 0;
};

constexpr const char* kPlayerColumns =
    "id, device_id, name, service_id, invitation_id, picture, coins, xp, wins, losses, "
    "power_ups, referred_by IS NOT NULL";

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

std::string sql(const std::string& head, const std::string& tail = "") {
    return head + kPlayerColumns + tail;
}

// A failed statement inside a transaction: unwinds to the transaction's rollback.
struct Failed {
    int code;
};

class SqliteStorage final : public Storage {
  public:
    explicit SqliteStorage(sqlite3* db) : db_(db) {}
    ~SqliteStorage() override { sqlite3_close(db_); }

    // -----------------------------------------------------------------------------------
    // Transactions

    // Runs `body` in one IMMEDIATE transaction; a refusal or a failed statement rolls all of
    // it back. The writer lock is taken at BEGIN, so a busy database fails before any work.
    template <class T>
    Outcome<T> tx(const std::function<Outcome<T>()>& body) {
        if (int rc = exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return storageFault(rc);
        try {
            Outcome<T> result = body();
            if (!result) {
                exec("ROLLBACK");
                return result;
            }
            if (int rc = exec("COMMIT"); rc != SQLITE_OK) {
                exec("ROLLBACK");
                return storageFault(rc);
            }
            return result;
        } catch (const Failed& f) {
            exec("ROLLBACK");
            return storageFault(f.code);
        }
    }
    // Reads outside a write transaction (WAL readers never block the writer).
    template <class T>
    Outcome<T> read(const std::function<Outcome<T>()>& body) {
        try {
            return body();
        } catch (const Failed& f) {
            return storageFault(f.code);
        }
    }

    int exec(const char* text) { return sqlite3_exec(db_, text, nullptr, nullptr, nullptr); }
    Fault storageFault(int rc) {
        ++errors_;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return refuse(Refusal::Storage,
                          "The database is busy; nothing was changed, try again.");
        if (rc == SQLITE_FULL)
            return refuse(Refusal::Storage, "The database's disk is full; nothing was changed.");
        return refuse(Refusal::Storage, std::string("The database failed (") + sqlite3_errstr(rc) +
                                            "); nothing was changed.");
    }
    // Steps a statement expected to finish without rows.
    void run(Stmt& s) {
        if (!s.prepared()) throw Failed{sqlite3_errcode(db_)};
        const int rc = s.step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw Failed{rc};
    }
    // Steps to the next row; false at the end.
    bool row(Stmt& s) {
        if (!s.prepared()) throw Failed{sqlite3_errcode(db_)};
        const int rc = s.step();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw Failed{rc};
    }

    std::int64_t errorCount() const override { return errors_; }

    // -----------------------------------------------------------------------------------
    // Schema

    Outcome<int> migrate() override {
        return tx<int>([&]() -> Outcome<int> {
            Stmt create(db_,
                        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            run(create);
            Stmt get(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
            int version = row(get) ? static_cast<int>(get.i64(0)) : 0;
            for (; version < static_cast<int>(kMigrations.size()); ++version) {
                const std::string text(kMigrations[static_cast<std::size_t>(version)]);
                if (int rc = exec(text.c_str()); rc != SQLITE_OK) throw Failed{rc};
                Stmt set(db_, "INSERT INTO schema_version (version) VALUES (?)");
                set.bind(version + 1);
                run(set);
            }
            return version;
        });
    }

    // -----------------------------------------------------------------------------------
    // Players

    std::optional<PlayerRow> playerWhere(const std::string& where, const std::string& key) {
        Stmt s(db_, sql("SELECT ", " FROM players WHERE " + where + " = ?").c_str());
        s.bind(key);
        if (row(s)) return readPlayer(s);
        return std::nullopt;
    }
    std::optional<PlayerRow> playerById(Id id) {
        Stmt s(db_, sql("SELECT ", " FROM players WHERE id = ?").c_str());
        s.bind(id);
        if (row(s)) return readPlayer(s);
        return std::nullopt;
    }

    Outcome<PlayerRow> signIn(const std::string& deviceId, const std::string& name,
                              const std::string& tokenHash, const PlayerRow& fresh,
                              std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            auto existing = playerWhere("device_id", deviceId);
            Id id = 0;
            if (existing) {
                id = existing->id;
                Stmt rename(db_, "UPDATE players SET name = ? WHERE id = ?");
                rename.bind(name).bind(id);
                run(rename);
            } else {
                Stmt add(db_,
                         "INSERT INTO players (device_id, name, service_id, invitation_id, coins, "
                         "created_at) VALUES (?, ?, ?, ?, ?, ?)");
                add.bind(deviceId)
                    .bind(name)
                    .bind(fresh.serviceId)
                    .bind(fresh.invitationId)
                    .bind(fresh.coins)
                    .bind(now);
                run(add);
                id = sqlite3_last_insert_rowid(db_);
                writeLedger(id, Change{id, fresh.coins, 0, 0, 0, 0, "starting-coins"}, fresh.coins,
                            now);
            }
            Stmt session(
                db_, "INSERT INTO sessions (token_hash, player_id, created_at) VALUES (?, ?, ?)");
            session.bind(tokenHash).bind(id).bind(now);
            run(session);
            return *playerById(id);
        });
    }

    Outcome<std::optional<PlayerRow>> playerBySession(const std::string& tokenHash) override {
        return read<std::optional<PlayerRow>>([&]() -> Outcome<std::optional<PlayerRow>> {
            Stmt s(db_, ("SELECT p.id, p.device_id, p.name, p.service_id, p.invitation_id, "
                         "p.picture, p.coins, p.xp, p.wins, p.losses, p.power_ups, "
                         "p.referred_by IS NOT NULL FROM sessions s JOIN players p ON "
                         "p.id = s.player_id WHERE s.token_hash = ?"));
            s.bind(tokenHash);
            if (row(s)) return std::optional<PlayerRow>(readPlayer(s));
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

    Outcome<PlayerRow> setProfile(Id id, const std::string& name,
                                  const std::string& picture) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            Stmt s(db_, "UPDATE players SET name = ?, picture = ? WHERE id = ?");
            s.bind(name).bind(picture).bind(id);
            run(s);
            auto p = playerById(id);
            if (!p) return refuse(Refusal::NotFound, "No such player.");
            return *p;
        });
    }

    Outcome<std::vector<PlayerRow>> searchPlayers(const std::string& keyword, Id except,
                                                  std::int64_t minXp, int limit) override {
        return read<std::vector<PlayerRow>>([&]() -> Outcome<std::vector<PlayerRow>> {
            Stmt s(db_, sql("SELECT ",
                            " FROM players WHERE id <> ? AND xp >= ? AND "
                            "instr(lower(name), lower(?)) > 0 ORDER BY name, id LIMIT ?")
                            .c_str());
            s.bind(except).bind(minXp).bind(keyword).bind(limit);
            std::vector<PlayerRow> out;
            while (row(s)) out.push_back(readPlayer(s));
            return out;
        });
    }

    Outcome<std::vector<PlayerRow>> leaderboard(int offset, int limit) override {
        return read<std::vector<PlayerRow>>([&]() -> Outcome<std::vector<PlayerRow>> {
            Stmt s(db_,
                   sql("SELECT ", " FROM players ORDER BY xp DESC, id LIMIT ? OFFSET ?").c_str());
            s.bind(limit).bind(offset);
            std::vector<PlayerRow> out;
            while (row(s)) out.push_back(readPlayer(s));
            return out;
        });
    }

    // -----------------------------------------------------------------------------------
    // Economy: the one place where counters change.

    void writeLedger(Id player, const Change& c, std::int64_t balance, std::int64_t now) {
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
        run(s);
    }

    // Applies one change inside the caller's transaction; a refusal when it would overdraw.
    Outcome<PlayerRow> change(const Change& c, std::int64_t now) {
        auto p = playerById(c.player);
        if (!p) return refuse(Refusal::NotFound, "No such player.");
        if (p->coins + c.coins < 0) {
            Fault f = refuse(Refusal::Overdrawn, "You do not have enough coins.");
            f.balance = p->coins;
            return f;
        }
        if (p->powerUps + c.powerUps < 0)
            return refuse(Refusal::Forbidden, "The one-eyed power-up was not paid for.");
        Stmt s(db_,
               "UPDATE players SET coins = coins + ?, xp = xp + ?, wins = wins + ?, "
               "losses = losses + ?, power_ups = power_ups + ? WHERE id = ?");
        s.bind(c.coins).bind(c.xp).bind(c.wins).bind(c.losses).bind(c.powerUps).bind(c.player);
        run(s);
        writeLedger(c.player, c, p->coins + c.coins, now);
        return *playerById(c.player);
    }

    // Inside a transaction: false when the key was used before.
    bool claimOnce(const std::string& key, std::int64_t now) {
        Stmt s(db_, "INSERT INTO credits (once_key, at) VALUES (?, ?) ON CONFLICT DO NOTHING");
        s.bind(key).bind(now);
        run(s);
        return sqlite3_changes(db_) == 1;
    }

    Outcome<std::vector<PlayerRow>> changesIn(const std::vector<Change>& changes,
                                              const std::string& onceKey, std::int64_t now) {
        std::vector<PlayerRow> out;
        const bool apply = onceKey.empty() || claimOnce(onceKey, now);
        for (const Change& c : changes) {
            if (!apply) {
                if (auto p = playerById(c.player)) out.push_back(*p);
                continue;
            }
            auto r = change(c, now);
            if (!r) return r.fault();
            out.push_back(r.value());
        }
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
            Stmt s(db_,
                   "SELECT COUNT(*) FROM ledger WHERE player_id = ? AND reason = ? AND at >= ?");
            s.bind(player).bind(reason).bind(since);
            return row(s) ? s.i64(0) : 0;
        });
    }

    Outcome<std::vector<std::string>> ownedVoiceMessages(Id player) override {
        return read<std::vector<std::string>>([&]() -> Outcome<std::vector<std::string>> {
            Stmt s(db_, "SELECT item FROM voice_messages WHERE player_id = ? ORDER BY item");
            s.bind(player);
            std::vector<std::string> out;
            while (row(s)) out.push_back(s.text(0));
            return out;
        });
    }

    Outcome<PlayerRow> buyVoiceMessage(Id player, const std::string& item, std::int64_t price,
                                       std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            Stmt s(db_,
                   "INSERT INTO voice_messages (player_id, item) VALUES (?, ?) ON CONFLICT DO "
                   "NOTHING");
            s.bind(player).bind(item);
            run(s);
            if (sqlite3_changes(db_) == 0)
                return refuse(Refusal::Conflict, "You own this voice message already.");
            return change(Change{player, -price, 0, 0, 0, 0, "voice-message"}, now);
        });
    }

    Outcome<PlayerRow> useReferrer(Id player, Id referrer, std::int64_t coins,
                                   std::int64_t now) override {
        return tx<PlayerRow>([&]() -> Outcome<PlayerRow> {
            Stmt s(db_, "UPDATE players SET referred_by = ? WHERE id = ? AND referred_by IS NULL");
            s.bind(referrer).bind(player);
            run(s);
            if (sqlite3_changes(db_) == 0)
                return refuse(Refusal::Conflict, "You have used a referrer code already.");
            return change(Change{player, coins, 0, 0, 0, 0, "referrer"}, now);
        });
    }

    // -----------------------------------------------------------------------------------
    // Rooms and invitations

    Outcome<Id> createRoom(Id creator, const std::string& title, bool professional,
                           std::int64_t price, std::int64_t now, std::int64_t expiresAt) override {
        return tx<Id>([&]() -> Outcome<Id> {
            auto paid = change(Change{creator, -price, 0, 0, 0, 0, "room"}, now);
            if (!paid) return paid.fault();
            Stmt s(db_,
                   "INSERT INTO rooms (title, creator_id, professional, created_at, expires_at) "
                   "VALUES (?, ?, ?, ?, ?)");
            s.bind(title).bind(creator).bind(professional ? 1 : 0).bind(now).bind(expiresAt);
            run(s);
            const Id room = sqlite3_last_insert_rowid(db_);
            Stmt m(db_,
                   "INSERT INTO room_members (room_id, player_id, position, status) VALUES (?, ?, "
                   "0, 'accepted')");
            m.bind(room).bind(creator);
            run(m);
            return room;
        });
    }

    std::optional<RoomRow> loadRoom(Id id) {
        Stmt s(db_,
               "SELECT r.id, r.title, r.creator_id, r.professional, r.created_at, r.expires_at, "
               "EXISTS (SELECT 1 FROM room_matches m WHERE m.room_id = r.id) FROM rooms r WHERE "
               "r.id = ?");
        s.bind(id);
        if (!row(s)) return std::nullopt;
        RoomRow r{s.i64(0), s.text(1), s.i64(2), s.i64(3) != 0,
                  s.i64(4), s.i64(5),  {},       s.i64(6) != 0};
        Stmt m(db_, ("SELECT rm.status, p.id, p.device_id, p.name, p.service_id, p.invitation_id, "
                     "p.picture, p.coins, p.xp, p.wins, p.losses, p.power_ups, "
                     "p.referred_by IS NOT NULL FROM room_members rm JOIN players p ON p.id = "
                     "rm.player_id WHERE rm.room_id = ? ORDER BY rm.position"));
        m.bind(id);
        while (row(m)) r.members.push_back(MemberRow{readPlayer(m, 1), m.text(0)});
        return r;
    }

    std::vector<RoomRow> roomsWhere(const char* query, Id player, std::int64_t flag) {
        Stmt s(db_, query);
        s.bind(player).bind(flag);
        std::vector<Id> ids;
        while (row(s)) ids.push_back(s.i64(0));
        std::vector<RoomRow> out;
        for (Id id : ids)
            if (auto r = loadRoom(id)) out.push_back(std::move(*r));
        return out;
    }

    Outcome<std::vector<RoomRow>> roomsOf(Id player, bool professional) override {
        return read<std::vector<RoomRow>>([&]() -> Outcome<std::vector<RoomRow>> {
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
            run(s);
            return Done{};
        });
    }

    Outcome<Done> deleteRoom(Id id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            for (const char* q :
                 {"DELETE FROM match_records WHERE room_id = ?",
                  "DELETE FROM room_matches WHERE room_id = ?",
                  "DELETE FROM room_members WHERE room_id = ?", "DELETE FROM rooms WHERE id = ?"}) {
                Stmt s(db_, q);
                s.bind(id);
                run(s);
            }
            return Done{};
        });
    }

    Outcome<Done> invite(Id id, const std::vector<Id>& players) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt next(db_,
                      "SELECT COALESCE(MAX(position), 0) + 1 FROM room_members WHERE room_id = ?");
            next.bind(id);
            std::int64_t position = row(next) ? next.i64(0) : 1;
            for (Id p : players) {
                Stmt s(db_,
                       "INSERT INTO room_members (room_id, player_id, position, status) VALUES "
                       "(?, ?, ?, 'invited') ON CONFLICT (room_id, player_id) DO UPDATE SET "
                       "status = 'invited' WHERE room_members.status = 'canceled'");
                s.bind(id).bind(p).bind(position++);
                run(s);
            }
            return Done{};
        });
    }

    Outcome<std::vector<RoomRow>> invitationsOf(Id player) override {
        return read<std::vector<RoomRow>>([&]() -> Outcome<std::vector<RoomRow>> {
            return roomsWhere(
                "SELECT r.id FROM rooms r JOIN room_members rm ON rm.room_id = r.id WHERE "
                "rm.player_id = ? AND rm.status = 'invited' AND r.expires_at > ? ORDER BY r.id",
                player, 0);
        });
    }

    Outcome<Done> answerInvitation(Id id, Id player, const std::string& status) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt s(db_,
                   "UPDATE room_members SET status = ? WHERE room_id = ? AND player_id = ? AND "
                   "status = 'invited'");
            s.bind(status).bind(id).bind(player);
            run(s);
            if (sqlite3_changes(db_) == 0)
                return refuse(Refusal::NotFound, "You have no open invitation to this room.");
            return Done{};
        });
    }

    // -----------------------------------------------------------------------------------
    // Room matches

    Outcome<Done> createMatch(const RoomMatchRow& m) override {
        return tx<Done>([&]() -> Outcome<Done> {
            std::string roster;
            for (Id id : m.roster) roster += std::to_string(id) + ",";
            Stmt s(db_,
                   "INSERT INTO room_matches (room_id, players, roster, dealt, hands, ended) "
                   "VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT DO NOTHING");
            s.bind(m.room)
                .bind(m.players)
                .bind(roster)
                .bind(joinInts(m.dealt, ','))
                .bind(joinTexts(m.hands, '^'));
            run(s);
            if (sqlite3_changes(db_) == 0)
                return refuse(Refusal::Conflict, "The room has a match already.");
            for (std::size_t i = 0; i < m.records.size(); ++i) {
                Stmt r(db_,
                       "INSERT INTO match_records (room_id, seq, record, played) VALUES (?, ?, ?, "
                       "'')");
                r.bind(m.room).bind(static_cast<std::int64_t>(i)).bind(m.records[i]);
                run(r);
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
            if (!row(s)) return std::optional<RoomMatchRow>();
            RoomMatchRow m;
            m.room = id;
            m.players = static_cast<int>(s.i64(0));
            for (int v : splitInts(s.text(1), ',')) m.roster.push_back(v);
            m.dealt = splitInts(s.text(2), ',');
            m.hands = splitTexts(s.text(3), '^');
            m.ended = s.i64(4) != 0;
            Stmt r(db_, "SELECT record, played FROM match_records WHERE room_id = ? ORDER BY seq");
            r.bind(id);
            while (row(r)) {
                m.records.push_back(r.text(0));
                m.played.push_back(r.text(1));
            }
            return std::optional<RoomMatchRow>(std::move(m));
        });
    }

    Outcome<Done> appendRecord(Id id, std::size_t index, const std::string& record,
                               const std::string& played, const std::vector<std::string>& hands,
                               bool ended, const std::vector<Change>& changes,
                               std::int64_t now) override {
        return tx<Done>([&]() -> Outcome<Done> {
            Stmt r(db_,
                   "INSERT INTO match_records (room_id, seq, record, played) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT DO NOTHING");
            r.bind(id).bind(static_cast<std::int64_t>(index)).bind(record).bind(played);
            run(r);
            if (sqlite3_changes(db_) == 0)
                return refuse(Refusal::Conflict,
                              "Another record was stored first; reload the match.");
            Stmt m(db_, "UPDATE room_matches SET hands = ?, ended = ? WHERE room_id = ?");
            m.bind(joinTexts(hands, '^')).bind(ended ? 1 : 0).bind(id);
            run(m);
            if (!changes.empty()) {
                auto c = changesIn(
                    changes, "room-match:" + std::to_string(id) + ":" + std::to_string(index), now);
                if (!c) return c.fault();
            }
            return Done{};
        });
    }

    Outcome<Done> deleteMatch(Id id) override {
        return tx<Done>([&]() -> Outcome<Done> {
            for (const char* q : {"DELETE FROM match_records WHERE room_id = ?",
                                  "DELETE FROM room_matches WHERE room_id = ?"}) {
                Stmt s(db_, q);
                s.bind(id);
                run(s);
            }
            return Done{};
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
            run(s);
            return Done{};
        });
    }

  private:
    sqlite3* db_;
    std::atomic<std::int64_t> errors_{0};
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
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string why = sqlite3_errmsg(db);
            sqlite3_close(db);
            return refuse(Refusal::Storage, "Cannot set up the database " + path + ": " + why);
        }
    }
    auto storage = std::make_unique<SqliteStorage>(db);
    auto migrated = storage->migrate();
    if (!migrated) return migrated.fault();
    return std::unique_ptr<Storage>(std::move(storage));
}

}  // namespace quintara::server
