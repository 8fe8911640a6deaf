// SQLite backend of the storage interface: one connection, WAL journal with full
// synchronous commits (an acknowledged write survives a crash or power loss), a busy time-out,
// every statement prepared with bound parameters, one transaction per operation. The file is
// created owner-only because it holds session hashes.
#pragma once

#include <memory>
#include <string>

#include "storage/Storage.h"

namespace quintara::server {

Outcome<std::unique_ptr<Storage>> openSqliteStorage(const std::string& path);

}  // namespace quintara::server
