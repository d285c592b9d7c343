// Debit note posting: the confirmed batch becomes purchase ledger
// transaction rows (plinv.m) with its nominal analysis taken from the 'T'
// coding of its lines, under a purchase ledger batch number (PLLASTINV)
// and a debit note number (POLASTDBN), and its header is marked posted.
// Everything is written in the caller's transaction, so that a posting
// that fails leaves nothing once the caller aborts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/orders/our_references/our_references.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "tables/common_browses.h"
#include "extensions/purchasing.h"
#include "records/access/extension_engine.h"
#include "tables/purchase_ledger_items.h"
#include "tables/purchase_orders.h"

// A negative result means the counter could not be read. Otherwise the callers below change the
// value in row and rewrite it, or unlock sysdir if they give up.
int podeb_counter_read(int sysdir, const char* name, sysdir_rec& row);

namespace {

constexpr int PLINV_FILE = 208;
constexpr int POHEAD_FILE = 48;
// Highest number of both series: numbers are printed as four digits, in the counters as well as in
// the ledger's keys and references. It also bounds the searches, so that each number is tried at
// most once.
constexpr int SERIES_TOP = 9999;
constexpr int ROW_LINES = 10;

// slot() reaches the columns by fixed strides, which start_row and podeb_post_batch repeat as
// plain numbers. These checks stop the build if the record layout moves away from them, so a
// changed width has to be changed in all three places.
static_assert(offsetof(plinv_row, account_2) - offsetof(plinv_row, account_1) == 18);
static_assert(offsetof(plinv_row, narrative_2) - offsetof(plinv_row, narrative_1) == 32);
static_assert(offsetof(plinv_row, analysis1_2) - offsetof(plinv_row, analysis1_1) == 12);
static_assert(offsetof(plinv_row, analysis2_2) - offsetof(plinv_row, analysis2_1) == 12);
static_assert(offsetof(plinv_row, value_2) - offsetof(plinv_row, value_1) == 8);
static_assert(offsetof(plinv_row, base_value_2) - offsetof(plinv_row, base_value_1) == 8);
static_assert(offsetof(plinv_row, vat_class_2) - offsetof(plinv_row, vat_class_1) == 2);
static_assert(offsetof(plinv_row, vat_code_2) - offsetof(plinv_row, vat_code_1) == 4);
// The checks above cover only the step from column 1 to column 2; this one shows that the accounts
// keep their stride through to the tenth.
static_assert(offsetof(plinv_row, account_10) == offsetof(plinv_row, account_1) + 9 * 18);

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The column of analysis line n (0 to 9) of a row: the columns of one
// kind stand at a fixed stride from the first.
char* slot(plinv_row& row, size_t first, size_t stride, int n) {
    return reinterpret_cast<char*>(&row) + first + stride * static_cast<size_t>(n);
}

// One analysis entry: a coding row of the batch.
struct entry {
    std::string analysis1, analysis2, account, vat_code, line_key;
    char vat_class = ' ';
    double value = 0, base_value = 0;
    double non_recov = 0;  // non-recoverable VAT, in the supplier's currency
};

// The coding rows are read through their own slot, so that the walk over
// the batch's rows never loses its place.
constexpr int CODING_EXT_SLOT = 3;

// The non-recoverable VAT of a coding row (its extension column).
double coding_non_recov(const ponlcode_row& row) {
    char key[64];
    std::snprintf(key, sizeof key, "%.*s", PONL_KEY_LENGTH, row.coding_key);
    ponlcode_row stored{};
    ponlcode_ext x{};
    FXMarkColumns(PONL_FILE, -1);
    if (!FileReadx(PONL_FILE, CODING_EXT_SLOT, -1, 'D', 1, key, 0, &stored, &x, 0, sizeof stored, sizeof x) ||
        errcode < 0)
        return 0;
    return x.non_recov_vat;
}

// The entries of the batch's coding rows, in coding key order. A row
// whose debit line is gone is left out ("debit_read_failed").
std::map<std::string, entry> build_analysis(const char* batch, int details) {
    std::map<std::string, entry> list;
    const int coding = FileOpen(PONL_FILE, 2);
    if (coding < 0) return list;
    char key[64];
    std::snprintf(key, sizeof key, "T%-4.4s", batch);
    const std::string prefix = key;
    ponlcode_row row{};
    // Only sets the position: the key is just the prefix, so no row is asked for and the result is
    // not looked at. The loop then reads forward and stops at the first row outside the prefix.
    ARead(coding, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(coding, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) == 0) {
        char line_key[16];
        // A coding key is 'T', the batch in four characters, then the twelve characters that find
        // the debit line through index 2.
        std::snprintf(line_key, sizeof line_key, "%.12s", row.coding_key + 5);
        podbdet_row line{};
        if (ARead(details, DBI_EQUAL, line_key, 2, 0, &line, sizeof line) < 0 ||
            std::strncmp(line.batch, batch, 4) != 0) {
            fpopmsg("debit_read_failed", line_key);
            continue;
        }
        const podeb_settings& s = podeb_config();
        // With da0370 off the amount stays zero, so neither the conversion below nor the pair of
        // extra entries takes place.
        const double non_recov = s.da0370 ? coding_non_recov(row) : 0;
        // The non-recoverable share in the base currency. A debit's share
        // is negative, and is converted all the same: its ledger entries
        // would otherwise carry a value without a base value.
        double converted = 0;
        if (non_recov != 0) {
            podbdet_x x{};
            if (s.da0659) podeb_line_read_x(line, x);
            converted = podeb_rates(line, x).to_base(non_recov, s.local_dp);
        }
        const std::string coding_key(row.coding_key, PONL_KEY_LENGTH);
        entry& e = list[coding_key];
        e.value += row.value;
        e.base_value += row.base_value;
        e.non_recov += non_recov;
        e.analysis1 = text_of(row.job_code, sizeof row.job_code);
        e.analysis2 = text_of(row.job_expense_code, sizeof row.job_expense_code);
        e.account = text_of(row.account, sizeof row.account);
        e.vat_code = text_of(line.vat_code, sizeof line.vat_code);
        e.vat_class = line.vat_class[0] ? line.vat_class[0] : ' ';
        // The line's own key begins at its batch field and runs on over the fields that follow it,
        // hence the length greater than the batch. Posting reads the line again by this key,
        // through index 1.
        e.line_key.assign(line.batch, PODEB_KEY_LENGTH);
        if (non_recov == 0) continue;
        // The non-recoverable VAT moves from the VAT code's debit account to
        // its credit account: one entry each, beside the coding row's.
        const struct {
            char side;
            const char* account;
            size_t width;
            double sign;
        } sides[] = {{'D', line.debit_account, sizeof line.debit_account, 1},
                     {'C', line.credit_account, sizeof line.credit_account, -1}};
        for (const auto& side : sides) {
            char key13[64];
            // The key is the first 13 characters of the coding key, the side letter and the
            // account padded to 16. Coding rows that agree in those 13 characters and in the
            // account therefore add up in one entry instead of making one each.
            std::snprintf(key13, sizeof key13, "%13.13s%c%-16.16s", coding_key.c_str(), side.side,
                          text_of(side.account, side.width).c_str());
            const bool known = list.count(key13) != 0;
            // Inserting into a std::map leaves references to its other elements valid, so e can
            // still be copied from after this.
            entry& nr = list[key13];
            if (!known) {
                // A new entry takes over the coding row's analysis codes, VAT code, class and line
                // key, so that it is posted by the same debit line. The amounts are cleared first,
                // since only the moved VAT belongs here.
                nr = e;
                nr.value = nr.base_value = nr.non_recov = 0;
                nr.account = text_of(side.account, side.width);
            }
            // The two sides cancel out, so the document totals do not change. For a
            // non-recoverable 20.00 worth 25.00 in base currency, the 'D' entry gets value 20,
            // base 25 and non_recov -20, and the 'C' entry gets -20, -25 and +20.
            nr.base_value += side.sign * converted;
            nr.value += side.sign * non_recov;
            nr.non_recov -= side.sign * non_recov;
        }
    }
    return list;
}

// The debit note numbers the purchase ledger already carries ("DBnnnn" at
// the head of a reference).
std::set<std::string> debit_numbers_used(int plinv) {
    std::set<std::string> used;
    plinv_row row{};
    char key[64] = "";
    if (ARead(plinv, DBI_FIRST, key, 1, 0, &row, sizeof row) < 0) return used;
    do {
        if (std::strncmp(row.document_key + 14, "DB", 2) == 0) used.insert(std::string(row.document_key + 14, 6));
    } while (ARead(plinv, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0);
    return used;
}

// Collects the rows of one document at a time and writes them when it ends. The caller sets rates
// before start_row, then calls document_header, fills the columns of row and counts them in lines;
// end_document writes everything and leaves the writer ready for the next document.
struct document_writer {
    int plinv = -1;
    std::string pl_batch, supplier, debit_no, effective, due, year;
    plsupp_row supplier_row{};
    bool supplier_found = false;
    int sysdir = -1;
    // Documents begun so far in this posting. It is never reset, as it forms the suffix of the
    // reference: "DB0007-1", "DB0007-2".
    int counter = 0;
    std::vector<plinv_row> rows;  // of the document being written
    std::vector<plinv_x> row_xs;  // and their extension columns
    plinv_row row{};
    plinv_x x{};
    podbdet_x rates{};            // of the document, with rate records
    int lines = 0;
    double total_value = 0, total_base = 0;
    // Stays set once any row could not be written; podeb_post_batch looks at it after the last
    // document and returns before the commit.
    bool failed = false;

    // Clears the whole row, including the fields set by document_header, which has to be called
    // again after it. The exchange columns are copied from rates as they stand at this moment.
    void start_row() {
        row = plinv_row{};
        x = plinv_x{};
        x.exrate1 = rates.exrate1;
        x.exrate2 = rates.exrate2;
        std::memcpy(x.exop1, rates.exop1, sizeof x.exop1);
        std::memcpy(x.exop2, rates.exop2, sizeof x.exop2);
        field_set(row.doc_date, sysdate);
        field_set(row.due_date, due);
        field_set(row.effective_date, effective);
        field_set(row.blank_1070, std::string(8, ' '));
        field_set(row.flag_1080, "N");
        field_set(row.flag_1104, "N");
        field_set(row.flag_1255, "n");
        field_set(row.user_code, ch_getuser());
        field_set(row.created_date, sysdate);
        field_set(row.created_time, systime);
        char y[8];
        std::snprintf(y, sizeof y, "%4d", year_fix(std::atoi(year.c_str())));
        field_set(row.fin_year, y);
        for (int n = 0; n < ROW_LINES; ++n) {
            field_set(slot(row, offsetof(plinv_row, account_1), 18, n), 17, "");
            field_set(slot(row, offsetof(plinv_row, narrative_1), 32, n), 31, std::string(30, ' '));
        }
        lines = 0;
    }

    // Stores the finished row with its extension columns at the same index, which end_document
    // relies on, and opens an empty one.
    void put_row() {
        rows.push_back(row);
        row_xs.push_back(x);
        start_row();
    }

    // Writes the rows of the document, each numbered and carrying the
    // document's totals.
    void end_document(const std::string& reference, const std::string& our_ref) {
        if (lines > 0) put_row();
        int number = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            plinv_row& r = rows[i];
            char key[64];
            std::snprintf(key, sizeof key, "PI%-4.4s%-8.8s%-10.10s/%03d", pl_batch.c_str(), supplier.c_str(),
                          reference.c_str(), ++number);
            field_set(r.document_key, key);
            field_set(r.our_reference, our_ref);
            r.total_value = total_value;
            r.total_base = total_base;
            FXMarkColumns(PLINV_FILE, -1);
            if (!FileWritex(PLINV_FILE, 1, -1, &r, &row_xs[i], 0, sizeof r, sizeof row_xs[i]) || errcode < 0)
                failed = true;
        }
        rows.clear();
        row_xs.clear();
        total_value = total_base = 0;
    }

    // The three header fields and the rate of a document of order.
    void document_header(const std::string& order, double rate) {
        pohead_row head{};
        char key[64];
        std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
        const int h = FileOpen(POHEAD_FILE, 1);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0) {
            field_set(row.supplier_name, text_of(head.supplier_no, sizeof head.supplier_no));
            field_set(row.alpha, text_of(head.order_alpha, sizeof head.order_alpha));
            field_set(row.currency, text_of(head.currency_code, sizeof head.currency_code));
        } else {
            field_set(row.supplier_name, text_of(supplier_row.name, sizeof supplier_row.name));
            field_set(row.alpha, text_of(supplier_row.alpha, sizeof supplier_row.alpha));
            field_set(row.currency, text_of(supplier_row.currency, sizeof supplier_row.currency));
        }
        row.exchange_rate = rate;
    }
};

// Returns whether the batch has a line whose origin is not 'A', and copies the first such line
// out; any tells whether it has lines at all. first_generated is left untouched when the result is
// false.
bool lines_of(const char* batch, int details, podbdet_row& first_generated, bool& any) {
    char key[64];
    std::snprintf(key, sizeof key, "%-4.4s", batch);
    podbdet_row line{};
    bool found = false;
    any = false;
    ARead(details, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(details, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 && std::strncmp(line.batch, key, 4) == 0) {
        any = true;
        if (!found && line.line_origin[0] != 'A') {
            first_generated = line;
            found = true;
        }
    }
    return found;
}

}  // namespace

// Draws the next purchase ledger batch number into batch, which needs room for five characters.
// PLLASTINV holds the last number given, so the search starts one above it. False means that no
// number was drawn.
bool podeb_next_pl_batch(char* batch) {
    const int sysdir = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
    // A store that gives way to another writer reads the counter again.
    return take_giving_way([&] {
        sysdir_rec row{};
        if (sysdir < 0 || podeb_counter_read(sysdir, "PLLASTINV", row) < 0) {
            fpopmsg("syskey_not_found", "PLLASTINV");
            return 0;
        }
        const int plinv = FileOpen(PLINV_FILE, 1);
        long n = std::atol(std::string(field_text(row.value)).c_str());
        bool found = false;
        for (int tries = 0; tries < SERIES_TOP && !found; ++tries) {
            // Steps before testing and wraps at the top: 41 gives 42, 9999 gives 1, and a value of
            // zero or one that is not a number gives 1 as well.
            n = n >= 1 && n < SERIES_TOP ? n + 1 : 1;
            char key[64];
            std::snprintf(key, sizeof key, "PI%04ld", n);
            plinv_row held{};
            found = true;
            if (plinv >= 0) {
                // Looks for any document under this batch number: positions on the bare "PI0042"
                // and checks whether the next row begins with it. If so, the number is taken and
                // the search goes on to 43.
                ARead(plinv, DBI_EQUAL, key, 1, 0, nullptr, 0);
                if (ARead(plinv, DBI_NEXT, key, 1, 0, &held, sizeof held) >= 0 &&
                    std::strncmp(held.document_key, key, 6) == 0)
                    found = false;
            }
        }
        if (!found) {
            dbi_unlock(sysdir, 0);
            fpopmsg("numbers_exhausted", "PLLASTINV");
            return 0;
        }
        char value[16];
        std::snprintf(value, sizeof value, "%04ld", n);
        field_set(row.value, value);
        const int written = give_way_when_locked(sysdir, dbi_rewrt(sysdir, &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir, 0);
        if (written < 0) return 0;
        std::memcpy(batch, value, 4);
        batch[4] = '\0';
        return 1;
    }) == 1;
}

// Draws the next free debit note number into number, as "DB0007", which needs room for seven
// characters. Unlike PLLASTINV, POLASTDBN holds the number to try first, so it is tested before
// any step is made.
bool podeb_next_debit_no(char* number) {
    const int sysdir = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
    // A store that gives way to another writer reads the counter again.
    return take_giving_way([&] {
        sysdir_rec row{};
        if (sysdir < 0 || podeb_counter_read(sysdir, "POLASTDBN", row) < 0) {
            fpopmsg("syskey_not_found", "POLASTDBN");
            return 0;
        }
        const int plinv = FileOpen(PLINV_FILE, 1);
        const std::set<std::string> used = plinv >= 0 ? debit_numbers_used(plinv) : std::set<std::string>{};
        long n = std::atol(std::string(field_text(row.value)).c_str());
        if (n < 1 || n > SERIES_TOP) n = 1;
        bool found = false;
        char candidate[8] = "";
        for (int tries = 0; tries < SERIES_TOP && !found; ++tries) {
            std::snprintf(candidate, sizeof candidate, "DB%04ld", n);
            found = used.count(candidate) == 0;
            if (!found) n = n < SERIES_TOP ? n + 1 : 1;
        }
        if (!found) {
            dbi_unlock(sysdir, 0);
            fpopmsg("numbers_exhausted", "POLASTDBN");
            return 0;
        }
        char value[16];
        // Stores the number after the one taken. With 0007 in the counter and DB0007 already in
        // the ledger, DB0008 is given out and 0009 stored; after 9999 the counter goes back to
        // 0001.
        std::snprintf(value, sizeof value, "%04ld", n < SERIES_TOP ? n + 1 : 1);
        field_set(row.value, value);
        const int written = give_way_when_locked(sysdir, dbi_rewrt(sysdir, &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir, 0);
        if (written < 0) return 0;
        std::memcpy(number, candidate, 6);
        number[6] = '\0';
        return 1;
    }) == 1;
}

// Returns -1 when the batch is posted and 0 on failure. A batch without lines is only marked
// posted; one with nothing but 'A' lines also draws a ledger batch number, but gets no debit note
// number and no ledger rows.
int podeb_post_batch(podbhd_row& header, const char* due_date, const char* effective_date, bool after_commit) {
    char batch[8];
    std::snprintf(batch, sizeof batch, "%-4.4s", header.batch);
    printlog(fmsg("post_debit", batch));
    // Both counters must be there before anything is drawn or written.
    for (const char* key : {"PLLASTINV", "POLASTDBN"})
        if (!syskey_exists(key)) {
            fpopmsg("syskey_not_found", key);
            return 0;
        }
    // Opened before the first counter is drawn, so that the counters, the ledger rows and the
    // header belong to one transaction. Every failing return below leaves it without a commit.
    dbi_transaction posting;
    const int details = FileOpen(PODBDET_FILE, 1);
    if (details < 0) return 0;
    podbdet_row first{};
    bool any = false;
    const bool generated = lines_of(batch, details, first, any);
    char pl_batch[8] = "";
    if (any) {
        if (!podeb_next_pl_batch(pl_batch)) return 0;
        const std::map<std::string, entry> analysis = build_analysis(batch, details);
        if (generated) {
            document_writer w;
            w.plinv = FileOpen(PLINV_FILE, 1);
            if (w.plinv < 0) return 0;
            w.pl_batch = pl_batch;
            w.supplier = text_of(first.supplier, sizeof first.supplier);
            w.due = due_date;
            w.effective = effective_date;
            w.year = podeb_config().year;
            char debit_no[8];
            if (!podeb_next_debit_no(debit_no)) return 0;
            w.debit_no = debit_no;
            char supplier_code[12];
            std::snprintf(supplier_code, sizeof supplier_code, "%-8.8s", w.supplier.c_str());
            w.supplier_found = supplier_for_company(podeb_config().company.c_str(), supplier_code, &w.supplier_row);
            std::string order, reference, our_ref;
            double rate = 0;
            bool started = false;
            const int po_sysdir = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
            for (const auto& [key, e] : analysis) {
                char line_key[32];
                std::snprintf(line_key, sizeof line_key, "%s", e.line_key.c_str());
                podbdet_row line{};
                if (ARead(details, DBI_EQUAL, line_key, 1, 0, &line, sizeof line) < 0) {
                    fpopmsg("debit_read_failed", e.line_key);
                    continue;
                }
                // A VAT line names no order: it belongs to the note of the
                // lines before it, whose VAT it carries.
                const std::string line_order(rtrim(std::string(line.po_line, 10)));
                const bool no_order = line_order.empty();
                const double line_rate = line.rate;
                podbdet_x line_rates{};
                if (podeb_config().da0659) podeb_line_read_x(line, line_rates);
                // Documents are runs of neighbouring entries: orders A, A, blank, B at one rate
                // give two documents, the blank line going with A, while A, B, A gives three. With
                // da0659 off both rate records are empty, and only order and rate decide.
                const bool new_document = !started || (!no_order && line_order != order) || line_rate != rate ||
                                          std::memcmp(&line_rates, &w.rates, sizeof line_rates) != 0;
                if (new_document) {
                    // Set before end_document, whose put_row already starts the next document's
                    // row from these rates. The finished row keeps its own, copied when it was
                    // started.
                    w.rates = line_rates;
                    // Has to come before order, rate, our_ref and reference are replaced below, as
                    // the rows being written still belong to the previous document.
                    if (started) w.end_document(reference, our_ref);
                    else w.start_row();
                    // A blank line that starts a document through its rate alone keeps the order
                    // before it, so the header fields still come from that order.
                    if (!no_order || !started) order = line_order;
                    rate = line_rate;
                    char ref[OURREF_LENGTH + 2] = "";
                    ourref_next(po_sysdir, po_sysdir, ref, 'C');
                    our_ref = std::string(rtrim(ref));
                    ++w.counter;
                    char text[32];
                    std::snprintf(text, sizeof text, "%.6s-%d", w.debit_no.c_str(), w.counter);
                    reference = text;
                    started = true;
                    w.document_header(std::string(rtrim(order)), rate);
                } else if (w.lines == ROW_LINES) {
                    w.put_row();
                    w.document_header(std::string(rtrim(order)), rate);
                }
                const int n = w.lines++;
                field_set(slot(w.row, offsetof(plinv_row, account_1), 18, n), 17, e.account);
                field_set(slot(w.row, offsetof(plinv_row, analysis1_1), 12, n), 11, e.analysis1);
                field_set(slot(w.row, offsetof(plinv_row, analysis2_1), 12, n), 11, e.analysis2);
                field_put_double(slot(w.row, offsetof(plinv_row, value_1), 8, n), e.value);
                field_put_double(slot(w.row, offsetof(plinv_row, base_value_1), 8, n), e.base_value);
                field_set(slot(w.row, offsetof(plinv_row, vat_class_1), 2, n), 2, std::string(1, e.vat_class));
                field_set(slot(w.row, offsetof(plinv_row, vat_code_1), 4, n), 4, e.vat_code);
                if (podeb_config().da0370 && e.non_recov != 0) {
                    // The non-recoverable VAT of the analysis line, and minus
                    // its base amount at the document's rate.
                    const podeb_rates document(line, w.rates);
                    const double local = -document.to_base(e.non_recov, podeb_config().local_dp);
                    // The extension columns hold ten doubles side by side as raw bytes, eight to
                    // an analysis line, so they are copied in by offset; n matches the position of
                    // the entry's other columns.
                    std::memcpy(w.x.non_rec_vat_trans + 8 * n, &e.non_recov, 8);
                    std::memcpy(w.x.non_rec_vat_loc + 8 * n, &local, 8);
                }
                w.total_base += e.base_value;
                w.total_value += e.value;
                // Adds up on the current row and starts again from zero with the next one, unlike
                // the two totals above, which run over the whole document.
                if (e.vat_class == 'V') w.row.vat_base = w.row.vat_base + e.base_value;
            }
            if (started) w.end_document(reference, our_ref);
            if (w.failed) return 0;
        }
    }
    field_set(header.posted_status, "P");
    // A batch without lines has drawn no number, so its header gets the present value of
    // PLLASTINV, with "00" as the default.
    field_set(header.plbatch, any ? pl_batch : std::string(rtrim(syskey_get("PLLASTINV", "00"))));
    field_set(header.posted_date, sysdate);
    field_set(header.posted_time, systime);
    const int headers = FileOpen(PODBHD_FILE, 4);
    if (headers < 0 || ARewrite(headers, &header, sizeof header, 0) < 0) return 0;
    if (posting.commit() < 0) return 0;
    if (any) {
        const std::string done(pl_batch);
        // Holds its own copy of the batch number, because when deferred it may run after this
        // function has returned and pl_batch is gone. With after_commit set, the message waits for
        // the commit instead of announcing a posting that could still be aborted.
        const auto tell = [done] {
            fpopmsg("posting_complete", done);
            printlog(fmsg("posting_complete", done));
        };
        if (after_commit) dbi_after_commit(tell);
        else tell();
    }
    return -1;
}
