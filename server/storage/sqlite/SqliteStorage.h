// The SQLite backend: opens (or creates, owner-only) the database file in WAL mode with full
// synchronous commits and serves the storage interface through SqlStorage.
#pragma once

#include <memory>
#include <string>

#include "storage/Storage.h"

namespace quintara::server {

Outcome<std::unique_ptr<Storage>> openSqliteStorage(const std::string& path);

}  // namespace quintara::server
