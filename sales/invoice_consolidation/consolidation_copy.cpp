// The copy of an order's EC row, lines, line links, charges and
// discount-scheme rows into its consolidated invoice.
#include "sales/invoice_consolidation/consolidation_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/tax/ec_trade/ec_party.h"
#include "tables/sales_ledger.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/print/runlog.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/stock_history.h"

namespace {

// Raised by invcons_fail_next_allocation and lowered by the first invcons_fail_allocation_now that
// sees it, so one request fails one allocation.
bool fail_allocation = false;


// A failed open is not reported here; the caller decides what it means. invcons_ec_copy ends the
// run, invcons_ec_read answers an empty row, and invcons_lines_copy passes over the links or
// schemes.
int open_order_table(const char* name) {
    char path[512];
    buildpath(path, "OPFILESDD", name);
    int handle = -1;
    AOpen(path, nullptr, 1, &handle, 1, 0);
    return handle;
}

bool charges_installed() { return using_project("DA0514", 0) != 0; }

// The line links of the old line moved to the new one (opdeth.m): the
// linked line's number raised by the offset of this order's lines on the
// invoice, its trailing four characters kept.
void line_links_move(int links, const char* old_key, const char* invoice, int new_line, int offset) {
    // The first 14 characters of a line key are the order number (10) and the line number (4,
    // right-aligned); anything after them is cut off.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", old_key);
    opdeth_row row{};
    if (ARead(links, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) return;
    // The erase names no key and takes the row just read, so no other read on this handle may come
    // between the two.
    if (AErase(links) < 0) invcons_fatal(fmsg("con_write_failed", key, errcode));
    // The paying key is order number (10), line number (4) and a tail (4). With offset 3, line "
    // 1" and tail "0001" become the invoice number, "   4" and "0001".
    const int linked = std::atoi(std::string(field_text(row.line_key + 10, 4)).c_str());
    char tail[5] = {};
    std::memcpy(tail, row.line_key + 14, 4);
    opdeth_row moved{};
    char new_key[OPDET_KEY_SIZE] = {};
    order_line_key(new_key, invoice, new_line);
    field_set(moved.link_key, new_key);
    char second[24];
    std::snprintf(second, sizeof second, "%-10.10s%4d%-4.4s", invoice, linked + offset, tail);
    field_set(moved.line_key, second);
    std::memcpy(moved.gap_34, row.gap_34, sizeof moved.gap_34);
    if (AWrite(links, &moved, sizeof moved, 0) < 0) invcons_fatal(fmsg("con_write_failed", new_key, errcode));
}

// The discount-scheme rows of the old line copied under the new line,
// their sequences numbered from 1 in reading order.
void line_schemes_copy(int schemes, const char* old_key, const char* new_key) {
    // The rows are gathered before the first write, because the copies go into the same table
    // through the same handle and could otherwise disturb the reading or turn up in it.
    std::vector<opheadsc_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", old_key);
    opheadsc_row row{};
    // The key holds only the 14 characters of the line, so an equal read may find nothing; the
    // next read then goes on from that place, and the comparison in the loop ends the reading at
    // the first row of another line.
    int status = ARead(schemes, DBI_EQUAL, key, 3, 0, &row, sizeof row);
    if (status < 0) status = ARead(schemes, DBI_NEXT, key, 3, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(schemes, DBI_NEXT, key, 3, 0, &row, sizeof row)) {
        // Comparing 14 characters from order_number runs on into line_number, so the two fields
        // must stay next to each other in the record.
        if (std::memcmp(row.order_number, old_key, 14) != 0) break;
        rows.push_back(row);
    }
    int sequence = 0;
    for (opheadsc_row copy : rows) {
        std::memcpy(copy.order_number, new_key, 10);
        std::memcpy(copy.line_number, new_key + 10, 4);
        char text[16];
        // The remainder keeps the text at five digits: the first row gets 00001, the second 00002.
        std::snprintf(text, sizeof text, "%05d", ++sequence % 100000);
        field_set(copy.sequence, text);
        if (AWrite(schemes, &copy, sizeof copy, 0) < 0) invcons_fatal(fmsg("con_write_failed", new_key, errcode));
    }
}

// The next memo number of the stock queue layer: a memo is known by its
// layer and number, so a copy takes the number after the layer's highest.
int next_layer_memo(int memos, const char* layer) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.28s", layer);
    opmem_row row{};
    int highest = 0;
    int status = ARead(memos, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(memos, DBI_NEXT, key, 1, 0, &row, sizeof row);
    // The whole layer is read and the highest number kept, whatever the order of reading. Memos
    // 000001 and 000004 give 5; a layer without memos gives 1.
    for (; status >= 0 && std::memcmp(row.layer_key, layer, sizeof row.layer_key) == 0;
         status = ARead(memos, DBI_NEXT, key, 1, 0, &row, sizeof row))
        highest = std::max(highest, std::atoi(std::string(field_text(row.memo_number)).c_str()));
    return highest + 1;
}

// The issue memos of the old line written again under the new line key,
// so that the invoice's batch details find them; the order's stay.
void memos_copy(int run_memos, int write_memos, const char* old_key, const char* new_key) {
    std::vector<opmem_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", old_key);
    opmem_row row{};
    int status = ARead(run_memos, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(run_memos, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(run_memos, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (std::memcmp(row.document_number, old_key, 14) != 0) break;
        rows.push_back(row);
    }
    for (opmem_row copy : rows) {
        std::memcpy(copy.document_number, new_key, 14);
        char number[16];
        // The number is asked for again before each write, on the handle that writes, so that
        // memos of one layer copied in the same call count each other: with 7 the highest, two
        // copies get 000008 and 000009. Working the numbers out beforehand would give both the
        // same one.
        std::snprintf(number, sizeof number, "%06d", next_layer_memo(write_memos, copy.layer_key) % 1000000);
        field_set(copy.memo_number, number);
        if (AWrite(write_memos, &copy, sizeof copy, 0) < 0) invcons_fatal(fmsg("con_write_failed", new_key, errcode));
    }
}

}  // namespace

void invcons_fail_next_allocation() { fail_allocation = true; }
// Asking uses the request up: a second call straight after a true answer gives false, so keep the
// answer if it is needed twice.
bool invcons_fail_allocation_now() {
    const bool fail = fail_allocation;
    fail_allocation = false;
    return fail;
}

void invcons_ec_read(const char* order, opheade_row& ec) {
    ec = opheade_row{};
    const dbi_handle table(open_order_table("opheade.m"));
    if (!table.ok()) return;
    char key[RECORD_KEY_MAX + 1] = {};
    // The row of the document itself is kept under line number 0, as in "SO1          0".
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, 0);
    // An order without an EC row is no error, so errcode is put back and a later message does not
    // show the status of this read.
    const int saved = errcode;
    if (ARead(table.get(), DBI_EQUAL, key, 1, 0, &ec, sizeof ec) < 0) ec = opheade_row{};
    errcode = saved;
}

void invcons_ec_copy(const char* /*order*/, const char* invoice, const opheade_row& ec) {
    // An empty key is how invcons_ec_read says that the order has no EC row; nothing is written
    // then.
    if (ec.doc_key[0] == '\0') return;
    const dbi_handle table(open_order_table("opheade.m"));
    opheade_row copy = ec;
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", invoice, 0);
    field_set(copy.doc_key, key);
    // A table that cannot be opened counts as a failed write, since the invoice would otherwise
    // lose the EC row that the order has.
    if (!table.ok() || AWrite(table.get(), &copy, sizeof copy, 0) < 0)
        invcons_fatal(fmsg("con_write_failed", key, errcode));
}

void invcons_charges_move(const char* old_key, const char* new_key) {
    if (!charges_installed()) return;
    ll_list* old_rows = CGRepListNew();
    ll_list* new_rows = CGRepListNew();
    if (old_rows == nullptr || new_rows == nullptr) {
        CGRepListFree(old_rows);
        CGRepListFree(new_rows);
        invcons_fatal(fmsg("malloc_error"), true);
    }
    char old_entity[16], new_entity[16];
    std::snprintf(old_entity, sizeof old_entity, "%-14.14s", old_key);
    std::snprintf(new_entity, sizeof new_entity, "%-14.14s", new_key);
    cgrepos_row row{};
    int first = 1;
    std::vector<cgrepos_row> found;
    while (CGRepNextByEntity(3, "OPORD", old_entity, "", &row, &first) == 1) found.push_back(row);
    // Each row goes into both lists: unchanged into the old one, to be replaced, and with new
    // first and third keys into the new one. The active flag, class and scheme are taken out of
    // the old keys and built in again, so only the entity changes.
    for (const cgrepos_row& old : found) {
        cgrepos_row moved = old;
        const char flag = CGExtractActive(old.repos_key1, CG_REPOS_FILE);
        const std::string charge_class(CGExtractChargeClass(old.repos_key1, CG_REPOS_FILE));
        const std::string scheme(CGExtractChargeScheme(old.repos_key3, -1));
        field_set(moved.repos_key1, CGRepKey(flag, charge_class.c_str(), "OPORD", new_entity, ""));
        field_set(moved.repos_key3, CGEntityKey("OPORD", new_entity, scheme.c_str()));
        cgrepos_row kept = old;
        ll_write(old_rows, &kept);
        CGListAddNextSequence(new_rows, &moved);
    }
    // Both lists are handed over in one call, which is left out when the line has no charges.
    const int result = found.empty() ? 0 : CGRepReplaceMaster(old_rows, new_rows, 1, 1);
    // The lists are freed before the result is tested, because invcons_fatal ends the run.
    CGRepListFree(old_rows);
    CGRepListFree(new_rows);
    if (result < 0) invcons_fatal(fmsg("con_write_failed", new_entity, errcode));
}

// Gives each line of the order the next number on the invoice and takes what hangs on it along.
// group.lines goes on counting from one order to the next, so the orders of a group must be copied
// one after another with the same group.
void invcons_lines_copy(invcons_tables& t, const ophead_row& order, consolidation_group& group) {
    const std::string order_no(rtrim(field_text(order.order_number)));
    const bool charges = charges_installed();
    dbi_handle links, schemes;
    if (charges) {
        links.reset(open_order_table("opdeth.m"));
        schemes.reset(open_order_table("opheadsc.m"));
    }
    const int offset = group.lines;
    const bool line_references = using_project("DA0408", 0) != 0 || using_project("DA0483", 0) != 0 ||
                                 using_project("DA0476", 0) != 0;
    const bool legal_papers = using_legal_paper_doc() != 0;
    // The EC trade statistics of a line are built in the decimals of the
    // customer's currency (LOCALDEC without one).
    decimals_block decimals{};
    const bool ec_in_use = ec_trade_in_use();
    if (ec_in_use) {
        slcust_row customer{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", order.customer);
        const int saved = errcode;
        const bool found = t.slcust >= 0 && ARead(t.slcust, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0;
        // A customer that is not found only leaves the currency empty, so the status of the read
        // must not stay in errcode.
        errcode = saved;
        const std::string currency = found ? std::string(trim(field_text(customer.currency))) : std::string();
        decimals_block_load(decimals, currency.c_str(), currency_dec_places(currency.c_str()));
    }
    // The new number of the latest bundle line read; 0 until there is one.
    int bundle_line = 0;
    opdet_row line{};
    opdet_x line_x{};
    // The next line is found by order and last line number, so the other reads and writes in the
    // loop do not lose the place.
    for (int after = 0; opdet_next(t.run_lines, order_no.c_str(), after, line, line_x);) {
        after = opdet_line_number(line);
        char old_key[OPDET_KEY_SIZE] = {};
        std::memcpy(old_key, line.line_key, OPDET_KEY_SIZE - 1);
        ++group.lines;
        char new_key[OPDET_KEY_SIZE] = {};
        if (order_line_key(new_key, group.invoice, group.lines) < 0) invcons_fatal(fmsg("con_too_many_lines", group.invoice));
        opdet_row copy = line;
        field_set(copy.line_key, new_key);
        field_set(copy.source_order, order_no);
        // Where the lines keep a customer order number of their own it is
        // the one of the order they came from: the invoice has none.
        opdet_x copy_x = line_x;
        if (line_references) field_set(copy_x.customer_order_no, rtrim(field_text(order.customer_order)));
        if (t.memo >= 0 && t.write_memo >= 0) memos_copy(t.memo, t.write_memo, old_key, new_key);
        // Links and charges are moved and so leave the order's line, while schemes and memos are
        // copied and stay there too.
        if (charges) {
            if (links.ok()) line_links_move(links.get(), old_key, group.invoice, group.lines, offset);
            invcons_charges_move(old_key, new_key);
            if (schemes.ok()) line_schemes_copy(schemes.get(), old_key, new_key);
        }
        // Components stay attached to their bundle's renumbered line.
        if (std::toupper(static_cast<unsigned char>(line.line_type[0])) == 'B') bundle_line = group.lines;
        if (!trim(field_text(line.bundle_link)).empty()) {
            char link[16];
            std::snprintf(link, sizeof link, "%c%4d", line.bundle_link[0], bundle_line % 10000);
            field_set(copy.bundle_link, link);
        }
        if (!opdet_write(t.write_lines, copy, copy_x)) invcons_fatal(fmsg("con_write_failed", new_key, errcode));
        // The line's EC trade statistics copied under the new line, or built
        // for it when it had none. Without the EC trade service the run log
        // says so once a call: a pop-up would stop the run in the middle of
        // its transaction for something the clerk cannot mend.
        if (ec_in_use && copy.line_type[0] != 'C') {
            if (hook_given("op_set_ec_line_stats")) {
                // The old key says where to look for existing statistics, while the copy already
                // carries the new line key.
                op_line_ec_stats(old_key, &copy, &order, &decimals, 0);
            } else if (!t.ec_told) {
                printlog(fmsg("ec_stats_not_available"));
                t.ec_told = true;
            }
        }
        if (legal_papers) {
            opdetl_row legal{};
            // A line without a legal paper record is passed over; a record found is added under
            // the new key and the order's own stays.
            if (lp_record_read(LP_READ_EQUAL, 1, old_key, 0, &legal, LP_ORDER_LINE)) {
                field_set(legal.line_key, new_key);
                if (!lp_record_write(LP_WRITE_ADD, 1, &legal, LP_ORDER_LINE))
                    invcons_fatal(fmsg("con_write_failed", new_key, errcode));
            }
        }
    }
}

// Callers rely on this not returning: invcons_charges_move, for one, would go on with a null list.
// They build the text first, so it shows the errcode of the failed write and not one left by the
// abort.
void invcons_fatal(const std::string& text, bool listed) {
    while (dbi_intrans()) dbi_abortx();
    if (listed) poplist({text});
    invp_context().message = text;
    invp_fatal_error();
}
