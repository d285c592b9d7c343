#include "common/projects/project_codes/project_coding_rows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/po_line_coding.h"

namespace {

constexpr int PONLEXT_FILE = 365;
constexpr int SLOT = 1;
constexpr int BY_PROJECT = 2;
constexpr int PROJECT_WIDTH = 20;
constexpr int ORDER_NUMBER = 10;  // characters 2 to 11 of an order's coding key

std::string project_of(const ponlext_row& r) { return std::string(field_text(r.project_code)); }

// The first row whose project-order key is above key into row: 0, or the
// status. The equal read positions the handle at key (found or not), so
// that the next read gives the row after it whatever was read since.
int read_after(const char* key, ponlext_row* row) {
    char position[RECORD_KEY_MAX + 1] = {};
    std::snprintf(position, sizeof position, "%s", key);
    FileRead(PONLEXT_FILE, SLOT, 'D', BY_PROJECT, position, 0, row, 0);
    FileRead(PONLEXT_FILE, SLOT, 'N', BY_PROJECT, position, 0, row, 0);
    return errcode < 0 ? errcode : 0;
}

// Positions before the first row of project (blank: the first of all) and
// reads it; 0 or the status.
int read_first_of(const std::string& project, ponlext_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (!project.empty()) {
        std::snprintf(key, sizeof key, "%-20.20s", project.c_str());
        return read_after(key, row);
    }
    FileRead(PONLEXT_FILE, SLOT, 'F', BY_PROJECT, key, 0, row, 0);
    return errcode < 0 ? errcode : 0;
}

// Letters other than 'O': the position is that of the last row read.
char scan_key[RECORD_KEY_MAX + 1];

// The list of one project's orders: project and order number, with the
// coding key of the first row of each order.
struct order_entry {
    std::string project;
    std::string order;
    std::string coding_key;
};
std::vector<order_entry> orders;
size_t next_order = 0;
std::string listed_project;

// Builds the order list of the first project at or after from (exclusive
// of from itself when after is set). False at the end of the table.
bool list_project(const std::string& from, bool after) {
    orders.clear();
    next_order = 0;
    ponlext_row row{};
    int status;
    if (after) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s\x7f", from.c_str());
        status = read_after(key, &row);
    } else {
        status = read_first_of(from, &row);
    }
    // Projects without order rows are passed over.
    while (status == 0) {
        const std::string project = project_of(row);
        listed_project = project;
        char key[RECORD_KEY_MAX + 1] = {};
        while (status == 0 && project_of(row) == project) {
            if (row.coding_key[0] == 'O') {
                const std::string order(row.coding_key + 1, ORDER_NUMBER);
                bool seen = false;
                for (const order_entry& e : orders) seen = seen || e.order == order;
                if (!seen) orders.push_back({project, order, std::string(field_text(row.coding_key))});
            }
            std::snprintf(key, sizeof key, "%-20.20s%s", project.c_str(), std::string(field_text(row.coding_key)).c_str());
            status = read_after(key, &row);
        }
        if (!orders.empty()) return true;
    }
    return false;
}

int found(const ponlext_row& r, char* project, ponlext_row* out) {
    *out = r;
    std::snprintf(project, PROJECT_WIDTH + 1, "%s", project_of(r).c_str());
    errcode = 0;
    return 0;
}

int read_by_coding_key(const std::string& coding_key, ponlext_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", coding_key.c_str());
    FileRead(PONLEXT_FILE, SLOT, 'D', 1, key, 0, row, 0);
    return errcode < 0 ? errcode : 0;
}

int take_order(char* project, ponlext_row* out) {
    ponlext_row row{};
    const order_entry entry = orders[next_order++];
    if (const int status = read_by_coding_key(entry.coding_key, &row); status != 0) return errcode = status;
    return found(row, project, out);
}

}  // namespace

int ponl_project_rows_read(char* project, char letter, char mode, ponlext_row* out) {
    const std::string asked(project ? std::string(rtrim(project)) : std::string());
    if (letter == 'O') {
        if (mode == PROJECT_ROWS_FIRST) {
            if (!list_project(asked, false)) return errcode = ENDFILE;
            if (!asked.empty() && orders.front().project != asked) {
                std::snprintf(project, PROJECT_WIDTH + 1, "%s", orders.front().project.c_str());
                return errcode = MISSING;
            }
            return take_order(project, out);
        }
        if (next_order >= orders.size() && !list_project(listed_project, true)) return errcode = ENDFILE;
        return take_order(project, out);
    }
    ponlext_row row{};
    int status;
    if (mode == PROJECT_ROWS_FIRST) {
        status = read_first_of(asked, &row);
    } else {
        status = read_after(scan_key, &row);
    }
    while (status == 0) {
        if (project_of(row) != asked) return errcode = MISSING;
        std::snprintf(scan_key, sizeof scan_key, "%-20.20s%s", asked.c_str(),
                      std::string(field_text(row.coding_key)).c_str());
        if (row.coding_key[0] == letter) return found(row, project, out);
        status = read_after(scan_key, &row);
    }
    return errcode = status;
}
