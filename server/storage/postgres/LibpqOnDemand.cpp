// Forwarders for the libpq functions the backend calls, so that nothing links libpq: each
// resolves its target in "libpq.so.5" (opened once, RTLD_LOCAL) on its first call.
// `libpqAvailable` is asked before any connection is made, so a forwarder never runs without
// its target. A libpq function the backend starts to call needs its line in LIBPQ_FUNCTIONS and
// its forwarder below (until then the link fails).
#include "storage/postgres/LibpqOnDemand.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <mutex>

namespace quintara::server {
namespace {

#define LIBPQ_FUNCTIONS(X)  \
    X(PQclear)              \
    X(PQcmdTuples)          \
    X(PQconnectdb)          \
    X(PQerrorMessage)       \
    X(PQexec)               \
    X(PQexecPrepared)       \
    X(PQfinish)             \
    X(PQgetlength)          \
    X(PQgetvalue)           \
    X(PQntuples)            \
    X(PQprepare)            \
    X(PQresultErrorField)   \
    X(PQresultErrorMessage) \
    X(PQresultStatus)       \
    X(PQsetNoticeProcessor) \
    X(PQstatus)

struct Libpq {
#define LIBPQ_FIELD(name) decltype(&::name) name = nullptr;
    LIBPQ_FUNCTIONS(LIBPQ_FIELD)
#undef LIBPQ_FIELD
    std::string error;
};

const Libpq& libpq() {
    static const Libpq table = [] {
        Libpq t;
        void* handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            t.error = std::string("libpq.so.5 cannot be loaded: ") + (why ? why : "not found");
            return t;
        }
#define LIBPQ_FIND(name)                                                \
    t.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!t.name && t.error.empty()) t.error = "libpq.so.5 lacks " #name;
        LIBPQ_FUNCTIONS(LIBPQ_FIND)
#undef LIBPQ_FIND
        return t;
    }();
    return table;
}

}  // namespace

bool libpqAvailable(std::string& why) {
    why = libpq().error;
    return why.empty();
}

}  // namespace quintara::server

using quintara::server::libpq;

// Each forwarder repeats its declaration in libpq-fe.h, which the compiler checks it against.
extern "C" {
void PQclear(PGresult* res) {
    libpq().PQclear(res);
}
char* PQcmdTuples(PGresult* res) {
    return libpq().PQcmdTuples(res);
}
PGconn* PQconnectdb(const char* conninfo) {
    return libpq().PQconnectdb(conninfo);
}
char* PQerrorMessage(const PGconn* conn) {
    return libpq().PQerrorMessage(conn);
}
PGresult* PQexec(PGconn* conn, const char* query) {
    return libpq().PQexec(conn, query);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat) {
    return libpq().PQexecPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                                  resultFormat);
}
void PQfinish(PGconn* conn) {
    libpq().PQfinish(conn);
}
int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    return libpq().PQgetlength(res, tup_num, field_num);
}
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    return libpq().PQgetvalue(res, tup_num, field_num);
}
int PQntuples(const PGresult* res) {
    return libpq().PQntuples(res);
}
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes) {
    return libpq().PQprepare(conn, stmtName, query, nParams, paramTypes);
}
char* PQresultErrorField(const PGresult* res, int fieldcode) {
    return libpq().PQresultErrorField(res, fieldcode);
}
char* PQresultErrorMessage(const PGresult* res) {
    return libpq().PQresultErrorMessage(res);
}
ExecStatusType PQresultStatus(const PGresult* res) {
    return libpq().PQresultStatus(res);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    return libpq().PQsetNoticeProcessor(conn, proc, arg);
}
ConnStatusType PQstatus(const PGconn* conn) {
    return libpq().PQstatus(conn);
}
}
