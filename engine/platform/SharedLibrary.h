#pragma once
// A shared library opened on first use instead of at launch: libraries a run may never need
// (the audio decoders behind SDL_mixer, libcurl and what they pull in) cost no start-up time
// and no memory until then. A library that is missing, or lacks a function, gives one log line
// and a null table; the caller keeps its fallback (silence, failed requests).
#include <dlfcn.h>

#include <string>

#include "engine/base/Log.h"

namespace qe {

// `Table` is a struct of function pointers, one type per library (the table is kept once per
// type); `load(handle, table)` fills it with dlsym and returns false when a function is missing.
template <typename Table>
const Table* openLibrary(const char* soname, bool (*load)(void* handle, Table& table)) {
    static const Table* table = [&]() -> const Table* {
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            log("%s cannot be loaded (%s)", soname, why ? why : "not found");
            return nullptr;
        }
        static Table filled{};
        if (!load(handle, filled)) {
            log("%s lacks a function the game needs", soname);
            return nullptr;
        }
        return &filled;
    }();
    return table;
}

// dlsym into a typed pointer; false when the symbol is missing.
template <typename F>
bool findSymbol(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

}  // namespace qe

// A table of the C functions FUNCTIONS(X) lists, X(name) each, typed from their declarations,
// and `bool find<Table>(void* handle, Table&)` that fills it.
#define QE_TABLE_FIELD(name) decltype(&::name) name;
#define QE_TABLE_FIND(name) ok = ::qe::findSymbol(handle, #name, table.name) && ok;
#define QE_FUNCTION_TABLE(Table, FUNCTIONS)               \
    struct Table {                                        \
        FUNCTIONS(QE_TABLE_FIELD)                         \
    };                                                    \
    inline bool find##Table(void* handle, Table& table) { \
        bool ok = true;                                   \
        FUNCTIONS(QE_TABLE_FIND)                          \
        return ok;                                        \
    }
