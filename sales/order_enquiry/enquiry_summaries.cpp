// F7 on the search form: the summaries of a customer's orders, an alpha
// code's orders, a product's order lines and a family's orders, ten rows a
// page, with their totals, a print, and F9 to the next key.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/edition/edition_paths.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "extensions/sales.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "tables/stock.h"

namespace {

// Collects the orders or order lines that share one search key and shows them a page at a time
// with their totals. A build walks an index from s.key, keeps the key of each item it lists, adds
// up money and quantities in a summary, and stops at the first record of another key. The page and
// the print then read the records again through row_fields, so both show the same figures. F9 puts
// the key that ended the build into s.key and builds again. The walk over lines has its own
// handle, s.walk_lines, apart from s.lines, which money_of and row_fields read while they work out
// a row.
constexpr int ENDFILE_STATUS = -4;

// Message keys, indexed by what openq_status_index returns. This table and ALPHA_TEXTS must keep
// the same order, and a new index needs an entry in both.
const char* const CUST_TEXTS[14] = {"cust_forward_order", "cust_credit_stopped", "cust_credit_st_bord",
                                    "cust_back_order",    "cust_await_desp",     "cust_desp_sent",
                                    "cust_despatched",    "cust_invoiced",       "cust_deleted",
                                    "cust_cr_note",       "cust_cr_sent",        "cust_std_order",
                                    "cust_quotation",     "cust_consolidate"};
const char* const ALPHA_TEXTS[14] = {"alpha_forward_order", "alpha_cr_stop",   "alpha_cr_back",   "alpha_back",
                                     "alpha_await_desp",    "alpha_desp_sent", "alpha_despatched", "alpha_invoiced",
                                     "alpha_deleted",       "alpha_cr_note",   "alpha_cr_sent",   "alpha_std_order",
                                     "alpha_quotation",     "alpha_cons"};

// A status without an index gives an empty text. Only kind 'c' takes the customer wording;
// row_fields passes 'a' for product and family rows too.
std::string status_text(char kind, const ophead_row& h) {
    const int i = openq_status_index(h.order_number, h.status[0]);
    if (i < 0) return "";
    return fmsg(kind == 'c' ? CUST_TEXTS[i] : ALPHA_TEXTS[i]);
}

// Orders with status C or 9 are still listed, but add nothing to the total value and gross.
bool counts(const ophead_row& h) { return h.status[0] != 'C' && h.status[0] != '9'; }

// The first ten characters of a line key are its order number, padded. Trimmed, it can be compared
// with the text of a header's order number.
std::string line_order(const opdet_row& l) { return std::string(rtrim(std::string_view(l.line_key, 10))); }

std::string order_date(const ophead_row& h) {
    // Status '1' to '6' and 'Q' onwards show the required date; those from '7' up to 'P', which
    // takes in '8', '9' and 'C', show the despatch date.
    const bool before = h.status[0] < '7' || h.status[0] >= 'Q';
    return openq_text(before ? h.date_required : h.date_despatched);
}

// The money of one order over its lines.
struct order_money {
    double value = 0, gross = 0, vat = 0, supvat = 0, cost = 0;
};

// Adds up an order by walking its lines on s.lines, and leaves that handle wherever the walk
// ended. The header is passed in and s.header is not looked at, so a caller may hold another row.
order_money money_of(openq_state& s, const ophead_row& header) {
    order_money m;
    const std::string order = openq_text(header.order_number);
    // The order's goods total is needed by the settlement call of every line. It is worked out
    // through the same handle as the walk, so it has to come before the read that positions the
    // walk.
    const double goods = order_value_total(header.order_number, s.lines.get());
    oi_vat_totals t;
    char key[24] = {};
    std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
    // This read only sets the position: the key holds the order number without a line part, no
    // data is taken and the status is not tested. The lines come from the DBI_NEXT reads below.
    ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row l{};
    while (ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0) {
        // The index runs on into the next order, so a change of order number ends the walk.
        if (line_order(l) != order) break;
        if (l.line_type[0] == 'C') continue;
        // Fresh copies for each line: whatever the call may change in them reaches neither the
        // caller's header, nor the next line, nor the cost added below.
        ophead_row h = header;
        opdet_row copy = l;
        oi_settlement_vat(h, copy, goods, t, s.money_decimals, nullptr, nullptr, nullptr, 0);
        m.cost += l.unit_cost * l.ordered_qty;
    }
    // The order discount is added as it is stored, to the value and to the gross, but not to the
    // VAT.
    m.value = t.net + header.order_discount;
    m.gross = t.gross + header.order_discount;
    m.vat = t.vat;
    m.supvat = t.second_vat;
    oi_line_vat(header, &m.gross, &m.vat, s.money_decimals);
    // The signs turn last, after oi_line_vat has worked on the unturned amounts. A credit note of
    // value 100, VAT 20 and gross 120 comes out as -100, -20 and -120.
    if (openq_credit_note(header)) {
        m.value = -m.value;
        m.gross = -m.gross;
        m.vat = -m.vat;
        m.supvat = -m.supvat;
        m.cost = -m.cost;
    }
    return m;
}

// One summary: what it lists and its totals.
struct summary {
    // Decides which index is walked, which texts and labels are used and which fields a row has.
    // It must be set before build.
    char kind = 'c';                  // c a p f
    const char* form = "cust_summary";
    // Replaced by the form's own row count once the form is open. pages() divides by it, so it
    // must not be zero.
    int rows = 10;
    // Only keys are kept. The records are read again for each page shown, so a row can be newer
    // than the totals, which date from the build.
    std::vector<std::string> items;   // order numbers (c a f) or line keys (p)
    // Stays empty when the walk ran out of records; at_end tells that case.
    std::string next_key;             // the key that ended the build
    bool at_end = false;
    double total_value = 0, total_gross = 0;
    // Filled by add_quantities for product and family summaries only; for the other two kinds they
    // stay zero.
    double forward = 0, allocated = 0, back = 0, despatched = 0, invoiced = 0;
    std::string currency;             // of the last customer read (alpha)
    std::string family_product;       // the last product read (family)
    // An empty list still has one page. Taking one off first keeps a full last page from adding a
    // blank one: with ten rows, 10 items give 9 / 10 + 1 = 1 page and 11 items give 2.
    int pages() const { return items.empty() ? 1 : (static_cast<int>(items.size()) - 1) / rows + 1; }
};

// Sorts a line's quantity into one of the five totals by the status of its order. A status without
// a case, such as '9' or 'C', adds nothing.
void add_quantities(summary& sm, const ophead_row& h, const opdet_row& l) {
    const bool cn = openq_credit_note(h);
    switch (h.status[0]) {
        case '1': sm.forward += l.ordered_qty; break;
        case '2':
        case '5': sm.allocated += l.allocated_qty; break;
        case '3':
        // These orders can be partly allocated, so the line is split: 10 ordered with 6 allocated
        // adds 6 to allocated and 4 to back.
        case '4':
            sm.allocated += l.allocated_qty;
            sm.back += l.ordered_qty - l.allocated_qty;
            break;
        case '6':
            // At status 6 the lines of one order can differ: a blank or zero line state still
            // counts as allocated, any other state as despatched.
            if (l.line_state[0] == ' ' || l.line_state[0] == '\0')
                sm.allocated += l.allocated_qty;
            else
                sm.despatched += l.despatched_qty;
            break;
        // Credit notes lower the despatched and invoiced totals: one for 3 at status 8 takes 3 off
        // invoiced. The earlier stages add without regard to sign.
        case '7': sm.despatched += cn ? -l.despatched_qty : l.despatched_qty; break;
        case '8': sm.invoiced += cn ? -l.despatched_qty : l.despatched_qty; break;
        default: break;
    }
}

// The gross of a line as the summaries add it: its value and both VATs,
// and under Indian legal papers its excise.
double line_gross(const openq_state& s, const opdet_row& l) {
    double gross = l.net_value + l.vat_amount + l.second_vat_amount;
    if (s.excise) {
        opdet_x x{};
        openq_line_extension(s, l, x);
        gross += x.excise_amount;
    }
    // The finished gross goes through the same filter as the net value does in the callers, so
    // that value and gross treat a line alike.
    return value_unless_b_line(&l, gross);
}

// Line value and gross as the product and family summaries add them.
void add_line_money(const openq_state& s, summary& sm, const ophead_row& h, const opdet_row& l) {
    // build_family has these same steps inline, because it also needs the line's own value and
    // gross for its work row. A change here has to be made there as well.
    if (!counts(h)) return;
    double value = value_unless_b_line(&l, l.net_value);
    double gross = line_gross(s, l);
    if (openq_credit_note(h)) {
        value = -value;
        gross = -gross;
    }
    sm.total_value += value;
    sm.total_gross += gross;
}

const std::string& label(const openq_state& s, char kind) {
    // Index 0 is the label of a search by order number, which has no summary here.
    return s.labels[kind == 'a' ? 1 : kind == 'c' ? 2 : kind == 'p' ? 3 : 4];
}

// Builds a customer or alpha summary from s.key; false when the clerk
// ended it at the no-record question.
bool build_headers(openq_state& s, summary& sm) {
    // Index of the header table: 3 is by customer, 2 by alpha code.
    const int keyno = sm.kind == 'c' ? 3 : 2;
    const int h = s.headers.get();
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    ophead_row row{};
    int st = ARead(h, DBI_EQUAL, key, keyno, 0, &row, sizeof row);
    const bool found = st >= 0;
    // Without an exact match the walk takes the next higher key, so a part key such as SMI can
    // land on SMITH. The clerk is asked below before that record is used.
    if (!found) st = ARead(h, DBI_NEXT, key, keyno, 0, &row, sizeof row);
    auto key_of = [&](const ophead_row& r) { return sm.kind == 'c' ? openq_text(r.customer) : openq_text(r.cust_alpha); };
    if (s.key[0] && !found) {
        // Any answer but F9 ends the build with false, and run_summary then leaves without opening
        // its form.
        if (!openq_ask_f9({fmsg("no_key_rec", label(s, sm.kind), s.key), fmsg("list_19")})) return false;
        // Nothing stood at or after the key, so the walk starts again from the first record. If
        // the table is empty too, the loop is passed over and the list stays empty.
        if (st < 0) st = ARead(h, DBI_FIRST, key, keyno, 0, &row, sizeof row);
        if (st >= 0) field_set(s.key, key_of(row));
    }
    // An empty search key starts at the first record without a question and takes over that
    // record's key.
    if (!s.key[0] && st >= 0) field_set(s.key, key_of(row));
    const std::string wanted = s.key;
    for (; st >= 0; st = ARead(h, DBI_NEXT, key, keyno, 0, &row, sizeof row)) {
        if (key_of(row) != wanted) {
            // The first record of another key ends the build, and its key is where F9 goes on.
            sm.next_key = key_of(row);
            return true;
        }
        // openq_take_currency is handed nothing but s, so the row must stand in s.header first.
        // The customer fields read next are looked at after that call.
        s.header = row;
        openq_take_currency(s);
        sm.currency = s.customer_found ? openq_text(s.customer.currency) : "";
        // Listed before counts is asked, so an order that adds no money still has its row.
        sm.items.push_back(openq_text(row.order_number));
        if (counts(row)) {
            const order_money m = money_of(s, row);
            sm.total_value += m.value;
            sm.total_gross += m.gross;
        }
    }
    // Reached when a read gives no further record, or when there was none to begin with.
    sm.at_end = true;
    return true;
}

// Builds a product summary from s.key.
bool build_lines(openq_state& s, summary& sm) {
    // Walks the lines by product on their second index. The header reads inside the loop go
    // through s.headers and leave this handle alone.
    const int h = s.walk_lines.get();
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    opdet_row l{};
    int st = ARead(h, DBI_EQUAL, key, 2, 0, &l, sizeof l);
    const bool found = st >= 0;
    if (!found) st = ARead(h, DBI_NEXT, key, 2, 0, &l, sizeof l);
    if (s.key[0] && !found) {
        if (!openq_ask_f9({fmsg("no_key_rec", label(s, 'p'), s.key), fmsg("list_19")})) return false;
        if (st < 0) st = ARead(h, DBI_FIRST, key, 2, 0, &l, sizeof l);
    }
    // Covers the empty key as well as the next-higher match: the summary is of the product
    // actually found.
    if (st >= 0) field_set(s.key, openq_text(l.product));
    const std::string wanted = s.key;
    // The order whose header is in hand. Neighbouring lines of one order share a single header
    // read: lines of orders A, A, B make two reads.
    std::string order_read;
    ophead_row header{};
    for (; st >= 0; st = ARead(h, DBI_NEXT, key, 2, 0, &l, sizeof l)) {
        // Tested before comment lines are passed over, so a comment line of another product ends
        // the build too.
        if (openq_text(l.product) != wanted) {
            sm.next_key = openq_text(l.product);
            return true;
        }
        if (l.line_type[0] == 'C') continue;
        const std::string order = line_order(l);
        if (order != order_read) {
            char hk[16] = {};
            std::snprintf(hk, sizeof hk, "%-10.10s", order.c_str());
            // A line without its header ends the build here, with whatever openq_header_error
            // returns; build_family carries on in that case.
            if (ARead(s.headers.get(), DBI_EQUAL, hk, 1, 0, &header, sizeof header) < 0)
                return openq_header_error(s, errcode);
            order_read = order;
        }
        // The length is given because the key is taken as fixed characters, the ten of the order
        // number and four more. row_fields reads exactly this line back with it.
        sm.items.push_back(std::string(l.line_key, 14));
        add_line_money(s, sm, header, l);
        add_quantities(sm, header, l);
    }
    sm.at_end = true;
    return true;
}

// The family work table row of an order: the order number (12 bytes),
// then its family's quantity, value and gross as doubles, unaligned.
struct work_row {
    // Holds the number padded to ten characters and its closing zero; the twelfth byte stays zero.
    char order[12] = {};
    double quantity = 0;
    double value = 0;
    double gross = 0;
};
// 12 + 3 * 8 bytes. The structure itself may be longer, since a compiler can pad before the
// doubles, so rows are packed and unpacked by offset and sizeof work_row is not used.
constexpr int WORK_ROW = 36;

// On false, w is left as it was, so a caller's fresh work_row stands for an order not met before.
// The build passes lock 1 because it rewrites the row afterwards; the display passes 0.
bool work_read(int handle, const char* order, int lock, work_row& w) {
    char raw[WORK_ROW] = {};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    if (ARead(handle, DBI_EQUAL, key, 1, lock, raw, WORK_ROW) < 0) return false;
    std::memcpy(w.order, raw, 12);
    std::memcpy(&w.quantity, raw + 12, 8);
    std::memcpy(&w.value, raw + 20, 8);
    std::memcpy(&w.gross, raw + 28, 8);
    return true;
}

int work_put(int handle, const work_row& w, bool rewrite) {
    char raw[WORK_ROW] = {};
    std::memcpy(raw, w.order, 12);
    std::memcpy(raw + 12, &w.quantity, 8);
    std::memcpy(raw + 20, &w.value, 8);
    std::memcpy(raw + 28, &w.gross, 8);
    // The rewrite is given no key: the row it replaces is the one work_read has just read on this
    // handle, so no other read of the work table may come between them.
    return rewrite ? dbi_rewrt(handle, raw, WORK_ROW, 0) : dbi_write(handle, raw, WORK_ROW, 0);
}

// Builds a family summary from the family code in s.key.
bool build_family(openq_state& s, summary& sm) {
    // Rows left from an earlier build would have new amounts added to them, and their orders,
    // being found already, would not be listed.
    openq_work_clear(s);
    const int f = s.config.family_length;
    const int h = s.walk_lines.get();
    // After F9 the key is the product that ended the last build: its
    // family is the first family-length characters.
    std::string family = std::string(s.key).substr(0, static_cast<size_t>(f));
    field_set(s.key, family);
    // No key, or a family length of zero, leaves nothing to match. The build succeeds with an
    // empty list, and a first call then tells the clerk there are no details.
    if (family.empty()) {
        sm.at_end = true;
        return true;
    }
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", family.c_str());
    opdet_row l{};
    int st = ARead(h, DBI_EQUAL, key, 2, 0, &l, sizeof l);
    if (st < 0) st = ARead(h, DBI_NEXT, key, 2, 0, &l, sizeof l);
    if (st < 0) {
        sm.at_end = true;
        return true;
    }
    auto family_of = [&](const opdet_row& line) { return openq_text(line.product).substr(0, static_cast<size_t>(f)); };
    // The read may have landed on the next product in order, which can belong to another family.
    // The clerk decides whether to go on with that one.
    if (family_of(l) != family) {
        if (!openq_ask_f9({fmsg("no_key_rec", label(s, 'f'), family), fmsg("list_19")})) return false;
        // A product shorter than the family length has no family of its own, so the walk passes
        // over such products to find one that has.
        while (st >= 0 && static_cast<int>(openq_text(l.product).size()) < f)
            st = ARead(h, DBI_NEXT, key, 2, 0, &l, sizeof l);
        if (st < 0) {
            sm.at_end = true;
            return true;
        }
        family = family_of(l);
        field_set(s.key, family);
    }
    for (; st >= 0; st = ARead(h, DBI_NEXT, key, 2, 0, &l, sizeof l)) {
        // Tested before the family, unlike in build_lines, so a comment line never ends this
        // build.
        if (l.line_type[0] == 'C') continue;
        const std::string product = openq_text(l.product);
        // The whole product is kept as the next key; the next build cuts it down to its family.
        if (static_cast<int>(product.size()) < f || family_of(l) != family) {
            sm.next_key = product;
            return true;
        }
        sm.family_product = product;
        const std::string order = line_order(l);
        ophead_row header{};
        char hk[16] = {};
        std::snprintf(hk, sizeof hk, "%-10.10s", order.c_str());
        // A missing header does not stop the build. The line then adds no money, but its order
        // still gets a work row, and row_fields tells of the missing header when it comes to show
        // it.
        const bool have = ARead(s.headers.get(), DBI_EQUAL, hk, 1, 0, &header, sizeof header) >= 0;
        double value = 0, gross = 0;
        if (have && counts(header)) {
            value = value_unless_b_line(&l, l.net_value);
            gross = line_gross(s, l);
            if (openq_credit_note(header)) {
                value = -value;
                gross = -gross;
            }
            sm.total_value += value;
            sm.total_gross += gross;
        }
        const char c = header.status[0];
        // '1' gives the ordered quantity, '2' to '6' the allocated, anything else the despatched.
        // A missing header has a zero status and so falls in the last group.
        const double q = c == '1' ? l.ordered_qty : (c >= '1' && c <= '6') ? l.allocated_qty : l.despatched_qty;
        work_row w{};
        // An order can have several lines in the family, but gets one row. Its first line writes
        // the row and lists the order, later ones add to it: lines of 5 and 3 give one item with
        // quantity 8.
        const bool existing = work_read(s.work.get(), order.c_str(), 1, w);
        if (!existing) {
            std::snprintf(w.order, sizeof w.order, "%-10.10s", order.c_str());
            sm.items.push_back(order);
        }
        w.quantity += q;
        w.value += value;
        w.gross += gross;
        // A row that cannot be kept would show wrong quantities: the
        // summary stops here, saying why.
        const int status = work_put(s.work.get(), w, existing);
        // The order may already be in the list by now, but false makes run_summary drop the whole
        // summary.
        if (status < 0) {
            fpopmsg("work_table_failed", s.work_path, status);
            return false;
        }
        if (have) add_quantities(sm, header, l);
    }
    sm.at_end = true;
    return true;
}

// Clears the list and the totals first, since F9 builds again in the same summary and would
// otherwise add to the last key's figures. Kind, form and row count carry over.
bool build(openq_state& s, summary& sm) {
    sm.items.clear();
    sm.total_value = sm.total_gross = 0;
    sm.forward = sm.allocated = sm.back = sm.despatched = sm.invoiced = 0;
    sm.next_key.clear();
    sm.at_end = false;
    switch (sm.kind) {
        case 'p': return build_lines(s, sm);
        case 'f': return build_family(s, sm);
        default: return build_headers(s, sm);
    }
}

std::string qty(const openq_state& s, double q) { return openq_num(s.qty_decimals, q); }

// Descriptions of a product or family from its stock record.
void product_heading(openq_state& s, summary& sm, const std::string& product) {
    const char* f = sm.form;
    stock_row row{};
    bool found = false;
    if (s.stock_installed) {
        char path[160];
        edition_path(path, sizeof path, s.config.st_directory, "stock.m");
        openq_handle stock;
        if (stock.open(path)) {
            // Any warehouse's record of the product describes it: the key
            // names no warehouse, so the first row at or after it is read.
            char key[32] = {};
            std::snprintf(key, sizeof key, "%-20.20s", product.c_str());
            // Copied before the reads, because key is the buffer handed to ARead. The record that
            // DBI_NEXT finds is compared with this copy, so that a neighbouring product does not
            // lend its description.
            const std::string wanted(key);
            found = ARead(stock.get(), DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ||
                    (ARead(stock.get(), DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0 &&
                     std::string(field_text(row.product, sizeof row.product)).append(20, ' ').substr(0, 20) == wanted);
        }
    }
    // Without the stock files nothing is looked up, and the product is shown as not on file.
    putfield(f, "description", found ? openq_text(row.description) : fmsg("product_not_on_file"));
    putfield(f, "description2", found ? openq_text(row.long_description) : fmsg("product_not_on_file"));
    putfield(f, "unit", found ? openq_text(row.unit_code) : "");
    putfield(f, "search_key", fmsg(sm.kind == 'f' ? "family_code" : s.stock_installed ? "product_code" : "service_code",
                                   product));
    putfield(f, "alloc_qty", qty(s, sm.allocated));
    putfield(f, "desp_qty", qty(s, sm.despatched));
    putfield(f, "invoiced_qty", qty(s, sm.invoiced));
    putfield(f, "fwd_order", qty(s, sm.forward));
    putfield(f, "backorder", qty(s, sm.back));
}

void heading(openq_state& s, summary& sm) {
    const char* f = sm.form;
    if (sm.kind == 'c' || sm.kind == 'a') {
        putfield(f, "search_key", s.key);
        std::string currency = sm.currency;
        if (sm.kind == 'c') {
            slcust_row c{};
            char key[16] = {};
            std::snprintf(key, sizeof key, "%s", s.key);
            // The customer is read by the search key itself, and its currency replaces the one
            // noted during the build. If it is not on file, the message takes the name line and
            // the address lines are blanked.
            const bool found = ARead(s.customers.get(), DBI_EQUAL, key, 1, 0, &c, sizeof c) >= 0;
            putarray(f, "address", 1, found ? openq_text(c.name) : fmsg("customer_not_on_file"));
            const char* lines[] = {c.address1, c.address2, c.address3, c.address4};
            for (int i = 0; i < 4; ++i) putarray(f, "address", i + 2, found ? openq_text(lines[i], 34) : "");
            currency = found ? openq_text(c.currency) : "";
        }
        putfield(f, "currency_code", currency);
        // An empty currency code stands for the local currency.
        putfield(f, "currency_description",
                 currency.empty() ? fmsg("local_currency") : std::string(curr_description(currency.c_str())));
    } else {
        product_heading(s, sm, sm.kind == 'f' ? std::string(s.key) : std::string(s.key));
    }
    putfield(f, "total_value", openq_num(s.money_format, sm.total_value));
    putfield(f, "total_gross", openq_num(s.money_format, sm.total_gross));
    putfield(f, "fnkey_list", fmsg(sm.kind == 'c' ? "list_2a" : "list_2"));
}

// show_page blanks these on each row before filling a page, so a short last page keeps nothing of
// the page before. One list serves the four forms; a field is blanked only if it is named here.
const char* const SUMMARY_FIELDS[] = {"order_number", "order_value", "order_cost", "gross_value", "date",
                                      "customer_order", "status", "hold_ind", "vat", "supvat", "totvat",
                                      "picking_status", "customer_number", "customer_name", "warehouse", "quantity",
                                      "currency_code", "price", "value", "line_cost", "back_ind", "total"};

// The fields of one row of the summary, for the screen and the print.
std::vector<print_pair> row_fields(openq_state& s, summary& sm, const std::string& item) {
    // Returned empty when the item's record or header can no longer be read; on the screen its row
    // then stays blank.
    std::vector<print_pair> out;
    auto add = [&](const char* name, const std::string& text) { out.push_back({name, text}); };
    if (sm.kind == 'c' || sm.kind == 'a') {
        if (!openq_read_header(s, item.c_str())) return out;
        // Called for each row because the orders of one summary can belong to customers with
        // different currencies. It works from the header that openq_read_header has just put in
        // s.header.
        openq_take_currency(s);
        const ophead_row& h = s.header;
        const order_money m = money_of(s, h);
        add("order_number", openq_text(h.order_number));
        add("order_value", openq_num(s.money_format, m.value));
        add("order_cost", openq_num(s.money_format, m.cost));
        add("gross_value", openq_num(s.money_format, m.gross));
        add("date", order_date(h));
        add("customer_order", openq_text(h.customer_order));
        add("status", status_text(sm.kind, h));
        add("hold_ind", openq_text(h.hold));
        add("vat", openq_num(s.money_format, m.vat));
        add("supvat", openq_num(s.money_format, m.supvat));
        add("totvat", openq_num(s.money_format, m.vat + m.supvat));
        add("picking_status", openq_picked_text(openq_text(h.picking_status).c_str(), 1));
        if (sm.kind == 'a') {
            add("customer_number", openq_text(h.customer));
            add("customer_name", s.customer_found ? openq_text(s.customer.name) : fmsg("customer_not_on_file"));
        }
    } else if (sm.kind == 'p') {
        opdet_row l{};
        char key[24] = {};
        std::snprintf(key, sizeof key, "%s", item.c_str());
        if (ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) return out;
        if (!openq_read_header(s, line_order(l).c_str())) return out;
        openq_take_currency(s);
        const ophead_row& h = s.header;
        const bool cn = openq_credit_note(h);
        // The same range of statuses for which order_date shows the despatch date.
        const bool past = h.status[0] >= '7' && h.status[0] < 'Q';
        double q = openq_line_quantity(h, l, false);
        double value = l.net_value;
        // From despatch on, a credit note's line is shown negative: 4 despatched with a net value
        // of 80 reads -4 and -80.
        if (cn && past) {
            q = -l.despatched_qty;
            value = -value;
        }
        // These lines show zero in the three VAT columns, whatever amounts the record holds.
        const bool vatless = l.line_type[0] == 'b' || l.line_state[0] == 'B';
        double price = l.sell_net_price;
        if (l.vat_inclusive[0] == 'Y') price -= l.vat_amount + l.second_vat_amount;
        add("order_number", openq_text(h.order_number));
        add("customer_number", openq_text(h.customer));
        add("date", order_date(h));
        add("status", status_text('a', h));
        add("hold_ind", openq_text(h.hold));
        add("warehouse", openq_text(l.warehouse));
        add("quantity", openq_num(s.qty_decimals, q));
        add("currency_code", s.customer_found ? openq_text(s.customer.currency) : "");
        add("price", openq_num(s.value_format, price));
        if (s.pl_price) {
            add("pricing_unit", openq_text(l.price_unit));
            // The price per stock unit, as the line pages show it.
            add("tran_price", openq_num(s.value_format, l.sell_net_price));
        }
        add("vat", openq_num(s.money_format, vatless ? 0 : l.vat_amount));
        add("supvat", openq_num(s.money_format, vatless ? 0 : l.second_vat_amount));
        add("totvat", openq_num(s.money_format, vatless ? 0 : l.vat_amount + l.second_vat_amount));
        add("picking_status", openq_picked_text(openq_text(h.picking_status).c_str(), 1));
        add("value", openq_num(s.money_format, value));
        add("line_cost", openq_num(s.value_format, l.unit_cost * l.ordered_qty));
        add("back_ind", openq_text(l.line_state));
        if (s.ship_date) add("crsd", openq_text(l.ship_date));
    } else {
        work_row w{};
        if (!work_read(s.work.get(), item.c_str(), 0, w)) return out;
        if (!openq_read_header(s, item.c_str())) {
            fpopmsg("header_not_on_file", item);
            return out;
        }
        openq_take_currency(s);
        const ophead_row& h = s.header;
        char st_dir[64] = {};
        std::snprintf(st_dir, sizeof st_dir, "%s", s.config.st_directory);
        // The work row holds one sum per order and no product, so the last product read by the
        // build sets the decimals for the rows.
        const int qd = openq_stock_qty_decimals("", sm.family_product.c_str(), s.qty_decimals, s.stock_installed,
                                                st_dir);
        add("order_number", openq_text(h.order_number));
        add("customer_number", openq_text(h.customer));
        add("date", order_date(h));
        add("status", status_text('a', h));
        add("hold_ind", openq_text(h.hold));
        add("quantity", openq_num(qd, w.quantity));
        add("currency_code", s.customer_found ? openq_text(s.customer.currency) : "");
        add("value", openq_num(s.money_format, w.value));
        // The difference holds both VATs and, where line_gross added it, the excise: a value of
        // 100 and a gross of 118 show 18.
        add("totvat", openq_num(s.money_format, w.gross - w.value));
        add("total", openq_num(s.money_format, w.gross));
    }
    return out;
}

void show_page(openq_state& s, summary& sm, int page) {
    for (const char* f : SUMMARY_FIELDS)
        for (int r = 1; r <= sm.rows; ++r) putarray(sm.form, f, r, "");
    putfield(sm.form, "pages", fmsg("page_count", page, sm.pages()));
    // Pages count from 1 and items from 0: with ten rows, page 3 starts at item 20, and of 23
    // items it fills three rows.
    const size_t from = static_cast<size_t>((page - 1) * sm.rows);
    for (int r = 1; r <= sm.rows && from + static_cast<size_t>(r - 1) < sm.items.size(); ++r) {
        for (const print_pair& p : row_fields(s, sm, sm.items[from + static_cast<size_t>(r - 1)]))
            putarray(sm.form, p.name, r, p.value);
    }
}

// Prints the whole list, not just the page on the screen, with the totals of the last build.
void print_summary(openq_state& s, summary& sm) {
    int job = 0;
    if (spoolopn(2, fmsg("summary_print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    // Flushed at once so that the clerk sees the message while the rows are being read and
    // printed.
    fkeys(fmsg("print_in_progress"));
    flushscr();
    const char* form = sm.kind == 'c' ? "print_cust_summ" : sm.kind == 'a' ? "print_alpha_summ"
                       : sm.kind == 'p' ? "print_prod_summ" : "print_family_summ";
    useprint(form);
    // Comes before the header, which prints the date and time.
    gettime();
    printfld_list("header", {{"date", sysdate},
                             {"time", systime},
                             {"search_string", s.key},
                             {"total_value", openq_num(s.money_format, sm.total_value)},
                             {"total_gross", openq_num(s.money_format, sm.total_gross)},
                             {"allocated_qty", qty(s, sm.allocated)},
                             {"despatched_qty", qty(s, sm.despatched)},
                             {"invoiced_qty", qty(s, sm.invoiced)},
                             {"forward_qty", qty(s, sm.forward)},
                             {"back_qty", qty(s, sm.back)}});
    for (const std::string& item : sm.items) {
        std::vector<print_pair> fields = row_fields(s, sm, item);
        for (print_pair& p : fields) {
            // The print forms use other names for these two fields, so they are renamed here and
            // row_fields can serve screen and print alike.
            if (p.name == "order_value") p.name = "value";
            if (p.name == "date") p.name = "date_req_desp";
        }
        printfld_list("detail", fields);
    }
    endprint(form);
    spoolcl(job);
    fkeys("");
}

bool run_summary(openq_state& s, summary& sm) {
    // Building comes before the form is opened, so a refusal or an empty list has no form to
    // close. False means that no summary was shown.
    if (!build(s, sm)) return false;
    if (sm.items.empty()) {
        fpopmsg("no_details");
        return false;
    }
    openform(sm.form);
    // The search is over: its "Searching ..." leaves the foot, where the
    // summary's own keys stand.
    fkeys("");
    // Asked while the form is open, and before the first page is worked out, since pages() and
    // show_page depend on it.
    sm.rows = openq_array_rows("order_number", 10);
    heading(s, sm);
    int page = 1;
    show_page(s, sm, page);
    for (;;) {
        keys_allow_only({1, 3, 6, 7, 9, 10});
        keys_apply();
        const int k = getkey();
        if (k == 1) break;
        // F6 on the last page goes round to the first.
        if (k == 6) page = page >= sm.pages() ? 1 : page + 1;
        if (k == 3) page = 1;
        if (k == 7) {
            int chosen = page;
            if (openq_page_choose(&chosen, sm.pages())) page = chosen;
            // The page question opened a form of its own, so the summary's form is made the
            // current one again whether or not a page was chosen.
            useform(sm.form);
        }
        if (k == 10) {
            print_summary(s, sm);
            page = 1;
        }
        if (k == 9) {
            if (sm.at_end) {
                fpopmsg("end_of_file");
                break;
            }
            // The key that ended the build becomes the search key, and the build may change it
            // further, so the heading is filled again afterwards.
            field_set(s.key, sm.next_key);
            // A refused or empty build closes the summary, but the result is still true, because
            // one was shown before.
            if (!build(s, sm) || sm.items.empty()) break;
            heading(s, sm);
            page = 1;
        }
        // Runs after each key that does not leave, so the page is drawn again even when its number
        // has not changed.
        show_page(s, sm, page);
    }
    closform(sm.form);
    return true;
}

}  // namespace

// Expects the letter c, a or p. Another letter would take the product form here, while build would
// walk the headers.
bool openq_summary(openq_state& s) {
    summary sm;
    sm.kind = s.letter;
    sm.form = s.letter == 'c' ? "cust_summary" : s.letter == 'a' ? "alpha_summary" : "prod_summary";
    return run_summary(s, sm);
}

// The family summary sets its own kind, so s.letter plays no part in it.
bool openq_family_summary(openq_state& s) {
    summary sm;
    sm.kind = 'f';
    sm.form = "family_summary";
    const bool shown = run_summary(s, sm);
    // F9 on the family summary goes on with the family of the product
    // that ended the build.
    return shown;
}

bool openq_page_choose(int* page, int count) {
    openform("get_page");
    // A copy takes the typing, so *page changes only when a valid number is accepted; after F1 the
    // caller keeps its page.
    int chosen = *page;
    for (;;) {
        usefield(1, "page", 0, &chosen, "N4");
        fkeys(fmsg("list_19"));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = newget(1, 0);
        if (k == 1) {
            closform("get_page");
            return false;
        }
        // With 3 pages, 4 brings the message and the question again. A number below one has its
        // own message, and 1 to count is accepted.
        if (chosen > count) {
            fpopmsg("invalid_page", chosen);
            continue;
        }
        if (chosen < 1) {
            fpopmsg("page_below_one");
            continue;
        }
        closform("get_page");
        *page = chosen;
        return true;
    }
}
