// The contents of a non-stock archive code: its products listed, non-stock
// copies of stock products added, products taken out, a product's record
// enquired; confirming makes the copies and rewrites the references.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/nonstock_archive/archive_contents.h"
#include "stock/nonstock_archive/archive_rows.h"
#include "stock/nonstock_archive/nonstock_archive.h"
#include "stock/nonstock_archive/work_tables.h"
#include "stock/reproduction/reproduction.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "tables/stock.h"
#include "tables/stock_nonstock_archive.h"

namespace {

// Keeps the contents of one archive code on screen through a temporary work table. Each turn of
// the loop in ns_archive_contents builds that table from the references, browses it, then acts on
// what the clerk asked and drops it again. The browse's key functions change the work table or
// note the next step in a shared contents object, reached through a file-level pointer because
// they take no arguments. Confirming goes the other way: the references are erased and written
// back from the work table, and copies of stock products are made on the way. Additions put a
// marked reference on file at once, so leaving without confirming has to erase the marked ones.
constexpr int ASTOCK_FILE = STOCK_ARCHIVE_FILE;
constexpr int STOCK_KEY = 22;
constexpr int CODE = 20;
constexpr int MOST_ADDED = 100;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Clears the field first, so the bytes after the text are zeros and rows built from the same
// values compare equal. Text longer than size - 1 is cut, and the field stays terminated.
void put_text(char* field, size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::snprintf(field, size, "%.*s", static_cast<int>(text.size()), text.data());
}

// Gives exactly 22 characters, blank-filled or cut: "01AB" becomes those four and 18 blanks. Keys
// must pass through here before they are compared with == or memcmp over STOCK_KEY, or equal
// products would look different.
std::string padded_key(const std::string& key) {
    char k[STOCK_KEY + 1];
    std::snprintf(k, sizeof k, "%-22.22s", key.c_str());
    return k;
}

// A blank setting gives an empty string without a slash, so table names then stand alone;
// otherwise the result ends in one slash and a name can be appended directly.
std::string stock_dir() {
    const char* v = syskey_get("STFILESDD", "00");
    std::string d(rtrim(v ? v : ""));
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// The record (with its extension) of the key in stock.m or astock.m.
bool record_of(int file, const std::string& key, stock_row& s, stock_x& x) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", padded_key(key).c_str());
    // A miss is an ordinary answer here, so errcode is put back and callers can probe both files
    // without losing an earlier error.
    const int kept = errcode;
    FXMarkColumns(file, -1);
    const bool found = FileReadx(file, 1, -1, 'D', 1, k, 0, &s, &x, 0, sizeof s, sizeof x) != 0;
    errcode = kept;
    return found;
}

// What the contents screen runs on.
struct contents {
    // Held without trailing blanks; the key builders pad it to 20 characters again.
    std::string code;   // the archive code
    std::string form;
    dbi_handle work;    // the work table
    char work_path[256] = {};
    // Set by the key functions while the browse runs and acted on after it has ended. There is no
    // branch for rebuild: the turn just ends, and the next one loads the table afresh.
    enum class then { none, confirm, rebuild, enquire } next = then::none;
    std::string enquire_key;
    // A change the work table could not take: its confirmation would
    // rewrite the references from a list that is not what the clerk sees.
    bool incomplete = false;
};
// Set for the length of ns_archive_contents and pointing at its local object, so add_filter and
// the key functions may run only inside that call.
contents* current = nullptr;

// Every reference of the code (only the unconfirmed ones when only_marked);
// false when one could not be erased.
bool erase_references(const std::string& code, bool only_marked) {
    const int h = FileOpen(NS_REF_FILE, 2);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    // Positions on the code with no product after it; the NEXT reads then walk its references
    // until the first 20 characters differ.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stnsref_row r{};
    bool ok = true;
    while (ARead(h, DBI_NEXT, nullptr, 1, 1, &r, sizeof r) >= 0 && std::memcmp(r.archive, key, CODE) == 0) {
        if (only_marked && text_of(r.archive_date, 8) != NS_UNCONFIRMED) continue;
        if (AErase(h) < 0) ok = false;
    }
    // A locked reference also ends the loop, which would otherwise look like the normal end of the
    // code's references and leave some behind unreported.
    if (errcode == LOCKED) ok = false;
    return ok;
}

// The confirmation rewrites the references from the work table: a row it
// could not take is told, and the list may not be confirmed.
void work_change_failed(contents& c, const std::string& stock_key) {
    fpopmsg("work_write_failed", std::string(rtrim(stock_key)), errcode);
    c.incomplete = true;
}

// Replaces the row with the same stock key, so loading the same references twice does not double
// them. If the old row cannot be erased the write is not tried, and either failure marks the list
// incomplete.
void write_work_row(contents& c, const ns_list_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row.stock_key, STOCK_KEY);
    ns_list_row old{};
    const int work = c.work.get();
    if ((ARead(work, DBI_EQUAL, key, 1, 1, &old, sizeof old) >= 0 && AErase(work) < 0) ||
        AWrite(work, &row, sizeof row, 0) < 0)
        work_change_failed(c, std::string(row.stock_key, STOCK_KEY));
}

// The key is the product as it stands in the archive, the source the stock product it was copied
// from. When the two are equal, confirm writes a reference and makes no copy.
ns_list_row row_for(const std::string& code, const std::string& key, const std::string& source, const stock_row& s,
                    const std::string& date, const std::string& instock) {
    ns_list_row row{};
    put_text(row.stock_key, sizeof row.stock_key, padded_key(key));
    put_text(row.source, sizeof row.source, padded_key(source));
    put_text(row.description, sizeof row.description, text_of(s.description, 20));
    // The unconfirmed mark becomes a blank date here. Since confirm writes the row's date back to
    // the reference, this is what clears the mark on confirmation.
    put_text(row.archive_date, sizeof row.archive_date, date == NS_UNCONFIRMED ? "" : date);
    put_text(row.bin, sizeof row.bin, text_of(s.standard_bin, 10));
    put_text(row.group_a, sizeof row.group_a, text_of(s.pgroup_a, 10));
    put_text(row.group_b, sizeof row.group_b, text_of(s.pgroup_b, 10));
    put_text(row.group_c, sizeof row.group_c, text_of(s.pgroup_c, 10));
    put_text(row.instock, sizeof row.instock, instock.substr(0, 20));
    char ref[64];
    std::snprintf(ref, sizeof ref, "%-20.20s%-22.22s", code.c_str(), source.c_str());
    put_text(row.reference, sizeof row.reference, ref);
    return row;
}

// The references of the code into the work table.
void load(contents& c) {
    // Adds to the work table without emptying it. add_products relies on this: its new rows have
    // no stock record yet, would be skipped here, and must survive the reload.
    const int h = FileOpen(NS_REF_FILE, 2);
    if (h < 0) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", c.code.c_str());
    const int kept = errcode;
    std::vector<stnsref_row> refs;
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stnsref_row r{};
    while (ARead(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.archive, key, CODE) == 0)
        refs.push_back(r);
    // The scan ends on a failed read by design, so errcode goes back to what it was before the
    // stock files are looked at.
    errcode = kept;
    for (const stnsref_row& ref : refs) {
        const std::string stock_key(field_text(ref.stock_key, STOCK_KEY));
        if (rtrim(stock_key).empty()) continue;
        stock_row s{};
        stock_x x{};
        std::string instock = fmsg("is_instock");
        if (!record_of(STOCK_FILE, stock_key, s, x)) {
            if (!record_of(ASTOCK_FILE, stock_key, s, x)) continue;  // in neither: dropped at the next confirmation
            instock = fmsg("not_instock");
        }
        // A copy carries the key of its original, which becomes the source; a product without one
        // is its own source and so is not copied at confirmation.
        const std::string orig(rtrim(field_text(x.orig_stkey, STOCK_KEY)));
        write_work_row(c, row_for(c.code, stock_key, orig.empty() ? stock_key : orig, s, text_of(ref.archive_date, 8),
                                  instock));
    }
    FileClose(STOCK_FILE, 1);
    FileClose(ASTOCK_FILE, 1);
}

// Walks the whole table to count it, and hides the end-of-file error that finishes the walk.
int rows_in(int work) {
    int n = 0;
    ns_list_row r{};
    const int kept = errcode;
    for (int mode = DBI_FIRST; ARead(work, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) ++n;
    errcode = kept;
    return n;
}

// ---------------------------------------------------------------- adding

bool allow_duplicates = false;

// Offers a stock product (1) or hides it (0) when its source is already in the list. With 01AB-001
// listed as a copy of 01AB, both are hidden if duplicates are off, since 01AB-001 is traced back
// to 01AB. With duplicates on, the product's own key is looked up, so 01AB stays hidden but
// 01AB-001 is offered.
int add_filter(const char* row) {
    const auto* s = reinterpret_cast<const stock_row*>(row);
    // Reads 22 characters from the warehouse onwards, which takes in the product code behind it as
    // one stock key.
    std::string source(field_text(s->warehouse, STOCK_KEY));
    if (!allow_duplicates) {
        stock_x x{};
        stock_row again{};
        if (record_of(STOCK_FILE, source, again, x)) {
            const std::string orig(rtrim(field_text(x.orig_stkey, STOCK_KEY)));
            if (!orig.empty()) source = orig;
        }
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded_key(source).c_str());
    ns_list_row w{};
    const int kept = errcode;
    // Looked up on the second key, which is by source. The first read only sets the position; the
    // comparison after the second tells whether the row found really has this source.
    ARead(current->work.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
    const bool there = ARead(current->work.get(), DBI_NEXT, nullptr, 2, 0, &w, sizeof w) >= 0 &&
                       std::memcmp(w.source, key, STOCK_KEY) == 0;
    errcode = kept;
    return there ? 0 : 1;
}

// The addition browse; true when products were added.
bool add_products(contents& c) {
    allow_duplicates = syskey_yes("STNSDUPS", "00") != 0;
    const int h = FileOpen(STOCK_FILE, 4);
    if (h < 0) return false;
    stock_row s{};
    BrFormat(1, fmsg("stkey"), BR_TEXT, 23, 0, s.warehouse);
    BrFormat(2, fmsg("stdesc"), BR_TEXT, 21, 0, s.description);
    BrFormat(3, fmsg("bin"), BR_TEXT, 11, 0, s.standard_bin);
    BrFormat(4, fmsg("stanala"), BR_TEXT, 11, 0, s.pgroup_a);
    BrFormat(5, fmsg("stanalb"), BR_TEXT, 11, 0, s.pgroup_b);
    BrFormat(6, fmsg("stanalc"), BR_TEXT, 11, 0, s.pgroup_c);
    BrTitle(fmsg("arradd_title"));
    BrSelect(0, MOST_ADDED);
    BrSelrec(add_filter);
    char key[RECORD_KEY_MAX + 1] = {};
    // Anything but F9 adds nothing, and the products marked so far are ignored.
    if (browse(6, h, key, STOCK_KEY, 1, &s, sizeof s) != 9) return false;
    std::vector<std::string> marked;
    // The same limit as given to BrSelect; a blank key ends the marked products earlier.
    for (int n = 0; n < MOST_ADDED; ++n) {
        const std::string k(rtrim(brselkey(n)));
        if (k.empty()) break;
        marked.push_back(padded_key(k));
    }
    const int refs = FileOpen(NS_REF_FILE, 4);
    for (const std::string& source : marked) {
        stock_row src{};
        stock_x x{};
        if (!record_of(STOCK_FILE, source, src, x)) continue;
        char code[STOCK_KEY + 1];
        std::snprintf(code, sizeof code, "%s", source.c_str());
        // Turns the source into the code it will have in the archive. With the suffix format -###
        // a product no reference names keeps its code and is only linked, while a referenced 01AB
        // becomes 01AB-001, or 01AB-008 when 007 is the highest number in use.
        ns_next_code(code, nullptr, nullptr);
        write_work_row(c, row_for(c.code, code, source, src, "", ""));
        stnsref_row r{};
        std::snprintf(r.archive, sizeof r.archive + 1, "%-20.20s", c.code.c_str());
        std::snprintf(r.stock_key, sizeof r.stock_key, "%-22.22s", code);
        std::snprintf(r.archive_date, sizeof r.archive_date, "%s", NS_UNCONFIRMED);
        char rk[RECORD_KEY_MAX + 1] = {};
        std::snprintf(rk, sizeof rk, "%-20.20s%-22.22s", c.code.c_str(), code);
        stnsref_row existing{};
        const int kept = errcode;
        // The reference is written inside the loop because ns_next_code numbers by the references
        // on file. If 01AB and 01AB-003 are both marked and 007 is the highest, the first takes
        // 008, and that reference must exist for the second to get 009. An existing reference is
        // left as it is, with its date.
        if (refs >= 0 && ARead(refs, DBI_EQUAL, rk, 1, 0, &existing, sizeof existing) < 0 &&
            AWrite(refs, &r, sizeof r, 0) < 0)
            fpopmsg("error_writing_ref", errcode);
        errcode = kept;
    }
    FileClose(NS_REF_FILE, 4);
    load(c);
    return true;
}

// ---------------------------------------------------------------- keys

ns_list_row* browsed = nullptr;

// Ends the list browse either way, because the addition browse has set columns and a title of its
// own. Products added are confirmed at once, together with the rest of the list; otherwise the
// list is only built again.
int key_add() {
    current->next = add_products(*current) ? contents::then::confirm : contents::then::rebuild;
    BrEnsue(1);
    return 0;
}

int key_enquire() {
    // Copied out because the row being browsed is gone by the time the enquiry runs.
    current->enquire_key = std::string(browsed->stock_key, STOCK_KEY);
    current->next = contents::then::enquire;
    BrEnsue(1);
    return 0;
}

// Takes the product out of the archive: a non-stock copy goes with its
// record (when the checks of a deletion allow it), any other product only
// leaves the archive.
int key_remove() {
    contents& c = *current;
    const std::string key(browsed->stock_key, STOCK_KEY);
    stock_row s{};
    stock_x x{};
    // A product whose record lies in the archive stock file cannot be taken out; the browse goes
    // on and nothing has changed.
    if (record_of(ASTOCK_FILE, key, s, x)) {
        fpopmsg("restore_first", rtrim(key));
        BrEnsue(0);
        return 0;
    }
    // 2 means a numbered code on a referenced base, such as 01LAMP/42X under the format /##X.
    // Other products skip the deletion and lose just their place in the list.
    if (ns_code_parse(key.c_str(), nullptr, nullptr) == 2 && record_of(STOCK_FILE, key, s, x)) {
        // The record goes through the deletion of stock record maintenance,
        // with its checks, in a transaction of its own.
        static stkcr_state st;
        // The state is static and keeps its values between calls, so it must be reset before each
        // deletion.
        st = stkcr_state{};
        saveapp();
        dbi_transaction txn;
        stkcr_start(st, "ALL", "");
        st.nonstock_caller = true;
        // The first two characters are the warehouse, the rest the product: 01LAMP/42X is passed
        // as 01 and LAMP/42X.
        const bool taken = stkcr_take_record(st, key.substr(0, 2).c_str(), std::string(rtrim(key.substr(2))).c_str());
        // The commit hangs on all three: the record was taken, it exists, and the deletion check
        // answered -1. Otherwise the transaction is left uncommitted and the product stays in the
        // list.
        const bool deleted = taken && st.exists && st_delete_check(st, 0) == -1;
        if (deleted) txn.commit();
        // The maintenance forms are closed before the saved context returns, and then the contents
        // form is opened again for the browse behind it.
        closeall_forms();
        restapp();
        openform(c.form.c_str());
        if (!deleted) {
            BrEnsue(-1);
            return 0;
        }
    }
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), STOCK_KEY);
    ns_list_row row{};
    // The row has to go before the confirmation that follows. Left in the table, it would have its
    // reference written back, and a copy just deleted would be made again from its source.
    if (ARead(c.work.get(), DBI_EQUAL, k, 1, 1, &row, sizeof row) >= 0 && AErase(c.work.get()) < 0)
        work_change_failed(c, key);
    c.next = contents::then::confirm;
    BrEnsue(1);
    return 0;
}

// The references rewritten from the work table and the copies made: one
// transaction, so that the archive never keeps half its contents.
void confirm(contents& c) {
    if (c.incomplete) {
        fpopmsg("work_incomplete", c.code);
        return;
    }
    dbi_transaction txn;
    // All references of the code go first, confirmed or not, and the loop writes back one for each
    // row. What is not in the work table thereby leaves the archive. Each return before the commit
    // leaves the transaction uncommitted.
    if (!erase_references(c.code, false)) {
        fpopmsg("error_writing_ref", errcode);
        return;
    }
    const int refs = FileOpen(NS_REF_FILE, 2);
    ns_list_row row{};
    const int kept = errcode;
    for (int mode = DBI_FIRST; ARead(c.work.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        const std::string key(row.stock_key, STOCK_KEY);
        const std::string source(row.source, STOCK_KEY);
        stock_row s{};
        stock_x x{};
        // The product groups hold ten characters, so the code is compared by its first ten: ARC1
        // with six blanks, or WINTERSTOC for a code WINTERSTOCK.
        const std::string prefix = padded_key(c.code).substr(0, 10);
        if (key != source) {
            // A copy with no stock record is made new. One that exists is replaced from its source
            // only while all three of its groups carry the archive code; with any other group it
            // keeps its record as it stands.
            if (!record_of(STOCK_FILE, key, s, x)) {
                ns_stock_copy(key, source, false);
            } else if (padded_key(text_of(s.pgroup_a, 10)).substr(0, 10) == prefix &&
                       padded_key(text_of(s.pgroup_b, 10)).substr(0, 10) == prefix &&
                       padded_key(text_of(s.pgroup_c, 10)).substr(0, 10) == prefix) {
                ns_stock_copy(key, source, true);
            }
        }
        stnsref_row r{};
        std::snprintf(r.archive, sizeof r.archive + 1, "%-20.20s", c.code.c_str());
        std::snprintf(r.stock_key, sizeof r.stock_key, "%s", key.c_str());
        std::snprintf(r.archive_date, sizeof r.archive_date, "%s", text_of(row.archive_date, 8).c_str());
        if (refs < 0 || AWrite(refs, &r, sizeof r, 0) < 0) {
            fpopmsg("error_writing_ref", errcode);
            return;
        }
    }
    errcode = kept;
    txn.commit();
}

}  // namespace

// Returns -1 when the copy is made and 0 otherwise, including when the source is not in stock. The
// record, its extension and the side tables belong to one transaction, so a failure part way
// returns without committing.
int ns_stock_copy(const std::string& target_in, const std::string& source_in, bool replace) {
    const std::string target = padded_key(target_in), source = padded_key(source_in);
    if (target == source) return 0;  // never copied onto itself
    stock_row s{};
    stock_x x{};
    if (!record_of(STOCK_FILE, source, s, x)) return 0;
    dbi_transaction txn;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, target.data(), STOCK_KEY);
    if (replace) {
        stock_row old{};
        stock_x oldx{};
        FXMarkColumns(STOCK_FILE, -1);
        // Returns only when an old record was found and could not be erased; when there is none to
        // replace, the copy goes on as a new one.
        if (FileReadx(STOCK_FILE, 2, -1, 'D', 1, k, 1, &old, &oldx, 0, sizeof old, sizeof oldx) &&
            !FileErasex(STOCK_FILE, 2, -1, target.c_str(), -1))
            return 0;
    }
    stock_row_key_set(s, target.c_str());
    // Filled only when blank, so a copy of a copy keeps pointing to the first product, which load
    // and add_filter use as the source.
    if (rtrim(field_text(x.orig_stkey, STOCK_KEY)).empty()) put_text(x.orig_stkey, sizeof x.orig_stkey, source);
    st_copy_rules rules;
    rules.copy_costs = syskey_yes("STCOPYSTDC", "00") != 0;
    rules.copy_alternatives = syskey_yes("STCOPYALTS", "00") != 0;
    st_copy_reset(s, x, rules);
    FXMarkColumns(STOCK_FILE, -1);
    if (!FileWritex(STOCK_FILE, 2, -1, &s, &x, 0, sizeof s, sizeof x)) return 0;
    // The unit conversions, foreign descriptions and technical pages.
    struct side {
        const char* table;
        int length;
        int rest;  // key characters after the stock key
    };
    // The full key of a row is the 22 characters of the stock key plus the rest given here, 35 for
    // stunitp.m, 32 for stfdesc.m and 25 for sttech.m. The lengths are those of whole rows and
    // must agree with the tables.
    for (const side& t : {side{"stunitp.m", 62, 13}, side{"stfdesc.m", 96, 10}, side{"sttech.m", 820, 3}}) {
        const std::string path = stock_dir() + t.table;
        dbi_handle from, to;
        AOpen(path.c_str(), nullptr, 1, from.out(), 1, 0);
        AOpen(path.c_str(), nullptr, 1, to.out(), 1, 0);
        bool ok = from.ok() && to.ok();
        std::vector<std::vector<char>> rows;
        if (ok) {
            std::vector<char> row(static_cast<size_t>(t.length));
            char sk[RECORD_KEY_MAX + 1] = {};
            std::memcpy(sk, source.data(), STOCK_KEY);
            ARead(from.get(), DBI_EQUAL, sk, 1, 0, nullptr, 0);
            while (ARead(from.get(), DBI_NEXT, nullptr, 1, 0, row.data(), t.length) >= 0 &&
                   std::memcmp(row.data(), source.data(), STOCK_KEY) == 0)
                rows.push_back(row);
        }
        for (std::vector<char>& row : rows) {
            // Only the stock key part changes; the rest of the key and the data move over
            // untouched.
            std::memcpy(row.data(), target.data(), STOCK_KEY);
            char tk[RECORD_KEY_MAX + 1] = {};
            std::memcpy(tk, row.data(), static_cast<size_t>(STOCK_KEY + t.rest));
            std::vector<char> old(static_cast<size_t>(t.length));
            // A row already standing under the target with the same full key is erased first, so
            // the write does not meet a duplicate.
            if (ARead(to.get(), DBI_EQUAL, tk, 1, 1, old.data(), t.length) >= 0 && AErase(to.get()) < 0) ok = false;
            if (ok && AWrite(to.get(), row.data(), t.length, 0) < 0) ok = false;
        }
        if (!ok) return 0;
    }
    return txn.commit() < 0 ? 0 : -1;
}

// Runs until F1, F9 or a failed work table ends it, and returns -1 in each case. Other actions
// start a new turn, so the list shown comes from the references as they are on file after the last
// action.
int ns_archive_contents(const stnsarch_row& archive, const char* form) {
    contents c;
    c.code = text_of(archive.archive, CODE);
    c.form = form;
    current = &c;
    for (bool again = true; again;) {
        st_next_temp_file(c.work_path, sizeof c.work_path, NS_LIST_ROW, STOCK_KEY, 24, STOCK_KEY);
        if (errcode < 0) {
            fpopmsg("work_table_failed", c.work_path, errcode);
            break;
        }
        st_open_table(c.work.out(), c.work_path);
        if (!c.work.ok()) {
            fpopmsg("work_table_failed", c.work_path, c.work.get());
            // The file has been created by now, so it is dropped even though it could not be
            // opened.
            dbi_drop(c.work_path, 0, 1);
            break;
        }
        c.incomplete = false;
        load(c);
        c.next = contents::then::none;
        int key = 0;
        if (rows_in(c.work.get()) == 0) {
            // An empty archive opens the addition at once; what it adds is
            // confirmed in the browse that follows, or dropped with F1.
            add_products(c);
            // Nothing was added, so this counts as F1 and no empty browse is shown.
            if (rows_in(c.work.get()) == 0) key = 1;
        }
        if (key == 0) {
            ns_list_row row{};
            BrFormat(1, fmsg("stkey"), BR_TEXT, 23, 0, row.stock_key);
            BrFormat(2, fmsg("stdesc"), BR_TEXT, 20, 0, row.description);
            BrFormat(3, fmsg("archive_date"), BR_TEXT, 10, 0, row.archive_date);
            BrFormat(4, fmsg("bin"), BR_TEXT, 10, 0, row.bin);
            BrFormat(5, fmsg("stanala"), BR_TEXT, 10, 0, row.group_a);
            BrFormat(6, fmsg("stanalb"), BR_TEXT, 10, 0, row.group_b);
            BrFormat(7, fmsg("stanalc"), BR_TEXT, 10, 0, row.group_c);
            BrFormat(8, fmsg("instock"), BR_TEXT, 20, 0, row.instock);
            BrTitle(fmsg("arrmnt_title"));
            brmsg(1, fmsg("brfunction"));
            browsed = &row;
            brfunc(5, key_remove);
            brfunc(8, key_add);
            brfunc(11, key_enquire);
            char k[RECORD_KEY_MAX + 1] = {};
            key = browse(8, c.work.get(), k, STOCK_KEY, 1, &row, sizeof row);
            browsed = nullptr;
        }
        // The test on next keeps this to a plain F1; a browse ended by a key function has its own
        // step to carry out below.
        if (key == 1 && c.next == contents::then::none) {
            // Products added but never confirmed do not stay.
            if (!erase_references(c.code, true)) fpopmsg("error_writing_ref", errcode);
            again = false;
        } else if (key == 9 || c.next == contents::then::confirm) {
            confirm(c);
            // F9 leaves the archive after confirming, while an addition or removal comes back to
            // the refreshed list.
            again = key != 9;
        } else if (c.next == contents::then::enquire) {
            closform(c.form.c_str());
            stock_row s{};
            stock_x x{};
            // The enquiry has to be told which file holds the record, so the archive stock file is
            // tried first and closed again before the maintenance program starts.
            const bool archived = record_of(ASTOCK_FILE, c.enquire_key, s, x);
            FileClose(ASTOCK_FILE, 1);
            {
                const app_context_scope app("st", "st_stock_maint", 10);
                st_stock_maint(archived ? "ARCHIVE" : "ALL", "ENQ", c.enquire_key.substr(0, 2).c_str(),
                               std::string(rtrim(c.enquire_key.substr(2))).c_str(), "EXTERNAL", "");
            }
            openform(c.form.c_str());
            // The form was closed for the enquiry and comes back without its contents, so the
            // archive fields are put on it again.
            ns_put_archive_fields(archive, c.form.c_str());
        }
        // The handle is released before the table under it is dropped; the next turn makes a new
        // one.
        c.work.reset();
        dbi_drop(c.work_path, 0, 1);
    }
    FileClose(NS_REF_FILE, 2);
    // The object it points to ends with this call.
    current = nullptr;
    return -1;
}

// Runs the contents screen for each archive code the code loop hands over, and closes the tables
// once that loop is left.
int ns_archive_maint(program_params) {
    ns_program_start("nonstock_arch_maint");
    ns_code_loop("stknsmnt", [](const stnsarch_row& archive) { ns_archive_contents(archive, "main"); });
    close_all_tables();
    finish(0);
}
