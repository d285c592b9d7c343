// The entries of the cost variance history: keys, the line iterator, the
// "ORD" entry of an order line, the "REC" entries of receipts and their
// reversal, the "INV" entries of matched invoice lines.
#include "common/stock/po_variance/po_variance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/stock/po_variance/po_variance_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "records/tables/generic.h"
#include "tables/po_variance.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

// Slot 1 serves the search for a line's next sequence, while entries are read, locked, written and
// erased on slot 2. A walk over a line on slot 2 therefore loses its place when an entry is read
// by key in between; see reposition.
constexpr int SLOT_READ = 1;
constexpr int SLOT_CHANGE = 2;
// Sequence 1 is the order entry and appended entries follow from 2; 0 is used only as a position
// in front of a line.
constexpr int LAST_SEQUENCE = 9998;  // 9999 only bounds a line
// Where the product group codes of a line lie in its extension struct.
constexpr int LINE_EXT_GROUPS = 83;
// Ten characters of code and one byte after them, so the six codes begin at 83, 94, 105 and on to
// 138.
constexpr int GROUP_WIDTH = 11;
// The order header extension's rate-choice column.
constexpr int HEADER_EXT_RATE_CHOICE = 53;

std::string_view text_of(const char* field, size_t width) { return rtrim(field_text(field, width)); }

bool is_type(const povhst_row& row, const char* type) { return field_text(row.entry_type) == type; }

// True when the row belongs to the line key (order 10 + line 4).
bool of_line(const povhst_row& row, const char* line_key) {
    // Compares 14 bytes from order_number onwards, running into line_number, so the two fields
    // must stay next to each other in the row.
    return std::memcmp(row.order_number, line_key, POVHST_LINE_KEY_LEN) == 0;
}

// The 14-character line key of order and line, padded as the key has them.
std::string line_key_of(const char* order, const char* line) {
    char key[POVHST_LINE_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", order ? order : "", line ? line : "");
    return key;
}

// Puts (line key, sequence) into the row's key fields.
void set_key(povhst_row& row, const char* line_key, int sequence) {
    // One copy fills order, line and sequence, which lie side by side. It also takes the key out
    // of the static buffer of po_variance_key before another call can overwrite it.
    std::memcpy(row.order_number, po_variance_key(line_key, line_key + 10, sequence), POVHST_KEY_LEN);
    row.gap_18[0] = 0;
}

int sequence_of(const povhst_row& row) { return std::atoi(std::string(field_text(row.sequence, 4)).c_str()); }

// Reads the entry with key into row and ext (no lock, slot 2): 1 when found.
int read_entry(const char* key, povhst_row* row, povhst_ext* ext) {
    char k[RECORD_KEY_MAX] = {};
    // Callers pass the static buffer of po_variance_key, so the key gets a copy of its own, which
    // the read may also write to.
    std::snprintf(k, sizeof k, "%s", key);
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    return FileReadx(POVHST_FILE, SLOT_CHANGE, -1, 'D', 1, k, 0, row, ext, 0, 0, POVHST_EXT_SIZE) && errcode == 0;
}

// Reads the entry with key with its lock (slot 2), waiting a second
// between tries while another process holds it; a run without a user
// gives up after about a minute. 1 when held.
int read_entry_locked(const char* key, povhst_row* row, povhst_ext* ext) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key);
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    return FileReadRetry(POVHST_FILE, SLOT_CHANGE, k, row, ext, 4, 0) && errcode == 0;
}

int write_entry(const povhst_row& row, const povhst_ext& ext) {
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    return FileWritex(POVHST_FILE, SLOT_CHANGE, -1, &row, &ext, 0, 0, POVHST_EXT_SIZE);
}

// The key of the entry in row.
std::string entry_key(const povhst_row& row) { return std::string(row.order_number, POVHST_KEY_LEN); }

int rewrite_entry(const povhst_row& row, const povhst_ext& ext) {
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    // The old key is taken from the row being written, so a rewrite cannot move an entry to
    // another key; order, line and sequence must still be those it was read with.
    std::string old_key = entry_key(row);
    return FileRewritex(POVHST_FILE, SLOT_CHANGE, -1, &row, &ext, old_key.data(), 0, POVHST_EXT_SIZE);
}

// Erases the entry last read on slot 2 with its extension rows.
int erase_entry(const povhst_row& row) {
    std::string key = entry_key(row);
    return FileErasex(POVHST_FILE, SLOT_CHANGE, -1, key.data(), 1);
}

// Gives up the entry lock of slot 2; errcode is kept.
void unlock() {
    // Callers unlock after a failed read, rewrite or erase and still report that status, so giving
    // up the lock must not replace it.
    const errcode_kept kept;
    FileUnlock(POVHST_FILE, SLOT_CHANGE);
}

// Reads the entry of row's key again into row and ext with its lock. 1
// when held; else 0 with the lock given up and errcode the read's status.
int relock_entry(povhst_row& row, povhst_ext& ext) {
    // The key is copied before the read overwrites row. The line iterator delivers entries without
    // lock or extension, so changes have to be made to what is read here, not to the values seen
    // during the walk.
    const std::string key = entry_key(row);
    if (read_entry_locked(key.c_str(), &row, &ext)) return 1;
    unlock();
    return 0;
}

// Positions slot 2 again on the key of row, so that the next 'N' read
// goes on with the entry after it.
void reposition(const povhst_row& row) {
    char key[RECORD_KEY_MAX] = {};
    std::memcpy(key, row.order_number, POVHST_KEY_LEN);
    povhst_row scratch{};
    // The result is not looked at, because after an erase the key is gone and only the position
    // matters: with sequence 3 erased, the next read gives 4. The scratch row keeps the caller's
    // row intact.
    FileRead(POVHST_FILE, SLOT_CHANGE, 'D', 1, key, 0, &scratch, 0);
}

// Rounding to 9 decimals first keeps the noise of floating-point arithmetic from counting as a
// change and causing a rewrite.
bool doubles_differ(double a, double b) { return pellround(a, 9) != pellround(b, 9); }

// The group of an entry without currency: rate 1, no cross rate, "*".
po_rate_group unit_group() {
    po_rate_group g{};
    g.rate = 1;
    g.op[0] = '*';
    g.cross_op[0] = ' ';
    return g;
}

bool groups_differ(const po_rate_group& a, const po_rate_group& b) {
    return doubles_differ(a.rate, b.rate) || doubles_differ(a.cross_rate, b.cross_rate) || a.op[0] != b.op[0] ||
           a.cross_op[0] != b.cross_op[0];
}

// The rate as the history keeps it: 0 counts as 1.
double kept_rate(double rate) { return rate == 0 || !std::isfinite(rate) ? 1.0 : rate; }

// Fills the order fields of an "ORD" entry from the line and header;
// *rate_found (when given) tells whether today's rate replaced the
// header's rate of a foreign order.
void order_fields(povhst_row& row, povhst_ext& ext, const podet_row& line, const pohead_row& header, int cost_decimals,
                  double compare_cost, bool* rate_found = nullptr) {
    if (rate_found) *rate_found = false;
    const std::string company(text_of(header.pl_company, sizeof header.pl_company));
    const std::string currency(text_of(header.currency_code, sizeof header.currency_code));
    field_set(row.entry_type, "ORD");
    row.entry_date = static_cast<int32_t>(datchk(field_text(header.order_date)));
    field_set(row.supplier_code, text_of(header.supplier_no, sizeof header.supplier_no));
    field_set(row.currency, currency);
    // There are three cases for the header rate. Without da0659 it is the order's exchange rate
    // with operator /; with da0659 and no currency it is 1 with *; with a currency it comes from
    // the rate last loaded, so the caller must have loaded the order's rate before.
    if (!using_da0659()) {
        field_set(row.rate_operator, "/");
        row.header_rate = header.exchange_rate;
    } else if (currency.empty()) {
        ext.header = unit_group();
        ext.order = unit_group();
        row.header_rate = 1;
        field_set(row.rate_operator, "*");
    } else {
        rate_record current = curr_last_rate();
        ext.header = po_rate_group_of(current);
        row.header_rate = curr_effective_rate(&current);
        field_set(row.rate_operator, curr_rate_operator(&current));
    }
    // The order's own rate stands unless the lookup below finds one for its company and currency;
    // rate_found tells the caller which of the two it got.
    row.order_rate = header.exchange_rate;
    if (!currency.empty()) {
        // The lookup leaves the rate it found as the last rate. With da0659 the former one is put
        // back afterwards, since other functions here take the last rate as the rate of their
        // document.
        const rate_record saved = curr_last_rate();
        double rate = 0;
        if (po_variance_rate_lookup(company.c_str(), currency.c_str(), &rate)) {
            if (rate_found) *rate_found = true;
            row.order_rate = rate;
            if (using_da0659()) {
                rate_record found = curr_last_rate();
                ext.order = po_rate_group_of(found);
                row.order_rate = curr_effective_rate(&found);
            }
        }
        if (using_da0659()) curr_set_last_rate(saved);
    }
    row.compare_cost = compare_cost;
    row.order_cost = line.tran_exp_fcost;
    field_set(row.warehouse, text_of(line.warehouse, sizeof line.warehouse));
    field_set(row.product, text_of(line.product, sizeof line.product));
    field_set(row.unit, text_of(line.unit_code, sizeof line.unit_code));
    field_set(row.qty_decimals, field_text(line.trans_unit_dp).substr(0, 1));
    char decimals[8];
    std::snprintf(decimals, sizeof decimals, "%d", cost_decimals);
    field_set(row.cost_decimals, decimals);
}

}  // namespace

// ---------------------------------------------------------------- keys

const char* po_variance_key(const char* order, const char* line, int sequence) {
    // The result stays valid only until the next call, so callers copy it or use it up at once;
    // two keys cannot be held as pointers at the same time.
    static char key[POVHST_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s%4.4s", order ? order : "", line ? line : "",
                  EncodeSequenceNumber(sequence, 4));
    return key;
}

const char* po_variance_key_order(const povhst_row& row) {
    // Each of the three part functions has a static buffer of its own, so order, line and sequence
    // of one row can be used together, but not the same part of two rows.
    static char part[11];
    std::snprintf(part, sizeof part, "%.10s", std::string(row.order_number, 10).c_str());
    return part;
}

const char* po_variance_key_line(const povhst_row& row) {
    static char part[5];
    std::snprintf(part, sizeof part, "%.4s", std::string(row.line_number, 4).c_str());
    return part;
}

const char* po_variance_key_seq(const povhst_row& row) {
    static char part[5];
    std::snprintf(part, sizeof part, "%.4s", std::string(row.sequence, 4).c_str());
    return part;
}

// ---------------------------------------------------------------- iteration

int po_variance_line_next(int slot, const char* order, const char* line, povhst_row* row_out, int* restart) {
    // The place in the line is kept by the slot, not by the caller: a walk starts with *restart
    // set to 1 and the same slot is then passed on each call. A read by key on that slot in
    // between moves the place.
    const std::string line_key = line_key_of(order, line);
    povhst_row row{};
    char key[RECORD_KEY_MAX] = {};
    // No entry is written with sequence 0, so this read only positions the slot in front of the
    // line and the 'N' read below delivers its first entry.
    if (*restart) {
        std::snprintf(key, sizeof key, "%s", po_variance_key(order, line, 0));
        FileRead(POVHST_FILE, slot, 'D', 1, key, 0, &row, 0);
        *restart = 0;
    }
    // The end of the table, a failed read and the first entry of another line all end the walk.
    // The flag is set again so that the next call starts over, and row_out keeps the entry
    // delivered last.
    if (!FileRead(POVHST_FILE, slot, 'N', 1, key, 0, &row, 0) || errcode != 0 || !of_line(row, line_key.c_str())) {
        *restart = 1;
        return 0;
    }
    std::memcpy(row_out, &row, sizeof row);
    return 1;
}

int po_variance_next_seq(const char* line_key) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", po_variance_key(line_key, line_key + 10, 9999));
    povhst_row row{};
    FileRead(POVHST_FILE, SLOT_READ, 'D', 1, key, 0, &row, 0);
    // Steps back from the upper bound 9999 to the entry before it. With sequences 1 to 3 on file
    // this is 3 and the result 4; a line without entries lands on another line or on nothing and
    // gives 0.
    if (!FileRead(POVHST_FILE, SLOT_READ, 'P', 1, key, 0, &row, 0) || errcode != 0) return 0;
    if (!of_line(row, line_key)) return 0;
    return sequence_of(row) + 1;
}

// ---------------------------------------------------------------- the order entry

void po_variance_order_add(const podet_row& line, const pohead_row& header, int cost_decimals, double compare_cost,
                           const void* line_ext) {
    // Lines of type C keep no history; po_variance_order_sync deletes the entries of a line that
    // has become one.
    if (line.line_type[0] == 'C') return;
    povhst_row row{};
    povhst_ext ext{};
    const std::string line_key = line_key_of(line.order_no, line.order_line_no);
    // The order entry has the fixed sequence 1. Receipts and invoices read it by that key, both to
    // see that the line has a history and as the start of their own entry.
    set_key(row, line_key.c_str(), 1);
    if (line_ext && using_da0512()) {
        char* groups[6] = {row.product_group_1, row.product_group_2, row.product_group_3,
                           row.product_group_4, row.product_group_5, row.product_group_6};
        const char* from = static_cast<const char*>(line_ext) + LINE_EXT_GROUPS;
        // Reads 10 characters at steps of 11 bytes; the third code, for example, starts at 83 + 22
        // = 105.
        for (int i = 0; i < 6; ++i) field_set(groups[i], GROUP_WIDTH, field_text(from + i * GROUP_WIDTH, 10));
    }
    order_fields(row, ext, line, header, cost_decimals, compare_cost);
    write_entry(row, ext);
}

void po_variance_order_sync(const podet_row& line, const pohead_row& header, int cost_decimals, double compare_cost) {
    const std::string line_key = line_key_of(line.order_no, line.order_line_no);
    if (line.line_type[0] == 'C') {
        // Takes away all entries of the line, receipts and invoices included, not just the order
        // entry.
        po_variance_line_delete(line_key.c_str());
        return;
    }
    povhst_row row{};
    povhst_ext ext{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", po_variance_key(line.order_no, line.order_line_no, 1));
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    FileReadRetry(POVHST_FILE, SLOT_CHANGE, key, &row, &ext, 1, 0);
    // Must be tested before the branch below: a locked entry exists, so it is left as it is rather
    // than added a second time.
    if (errcode == LOCKED) return;
    if (errcode < 0) {
        po_variance_order_add(line, header, cost_decimals, compare_cost, nullptr);
        return;
    }
    // What the entry would hold now, compared field by field.
    povhst_row now = row;
    // Starting from copies of the stored entry keeps what order_fields does not set, such as the
    // key and the product groups.
    povhst_ext now_ext = ext;
    bool rate_found = false;
    order_fields(now, now_ext, line, header, cost_decimals, compare_cost, &rate_found);
    bool changed = text_of(row.supplier_code, sizeof row.supplier_code) !=
                   text_of(now.supplier_code, sizeof now.supplier_code);
    const bool currency_changed = text_of(row.currency, sizeof row.currency) != text_of(now.currency, sizeof now.currency);
    if (currency_changed) {
        changed = true;
        std::memcpy(row.currency, now.currency, sizeof row.currency);
        field_set(row.rate_operator, "/");
        // An order without currency gets no rate lookup, so rate_found stays false and the block
        // for the order rate below is passed over; the group of the former currency would stay if
        // it were not reset here.
        if (using_da0659() && text_of(now.currency, sizeof now.currency).empty()) ext.order = unit_group();
    }
    std::memcpy(row.supplier_code, now.supplier_code, sizeof row.supplier_code);
    if (!using_da0659()) {
        // The comma makes flag and assignment one statement, so both depend on the test. The same
        // form is used for the other numbers below.
        if (doubles_differ(row.header_rate, now.header_rate)) changed = true, row.header_rate = now.header_rate;
    } else if (groups_differ(ext.header, now_ext.header)) {
        changed = true;
        ext.header = now_ext.header;
        row.header_rate = now.header_rate;
    }
    // Without a rate found, now.order_rate is just the header's exchange rate, and taking it would
    // overwrite the rate recorded earlier.
    if (rate_found) {
        if (!using_da0659()) {
            if (doubles_differ(row.order_rate, now.order_rate)) changed = true, row.order_rate = now.order_rate;
        } else if (groups_differ(ext.order, now_ext.order)) {
            changed = true;
            ext.order = now_ext.order;
            row.order_rate = now.order_rate;
        }
    }
    if (doubles_differ(row.order_cost, now.order_cost)) changed = true, row.order_cost = now.order_cost;
    if (doubles_differ(row.compare_cost, now.compare_cost)) changed = true, row.compare_cost = now.compare_cost;
    // Compares without trailing blanks but copies the full width, so a difference in padding alone
    // causes no rewrite.
    const auto take_text = [&changed](char* field, const char* value, size_t width) {
        if (text_of(field, width) != text_of(value, width)) {
            changed = true;
            std::memcpy(field, value, width);
        }
    };
    take_text(row.unit, now.unit, sizeof row.unit);
    take_text(row.warehouse, now.warehouse, sizeof row.warehouse);
    take_text(row.product, now.product, sizeof row.product);
    take_text(row.qty_decimals, now.qty_decimals, sizeof row.qty_decimals);
    if (row.entry_date != now.entry_date) changed = true, row.entry_date = now.entry_date;
    if (changed) rewrite_entry(row, ext);
    // The lock was taken by the read at the top and is given up whether or not the entry was
    // rewritten.
    unlock();
}

int po_variance_line_delete(const char* line_key) {
    const std::string order(line_key, 10), line(line_key + 10, 4);
    // Erases the whole line or nothing: any return before the commit lets the guard roll back.
    dbi_transaction transaction;
    povhst_row row{};
    int restart = 1;
    while (po_variance_line_next(SLOT_CHANGE, order.c_str(), line.c_str(), &row, &restart)) {
        povhst_row held = row;
        povhst_ext ext{};
        if (!relock_entry(held, ext)) return 0;  // the transaction guard takes back what was erased
        if (!erase_entry(held)) {
            unlock();
            return 0;  // the transaction guard takes back what was erased
        }
        unlock();
        // Locking read the entry by key on the slot of the walk, so the place is set again behind
        // the erased entry before the loop goes on.
        reposition(held);
    }
    const int status = transaction.commit();
    if (status < 0) {
        errcode = status;
        return 0;
    }
    // The walk ends on a read that finds no further entry and may leave its status in errcode;
    // success is reported with 0.
    errcode = 0;
    return 1;
}

// ---------------------------------------------------------------- appending

int po_variance_entry_append(const povhst_row& row, const void* ext) {
    const std::string line_key(row.order_number, POVHST_LINE_KEY_LEN);
    povhst_row ord{};
    povhst_ext ord_ext{};
    // Only the existence of the order entry matters here; its contents are not used. A line
    // without one gets no further entries.
    if (!read_entry(po_variance_key(line_key.c_str(), line_key.c_str() + 10, 1), &ord, &ord_ext)) return 0;
    povhst_row entry = row;
    povhst_ext entry_ext{};
    // Copies a full povhst_ext, so the caller's buffer must be at least that long; null gives an
    // extension of zeros.
    if (ext) std::memcpy(&entry_ext, ext, sizeof entry_ext);
    int sequence = po_variance_next_seq(line_key.c_str());
    if (sequence <= 0) return 0;
    // Another user may take the same sequence at the same moment: the next
    // one is tried, up to the last sequence a line can have.
    for (; sequence <= LAST_SEQUENCE; ++sequence) {
        set_key(entry, line_key.c_str(), sequence);
        // If two users both find 4 as the last sequence, both try 5; the second gets DUPLICATE and
        // stores its entry as 6. Any other failure ends the attempt.
        if (write_entry(entry, entry_ext)) return 1;
        if (errcode != DUPLICATE) return 0;
    }
    const std::string key_text = line_key;
    fpopmsg("numbers_exhausted", key_text);
    // Set explicitly because a full line yields 9999 as next sequence: the loop then makes no
    // attempt and errcode would still hold the status of an earlier read.
    errcode = DUPLICATE;
    return 0;
}

// ---------------------------------------------------------------- receipts

int po_variance_receipt_record(const pohead_row& header, const char* line_key, const char* receipt_ref,
                               const char* receipt_date, double* qty, const void* header_ext, double* cost,
                               double* rate, const rate_record* rate_state) {
    povhst_row row{};
    povhst_ext ext{};
    // The order entry becomes the start of the receipt entry, so supplier, product, unit, decimals
    // and order costs are carried over and only the receipt's own fields are replaced.
    if (!read_entry(po_variance_key(line_key, line_key + 10, 1), &row, &ext)) return 0;
    const std::string ref(field_text(receipt_ref ? receipt_ref : "", 13));
    field_set(row.entry_type, "REC");
    row.entry_date = static_cast<int32_t>(datchk(receipt_date ? receipt_date : ""));
    // The reference is the receipt number (6) followed by its sequence (6): 000123000004 is split
    // into 000123 and 000004. A reference of up to 6 characters leaves the sequence blank.
    field_set(row.grn_number, ref.substr(0, std::min<size_t>(6, ref.size())));
    field_set(row.receipt_seq, ref.size() > 6 ? ref.substr(6, 6) : std::string());
    row.receipt_qty = qty ? *qty : 0;
    row.receipt_cost = cost ? *cost : 0;

    // -1 stands for no rate given. A given 0 therefore still counts as given, and kept_rate turns
    // it into 1 below.
    const double given = rate ? *rate : -1;
    const bool da0659 = using_da0659() != 0;
    const char* ext_bytes = static_cast<const char*>(header_ext);
    // The first source that applies wins: the rate handed in, as a number or with da0659 as a rate
    // state; then the rate of the receipt date, if the system key and the order's choice ask for
    // it; last the order's rate or, with da0659, the rate last loaded.
    if (!da0659 && given >= 0) {
        row.receipt_rate = given;
    } else if (da0659 && rate_state && rate_state->rate >= 0) {
        rate_record r = *rate_state;
        ext.receipt = po_rate_group_of(r);
        row.receipt_rate = curr_effective_rate(&r);
    } else if (syskey_yes("POCURRRAT", "00") && ext_bytes && ext_bytes[HEADER_EXT_RATE_CHOICE] == '1') {
        receipt_date_rate(header, receipt_date ? receipt_date : "", row, ext);
    } else if (!da0659) {
        row.receipt_rate = header.exchange_rate;
    } else {
        rate_record current = curr_last_rate();
        ext.receipt = po_rate_group_of(current);
        row.receipt_rate = curr_effective_rate(&current);
    }
    // The variance computation divides by the receipt rate.
    row.receipt_rate = kept_rate(row.receipt_rate);
    return po_variance_entry_append(row, &ext);
}

int po_variance_receipt_scale(const char* order, const char* line, double new_qty, double old_qty) {
    const std::string line_key = line_key_of(order, line);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", po_variance_key(order, line, 9999));
    povhst_row row{};
    FileRead(POVHST_FILE, SLOT_CHANGE, 'D', 1, key, 0, &row, 0);
    // The bound 9999 is not an entry, so the step back gives the line's last entry, whatever its
    // type.
    if (!FileRead(POVHST_FILE, SLOT_CHANGE, 'P', 1, key, 0, &row, 0) || errcode != 0) return 0;
    if (!of_line(row, line_key.c_str())) {
        fpopmsg("receipt_error", std::string(row.order_number, POVHST_KEY_LEN));
        return 0;
    }
    // The last receipt of the line: an invoice matched after it does not
    // hide it, and the order entry is never scaled.
    while (!is_type(row, "REC")) {
        // Goes back past invoices towards the order entry. A line without a receipt runs into the
        // line before it or the start of the table and returns 0 with nothing changed.
        if (!FileRead(POVHST_FILE, SLOT_CHANGE, 'P', 1, key, 0, &row, 0) || errcode != 0 ||
            !of_line(row, line_key.c_str()))
            return 0;
    }
    const int decimals = std::atoi(std::string(field_text(row.qty_decimals)).c_str());
    // A new quantity that rounds to 0 erases the receipt and needs no division, so old_qty may be
    // 0 then. In the other case 0 would be the divisor and the call returns before taking the
    // lock.
    const bool nothing_left = pellround(new_qty, decimals) == 0;
    if (!nothing_left && old_qty == 0) return 0;
    povhst_ext ext{};
    if (!relock_entry(row, ext)) return -1;
    int done;
    if (nothing_left) {
        done = erase_entry(row);
        if (done) reposition(row);
    } else {
        // Scales in proportion, using the quantity read again under the lock: a receipt of 10 with
        // old_qty 8 and new_qty 6 becomes 7.5 at one decimal.
        row.receipt_qty = pellround(new_qty / old_qty * row.receipt_qty, decimals);
        done = rewrite_entry(row, ext);
    }
    unlock();
    // -1 tells that a receipt was found but could not be changed, while 0 above means there was
    // nothing to scale.
    return done ? 1 : -1;
}

int po_variance_receipt_add(const char* order, const char* line, double received, double asked) {
    // Adds no entry: the last receipt is scaled by received over asked, so with 8 received of 10
    // asked a receipt of 10 becomes 8.
    return po_variance_receipt_scale(order, line, received, asked);
}

int po_variance_receipt_rate(const char* grn_number, const char* line_key, double* rate_out, int* ord_exists_out,
                             void* rate_state_out) {
    const std::string order(line_key, 10), line(line_key + 10, 4);
    const std::string wanted(text_of(grn_number ? grn_number : "", 7));
    if (ord_exists_out) *ord_exists_out = 0;
    povhst_row row{};
    int restart = 1;
    while (po_variance_line_next(SLOT_CHANGE, order.c_str(), line.c_str(), &row, &restart)) {
        // The order entry has sequence 1 and so comes before the receipts; the flag is set by the
        // time a matching receipt ends the loop.
        if (is_type(row, "ORD") && ord_exists_out) *ord_exists_out = -1;
        // Only the receipt number is compared, not the receipt sequence, so the first receipt of
        // that number on the line gives the rate.
        if (!is_type(row, "REC") || text_of(row.grn_number, sizeof row.grn_number) != wanted) continue;
        if (rate_out) *rate_out = row.receipt_rate;
        if (using_da0659() && rate_state_out) {
            povhst_ext ext{};
            if (!entry_ext_read(row, &ext)) ext = povhst_ext{};
            // Hands out a po_rate_group, not a rate_record, and the caller's buffer must have its
            // size. When the extension cannot be read the group is all zeros.
            std::memcpy(rate_state_out, &ext.receipt, sizeof ext.receipt);
        }
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- invoices

namespace {

// The order line key of an invoice line (14 characters from its 25th).
std::string invoice_line_key(const poinvd_row& line) {
    return std::string(reinterpret_cast<const char*>(&line) + 24, POVHST_LINE_KEY_LEN);
}

bool is_invoice(const povhst_row& row, const poinvd_row& line) {
    return text_of(row.invoice_number, sizeof row.invoice_number) == text_of(line.invoice_no, sizeof line.invoice_no) &&
           text_of(row.invoice_line, sizeof row.invoice_line) == text_of(line.line_no, sizeof line.line_no);
}

}  // namespace

int po_variance_invoice_add(const poinvd_row& invoice_line, const poinvh_row& invoice_header) {
    const std::string line_key = invoice_line_key(invoice_line);
    povhst_row row{};
    povhst_ext ext{};
    // A line without an order entry has no history to extend, and this counts as success, whereas
    // po_variance_receipt_record returns 0 in the same case.
    if (!read_entry(po_variance_key(line_key.c_str(), line_key.c_str() + 10, 1), &row, &ext)) return 1;
    field_set(row.entry_type, "INV");
    row.entry_date = static_cast<int32_t>(datchk(field_text(invoice_header.invoice_date)));
    field_set(row.invoice_number, text_of(invoice_line.invoice_no, sizeof invoice_line.invoice_no));
    field_set(row.invoice_line, text_of(invoice_line.line_no, sizeof invoice_line.line_no));
    row.invoice_qty = invoice_line.qty_invoiced;
    row.invoice_cost = invoice_line.foreign_price;
    row.invoice_rate = invoice_header.exchange_rate;
    // With da0659 the invoice header's exchange rate is replaced by the rate last loaded, so the
    // invoice's rate must be the last one when this is called.
    if (using_da0659()) {
        rate_record current = curr_last_rate();
        ext.invoice = po_rate_group_of(current);
        row.invoice_rate = curr_effective_rate(&current);
    }
    return po_variance_entry_append(row, &ext);
}

int po_variance_invoice_update(const poinvd_row& invoice_line, const poinvh_row& invoice_header) {
    const std::string line_key = invoice_line_key(invoice_line);
    const std::string order(line_key, 0, 10), line(line_key, 10, 4);
    povhst_row row{};
    int restart = 1;
    while (po_variance_line_next(SLOT_CHANGE, order.c_str(), line.c_str(), &row, &restart)) {
        if (!is_type(row, "INV") || !is_invoice(row, invoice_line)) continue;
        povhst_ext ext{};
        // The entry is compared and changed only after it is read again with its lock; the copy
        // from the walk could be out of date and lacks the extension.
        if (!relock_entry(row, ext)) return 0;
        bool changed = false;
        if (doubles_differ(row.invoice_qty, invoice_line.qty_invoiced))
            changed = true, row.invoice_qty = invoice_line.qty_invoiced;
        if (doubles_differ(row.invoice_cost, invoice_line.foreign_price))
            changed = true, row.invoice_cost = invoice_line.foreign_price;
        if (!using_da0659()) {
            if (doubles_differ(row.invoice_rate, invoice_header.exchange_rate))
                changed = true, row.invoice_rate = invoice_header.exchange_rate;
        } else {
            rate_record current = curr_last_rate();
            const po_rate_group group = po_rate_group_of(current);
            if (groups_differ(ext.invoice, group)) {
                changed = true;
                ext.invoice = group;
                row.invoice_rate = curr_effective_rate(&current);
            }
        }
        const int32_t date = static_cast<int32_t>(datchk(field_text(invoice_header.invoice_date)));
        if (row.entry_date != date) changed = true, row.entry_date = date;
        // An entry that already agrees is not written and counts as done. The function returns
        // after the first match, so the walk needs no repositioning.
        const int done = changed ? rewrite_entry(row, ext) : 1;
        unlock();
        return done;
    }
    // No entry for this invoice line is not a failure.
    return 1;
}

int po_variance_invoice_remove(const poinvd_row& invoice_line) {
    const std::string line_key = invoice_line_key(invoice_line);
    const std::string order(line_key, 0, 10), line(line_key, 10, 4);
    dbi_transaction transaction;
    povhst_row row{};
    int restart = 1;
    while (po_variance_line_next(SLOT_CHANGE, order.c_str(), line.c_str(), &row, &restart)) {
        // The type is not tested here: an entry of another type that carries this invoice line is
        // found as well and handled differently below.
        if (!is_invoice(row, invoice_line)) continue;
        povhst_ext ext{};
        if (!relock_entry(row, ext)) return 0;
        int done;
        if (is_type(row, "INV")) {
            done = erase_entry(row);
        } else {
            // An entry that is not an invoice stays in the history and only loses its link: with
            // number and line blank it no longer matches this invoice, while its invoice cost and
            // rate are left as they are.
            field_set(row.invoice_number, "");
            field_set(row.invoice_line, "");
            row.invoice_qty = 0;
            done = rewrite_entry(row, ext);
        }
        unlock();
        // Leaves before the commit, so entries of the line erased or cleared earlier in this loop
        // come back as they were.
        if (!done) return 0;
        // Needed after a rewrite as well as after an erase, since locking moved the slot either
        // way.
        reposition(row);
    }
    const int status = transaction.commit();
    // Replaces whatever status the end of the walk left, so the caller sees either the commit's
    // failure or 0.
    errcode = status < 0 ? status : 0;
    return status < 0 ? 0 : 1;
}
