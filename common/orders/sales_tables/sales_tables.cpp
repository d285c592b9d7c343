// Creation of the sales order tables.
#include "common/orders/sales_tables/sales_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "records/catalogue/catalogue.h"

namespace {

struct sales_table {
    const char* title;
    const char* file;
    const char* view;  // null: made without a dictionary name
    int reclen;
    int option;
    dbi_keyspec keys[8];
};

// In the order in which they are handled. Key 1 starts at offset 0.
const sales_table TABLES[] = {
    {"Standard Comments", "opcomm.m", "sop_comment", 292, 0, {{0, 6}}},
    {"Sales Codes", "opcos.m", "sop_cost_of_sale", 152, 0, {{0, 6}}},
    {"Sales History", "opsahist.m", "sop_sales_history", 283, -1, {{0, 8}}},
    {"Sales History Summary", "opsasumm.m", "sop_sales_summ", 88, 0, {{0, 30}}},
    {"Sales Order Headers", "ophead.m", "sop_order_header", 1059, 0, {{0, 10}, {12, 8}, {22, 8}, {282, 20}, {338, 1}}},
    {"Sales Order Details", "opdet.m", "sop_order_detail", 899, 0, {{0, 14}, {22, 20}}},
    {"Price Lists", "oplist.m", "sop_price_list", 120, 0, {{0, 33}}},
    {"Sales Order Movements", "opmem.m", "sop_movement", 204, 0, {{0, 34}, {48, 14}, {192, 11}}},
    {"Service File", "opserv.m", "sop_service", 204, 0, {{0, 20}}},
    {"Special Price Lists", "opspec.m", nullptr, 38, 0, {{0, 28}}},
    {"Sales Order Picking Lists", "oppick.m", "sop_pick_list", 256, 0, {{0, 42}, {44, 14}}},
    {"Sales Discount File", "opdscnt.m", "sop_discount", 165, 0, {{0, 17}}},
    {"Sales Order Letter Terms", "oplttrm.m", "sop_letter_terms", 26, 0, {{0, 13}}},
};

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the table at name exists: -1 it exists, -2 it exists and another
// process holds it, 0 it does not; another failure to open it answers its
// own status (below -2 or DBI_ERROR), and the table is then left alone.
int existence(const char* name) {
    const int found = dbi_exists(name);
    if (found == 0) return 0;
    if (found < 0) return found;
    dbi_handle table;
    const int status = AOpen(name, nullptr, 1, table.out(), 1, 0);
    if (status == FLOCKED) return -2;
    if (status < 0 || !table.ok()) return status < 0 ? status : DBI_ERROR;
    return -1;
}

// Makes the table empty at name: a table the definitions know is made by
// its first open with the layout every program uses, any other with the
// row length and keys of the list.
int make_table(const sales_table& t, const char* name, int replace) {
    if (replace) {
        const int dropped = dbi_drop(name, 0, 0);
        if (dropped < 0 && dropped != MISSING) return dropped;
    }
    if (table_defs_by_file(table_defs_home(), base_name(name))) {
        const dbi_handle made(dbi_open(name, 1, 0, 1));
        return made.ok() ? 0 : made.get();
    }
    int nkeys = 0;
    while (nkeys < 8 && t.keys[nkeys].length) ++nkeys;
    if (t.view) return dbi_gencreate(name, t.view, 0, t.reclen, t.option, 1, t.keys, nkeys);
    return dbi_create(name, 0, t.reclen, t.option, 1, t.keys, nkeys);
}

}  // namespace

int op_files_create(const char* table, const char* path, int replace, int print, int force) {
    const bool all = !table || !*table;
    const bool single_path = !all && path && *path;
    if (all && print) std::printf("\nSales Order Processing files\n\n");
    for (const sales_table& t : TABLES) {
        if (!all && std::strcmp(table, t.file) != 0) continue;
        // Without a path of the caller's the table is made where the
        // programs look for it, in the sales order directory.
        char in_directory[512];
        buildpath(in_directory, "OPFILESDD", t.file);
        if (!*in_directory) std::snprintf(in_directory, sizeof in_directory, "%s", t.file);
        const char* name = single_path ? path : in_directory;
        if (print) std::printf("%-30.30s - %-10.10s ...", t.title, single_path ? path : t.file);
        const int exists = existence(name);
        if (exists != 0 && exists != -1 && exists != -2) {
            if (print) std::printf("failed\n");
            std::fflush(stdout);
            errcode = exists;
            return 0;
        }
        if (exists != 0 && !replace) {
            if (print) std::printf("already exists\n");
            if (!all) {
                std::fflush(stdout);
                return 0;
            }
            continue;
        }
        if (exists == -2) {
            // A table another process holds is never replaced under it:
            // with force the run goes on with the next table.
            if (print) std::printf("File in use - abort \n");
            std::fflush(stdout);
            errcode = FLOCKED;
            if (!force || !all) return 0;
            continue;
        }
        const int made = make_table(t, name, exists != 0 ? replace : 0);
        if (print) std::printf("%s\n", made >= 0 ? "created" : "failed");
        std::fflush(stdout);
        if (made < 0) {
            errcode = -3;
            return 0;
        }
    }
    std::fflush(stdout);
    return -1;
}
