// The versioned schema shared by the SQL backends: migration k (1-based) brings the schema
// from version k - 1 to k. Written in the SQL both SQLite and PostgreSQL accept; the
// backend records the version it reached in schema_version.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "storage/sql/SqlDriver.h"

namespace quintara::server {

inline constexpr std::array<std::string_view, 5> kMigrations{{
    R"sql(
CREATE TABLE players (
  id INTEGER PRIMARY KEY,
  device_id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  service_id TEXT NOT NULL UNIQUE,
  invitation_id TEXT NOT NULL UNIQUE,
  picture TEXT NOT NULL DEFAULT '',
  coins BIGINT NOT NULL CHECK (coins >= 0),
  xp BIGINT NOT NULL DEFAULT 0,
  wins BIGINT NOT NULL DEFAULT 0,
  losses BIGINT NOT NULL DEFAULT 0,
  power_ups BIGINT NOT NULL DEFAULT 0 CHECK (power_ups >= 0),
  referred_by BIGINT,
  created_at BIGINT NOT NULL);
CREATE INDEX players_xp ON players (xp DESC, id);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  created_at BIGINT NOT NULL);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  coins BIGINT NOT NULL, xp BIGINT NOT NULL, wins BIGINT NOT NULL, losses BIGINT NOT NULL,
  power_ups BIGINT NOT NULL,
  balance BIGINT NOT NULL,
  reason TEXT NOT NULL,
  at BIGINT NOT NULL);
CREATE INDEX ledger_player_reason ON ledger (player_id, reason, at);
CREATE TABLE credits (once_key TEXT PRIMARY KEY, at BIGINT NOT NULL);
CREATE TABLE voice_messages (
  player_id BIGINT NOT NULL REFERENCES players (id),
  item TEXT NOT NULL,
  PRIMARY KEY (player_id, item));
CREATE TABLE rooms (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  creator_id BIGINT NOT NULL REFERENCES players (id),
  professional INTEGER NOT NULL,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL);
CREATE TABLE room_members (
  room_id BIGINT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
  player_id BIGINT NOT NULL REFERENCES players (id),
  position INTEGER NOT NULL,
  status TEXT NOT NULL,
  PRIMARY KEY (room_id, player_id));
CREATE INDEX room_members_player ON room_members (player_id);
CREATE TABLE room_matches (
  room_id BIGINT PRIMARY KEY REFERENCES rooms (id) ON DELETE CASCADE,
  players INTEGER NOT NULL,
  roster TEXT NOT NULL,
  dealt TEXT NOT NULL,
  hands TEXT NOT NULL,
  ended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE match_records (
  room_id BIGINT NOT NULL REFERENCES room_matches (room_id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  record TEXT NOT NULL,
  played TEXT NOT NULL,
  PRIMARY KEY (room_id, seq));
CREATE TABLE analytics (
  id INTEGER PRIMARY KEY,
  player_id BIGINT NOT NULL,
  screen TEXT NOT NULL, platform TEXT NOT NULL, type TEXT NOT NULL, label TEXT NOT NULL,
  at BIGINT NOT NULL);
)sql",
    // Finished room matches, kept for a number of days. The names are a JSON array of texts;
    // the other lists are kept as the devices exchange them.
    R"sql(
CREATE TABLE finished_matches (
  id INTEGER PRIMARY KEY,
  room_id BIGINT NOT NULL REFERENCES rooms (id) ON DELETE CASCADE,
  ended_at BIGINT NOT NULL,
  winner_chip INTEGER NOT NULL,
  names TEXT NOT NULL,
  dealt TEXT NOT NULL,
  hands TEXT NOT NULL,
  records TEXT NOT NULL);
CREATE INDEX finished_matches_room ON finished_matches (room_id, ended_at);
CREATE INDEX finished_matches_ended ON finished_matches (ended_at);
)sql",
    // The players' pictures (PNG files in base64, served by their own random id) and the
    // achievement steps kept per player. A picture address set before is another site's,
    // which every device would fetch: it goes.
    R"sql(
UPDATE players SET picture = '';
CREATE TABLE pictures (
  id TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL UNIQUE REFERENCES players (id),
  version BIGINT NOT NULL,
  png TEXT NOT NULL,
  updated_at BIGINT NOT NULL);
CREATE TABLE achievements (
  player_id BIGINT NOT NULL REFERENCES players (id),
  name TEXT NOT NULL,
  steps BIGINT NOT NULL CHECK (steps >= 0),
  PRIMARY KEY (player_id, name));
)sql",
    // Live real-time matches, each kept whole by the process that owns it.
    R"sql(
CREATE TABLE live_matches (
  id TEXT PRIMARY KEY,
  head TEXT NOT NULL,
  updated_at BIGINT NOT NULL);
CREATE TABLE live_records (
  match_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  record TEXT NOT NULL,
  PRIMARY KEY (match_id, seq));
)sql",
    // The first answer to each action id a player's device sent (status 0 while the action is
    // being carried out, inside its own transaction), kept actionIdHours from `at`.
    R"sql(
CREATE TABLE action_answers (
  player_id BIGINT NOT NULL REFERENCES players (id),
  action_id TEXT NOT NULL,
  request TEXT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  at BIGINT NOT NULL,
  PRIMARY KEY (player_id, action_id));
CREATE INDEX action_answers_at ON action_answers (at);
)sql",
}};

// The migration's text for a dialect: PostgreSQL numbers its keys with BIGSERIAL.
inline std::string migrationFor(std::string_view text, SqlConnection::Dialect dialect) {
    std::string out(text);
    if (dialect != SqlConnection::Dialect::Postgres) return out;
    const std::string from = "id INTEGER PRIMARY KEY", to = "id BIGSERIAL PRIMARY KEY";
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

}  // namespace quintara::server
