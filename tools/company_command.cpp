// vestra-company create [--backend=sqlite|pg] [--connect=CONNINFO] NAME [TITLE]
//
// Creates the company NAME under $VESTRA_ROOT: its directory, store,
// system keys, dictionary, tables and its row in the master company list
// (see README.md, "Companies"). The tables lie in the runtime's own store
// (sqlite) or on PostgreSQL (pg); without --backend, VESTRA_BACKEND
// chooses. CONNINFO is the libpq connection string of the PostgreSQL
// server (default VESTRA_PG, else libpq's defaults); it must not hold a
// password. Exits 0 on success, 1 when the company cannot be created (the
// reason on the error stream), 2 for a wrong call.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vestra-company create [--backend=sqlite|pg] [--connect=CONNINFO] NAME [TITLE]\n"
                 "  NAME: letters, digits, - and _; the company lives in $VESTRA_ROOT/NAME\n"
                 "  --backend: where its tables lie (default: VESTRA_BACKEND, else sqlite)\n"
                 "  --connect: the PostgreSQL connection string (default: VESTRA_PG), without a password\n");
    return 2;
}

bool option(const char* arg, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    value = arg + n + 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "create") != 0) return usage();
    db_backend backend;
    if (!db_backend_default(backend)) {
        std::fprintf(stderr, "vestra-company: VESTRA_BACKEND must be sqlite or pg\n");
        return 2;
    }
    std::string connect;
    std::vector<const char*> words;
    for (int i = 2; i < argc; ++i) {
        std::string value;
        if (option(argv[i], "--backend", value)) {
            if (value == "sqlite") backend = db_backend::native;
            else if (value == "pg" || value == "postgres" || value == "postgresql") backend = db_backend::postgres;
            else return usage();
        } else if (option(argv[i], "--connect", value)) {
            connect = value;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) return usage();
    const char* name = words[0];
    const std::string title = words.size() == 2 ? words[1] : name;
    const int st = db_company_create_on(name, title.c_str(), backend, connect.c_str());
    dbi_shutdown();
    if (st == DUPLICATE) {
        std::fprintf(stderr, "vestra-company: company %s exists already in %s\n", name, vestra_root().c_str());
        return 1;
    }
    if (st < 0) {
        std::fprintf(stderr, "vestra-company: %s\n", dbi_errmsg());
        return 1;
    }
    std::printf("Company %s created in %s%s\n", name, db_company_dir(name).c_str(),
                backend == db_backend::postgres ? " (tables on PostgreSQL)" : "");
    return 0;
}
