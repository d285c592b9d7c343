// The non-stock archive run: the products of one archive code that nothing
// keeps live move out of the live stock tables into the archive tables.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/nonstock_archive/archive_rows.h"
#include "stock/nonstock_archive/archive_run.h"
#include "stock/nonstock_archive/nonstock_archive.h"
#include "stock/nonstock_archive/work_tables.h"
#include "tables/stock.h"
#include "tables/stock_nonstock_archive.h"

namespace {

// Lists the products of one archive code, lets the clerk choose some or take them all, and moves
// those that pass the checks from the live stock tables to the archive tables. archive_code builds
// and browses the list, then hands the chosen keys in a second work table to run_products, which
// asks the levels and starts ns_archive_selection. For each key ns_archive_check answers blank or
// a message key; only a blank leads on to ns_archive_product, which moves the product in a
// transaction of its own. Results travel as message keys, so one string serves the decisions, the
// popup and the report.
constexpr int STOCK_FILE = 8;
constexpr int ASTOCK_FILE = 652;
constexpr int STOCK_KEY = 22;
constexpr int CODE = 20;
constexpr int SELECTION_ROW = 86;
constexpr int MOST_SELECTED = 100;

// Takes at most width characters of a fixed field and drops the blanks at its end, so padded
// fields from different tables can be compared as plain strings.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A key that is not on file gives an empty string, so callers can test for "YES" or empty without
// a null check.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

// The result can be put straight before a table name: "data" and "data/" both give "data/". An
// empty key stays empty and does not become the root directory.
std::string dir_of(const char* dirkey) {
    std::string d = key_text(dirkey);
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// The list filter: every row, or only the rows not yet archived.
bool hide_archived = false;

// One product of the run (the selection table holds only its key).
struct status_row {
    // Holds 22 characters and a terminator. In the selection table the fields after it are blank;
    // ns_archive_selection fills them in a separate row for the report.
    char stock_key[23];
    char description[21];
    char status[21];
    char reason[21];
};
// new_table is given SELECTION_ROW as the record length while the reads and writes use sizeof, so
// the two must agree: 23 + 21 + 21 + 21 = 86.
static_assert(sizeof(status_row) == SELECTION_ROW);

// Cuts the text to size - 1 characters and zeroes the rest of the field, so a work table row
// carries no leftover bytes. The explicit length lets text be a view without a terminator.
void put_text(char* field, size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::snprintf(field, size, "%.*s", static_cast<int>(text.size()), text.data());
}

// A stock record by key, from stock.m or (archive) astock.m.
bool stock_of(const std::string& key, stock_row& s, bool archive = false) {
    // The key is padded to its full 22 characters, as the tables hold it: "01AB" is looked up with
    // 18 blanks after it. errcode is put back because a product that is not found is an ordinary
    // answer here.
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-22.22s", key.c_str());
    const int kept = errcode;
    const bool found = FileRead(archive ? ASTOCK_FILE : STOCK_FILE, 2, 'D', 1, k, 0, &s, 0) != 0;
    errcode = kept;
    return found;
}

// The references of the code, in key order.
std::vector<stnsref_row> references_of(const std::string& code) {
    std::vector<stnsref_row> out;
    const int h = FileOpen(NS_REF_FILE, 1);
    if (h < 0) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    // The code is padded to 20 characters, the first part of a reference's key, which goes on with
    // the 22 of the stock key.
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    const int kept = errcode;
    // Only places the read: no reference has a key that is the code alone, so the result is not
    // looked at and the DBI_NEXT reads below deliver the rows from there.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stnsref_row r{};
    // Comparing all 20 characters, blanks included, ends the loop at the first reference of
    // another code, so "ARC1" does not run on into "ARC10".
    while (ARead(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.archive, key, CODE) == 0)
        out.push_back(r);
    errcode = kept;
    return out;
}

// One row for each reference with a stock key, whether or not its product can still be found. The
// list is a snapshot: archive_code builds a new one on every round to show what a run changed.
void build_archive_list(const std::string& code, int list) {
    for (const stnsref_row& r : references_of(code)) {
        const std::string key(field_text(r.stock_key, STOCK_KEY));
        if (rtrim(key).empty()) continue;
        stock_row s{};
        bool instock = stock_of(key, s);
        // The live record is preferred and the archived one only supplies the texts when the live
        // one is gone. With neither, the record is cleared and the row shows blank details.
        // instock keeps the result of the live read alone.
        if (!instock && !stock_of(key, s, true)) s = stock_row{};
        ns_list_row row{};
        put_text(row.stock_key, sizeof row.stock_key, key);
        put_text(row.source, sizeof row.source, key);
        put_text(row.description, sizeof row.description, text_of(s.description, 20));
        put_text(row.archive_date, sizeof row.archive_date, text_of(r.archive_date, 8));
        put_text(row.bin, sizeof row.bin, text_of(s.standard_bin, 10));
        put_text(row.group_a, sizeof row.group_a, text_of(s.pgroup_a, 10));
        put_text(row.group_b, sizeof row.group_b, text_of(s.pgroup_b, 10));
        put_text(row.group_c, sizeof row.group_c, text_of(s.pgroup_c, 10));
        put_text(row.instock, sizeof row.instock, fmsg(instock ? "is_instock" : "not_instock").substr(0, 20));
        // The list is the browse's own: a row it cannot take is only not
        // shown (F12 archives from the references themselves).
        AWrite(list, &row, sizeof row, 0);
    }
}

// Returns 1 to show the row and 0 to hide it. Only a row with an archive date can be hidden, and
// only while hide_archived is set.
int list_filter(const char* row) {
    const auto* r = reinterpret_cast<const ns_list_row*>(row);
    return hide_archived && !text_of(r->archive_date, 10).empty() ? 0 : 1;
}

// Counts through list_filter, so the answer is what the browse would show and not what the table
// holds. archive_code uses it to avoid opening a browse with no visible row.
int rows_shown(int list) {
    int n = 0;
    ns_list_row r{};
    const int kept = errcode;
    for (int mode = DBI_FIRST; ARead(list, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        if (list_filter(reinterpret_cast<const char*>(&r))) ++n;
    errcode = kept;
    return n;
}

// Flips the filter and ends the browse. Key 11 is neither a run nor an exit in archive_code, so
// its loop comes round and opens the list again with the new filter and F11 text.
int toggle_filter_key() {
    hide_archived = !hide_archived;
    BrEnsue(1);
    return 0;
}

// Does no archiving itself: it ends the browse, and archive_code acts on key 12 once browse has
// returned.
int archive_all_key() {
    BrEnsue(1);
    return 0;
}

// The report and log levels; F1 or F9 with both valid.
int ask_report_level(char& rep, char& log) {
    // The form belongs to another application context, so the current one is saved here and
    // restored after the loop. Every way out is a break, which keeps saveapp and restapp paired.
    saveapp();
    setapp("st", "nonstock_archive", 10);
    openform("report_level");
    static char rep_level[2], log_level[2];
    rep_level[0] = log_level[0] = '\0';
    int key = 0;
    for (;;) {
        useform("report_level");
        usefield(1, "rep_level", 0, rep_level, "U1");
        usefield(2, "log_level", 0, log_level, "U1");
        fkeys(fnkey_prompt({"1", "9"}));
        allowkey({1, 9, 0});
        WRecordSourceLocation("NEWGET", "stknsarr", __LINE__);
        key = newget(1, 0);
        allowkey({0});
        // F1 leaves before the levels are checked, so rep and log may come back blank.
        // run_products uses them only when the key returned is 9.
        if (key == 1) break;
        if (rep_level[0] != 'I' && rep_level[0] != 'L') {
            fpopmsg("invalid_rep_level");
            continue;
        }
        if (log_level[0] != 'A' && log_level[0] != 'F') {
            fpopmsg("invalid_log_level");
            continue;
        }
        // Valid levels alone do not start the run: any other key goes round again until F9 or F1.
        if (key == 9) break;
    }
    closform("report_level");
    restapp();
    // After the level form, also when left with F1, the list opens unfiltered again, so products
    // dated by the run are seen with their dates.
    hide_archived = false;
    rep = rep_level[0];
    log = log_level[0];
    return key;
}

// Opens and closes the log around each entry, so it is not held while the clerk answers a prompt.
// It makes syslog_form the current print form, so report printing must select print_form again
// afterwards.
void log_line(const char* section, const std::vector<print_pair>& fields) {
    sysopen();
    useprint("syslog_form");
    printfld_list(section, fields);
    endprint("syslog_form");
    sysclose();
}

// Dates the code's reference of the stock key.
bool mark_reference_archived(const std::string& code, const std::string& stock_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s%-22.22s", code.c_str(), stock_key.c_str());
    stnsref_row r{};
    // A reference that is no longer there counts as done, since nothing is left to date. Any other
    // failed read, such as a locked row, returns false.
    if (!FileRead(NS_REF_FILE, 2, 'D', 1, key, 1, &r, 0)) return errcode == MISSING;
    gettime();
    put_text(r.archive_date, sizeof r.archive_date, std::string(sysdate).substr(0, 8));
    return FileRewrite(NS_REF_FILE, 2, &r) != 0;
}

// Whether a row of the table (by path in the directory of dirkey) refers
// to the product: read by key number keyno from key while belongs holds,
// or, where the table has no such key, every row that belongs; refers says
// whether such a row keeps the product live. A table that is not there
// refers to nothing; the check uses a handle of its own.
template <class Belongs, class Refers>
bool any_row(const char* dirkey, const char* table, int keyno, const std::string& key, int length, Belongs belongs,
             Refers refers) {
    const std::string path = dir_of(dirkey) + table;
    const int kept = errcode;
    if (dbi_exists(path.c_str()) != 1) return false;
    dbi_handle h;
    AOpen(path.c_str(), nullptr, 0, h.out(), 0, 0);
    bool found = false;
    if (h.ok()) {
        std::vector<char> row(static_cast<size_t>(length));
        // A table with fewer keys than keyno is read from its start by key 1. Every row must then
        // be looked at, and belongs picks out the product's rows.
        const bool keyed = keyno <= dbi_keycount(h.get());
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        // A row whose whole key is the key is the one the equal read finds;
        // the next reads go on after it.
        bool have = keyed && ARead(h.get(), DBI_EQUAL, k, keyno, 0, row.data(), length) >= 0;
        while (!found && (have || ARead(h.get(), DBI_NEXT, nullptr, keyed ? keyno : 1, 0, row.data(), length) >= 0)) {
            have = false;
            const bool in = belongs(row.data());
            // In key order the first row that does not belong ends the search. A row that belongs
            // but does not refer, such as the same product in another warehouse, only moves the
            // search on.
            if (keyed && !in) break;
            found = in && refers(row.data());
        }
        h.reset();
    }
    errcode = kept;
    return found;
}

}  // namespace

// Returns blank when nothing keeps the product live, otherwise the message key of the first reason
// met, so the order of the tests decides what the clerk is told. It changes no record; the caller
// acts on the answer.
std::string ns_archive_check(const std::string& stock_key_in) {
    const std::string stock_key = std::string(field_text(stock_key_in.c_str(), STOCK_KEY));
    char padded[STOCK_KEY + 1];
    std::snprintf(padded, sizeof padded, "%-22.22s", stock_key.c_str());
    // The first two characters are the warehouse and the other 20 the product: "01AB" gives "01"
    // and "AB". Some tables below are keyed by product alone and need the warehouse compared
    // separately.
    const std::string warehouse(padded, 2);
    const std::string product = text_of(padded + 2, 20);
    // Another code that has not archived the product yet.
    {
        const int h = FileOpen(NS_REF_FILE, 3);
        int open = 0;
        if (h >= 0) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, padded, STOCK_KEY);
            const int kept = errcode;
            ARead(h, DBI_EQUAL, key, 2, 0, nullptr, 0);
            stnsref_row r{};
            // Reads the references by stock key, across all codes, and stops at two undated ones.
            // One is expected, that of the code being run. If ARC0 and ARC1 both hold 01AB
            // undated, the run of ARC1 gets "archived" and dates only its own reference; a later
            // run of ARC0 then counts one and can go on.
            while (open < 2 && ARead(h, DBI_NEXT, nullptr, 2, 0, &r, sizeof r) >= 0 &&
                   std::memcmp(r.stock_key, padded, STOCK_KEY) == 0)
                if (text_of(r.archive_date, 8).empty()) ++open;
            errcode = kept;
            FileClose(NS_REF_FILE, 3);
        }
        if (open >= 2) return "archived";
    }
    const std::string trimmed_key(rtrim(padded));
    auto key_at = [&](const char* row, size_t offset) { return text_of(row + offset, STOCK_KEY) == trimmed_key; };
    auto any = [](const char*) { return true; };
    // Each group of tables is looked at only when its module is marked as installed. Here key 2
    // finds the product's order lines in all warehouses, and the second test keeps those of this
    // one.
    if (key_text("OP_INSTAL") == "YES" &&
        any_row("OPFILESDD", "opdet.m", 2, product, 899, [&](const char* row) { return text_of(row + 22, 20) == product; },
                [&](const char* row) { return std::memcmp(row + 18, padded, 2) == 0; }))
        return "quote_exists";
    if (key_text("BM_INSTAL") == "YES") {
        if (any_row("BMFILESDD", "bmassh.m", 1, trimmed_key, 388, [&](const char* row) { return key_at(row, 0); }, any))
            return "product_exists";
        if (any_row("BMFILESDD", "bmassd.m", 2, trimmed_key, 268, [&](const char* row) { return key_at(row, 34); },
                    any))
            return "assembly_exists";
        if (any_row("BMFILESDD", "bmwod.m", 2, product, 412,
                    [&](const char* row) { return text_of(row + 20, 20) == product; },
                    [&](const char* row) { return std::memcmp(row + 18, padded, 2) == 0; }))
            return "order_exists";
        if (any_row("WSFILESDD", "wsrouth.m", 1, trimmed_key, 294, [&](const char* row) { return key_at(row, 0); }, any))
            return "route_exists";
    }
    stock_row s{};
    if (stock_of(stock_key, s)) {
        const std::string d = text_of(s.number_of_dp, 1);
        const std::string fallback = key_text("STQTYDEC");
        const std::string digits = !d.empty() ? d : fallback;
        // The product's own number of decimals comes first, then the system default; anything but
        // a digit counts as 0. Quantities are rounded before the test, so with 2 decimals a
        // remainder of 0.004 does not hold the product back but 0.01 does. A negative quantity
        // holds it back too.
        const int dp = !digits.empty() && digits[0] >= '0' && digits[0] <= '9' ? digits[0] - '0' : 0;
        for (double q : {s.units, s.allocated_qty, s.back_order_qty, s.forward_order_qty, s.on_order_qty})
            if (pellround(q, dp) != 0) return "stock_exists";
    }
    return "";
}

namespace {

// Moves the rows of the stock key from the live table to the archive
// table (both in the stock directory); false when a row could not be
// moved.
bool move_rows(const char* live_table, const char* archive_table, const std::string& padded, int length) {
    const std::string dir = dir_of("STFILESDD");
    const std::string live_path = dir + live_table;
    if (dbi_exists(live_path.c_str()) != 1) return true;  // nothing of the product can stand there
    dbi_handle live, archive;
    AOpen(live_path.c_str(), nullptr, 1, live.out(), 1, 0);
    AOpen((dir + archive_table).c_str(), nullptr, 1, archive.out(), 1, 0);
    bool ok = live.ok() && archive.ok();
    if (ok) {
        std::vector<char> row(static_cast<size_t>(length));
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, padded.data(), STOCK_KEY);
        ARead(live.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (ok && ARead(live.get(), DBI_NEXT, nullptr, 1, 1, row.data(), length) >= 0 &&
               std::memcmp(row.data(), padded.data(), STOCK_KEY) == 0) {
            // The live row is erased only once its copy is written, and the first failure of
            // either ends the loop.
            ok = AWrite(archive.get(), row.data(), length, 0) >= 0 && AErase(live.get()) >= 0;
        }
        // The loop ends alike at the last row and at a row someone else holds. A lock has to count
        // as failure, or the product would move with part of its rows left behind.
        if (errcode == LOCKED) ok = false;
    }
    return ok;
}

}  // namespace

// Returns "stock_deleted" on success and a failure's message key otherwise. Every failure returns
// before the commit. An empty code moves the product without dating a reference.
std::string ns_archive_product(const std::string& stock_key, const std::string& code) {
    char padded[STOCK_KEY + 1];
    std::snprintf(padded, sizeof padded, "%-22.22s", stock_key.c_str());
    // The record and every row of it move together or not at all: the
    // archive copy is written before the live row goes.
    dbi_transaction txn;
    FXMarkColumns(STOCK_FILE, -1);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, padded, STOCK_KEY);
    stock_row s{};
    stock_x x{};
    // The record is read together with its extension and both are written to the archive. A record
    // in use is told apart from one that cannot be read, so the clerk knows when a later try may
    // help.
    if (!FileReadx(STOCK_FILE, 2, -1, 'D', 1, key, 1, &s, &x, 0, sizeof s, sizeof x))
        return errcode == LOCKED ? "stock_in_use" : "stock_not_read";
    FXMarkColumns(ASTOCK_FILE, -1);
    if (!FileWritex(ASTOCK_FILE, 2, -1, &s, &x, 0, sizeof s, sizeof x)) return "archive_not_written";
    if (!FileErasex(STOCK_FILE, 2, -1, padded, -1)) return "archive_not_written";
    if (!move_rows("stunitp.m", "astocku.m", padded, 62) || !move_rows("stfdesc.m", "afdesc.m", padded, 96) ||
        !move_rows("sttech.m", "atech.m", padded, 820))
        return "archive_not_written";
    // The reference is dated with the move, so that a run stopped between
    // the two never leaves a moved product that no rerun would date.
    if (!code.empty() && !mark_reference_archived(code, stock_key)) return "reference_not_dated";
    if (txn.commit() < 0) return "archive_not_written";
    FileUnlock(STOCK_FILE, 2);
    return "stock_deleted";
}

namespace {

void print_detail(const status_row& st) {
    // Selected anew for each line because log_line leaves syslog_form current between two
    // products.
    useprint("print_form");
    printfld("detail", "stkey", text_of(st.stock_key, 22), "stdesc", text_of(st.description, 20), "arc_stat",
             fmsg(text_of(st.status, 20)), "del_reason",
             text_of(st.reason, 20).empty() ? std::string() : fmsg(text_of(st.reason, 20)));
}

}  // namespace

// Returns the number of products checked, including those that stayed live; ignored products and
// those no longer in stock are not counted. The selection is only read here, and run_products'
// caller drops it.
int ns_archive_selection(const stnsarch_row& archive, int selection, char rep, char log) {
    const std::string code = text_of(archive.archive, CODE);
    gettime();
    log_line("sys_header", {{"date", sysdate}, {"time", systime}});
    openform("archive_status");
    int job = 0;
    spoolopn(2, fmsg("title"), nullptr, &job);
    useprint("print_form");
    gettime();
    printfld("header", "date", sysdate, "time", systime, "archive", code, "archive_long_desc",
             text_of(archive.long_description, 40));
    int processed = 0;
    status_row r{};
    const int kept = errcode;
    for (int mode = DBI_FIRST; ARead(selection, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) {
        const std::string stock_key(field_text(r.stock_key, STOCK_KEY));
        stock_row s{};
        if (!stock_of(stock_key, s)) continue;  // moved by an earlier run
        status_row st{};
        put_text(st.stock_key, sizeof st.stock_key, stock_key);
        put_text(st.description, sizeof st.description, text_of(s.description, 20));
        putfield("archive_status", "stkey", rtrim(stock_key), "stdesc", text_of(s.description, 20));
        flushscr();
        // Without prompting, at report level L, each product is treated as if F5 had been pressed.
        int answer = 5;
        if (rep == 'I') {
            fkeys(fnkey_prompt({"1", "f5_arch", "f9_ignore"}));
            allowkey({1, 5, 9, 0});
            WRecordSourceLocation("GETKEY", "stknsarr", __LINE__);
            answer = getkey();
            allowkey({0});
        }
        // F1 gives up the rest of the selection only. Products already moved were committed one by
        // one and stay moved, and the report and log are still closed properly below.
        if (answer == 1) break;
        if (answer == 9) {
            put_text(st.status, sizeof st.status, "not_archived");
            print_detail(st);
            log_line("sys_detail", {{"stock_no", std::string(rtrim(stock_key))}, {"stock_desc", text_of(s.description, 20)}});
            continue;
        }
        std::string reason = ns_archive_check(stock_key);
        std::string status = "not_archived";
        if (reason.empty()) {
            reason = ns_archive_product(stock_key, code);
            // "stock_deleted" is the one answer of ns_archive_product that means success; every
            // other one leaves the status at not_archived and is shown as the reason.
            if (reason == "stock_deleted") status = "archived";
        } else if (reason == "archived") {
            // Another code still holds the product undated, so its record stays in live stock and
            // only this code's reference is dated.
            status = "archived";
            reason = mark_reference_archived(code, stock_key) ? "stock_not_deleted" : "reference_not_dated";
        }
        if (status == "not_archived" && rep == 'I') fpopmsg(reason);
        ++processed;
        put_text(st.status, sizeof st.status, status);
        put_text(st.reason, sizeof st.reason, reason);
        // Log level A prints each product that was processed. Level F leaves out the two good
        // outcomes, a moved record and a reference dated while the record stays, and prints the
        // rest.
        if (log == 'A' || (reason != "stock_deleted" && reason != "stock_not_deleted")) print_detail(st);
        log_line("sys_detail", {{"stock_no", std::string(rtrim(stock_key))}, {"stock_desc", text_of(s.description, 20)}});
    }
    errcode = kept;
    useprint("print_form");
    if (processed > 0)
        printfld("count", "counter", std::to_string(processed));
    else
        printtxt("nothing");
    endprint("print_form");
    spoolcl(job);
    closform("archive_status");
    char count[16];
    std::snprintf(count, sizeof count, "%d", processed);
    log_line("sys_tail", {{"qty_archived", count}});
    return processed;
}

namespace {

void run_products(const stnsarch_row& archive, int selection) {
    char rep = 0, log = 0;
    const int key = ask_report_level(rep, log);
    int selected = 0;
    status_row r{};
    const int kept = errcode;
    for (int mode = DBI_FIRST; ARead(selection, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) ++selected;
    errcode = kept;
    // An empty selection, such as F12 on a code whose references are all dated, writes neither
    // report nor log.
    if (key == 9 && selected > 0) ns_archive_selection(archive, selection, rep, log);
}

// A fresh selection table for a run; false when none could be made.
bool new_table(int record_length, char* path, size_t size, int& handle) {
    st_next_temp_file(path, size, record_length, STOCK_KEY, 0, 0);
    if (errcode < 0) {
        fpopmsg("work_table_failed", path, errcode);
        return false;
    }
    st_open_table(&handle, path);
    if (handle < 0) {
        fpopmsg("work_table_failed", path, handle);
        dbi_drop(path, 0, 1);
        return false;
    }
    return true;
}

// False after "selection_write_failed": the run would leave the product
// out of what the clerk chose.
bool add_selection(int selection, const std::string& stock_key) {
    status_row r{};
    put_text(r.stock_key, sizeof r.stock_key, std::string(field_text(stock_key.c_str(), STOCK_KEY)));
    if (AWrite(selection, &r, sizeof r, 0) >= 0) return true;
    fpopmsg("selection_write_failed", std::string(rtrim(stock_key)), errcode);
    return false;
}

// One code: its list, browsed and run until F1.
void archive_code(const stnsarch_row& archive) {
    const std::string code = text_of(archive.archive, CODE);
    hide_archived = false;
    // Each round makes a new list and drops it at the end. Only F1, an empty list or a failed work
    // table leaves the loop.
    for (;;) {
        char list_path[256];
        dbi_handle list;
        if (!new_table(NS_LIST_ROW, list_path, sizeof list_path, *list.out())) return;
        build_archive_list(code, list.get());
        int key = 1;
        if (rows_shown(list.get()) == 0) {
            fpopmsg("no_records");
        } else {
            ns_list_row row{};
            BrFormat(1, fmsg("stkey"), BR_TEXT, 23, 0, row.stock_key);
            BrFormat(2, fmsg("archive_date"), BR_TEXT, 10, 0, row.archive_date);
            BrFormat(3, fmsg("stdesc"), BR_TEXT, 20, 0, row.description);
            BrFormat(4, fmsg("bin"), BR_TEXT, 10, 0, row.bin);
            BrFormat(5, fmsg("stanala"), BR_TEXT, 10, 0, row.group_a);
            BrFormat(6, fmsg("stanalb"), BR_TEXT, 10, 0, row.group_b);
            BrFormat(7, fmsg("stanalc"), BR_TEXT, 10, 0, row.group_c);
            BrFormat(8, fmsg("instock"), BR_TEXT, 20, 0, row.instock);
            BrTitle(fmsg("arrstk_title"));
            BrSelect(0, MOST_SELECTED);
            BrSelrec(list_filter);
            // The text names what F11 will do next: include while archived rows are hidden,
            // exclude while they are shown.
            brmsg(1, fmsg(hide_archived ? "fkey_include" : "fkey_exclude"));
            brfunc(11, toggle_filter_key);
            brfunc(12, archive_all_key);
            char k[RECORD_KEY_MAX + 1] = {};
            key = browse(8, list.get(), k, STOCK_KEY, 1, &row, sizeof row);
        }
        if (key == 9 || key == 12) {
            char selection_path[256];
            dbi_handle selection;
            if (new_table(SELECTION_ROW, selection_path, sizeof selection_path, *selection.out())) {
                bool noted = true;
                if (key == 9) {
                    for (int n = 0; n < MOST_SELECTED && noted; ++n) {
                        // The chosen keys come back in order and the first blank one ends them, so
                        // 3 marked rows stop the loop at n = 3.
                        const std::string chosen(rtrim(brselkey(n)));
                        if (chosen.empty()) break;
                        noted = add_selection(selection.get(), chosen.substr(0, STOCK_KEY));
                    }
                } else {
                    // Takes every undated reference of the code, whatever rows were marked in the
                    // list. Dated ones are left out, so a rerun takes up only what is still open.
                    for (const stnsref_row& r : references_of(code))
                        if (noted && text_of(r.archive_date, 8).empty())
                            noted = add_selection(selection.get(), std::string(field_text(r.stock_key, STOCK_KEY)));
                }
                // If one key could not be noted, nothing is run at all, rather than part of the
                // choice. The table is dropped either way.
                if (noted) run_products(archive, selection.get());
                selection.reset();
                dbi_drop(selection_path, 0, 1);
            }
            // Replaces key 9 or 12 so that the loop goes on to a fresh list after a run.
            key = 0;
        }
        list.reset();
        dbi_drop(list_path, 0, 1);
        if (key == 1) return;
    }
}

}  // namespace

// Leaving a code's list returns to ns_code_loop, and the tables are closed once that loop is over.
int nonstock_archive(program_params) {
    ns_program_start("nonstock_archive");
    ns_code_loop("stknsarr", [](const stnsarch_row& archive) { archive_code(archive); });
    close_all_tables();
    finish(0);
}
