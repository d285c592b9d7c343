// vestra-company create NAME [TITLE]
//
// Creates the company NAME under $VESTRA_ROOT: its directory, store,
// system keys, dictionary, tables and its row in the master company list
// (see README.md, "Companies"). Exits 0 on success, 1 when the company
// cannot be created (the reason on the error stream), 2 for a wrong call.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: vestra-company create NAME [TITLE]\n"
                         "  NAME: letters, digits, - and _; the company lives in $VESTRA_ROOT/NAME\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "create") != 0) return usage();
    const char* name = argv[2];
    const std::string title = argc == 4 ? argv[3] : name;
    const int st = db_company_create(name, title.c_str());
    dbi_shutdown();
    if (st == DUPLICATE) {
        std::fprintf(stderr, "vestra-company: company %s exists already in %s\n", name, vestra_root().c_str());
        return 1;
    }
    if (st < 0) {
        std::fprintf(stderr, "vestra-company: %s\n", dbi_errmsg());
        return 1;
    }
    std::printf("Company %s created in %s\n", name, db_company_dir(name).c_str());
    return 0;
}
