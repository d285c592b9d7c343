// The clerk's choice of another project whose reserved stock of a product
// an issue may take.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/issue_reservations/issue_reservations.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/services/dir_table.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int PROJECT = 20;

// One row of the work table: a project and its reserved total of the
// product.
struct steal_row {
    char project[PROJECT];
    char reserved[sizeof(double)];  // a double, unaligned as in the row
};
static_assert(sizeof(steal_row) == 28);

// The work table of one choice, removed on every way out (at once, as its
// rows were written: see fifo_steal_reservation).
struct steal_table {
    char path[512] = {};
    int handle = -1;
    ~steal_table() {
        if (!path[0]) return;
        const dbi_discrete_scope own_rows;
        wk_remove(path);
    }
};

void blank_project(char* project) {
    if (!project) return;
    std::memset(project, ' ', PROJECT);
    project[PROJECT] = '\0';
}

}  // namespace

int fifo_steal_reservation(char* project, const stock_row& stock, int decimals) {
    const std::string stock_key(stock_row_key(stock));

    // The projects that hold some of the product and may draw it, with
    // their totals, in project order.
    std::map<std::string, double> holders;
    {
        dir_table reservations("STFILESDD", "stresrv.m", 0, 0);
        if (!reservations.ok()) {
            alloc_tell("strs_no_res_file", "stresrv.m");
            blank_project(project);
            return 0;
        }
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", stock_key.c_str());
        const int kept = errcode;
        dbi_read(reservations.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        stresrv_row row{};
        while (dbi_read(reservations.handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
               std::memcmp(row.stock_key, stock_key.data(), stock_key.size()) == 0) {
            if (!(row.res_qty > 0)) continue;
            std::string code(field_text(row.project_code, PROJECT));
            code.resize(PROJECT, ' ');
            if (holders.count(code) == 0 && !fifo_resv_check(code.c_str())) {
                holders[code] = -1;  // seen and refused
                continue;
            }
            if (holders[code] < 0) continue;
            holders[code] += row.res_qty;
        }
        errcode = kept;
    }
    for (auto it = holders.begin(); it != holders.end();)
        it = it->second < 0 ? holders.erase(it) : std::next(it);
    if (holders.empty()) {
        alloc_tell("no_projects_to_steal", stock_key);
        blank_project(project);
        return 0;
    }

    steal_table work;
    bool filled = false;
    {
        // The work table is the run's own: its rows commit at once, so that
        // the work directory's store is not held while the clerk chooses,
        // whatever issue is open around the browse.
        const dbi_discrete_scope own_rows;
        if (wk_create(work.path, sizeof work.path, sizeof(steal_row), PROJECT) >= 0 &&
            (work.handle = dbi_open(work.path, 1, 0, 0)) >= 0) {
            filled = true;
            for (const auto& [code, total] : holders) {
                steal_row r{};
                std::memcpy(r.project, code.data(), PROJECT);
                std::memcpy(r.reserved, &total, sizeof total);
                if (dbi_write(work.handle, &r, sizeof r, 0) < 0) {
                    filled = false;
                    break;
                }
            }
        }
    }
    if (!filled) {
        alloc_tell("bad_work_file", work.path);
        blank_project(project);
        return 0;
    }

    static steal_row shown;
    std::memset(&shown, 0, sizeof shown);
    char key[PROJECT + 1] = {};
    BrTitle(fmsg("projects_with_res", stock_key));
    brformat(1, fmsg("br_proj_code"), BR_TEXT, 19, offsetof(steal_row, project));
    brformat(2, fmsg("br_res_qty"), BR_NUMBER, 12, offsetof(steal_row, reserved), decimals);
    const int kept = errcode;
    const int key_pressed = browse(2, work.handle, key, PROJECT, 1, &shown, sizeof shown);
    errcode = kept;
    if (key_pressed != 9) {
        blank_project(project);
        return 0;
    }
    if (project) {
        std::memcpy(project, shown.project, PROJECT);
        project[PROJECT] = '\0';
    }
    return -1;
}
