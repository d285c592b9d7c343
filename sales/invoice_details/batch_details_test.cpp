// Batch and serial details of invoice lines on a temporary company: the
// serials of an invoice line in columns from its issue memos, a credit
// note's serials from the stock queue rows returned under it, and the
// serials as ranges. The first test program of the folder: the serial
// ranges need project DA0431 seen as installed, and a process keeps the
// switch off once it has asked it (the first open of opdet.m does), so no
// test before these may open the order lines in the test program itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screens/testing/same_process.h"
#include "sales/invoice_details/details_test_support.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace invoice_details_test;

const auto* env = temp_company();

// The line form: with columns, ten serial columns (the batch form of the
// data home lays them out); without, none. Both end the details with
// "batch_tail", and print ranges two a line.
std::string batch_forms(bool columns) {
    std::string text = "form print_form3\nsection serial_columns\n|";
    if (columns)
        for (int c = 1; c <= 10; ++c) text += "{batch_serial_c[" + std::to_string(c) + "]}";
    return text +
           "\nsection batch_tail\n|-- end --\n"
           "section serial_range\n|{range_prompt    }{from_serial[1]}{range_delimiter[1]}{to_serial[1]}"
           " {from_serial[2]}{range_delimiter[2]}{to_serial[2]}\n";
}

stque_row queue_row(const char* warehouse, const char* product, int sequence, const char* serial,
                    const char* reference) {
    stque_row q{};
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    std::memcpy(q.stock_key, key, 22);
    std::snprintf(q.sequence, sizeof q.sequence, "%06d", sequence);
    field_set(q.serial_number, serial);
    field_set(q.batch_number, reference);
    q.quantity = 1;
    return q;
}

opmem_row memo(const char* warehouse, const char* product, int sequence, const char* line_key, int number) {
    opmem_row m{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%06d", warehouse, product, sequence);
    std::memcpy(m.layer_key, key, 28);
    std::snprintf(m.memo_number, sizeof m.memo_number, "%06d", number);
    std::memcpy(m.document_number, line_key, 14);
    m.quantity = 1;
    return m;
}

class BatchDetails : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stque.m", "op/opmem.m"}) clear_table(t);
        for (const char* k : {"STPSERIAL", "OPSERANGEI", "OPSERANGEC"}) set_key(k, nullptr);
    }

    // Prints the details of each line of the context's order,
    // on a spool of their own; the lines printed.
    std::vector<std::string> print(invoice_run_context ctx, const std::vector<opdet_row>& lines, bool columns,
                                   bool projects_changed = false) {
        const child_result run = in_process([&] {
            if (projects_changed) see_projects();
            const fixture_print_forms forms(batch_forms(columns));
            ASSERT_GT(spoolopn(13, "details"), 0);
            ASSERT_EQ(useprint("print_form3"), 0);
            for (const opdet_row& l : lines) {
                ctx.order_line = l;
                invp_batch_details(ctx);
            }
            spoolcl();
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
        return printed_lines();
    }
};

TEST_F(BatchDetails, InvoiceSerialsInColumnsOfTheForm) {
    opdet_row l = goods("I1", 1, "01", "SER1", 23, 230);
    l.serial_indicator[0] = 'S';
    for (int n = 1; n <= 23; ++n) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "SN%03d", n);
        put_row("st/stque.m", queue_row("01", "SER1", n, serial, "GRN1"));
        put_row("op/opmem.m", memo("01", "SER1", n, l.line_key, 1));
    }
    // The next line's memo rows are not this line's.
    put_row("st/stque.m", queue_row("01", "SER1", 30, "OTHER", "GRN1"));
    put_row("op/opmem.m", memo("01", "SER1", 30, "I1           2", 1));

    invoice_run_context ctx = context_for(header("I1"), "SI/0000010");
    ctx.stock = stock("01", "SER1", "Serial product", 'S');
    const auto lines = print(ctx, {l}, true);
    auto serials = [](int from, int to) {
        std::string s;
        for (int n = from; n <= to; ++n) s += std::string(s.empty() ? "" : " ") + "SN0" + (n < 10 ? "0" : "") + std::to_string(n);
        return s;
    };
    // Two full blocks of ten and one of three, each with the line's batch
    // fields first, three serials a line within 80 columns.
    const std::vector<std::string> expected = {
        "01 SER1 1.00",  serials(1, 3),   serials(4, 6),   serials(7, 9),   serials(10, 10),
        "01 SER1 1.00",  serials(11, 13), serials(14, 16), serials(17, 19), serials(20, 20),
        "01 SER1 1.00",  serials(21, 23), "-- end --"};
    EXPECT_EQ(lines, expected);
}

TEST_F(BatchDetails, InvoiceBatchesOneALineThroughTheUnitTable) {
    opdet_row l = goods("I3", 1, "01", "BOLT", 5, 50);
    put_row("st/stque.m", queue_row("01", "BOLT", 1, "B1", "GRN1"));
    opmem_row first = memo("01", "BOLT", 1, l.line_key, 1);
    first.quantity = 3;
    put_row("op/opmem.m", first);
    opmem_row gone = memo("01", "BOLT", 2, l.line_key, 1);  // its queue row is gone
    gone.quantity = 2;
    put_row("op/opmem.m", gone);
    invoice_run_context ctx = context_for(header("I3"), "SI/0000012");
    invp_invoice_details_install(ctx.units);
    ASSERT_NE(ctx.units.print_line_details, nullptr);
    ctx.stock = stock("01", "BOLT", "Bolt");
    ctx.order_line = l;
    const child_result run = in_process([&] {
        const fixture_print_forms forms(batch_forms(false));
        ASSERT_GT(spoolopn(13, "details"), 0);
        ASSERT_EQ(useprint("print_form3"), 0);
        EXPECT_EQ(ctx.units.print_line_details(ctx), 0);
        spoolcl();
    });
    ASSERT_EQ(run.status, 0) << run.transcript;
    const std::vector<std::string> expected = {"01 BOLT 3.00 B1", "01 BOLT 2.00", "-- end --"};
    EXPECT_EQ(printed_lines(), expected);
}

TEST_F(BatchDetails, CreditNoteTakesTheRowsReturnedUnderIt) {
    put_row("st/stque.m", queue_row("01", "SER1", 1, "R1", "CN1"));
    put_row("st/stque.m", queue_row("01", "SER1", 2, "X2", "OTHER"));
    put_row("st/stque.m", queue_row("01", "SER1", 3, "R3", "CN1"));
    put_row("st/stque.m", queue_row("01", "SER1", 4, "R4", "CN1"));
    put_row("st/stque.m", queue_row("01", "SER2", 5, "Z5", "CN1"));  // another product
    invoice_run_context ctx = context_for(header("CN1"), "SC/0000001");
    ctx.stock = stock("01", "SER1", "Serial product", 'S');
    // Two lines of the product: the second starts after the rows the
    // first took, and finds fewer rows than its three units.
    const auto lines = print(ctx, {goods("CN1", 1, "01", "SER1", 2, 20), goods("CN1", 2, "01", "SER1", 3, 30)}, false);
    const std::vector<std::string> expected = {"01 SER1 1.00 R1", "01 SER1 1.00 R3", "-- end --",
                                               "01 SER1 1.00 R4", "-- end --"};
    EXPECT_EQ(lines, expected);
}

TEST_F(BatchDetails, SerialsAsRanges) {
    set_key("STSNFORMAT", "######");
    set_key("STSNCHAR", "@#");
    set_key("OPSERANGEI", "YES");
    install_projects({"DA0431"});
    opdet_row l = goods("I2", 1, "01", "SER1", 6, 60);
    l.serial_indicator[0] = 'S';
    const char* serials[] = {"000101", "000102", "000103", "000105", "000102", ""};
    for (int n = 1; n <= 6; ++n) {
        put_row("st/stque.m", queue_row("01", "SER1", n, serials[n - 1], "GRN1"));
        put_row("op/opmem.m", memo("01", "SER1", n, l.line_key, 1));
    }
    invoice_run_context ctx = context_for(header("I2"), "SI/0000011");
    ctx.stock = stock("01", "SER1", "Serial product", 'S');
    for (bool columns : {true, false}) {
        const auto lines = print(ctx, {l}, columns, true);
        ASSERT_EQ(lines.size(), 1u) << columns << ": " << (lines.empty() ? "" : lines.back());
        EXPECT_EQ(lines[0], "Serial numbers: 000101 to 000103 000105") << columns;
    }
    install_projects({});
}

}  // namespace
