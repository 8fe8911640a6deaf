// Chooses the storage backend from the --db address.
#include "storage/Storage.h"

#include "storage/postgres/LibpqOnDemand.h"
#include "storage/postgres/PostgresStorage.h"
#include "storage/sqlite/SqliteStorage.h"

namespace quintara::server {

// Searching backwards from position 0 can match only at the start, which makes it a prefix test.
// "sqlite:data.db" opens data.db, while a PostgreSQL address is passed on whole.
Outcome<std::unique_ptr<Storage>> openStorage(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) return openSqliteStorage(url.substr(7));
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        std::string why;
        // Asked before connecting, so that an absent library becomes a refusal with its reason.
        if (!libpqAvailable(why))
            return refuse(Refusal::Storage, "PostgreSQL storage needs " + why);
        return openPostgresStorage(url);
    }
    return refuse(Refusal::BadRequest, "--db takes sqlite:PATH or postgresql://...");
}

}  // namespace quintara::server
