// The storage interface over any SQL driver: the queries, the transactions (one per
// operation, rolled back whole on any refusal or failure; one that met another writer, a
// deadlock, runs again a few times), the ledger (players' rows changed in the order of their
// ids) and the versioned migrations of Schema.h. A connection that broke is opened again
// before the next transaction. The SQLite and PostgreSQL backends only supply a connection.
#pragma once

#include <memory>

#include "storage/Storage.h"
#include "storage/sql/SqlDriver.h"

namespace quintara::server {

// Migrates the schema to the newest version, then serves.
Outcome<std::unique_ptr<Storage>> openSqlStorage(std::unique_ptr<SqlConnection> connection);

}  // namespace quintara::server
