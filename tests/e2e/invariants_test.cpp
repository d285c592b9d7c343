// The invariants on a temporary company: a company that holds together
// passes, and each way of breaking it is named.
#include "tests/e2e/invariants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/print/spool.h"
#include "tables/extensions_base.h"
#include "tables/invoice_run.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

// The temporary company is made while this file's variables are initialised, before a test body
// runs. The helpers below write rows to its tables without being handed it, so both tests share
// one state and rely on sound_company to start afresh.
const auto* env = temp_company();

// The cases count on a second call for the same product replacing the first row, so each call must
// give every quantity: leaving out back_ordered sets it to zero, which by itself disagrees with
// the three lamps that A4/1 waits for.
void stock(const char* product, double units, double allocated, double back_ordered = 0) {
    stock_row s{};
    field_pad(s.warehouse, sizeof s.warehouse, "01");
    field_set(s.product, product);
    s.units = units;
    s.allocated_qty = allocated;
    s.back_order_qty = back_ordered;
    put_row("st/stock.m", s);
}

void layer(const char* product, const char* sequence, double quantity) {
    stque_row q{};
    char key[32];
    // The stock key is the warehouse and then the product padded to 20 characters, 22 in all. With
    // the sequence 000001 behind it, it forms the queue_key that queue_allocation spells out by
    // hand, so the two must keep the same padding.
    std::snprintf(key, sizeof key, "01%-20.20s", product);
    field_set(q.stock_key, key);
    field_set(q.sequence, sequence);
    field_set(q.product, product);
    // Both quantities start equal, and queue_allocation leaves free_quantity alone.
    q.quantity = q.free_quantity = quantity;
    put_row("st/stque.m", q);
}

// An order header; list the picking list it is on, ship its ship-note
// indicator.
void header(const char* order, char status, double net, const char* invoice = "", const char* back_order = "",
            const char* list = "", char ship = 'N') {
    // The row is built from nothing on each call, so a case that changes one thing about an order
    // must repeat the rest: its net total, its invoice number and its back order.
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.derived_order, back_order);
    h.status[0] = status;
    h.hold[0] = ' ';
    h.net_total = net;
    // reserved_354 is where the order's invoice number goes. The case that writes A2 at '8' with
    // "" here is the one reported as invoiced without an invoice number.
    field_pad(h.reserved_354, sizeof h.reserved_354, invoice);
    field_set(h.picking_status, list);
    h.ship_note_flag[0] = ship;
    put_row("op/ophead.m", h);
}

// A spool job of the company holding text; closed, or left open as by a
// process that died while printing.
void job(const char* program, const std::string& text, bool closed = true) {
    // The text is written and its file closed before the job's information is saved. A failed
    // ASSERT leaves only this helper: the failure is recorded, but the calling test carries on.
    const std::string dir = spool_dir();
    spool_info info;
    std::FILE* f = spool_create(dir, program, info);
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    if (closed) {
        // Without this step the job keeps the state spool_create gave it, which the check reports
        // as a job not closed.
        info.state = "closed";
        info.closed = info.created;
    }
    ASSERT_TRUE(spool_write_info(dir, info));
}

void clear_spool() {
    // With an error_code, remove_all reports a failure through ec instead of throwing, and a spool
    // directory that does not exist yet is no error.
    std::error_code ec;
    std::filesystem::remove_all(spool_dir(), ec);
}

// Puts the batch on file as registered for completion. That answers for the batch being unposted,
// but whether it also answers for a missing ledger item depends on OPSLPOST.
void registered(const char* batch) {
    slbataud_row r{};
    std::snprintf(r.batch, sizeof r.batch, "%-6.6s", batch);
    r.kind[0] = 'I';
    r.state[0] = 'E';
    put_row("sl/slbataud.m", r);
}

// A line of lamps in warehouse 01; state 'B' a back-order line, 'D' a
// despatched one; ordered_before what a back-order line's original line
// ordered before the split.
void line(const char* order, int n, double ordered, double allocated, double despatched, double value,
          char state = ' ', double ordered_before = 0) {
    opdet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, n);
    field_set(l.line_key, key);
    l.line_type[0] = 'P';
    field_pad(l.warehouse, sizeof l.warehouse, "01");
    field_set(l.product, "LAMP");
    l.line_state[0] = state;
    l.ordered_qty = ordered;
    l.allocated_qty = allocated;
    l.despatched_qty = despatched;
    l.net_value = value;
    // gap_459 is raw bytes in the row, so the double is copied in byte by byte instead of being
    // assigned. For A4/1 it holds 5, against which the 2 kept on A4 and the 3 waiting are added
    // up.
    std::memcpy(l.gap_459, &ordered_before, sizeof ordered_before);
    put_row("op/opdet.m", l);
}

// What the order line holds of the lamps' first layer in the stock queue.
void queue_allocation(const char* order, int n, double qty) {
    stalloc_row a{};
    char ref[20];
    // The reference is an 'S' followed by the same 14 characters as the line's key, which is how
    // an allocation finds its order line.
    std::snprintf(ref, sizeof ref, "S%-10.10s%4d", order, n);
    field_set(a.queue_key, "01LAMP                000001");
    field_set(a.order_ref, ref);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// Order K1 of one set (its bundle line despatched) with a lamp component
// that despatched despatched of it.
void set_order(double despatched) {
    // The total of 30 is the bundle line's value alone, the component being worth 0. At '7' the
    // order passes without a printed document, while at '6' a despatch note would be wanted.
    header("K1", '7', 30);
    opdet_row b{};
    field_set(b.line_key, "K1           1");
    b.line_type[0] = 'B';
    field_set(b.product, "KIT");
    b.line_state[0] = 'D';
    b.ordered_qty = b.sell_ordered_qty = b.despatched_qty = b.sell_despatched_qty = 1;
    b.net_value = 30;
    put_row("op/opdet.m", b);
    // The copy carries over the ordered quantity of 1 and the state 'D', so the component's share
    // is 1: despatched 1 agrees, 0 is the fault. Neither line allocates, so the allocated figure
    // of LAMP stays true.
    opdet_row c = b;
    field_set(c.line_key, "K1           2");
    c.line_type[0] = 'P';
    field_pad(c.warehouse, sizeof c.warehouse, "01");
    field_set(c.product, "LAMP");
    field_set(c.bundle_link, "B   1");
    c.despatched_qty = c.sell_despatched_qty = despatched;
    c.net_value = 0;
    put_row("op/opdet.m", c);
}

void posting(const char* batch, const char* sequence, double amount) {
    nltran_row t{};
    field_set(t.batch_reference, batch);
    field_set(t.sequence, sequence);
    t.base_amount = amount;
    put_row("nl/nltran.m", t);
}

// An invoice of the batch and its open item in the sales ledger, due on
// the date given.
void invoiced(const char* due, char posted = 'Y') {
    slinv_row r{};
    // The parts are padded to 6, 8 and 10 characters before "/001", which gives the "SI0001C1
    // OP/0000001/001" that the due date fault quotes.
    std::snprintf(r.invoice_key, sizeof r.invoice_key, "%-6.6s%-8.8s%-10.10s/001", "SI0001", "C1", "OP/0000001");
    field_set(r.order_no, "A2");
    r.posted[0] = posted;
    field_set(r.invoice_date, "15/01/24");
    field_set(r.due_date, due);
    put_row("sl/slinv.m", r);
    slitem_row i{};
    field_pad(i.account, sizeof i.account, "C1");
    field_pad(i.reference, sizeof i.reference, "OP/0000001");
    field_set(i.item_type, "INV");
    field_set(i.item_date, "15/01/24");
    field_set(i.due_date, due);
    // The ledger item is written whatever posted says, so a case that wants it missing must clear
    // sl/slitem.m after this call, not before.
    put_row("sl/slitem.m", i);
}

// A small company that holds together: ten lamps in two layers, six of
// them on an order awaiting despatch, an invoiced order with its invoice
// printed and posted, a posted batch, and an order of five lamps split:
// two allocated stay, three wait on its back order.
void sound_company() {
    for (const char* t : {"st/stock.m", "st/stque.m", "st/stalloc.m", "op/ophead.m", "op/opdet.m", "nl/nltran.m",
                          "sl/slinv.m", "sl/slitem.m", "sl/slbataud.m"})
        clear_table(t);
    clear_spool();
    // Set each time because the second test changes it to NO, and the key is not among the tables
    // cleared above.
    set_key("OPSLPOST", "YES");
    // Called while no order is on file, so it takes no marks as printed. After the headers below
    // it would accept A2's invoice mark, and the case of an invoice never printed would find
    // nothing.
    company_invariants_printed_before();
    // The figures follow from the rows below: 10 is the layers 4 + 6, 8 is the 6 allocated on A1
    // and the 2 on A4, and 3 is what A4/1 ordered with nothing allocated. A2 has despatched its
    // lamps and holds none.
    stock("LAMP", 10, 8, 3);
    layer("LAMP", "000001", 4);
    layer("LAMP", "000002", 6);
    header("A1", '5', 60);
    line("A1", 1, 6, 6, 0, 60);
    header("A2", '8', 20, "OP/0000001");
    line("A2", 1, 2, 0, 2, 20);
    header("A4", '5', 20, "", "A4/1");
    line("A4", 1, 2, 2, 0, 20);
    header("A4/1", '4', 30);
    line("A4/1", 1, 3, 0, 0, 30, 'B', 5);
    posting("SI0001", "1", 24);
    posting("SI0001", "2", -20);
    posting("SI0001", "3", -4);
    invoiced("14/02/24");
    job("vstr_opinv", "Number  OP/0000001        Date 15/01/24\nOrder   A2                Page 1\n");
}

TEST(CompanyInvariants, ASoundCompanyPassesAndEachBreakIsNamed) {
    sound_company();
    EXPECT_EQ(company_invariants_text(company_invariants_check()), "");

    // Each named text is only part of what is found, since one break can cause several faults:
    // allocating 11 lamps of 10 also disagrees with the 8 on open lines. In the split cases the
    // sum is what fails: 5 kept + 3 waiting is 8, and 3 despatched + 3 waiting is 6, against 5
    // ordered.
    const struct {
        const char* name;
        std::function<void()> breaks;
        const char* named;
    } cases[] = {
        {"a layer lost", [] { clear_table("st/stque.m"); layer("LAMP", "000002", 6); },
         "stock 01LAMP: quantity 10.0000, its queue layers 6.0000"},
        {"a layer without its record", [] { layer("BOLT", "000001", 3); },
         "queue layers of 01BOLT (3.0000) without a stock record"},
        {"allocated beyond stock", [] { stock("LAMP", 10, 11); }, "stock 01LAMP: allocated 11.0000 beyond"},
        {"a total off its lines", [] { header("A1", '5', 70); }, "order A1: net total 70.0000, its lines 60.0000"},
        {"a line allocated beyond its order", [] { line("A1", 2, 1, 2, 0, 0); },
         "order A1 line 2: allocated 2.0000 beyond the ordered 1.0000"},
        {"an invoiced order that sent nothing", [] { line("A2", 1, 2, 0, 0, 20); },
         "order A2 at status 8: no line despatched"},
        {"an invoice number given twice", [] {
             // A3 has a despatched line worth its total, so its status and value hold and the
             // shared invoice number is the point of the case.
             header("A3", '8', 20, "OP/0000001");
             line("A3", 1, 2, 0, 2, 20);
         },
         "invoice OP/0000001 given to orders A2 and A3"},
        {"an invoiced order without its number", [] { header("A2", '8', 20, ""); },
         "order A2 at status 8: invoiced without an invoice number"},
        {"a quotation holding stock", [] { header("A1", 'Q', 60); }, "order A1 at status Q: its lines hold stock"},
        {"lines without their order", [] { line("A9", 1, 1, 0, 0, 0); }, "lines of order A9 without its header"},
        {"a batch that does not balance", [] { posting("SI0001", "4", 1); },
         "nominal batch SI0001 sums to 1.0000"},
        {"a deleted line's allocation kept", [] { stock("LAMP", 10, 9, 3); },
         "stock 01LAMP: allocated 9.0000, its open lines 8.0000"},
        {"a line left on file after its allocation went back", [] { line("A1", 2, 1, 1, 0, 0); },
         "stock 01LAMP: allocated 8.0000, its open lines 9.0000"},
        {"a back order given back twice", [] { stock("LAMP", 10, 8, -1); },
         "stock 01LAMP: on back order -1.0000, below nothing"},
        {"a waiting back order forgotten by the stock", [] { stock("LAMP", 10, 8, 0); },
         "stock 01LAMP: on back order 0.0000, its open lines 3.0000"},
        {"a split that counts the back order twice", [] { line("A4", 1, 5, 2, 0, 20); },
         "order A4 line 1: 5.0000 kept and 3.0000 on back order A4/1, 5.0000 ordered"},
        {"a despatched original with its back order", [] { line("A4", 1, 5, 2, 3, 20, 'D'); },
         "order A4 line 1: 3.0000 kept and 3.0000 on back order A4/1, 5.0000 ordered"},
        {"an invoice that never falls due", [] { invoiced(""); },
         "invoice batch row SI0001C1      OP/0000001/001: due date \"\""},
        {"an open invoice that never falls due", [] { invoiced(""); }, "sales ledger item C1 OP/0000001: due date"},
        {"an invoice due before it was made", [] { invoiced("14/01/24"); }, "due date \"14/01/24\""},
        {"an invoice posted without its ledger item", [] { clear_table("sl/slitem.m"); },
         "order A2 at status 8: invoice OP/0000001 has no sales ledger item"},
        {"a batch of a run that died neither posted nor registered", [] { invoiced("14/02/24", 'N'); },
         "invoice batch SI0001: not posted and not registered for completion"},
        {"an invoice left unposted by a run that posts its own", [] {
             // Registration excuses the unposted batch, but with OPSLPOST at YES the order still
             // needs its ledger item. The same rows pass in the second test, where the key is NO.
             invoiced("14/02/24", 'N');
             registered("SI0001");
             clear_table("sl/slitem.m");
         },
         "order A2 at status 8: invoice OP/0000001 has no sales ledger item"},
        {"an invoice that was never printed", [] { clear_spool(); },
         "order A2 marked as printed (invoice OP/0000001) without its document in a closed job"},
        {"an invoice printed for another order", [] {
             // A20 begins with A2, so a plain text search would accept this job. The order number
             // must match as a whole word.
             clear_spool();
             job("vstr_opinv", "Number  OP/0000001\nOrder   A20\n");
         },
         "order A2 marked as printed (invoice OP/0000001) without its document in a closed job"},
        {"a despatch note cut by a dead run", [] {
             // The text is right and only the state is wrong, hence the ending of the message
             // about a job not closed.
             header("A1", '6', 60);
             job("vstr_opdesp", "DESPATCH NOTE\nOrder      A1\n", false);
         },
         "order A1 marked as printed (despatch note) without its document in a closed job (only in a job not closed)"},
        {"a picking list marked and never printed", [] {
             // The job has the heading and names A1, but its list is 000006 where the order is on
             // 000007, so the number decides.
             header("A1", '5', 60, "", "", "000007");
             job("vstr_oppickle", "PICKING LIST 000006\n01  LAMP  A1\n");
         },
         "order A1 marked as printed (picking list 000007) without its document in a closed job"},
        {"a ship note marked and never printed", [] { header("A1", '5', 60, "", "", "", 'P'); },
         "order A1 marked as printed (ship note) without its document in a closed job"},
        {"a despatched line's queue allocation kept", [] { queue_allocation("A2", 1, 2); },
         "order A2 line 1: 2.0000 held in the stock queue for no open line"},
        {"a line holding more of the queue than it allocated", [] { queue_allocation("A1", 1, 7); },
         "order A1 line 1: 7.0000 held in the stock queue, 6.0000 allocated and not despatched"},
        {"a line marked despatched with nothing despatched", [] { line("A4", 2, 1, 0, 0, 0, 'D'); },
         "order A4 line 2: marked despatched (D) with nothing despatched"},
        {"a set despatched without its component", [] { set_order(0); },
         "order K1 line 2: despatched 0.0000, its bundle's share 1.0000"},
    };
    for (const auto& c : cases) {
        sound_company();
        c.breaks();
        const std::string found = company_invariants_text(company_invariants_check());
        // EXPECT rather than ASSERT, so one failing case does not stop the others; the case's name
        // and all faults found are printed with it.
        EXPECT_NE(found.find(c.named), std::string::npos) << c.name << ":\n" << found;
    }
}

// What a sound company may also hold: a line's allocation in the stock
// queue, a set despatched with its component; an invoice that waits, in a batch
// registered for completion, for the ledger's own posting; documents
// printed whole; and marks older than the spool, taken as they are.
TEST(CompanyInvariants, WaitingInvoicesAndPrintedDocumentsHoldTogether) {
    sound_company();
    // Exactly the 6 that A1 has allocated and not despatched, the most the line may hold; the
    // first test shows 7 being refused.
    queue_allocation("A1", 1, 6);
    set_order(1);
    EXPECT_EQ(company_invariants_text(company_invariants_check()), "");

    sound_company();
    set_key("OPSLPOST", "NO");
    invoiced("14/02/24", 'N');
    registered("SI0001");
    clear_table("sl/slitem.m");
    EXPECT_EQ(company_invariants_text(company_invariants_check()), "");

    sound_company();
    // The order bears three marks at once: '6' for the despatch note, the list 000007 and 'P' for
    // the ship note. Each needs its own document, so the three jobs below answer one mark apiece.
    header("A1", '6', 60, "", "", "000007", 'P');
    job("vstr_opdesp", "DESPATCH NOTE\n\nOrder      A1\n");
    job("vstr_oppickle", "PICKING LIST 000007          Page 1\n01  LAMP  0000  A1  1\n");
    job("vstr_opshippr", "SHIP NOTE\nOrder A1\n");
    EXPECT_EQ(company_invariants_text(company_invariants_check()), "");

    // The demonstration company's orders whose notes were sent before it
    // kept a spool; an order marked later is checked.
    sound_company();
    // No despatch note is printed for this mark; it passes only because the next call comes after
    // it.
    header("A1", '6', 60);
    company_invariants_printed_before();
    EXPECT_EQ(company_invariants_text(company_invariants_check()), "");
    // Marked after that call, so it is checked. The comparison below is with the whole text, which
    // also proves that A1's earlier mark stays accepted; A4/1 is named again to keep the split
    // intact and add no second fault.
    header("A4", '6', 20, "", "A4/1");
    EXPECT_EQ(company_invariants_text(company_invariants_check()),
              "order A4 marked as printed (despatch note) without its document in a closed job\n");
}

}  // namespace
