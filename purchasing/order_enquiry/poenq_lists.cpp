// The tables and settings the list enquiries share.
#include "purchasing/order_enquiry/poenq_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/orders/archive_sets/archive_sets.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"

namespace {
// Opens the order tables for the lists, live or archived, and reads headers and number settings
// for them. The caller keeps one poenq_list_tables: poenq_list_open has to succeed on it before
// poenq_list_header can read through its header_reads handle.
constexpr int POHEAD_FILE = 48;
}

bool poenq_list_open(poenq_list_tables& t, bool archive, const char* directory, const char* set,
                     const std::string& title, const char* version) {
    t.archive = archive;
    if (!archive) {
        char head[192] = {}, det[192] = {};
        buildpath(head, "POFILESDD", "pohead.m");
        buildpath(det, "POFILESDD", "podet.m");
        // Stops at the first table that fails, so after false some handles may be open and others
        // not.
        return t.headers.open(head) && t.header_reads.open(head) && t.lines.open(det) && t.line_walk.open(det);
    }
    char dir[160] = {}, name[16] = {};
    if (set && *set) {
        std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
        std::snprintf(name, sizeof name, "%s", set);
    } else {
        archive_set_dir("po", dir, sizeof dir, name, sizeof name);
        // Giving up leaves before the archive directory and set are stored in t.
        if (!archive_set_choose("po", dir, sizeof dir, name, sizeof name, 1)) return false;
        header(title, version, fmsg("archive_set_name", name));
    }
    t.archive_dir = dir;
    t.archive_set = name;
    const std::string head = archive_table_name(dir, name, "2");
    const std::string det = archive_table_name(dir, name, "b");
    return t.headers.open(head.c_str(), archive_table_label("2")) &&
           t.header_reads.open(head.c_str(), archive_table_label("2")) &&
           t.lines.open(det.c_str(), archive_table_label("b")) &&
           t.line_walk.open(det.c_str(), archive_table_label("b"));
}

bool poenq_list_header(const poenq_list_tables& t, const char* order, pohead_row& header, pohead_x* x) {
    header = pohead_row{};
    if (x) *x = pohead_x{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    // Without extension columns wanted, a plain read is enough.
    if (!x) return ARead(t.header_reads.get(), DBI_EQUAL, key, 1, 0, &header, sizeof header) >= 0;
    FXMarkColumns(POHEAD_FILE, -1);
    const bool found =
        FileReadx(POHEAD_FILE, 1, t.header_reads.get(), 'D', 1, key, 0, &header, x, 0, sizeof header, sizeof *x) &&
        errcode >= 0;
    // Clears both records again, as a failed read may have filled part of them.
    if (!found) {
        header = pohead_row{};
        *x = pohead_x{};
    }
    return found;
}

// A failed read, a blank value and a number outside 0 to 9 give the fallback; text without a
// number gives 0. With fallback 2, "12" gives 2.
int poenq_key_int(const char* key, int fallback) {
    char v[64] = {};
    if (t_rdsys(-1, key, v, 0, 1) != 0 || !*v) return fallback;
    const int n = std::atoi(v);
    return n < 0 || n > 9 ? fallback : n;
}
std::string poenq_key_format(const char* key) {
    char f[16];
    std::snprintf(f, sizeof f, "%%20.%df", poenq_key_int(key, 2));
    return f;
}

std::string poenq_deleted_letter() {
    const std::string m(trim(fmsg("deleted_ord")));
    // An empty message gives an empty string, not an error.
    return m.substr(0, 1);
}
