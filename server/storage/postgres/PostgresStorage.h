// The PostgreSQL backend (libpq): connects to a postgresql:// address and serves the storage
// interface through SqlStorage, so several server processes can share one database.
#pragma once

#include <memory>
#include <string>

#include "storage/Storage.h"

namespace quintara::server {

Outcome<std::unique_ptr<Storage>> openPostgresStorage(const std::string& url);

}  // namespace quintara::server
