// The storage interface over any SQL driver: the queries, the transactions (one per
// operation, rolled back whole on any refusal or failure), the ledger and the versioned
// migrations of Schema.h. The SQLite and PostgreSQL backends only supply a connection.
#pragma once

#include <memory>

#include "storage/Storage.h"
#include "storage/sql/SqlDriver.h"

namespace quintara::server {

// Migrates the schema to the newest version, then serves.
Outcome<std::unique_ptr<Storage>> openSqlStorage(std::unique_ptr<SqlConnection> connection);

}  // namespace quintara::server
