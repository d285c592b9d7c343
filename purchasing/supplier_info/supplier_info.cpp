/*
 * Reads what a supplier holds about a product and keeps the drawing revision list of a purchase
 * order print. A list lives in a po_revision_list: po_revision_begin makes its work table,
 * po_revision_note adds a row for each supplier and product whose revisions differ, and
 * po_revision_print lists the rows, writes the new revisions back and drops the table. The calls
 * belong in that order; with no table open, noting and printing return 0 at once. The supplier
 * read stands apart and shares only the key layout.
 */
#include "purchasing/supplier_info/supplier_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_POSINF = 28;
constexpr int FILE_POSIVAX = 630;
constexpr int FILE_STKVAX = 629;
// Reads on the side of a print use a slot of their own.
constexpr int LOOKUP_SLOT = 3;

// A row of the revision work table.
#pragma pack(push, 1)
struct revision_row {
    char key[32];
    char sirevision[12];
    char current[12];
};
#pragma pack(pop)
// Rows go to and from the work table as raw bytes, so the layout is pinned: 32 + 12 + 12 = 56. The
// key fills 30 of its 32 bytes.
static_assert(sizeof(revision_row) == 56);
static_assert(offsetof(revision_row, sirevision) == 32);
static_assert(offsetof(revision_row, current) == 44);

// The posinf.m key of a supplier and a stock key.
void supplier_key(char* out, size_t size, const char* supplier, const char* stock_key) {
    // Supplier "S1" and stock key "01BOLT" give "S1", six spaces, "01BOLT" and sixteen spaces: 30
    // characters. Longer parts are cut, and a null part counts as blanks.
    std::snprintf(out, size, "%-8.8s%-22.22s", supplier ? supplier : "", stock_key ? stock_key : "");
}

// The product's current drawing revision: its stock record's extension,
// blank when it has no stock row.
std::string current_revision(const char* stock_key) {
    stock_row stock{};
    stock_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    FXMarkColumns(FILE_STOCK, FILE_STKVAX);
    if (!FileReadx(FILE_STOCK, LOOKUP_SLOT, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x) || errcode < 0)
        return "";
    return std::string(rtrim(field_text(x.revision, sizeof x.revision)));
}

// Closes and drops the work table, which holds the list across calls; the
// list is empty and not due after.
void drop_work(po_revision_list& list) {
    // Each step has its own test, so this also serves a fresh list and one whose table was created
    // but not opened. The table is closed before it is dropped.
    if (list.handle >= 0) dbi_close(list.handle, 0);
    list.handle = -1;
    if (list.path[0]) dbi_drop(list.path, 0, 0);
    list.path[0] = '\0';
    list.due = false;
}

// Sets sirevision of the pair to the current revision, reading the row with
// lock. False when the row could not be read or written.
bool update_revision(const revision_row& work) {
    posinf_row row{};
    posinf_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.30s", work.key);
    FXMarkColumns(FILE_POSINF, FILE_POSIVAX);
    // Slot 1 and the lock are for the rewrite that follows; the look-ups for the list read without
    // a lock in LOOKUP_SLOT.
    if (!FileReadx(FILE_POSINF, 1, -1, 'D', 1, key, 1, &row, &x, 0, sizeof row, sizeof x) || errcode < 0) return false;
    field_set(x.sirevision, sizeof x.sirevision, rtrim(field_text(work.current, sizeof work.current)));
    FXMarkColumns(FILE_POSINF, FILE_POSIVAX);
    // The result is settled, errcode included, before the unlock, which runs whether or not the
    // rewrite succeeded.
    const bool written = FileRewritex(FILE_POSINF, 1, -1, &row, &x, nullptr, sizeof row, sizeof x) && errcode >= 0;
    FileUnlock(FILE_POSINF, 1);
    return written;
}

}  // namespace

int potech_supplier_info_read(const char* stock_key, const pohead_row& header, posinf_row& row) {
    // Cleared first, so a table that cannot be opened also leaves the caller with an empty row.
    row = posinf_row{};
    char path[512] = {};
    buildpath(path, "POFILESDD", "posinf.m");
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    if (!table.ok()) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    supplier_key(key, sizeof key, std::string(rtrim(field_text(header.supplier_no, sizeof header.supplier_no))).c_str(),
                 stock_key);
    if (dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        const errcode_kept kept;
        row = posinf_row{};
        return 0;
    }
    return -1;
}

int po_revision_begin(po_revision_list& list) {
    // A list used before gives up its old table here, so one variable can serve print after print.
    drop_work(list);
    if (!using_da0199()) return 0;
    char name[32] = {};
    // Only the last five digits of the number are used: 1234567 gives "po34567a.t".
    std::snprintf(name, sizeof name, "po%05lda.t", uniqueno() % 100000);
    buildpath(list.path, "WORKDD", name);
    // The index covers the 30 key bytes, supplier and stock key, which is what makes a second row
    // for a pair a duplicate. An empty path counts as a failure without trying to create anything.
    int status = list.path[0] ? dbi_create(list.path, 0, sizeof(revision_row), -1, 1, {{0, 30}}) : DBI_ERROR;
    if (status == 0) status = copen(list.path, 1, &list.handle);
    if (status < 0) {
        const int failed = status;
        drop_work(list);
        errcode = failed;
        return failed;
    }
    return 0;
}

int po_revision_note(po_revision_list& list, const char* supplier, const char* stock_key) {
    if (list.handle < 0) return 0;
    const errcode_kept kept;
    posinf_row info{};
    posinf_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    supplier_key(key, sizeof key, supplier, stock_key);
    FXMarkColumns(FILE_POSINF, FILE_POSIVAX);
    if (!FileReadx(FILE_POSINF, LOOKUP_SLOT, -1, 'D', 1, key, 0, &info, &x, 0, sizeof info, sizeof x) || errcode < 0)
        return 0;
    const std::string sent(rtrim(field_text(x.sirevision, sizeof x.sirevision)));
    const std::string current = current_revision(stock_key);
    // Both sides are trimmed, so padding makes no difference and two blanks are equal. A supplier
    // at "A" whose product has no stock row differs from blank and is noted.
    if (sent == current) return 0;
    revision_row row{};
    std::memcpy(row.key, key, 30);
    field_set(row.sirevision, sizeof row.sirevision, sent);
    field_set(row.current, sizeof row.current, current);
    const int status = dbi_write(list.handle, &row, sizeof row, 0);
    // Tested ahead of the failures: the pair is already listed, and due was set when its first row
    // went in.
    if (status == DUPLICATE) return 0;
    if (status < 0) return status;
    list.due = true;
    return 1;
}

int po_revision_print(po_revision_list& list) {
    if (list.handle < 0) return 0;
    // Declared before the early returns below, so the work table also goes when nothing is due or
    // the spool does not open.
    struct dropper {
        po_revision_list& list;
        ~dropper() { drop_work(list); }
    } drop{list};
    if (!list.due) return 0;
    const app_context_scope app("po", "po_revision_list", 10);
    const errcode_kept kept;
    fkeys(fmsg("pick_list_run"));
    flushscr();
    int job = 0;
    if (spoolopn(2, fmsg("revision_list_title"), nullptr, &job) < 0) {
        if (user_present()) fpopmsg("no_print_spool");
        else runlog_write(fmsg("no_print_spool"));
        return DBI_ERROR;
    }
    useprint("draw_pick_list");
    gettime();
    printfld("title", "date", std::string(sysdate), "time", std::string(systime));
    // The heading stands under the title and at the top of every later page.
    printout("header");
    printhdx("header");
    int count = 0;
    revision_row row{};
    for (int status = dbi_read(list.handle, DBI_FIRST, nullptr, 1, 0, &row, sizeof row); status >= 0;
         status = dbi_read(list.handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row)) {
        printfld("detail", "supplier", std::string(rtrim(field_text(row.key, 8))), "product",
                 std::string(rtrim(field_text(row.key + 8, 22))), "last_revision",
                 std::string(rtrim(field_text(row.sirevision, sizeof row.sirevision))), "current_revision",
                 std::string(rtrim(field_text(row.current, sizeof row.current))));
        // Counted once printed, before the update is tried: two pairs of which one fails to update
        // still give a total of 2.
        ++count;
        if (!update_revision(row)) {
            const std::string key(rtrim(field_text(row.key, 30)));
            if (user_present()) fpopmsg("supp_update_failure", key);
            else runlog_write(fmsg("supp_update_failure", key));
        }
    }
    char total[24] = {};
    std::snprintf(total, sizeof total, "%-20d", count);
    printfld("total", "revision_total", std::string(total));
    print_clear_fields();
    endprint("draw_pick_list");
    spoolcl(job);
    fkeys("");
    return count;
}
