// The Intrastat records of invoiced lines and stock transfers on a
// temporary company: which movements write a row, its fields, and the
// numbering of the rows with reference numbers.
#include "common/tax/ec_trade/ec_intrastat.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/screens/testing/idle_check_scope.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/services_test_support.h"
#include "records/services/using.h"

namespace {

// Copies the whole object byte for byte, gaps and zeroed fields included, so that put_rows can
// store it as a table row. R must be trivially copyable: a member holding a pointer would put an
// address into the table.
template <class R>
std::string bytes(const R& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The state given here decides whether a transfer crosses a border. A blank one counts as our own
// state, which is why "03" to "03" writes nothing.
std::string warehouse(const char* code, const char* ssd) {
    stkwhe_row r{};
    field_set(r.warehouse, code);
    field_set(r.our_ssd_state, ssd);
    return bytes(r);
}

// The key comes from ec_stock_key, so the row exists for this warehouse and product together.
// SetUp stores P1 for "01" alone: a transfer out of "02" finds no item and its record has no
// commodity code.
std::string stock_item(const char* wh, const char* product, const char* commodity, double weight, double supp) {
    stocke_row r{};
    char key[24];
    ec_stock_key(key, wh, product);
    field_set(r.item_key, key);
    field_set(r.commodity_code, commodity);
    field_set(r.country_of_origin, "CN");
    r.weight = weight;
    r.supp_unit_scalar = supp;
    return bytes(r);
}

// The client's state in the head settles whether an invoiced line leaves our state: "FR" does,
// while blank (our own) and "XN" (outside the EC) give no record.
std::string order_head(const char* order, const char* client_state) {
    opheade_row r{};
    field_set(r.doc_key, order);
    field_set(r.client_ssd_state, client_state);
    return bytes(r);
}

// The weight 2.0 and supplementary units 1.0 differ on purpose from the item row's 1.5 and 2. For
// a quantity of 3 the line gives 6 and 3 where the item would give 4.5 and 6, so the expected
// figures show which source was used.
std::string order_line(const char* key, const char* ind, double process_value) {
    opdete_row r{};
    field_set(r.line_key, key);
    field_set(r.statistic_ind, ind);
    field_set(r.delivery_terms, "EXW");
    field_set(r.nature_of_transact, "11");
    field_set(r.mode_of_transport, "3");
    r.process_value = process_value;
    r.weight = 2.0;
    r.supp_units = 1.0;
    return bytes(r);
}

// Erases the statistics rows of earlier cases (from inside a run).
void clear_stats() {
    // Both statistics tables are emptied, whichever one ISUK2001 selects. Reading with 'F' again
    // after each erase brings up the next remaining row, until the read finds none. The buffer has
    // the size of the longer row, 290 bytes, and so holds the 176-byte one as well.
    for (const int file : {42, 1193}) {
        char row[290] = {};
        char k[RECORD_KEY_MAX + 1] = {};
        while (FileRead(file, 1, 'F', 1, k, 1, row, 0)) FileErase(file, 1);
    }
}

class EcIntrastat : public ServicesTest {
protected:
    // Builds the company from nothing for each test. The tests rely on these values: our state is
    // GB, unit weights are rounded to 2 decimals, and ISUNIQUENO 41 makes the next reference
    // number 0000000042.
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "SL_INSTAL", "YES");
        set_key("c1", "ECSTATE", "GB");
        set_key("c1", "NONECSTATE", "XN");
        set_key("c1", "STECKGDEC", "2");
        set_key("c1", "STECSUDEC", "1");
        set_key("c1", "ISUK2001", "YES");
        set_key("c1", "ISUNIQUENO", "41");
        set_key("c1", "ISSUMMRUN", "YES");
        put_rows("c1", "st/stkwhe.m", {warehouse("01", "GB"), warehouse("02", "FR"), warehouse("03", ""),
                                        warehouse("04", "XN")});
        put_rows("c1", "st/stocke.m", {stock_item("01", "P1", "84713000", 1.5, 2)});
        // ORD0000001, 4 and 5 share the client state FR and differ in the indicator of their line,
        // so only the indicator can explain a missing record. ORD0000002 and 3 have a head but no
        // line row. The CN prefix marks the credit note.
        put_rows("c1", "op/opheade.m", {order_head("ORD0000001", "FR"), order_head("CN00000001", "FR"),
                                        order_head("ORD0000002", ""), order_head("ORD0000003", "XN"),
                                        order_head("ORD0000004", "FR"), order_head("ORD0000005", "FR")});
        put_rows("c1", "op/opdete.m", {order_line("ORD0000001   1", "Y", 10), order_line("CN00000001   1", "", 10),
                                       order_line("ORD0000004   1", "N", 0), order_line("ORD0000005   1", "E", 0)});
    }
    // Static, so that the lambdas run by in_process can call it without capturing the fixture.
    // Pass clear as false when rows stored before the run must still be there.
    static void invoice_line(const char* order, const char* currency, double rate, bool clear = true);
};

// Writes the record of a line of order, with the currency and rate, and
// notes what was stored: the answer, the row count and the first row.
void EcIntrastat::invoice_line(const char* order, const char* currency, double rate, bool clear) {
    if (clear) clear_stats();
    // A line key is the ten-character order number followed by the line number right-aligned in
    // four places, as in the rows SetUp stores. Another padding would miss the line row.
    std::string key = std::string(order) + "   1";
    // The quantity is negative and the rate is given even with a blank currency, so the tests can
    // see that weights use the absolute quantity and that the rate is then ignored. 150.0 is the
    // value of the whole line, not of one unit.
    const int r = ec_stats_record_write("OP", -3, "01", "P1", key.c_str(), "", 'D', "INV0000009", "29/12/26", 2, 2,
                                        150.0, rate, currency, "C001", ' ', 1.5, 0, "30/12/26");
    note("r", r);
    // Looks in the table that the ISUK2001 setting of the open company selects, so the same helper
    // serves the tests with and without reference numbers.
    const int file = using_isuk2001() ? 1193 : 42;
    char row[290] = {};
    char k[RECORD_KEY_MAX + 1] = {};
    int count = 0;
    std::string first;
    // The first read takes 'F', the later ones 'N'. Every row is counted but just the first is
    // kept, cut to its table's length: 176 bytes in isstat.m, 290 in isstatu.m.
    for (char mode = 'F'; FileRead(file, 1, mode, 1, k, 0, row, 0); mode = 'N') {
        if (count++ == 0) first.assign(row, file == 42 ? 176 : 290);
    }
    note("rows", count);
    if (count == 0) return;
    // These two pick fields out of the raw row by byte offset, so a change in the record layout
    // must be followed here. Texts lose their trailing blanks; numbers get the six decimals of
    // std::to_string, hence expected values such as "6.000000".
    auto text = [&](int off, size_t w) { return std::string(rtrim(field_text(first.data() + off, w))); };
    auto num = [&](int off) { return std::to_string(field_double(first.data() + off)); };
    note("key", text(0, 16));
    note("flow", std::string(1, first[16]));
    note("type", text(17, 3));
    note("terms", text(20, 4) + "/" + text(24, 2) + "/" + text(26, 3));
    note("other", text(29, 4));
    note("weight", num(100));
    note("supp", num(108));
    note("value_base", num(116));
    note("value", num(124));
    // The process value in the line's currency comes first, then the one in base currency,
    // although they lie the other way round in the row.
    note("process", num(140) + "/" + num(132));
    // These offsets lie beyond the 176 bytes kept from isstat.m, so they may be read from a
    // numbered row only. Without them the test for the plain table sees "unique" as empty.
    if (file == 1193) {
        note("unique", text(176, 11));
        note("second_date", text(196, 10));
        note("flags", text(206, 2) + text(208, 2));
        note("prefix", text(232, 9));
        // Kept at its full 24 bytes, untrimmed, because the test looks at fixed positions: the
        // state in the first 3 bytes and the commodity code in the 12 bytes from position 11.
        note("date_key", std::string(first.data() + 242, 24));
    }
    // Read back after the write, to show whether numbering stored its changes to the keys or left
    // them alone.
    note("ISUNIQUENO", syskey_value("ISUNIQUENO"));
    note("ISSUMMRUN", syskey_value("ISSUMMRUN"));
}

// The plain case, end to end. The child process opens the company and writes the record; the
// parent checks the notes it left. As the currency is blank, the rate of 2.0 must not halve the
// 150.
TEST_F(EcIntrastat, AnInvoicedLineToAnotherStateIsNumbered) {
    const child_run run = in_process([] {
        open_company("c1");
        invoice_line("ORD0000001", "", 2.0);
    });
    const std::string& o = run.out;
    EXPECT_EQ(child_value(o, "r"), "-1") << run.transcript << o;
    EXPECT_EQ(child_value(o, "rows"), "1");
    EXPECT_EQ(child_value(o, "key"), "GB 84713000");
    EXPECT_EQ(child_value(o, "flow"), "D");
    EXPECT_EQ(child_value(o, "type"), "OP");
    EXPECT_EQ(child_value(o, "terms"), "EXW/3/11");
    EXPECT_EQ(child_value(o, "other"), "FR");
    // The line's unit figures times the absolute quantity.
    EXPECT_EQ(child_value(o, "weight"), "6.000000");
    EXPECT_EQ(child_value(o, "supp"), "3.000000");
    // A blank currency is the base currency, whatever the rate.
    EXPECT_EQ(child_value(o, "value"), "150.000000");
    EXPECT_EQ(child_value(o, "value_base"), "150.000000");
    EXPECT_EQ(child_value(o, "process"), "10.000000/10.000000");
    EXPECT_EQ(child_value(o, "unique"), "0000000042");
    EXPECT_EQ(child_value(o, "second_date"), "30/12/26");
    EXPECT_EQ(child_value(o, "flags"), "YN");
    EXPECT_EQ(child_value(o, "prefix"), "84713000");
    EXPECT_EQ(child_value(o, "date_key").substr(0, 3), "GB ");
    EXPECT_EQ(child_value(o, "date_key").substr(11, 12), "84713000    ");
    EXPECT_EQ(child_value(o, "ISUNIQUENO"), "0000000042");
    EXPECT_EQ(child_value(o, "ISSUMMRUN"), "NO");
}

// The credit note is the one case with a foreign currency: at rate 2.0, 150 becomes 75 in base
// currency and the process value 10 becomes 5, all negated. The weight stays 3 times 2.0. Each
// case runs in its own process and clears the rows of the one before.
TEST_F(EcIntrastat, WhichLinesWriteARecord) {
    struct line_case {
        const char* order;
        const char* currency;
        int rows;
        const char* value;       // "" when no row
        const char* value_base;
        const char* process;
    };
    const line_case cases[] = {
        // A credit note negates the values, never the weight.
        {"CN00000001", "EUR", 1, "-150.000000", "-75.000000", "-10.000000/-5.000000"},
        {"ORD0000002", "", 0, "", "", ""},  // the client in our own state
        {"ORD0000003", "", 0, "", "", ""},  // the client outside the EC
        {"ORD0000004", "", 0, "", "", ""},  // indicator N
        {"ORD0000005", "", 0, "", "", ""},  // indicator E
    };
    for (const line_case& c : cases) {
        const child_run run = in_process([&] {
            open_company("c1");
            invoice_line(c.order, c.currency, 2.0);
        });
        SCOPED_TRACE(c.order);
        EXPECT_EQ(child_value(run.out, "rows"), std::to_string(c.rows)) << run.transcript << run.out;
        EXPECT_EQ(child_value(run.out, "r"), c.rows ? "-1" : "0");
        // With no row, invoice_line returns before noting any field, so there is nothing more to
        // compare.
        if (c.rows == 0) continue;
        EXPECT_EQ(child_value(run.out, "value"), c.value);
        EXPECT_EQ(child_value(run.out, "value_base"), c.value_base);
        EXPECT_EQ(child_value(run.out, "process"), c.process);
        EXPECT_EQ(child_value(run.out, "weight"), "6.000000");
    }
}

// With ISUK2001 off the record is still written, but without numbering: ISUNIQUENO stays 41 and
// ISSUMMRUN stays YES, where a numbered record would leave 42 and NO.
TEST_F(EcIntrastat, TheDetailTableWithoutReferenceNumbers) {
    set_key("c1", "ISUK2001", "NO");
    const child_run run = in_process([] {
        open_company("c1");
        invoice_line("ORD0000001", "", 1.0);
    });
    EXPECT_EQ(child_value(run.out, "r"), "-1") << run.transcript << run.out;
    EXPECT_EQ(child_value(run.out, "rows"), "1");
    EXPECT_EQ(child_value(run.out, "unique"), "");
    EXPECT_EQ(child_value(run.out, "ISUNIQUENO"), "41");
    EXPECT_EQ(child_value(run.out, "ISSUMMRUN"), "YES");
}

TEST_F(EcIntrastat, NumberingFailuresWriteNoRecord) {
    struct key_case {
        const char* missing;
        const char* popup;
    };
    // The missing key is told once the number's writes have ended (the
    // summary flag is stored before the number is looked for).
    const std::string check = ::testing::TempDir() + "ec-intrastat-idle-" + std::to_string(getpid());
    const common_test::idle_check_scope listed(check);
    for (const key_case& c : {key_case{"ISUNIQUENO", "POPUP system_key_missing (\"ISUNIQUENO\")"},
                              key_case{"ISSUMMRUN", "POPUP system_key_missing (\"ISSUMMRUN\")"}}) {
        // Each case starts with no list and both keys restored, then takes one key away, so the
        // result depends on that key alone.
        std::remove(check.c_str());
        set_key("c1", "ISUNIQUENO", "41");
        set_key("c1", "ISSUMMRUN", "YES");
        set_key("c1", c.missing, nullptr);
        const child_run run = in_process(
            [] {
                open_company("c1");
                invoice_line("ORD0000001", "", 1.0);
            },
            "ENTER\n");
        SCOPED_TRACE(c.missing);
        EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript;
        EXPECT_EQ(child_value(run.out, "rows"), "0");
        EXPECT_EQ(count_lines(run.transcript, c.popup), 1) << run.transcript;
        // A file that was never created also reads as an empty text, so the check holds whether
        // the list is empty or absent.
        std::ifstream listed_waits(check);
        std::stringstream waits;
        waits << listed_waits.rdbuf();
        EXPECT_EQ(waits.str(), "") << "the key was told with the number's writes open";
    }
    std::remove(check.c_str());
}

// ISUNIQUENO is 41, so the next number is 42, which the stored row already has. The call passes
// false to keep that row; the single row counted afterwards is the held one, not a new record.
TEST_F(EcIntrastat, TheNumberAlreadyHeldIsRefused) {
    isstatu_row held{};
    field_set(held.stats_key, "GB 84713000");
    field_set(held.unique_no, "0000000042");
    put_rows("c1", "is/isstatu.m", {bytes(held)});
    const child_run run = in_process(
        [] {
            open_company("c1");
            invoice_line("ORD0000001", "", 1.0, false);
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript;
    EXPECT_EQ(child_value(run.out, "rows"), "1");
    EXPECT_EQ(count_lines(run.transcript, "POPUP seqno_duplicate (\"0000000042\")"), 1) << run.transcript;
}

// A run without a clerk waits for the unique number another user holds,
// a pause between tries, and gives up with a run-log line: no row.
TEST_F(EcIntrastat, AHeldNumberIsWaitedForThenGivenUpWithoutAClerk) {
    // The timing matters. The holder keeps the key for 3 seconds, and the half second before the
    // write gives it time to take it. The writer must therefore give up within about 2.5 seconds,
    // or it may find the number free and write a row. Keep the pauses in step if one is changed.
    const child_run run = in_process([] {
        setenv("SLEEP", "1", 1);
        open_company("c1");
        runlog_init();
        const pid_t holder = fork();
        if (holder == 0) {
            open_company("c1");
            char row[96] = {};
            char key[RECORD_KEY_MAX + 1] = "ISUNIQUENO";
            FileRead(0, 2, 'D', 1, key, 1, row, 0);
            usleep(3000 * 1000);
            // Leaves without the exit handlers and without flushing stream buffers copied by fork,
            // so output of the parent process is not written twice.
            _exit(0);
        }
        usleep(500 * 1000);
        // Set after the fork, so it changes the writer and not the holder.
        _testing = 0;
        invoice_line("ORD0000001", "", 1.0);
        std::ifstream log(runlog_path());
        std::stringstream text;
        text << log.rdbuf();
        note("log", text.str().find("System key ISUNIQUENO stayed in use") != std::string::npos ? 1L : 0L);
        // The holder may have ended by itself already. Its process id stays reserved until waitpid
        // collects it, so the signal cannot reach another process.
        kill(holder, SIGKILL);
        int status = 0;
        waitpid(holder, &status, 0);
    });
    EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript << run.out;
    EXPECT_EQ(child_value(run.out, "rows"), "0");
    EXPECT_EQ(child_value(run.out, "log"), "1");
    EXPECT_EQ(run.transcript.find("POPUP"), std::string::npos) << run.transcript;
}

// Each case checks the record and both flags. Going out from GB sets both; coming in from FR sets
// crossing alone, with flow A and FR as the other state. The value 80.004 covers the whole
// quantity: it is stored as 80.00 and not multiplied by 4.
TEST_F(EcIntrastat, Transfers) {
    struct transfer_case {
        const char* from;
        const char* to;
        int despatch_before;
        int rows;
        const char* key_flow_other;
        int despatch;
        int crossing;
    };
    const transfer_case cases[] = {
        {"01", "02", 0, 1, "GB 84713000/D/FR", -1, -1},
        {"02", "01", 0, 1, "GB/A/FR", 0, -1},
        {"03", "03", 0, 0, "", 0, 0},       // two blank states: both ours
        {"01", "04", 0, 0, "", 0, 0},       // to a state outside the EC
        {"01", "02", 5, 1, "GB 84713000/D/FR", 5, -1},  // a flag already set is left
    };
    for (const transfer_case& c : cases) {
        const child_run run = in_process([&] {
            open_company("c1");
            clear_stats();
            // Starts from the case's own value, since a flag is set only while it is 0: the 5 of
            // the last case must come back as 5.
            int despatch = c.despatch_before;
            int crossing = 0;
            note("r", ec_transfer_stats("TR00000001 0", c.from, c.to, "P1", 2, "TR00000001", "29/12/26", -4, 80.004,
                                        &despatch, &crossing, 0.5));
            note("despatch", despatch);
            note("crossing", crossing);
            char row[290] = {};
            char k[RECORD_KEY_MAX + 1] = {};
            int count = 0;
            for (char mode = 'F'; FileRead(1193, 1, mode, 1, k, 0, row, 0); mode = 'N') {
                ++count;
                note("kfo", std::string(rtrim(field_text(row, 16))) + "/" + std::string(1, row[16]) + "/" +
                                std::string(rtrim(field_text(row + 29, 4))));
                note("type", std::string(field_text(row + 17, 3)));
                note("weight", std::to_string(field_double(row + 100)));
                note("value", std::to_string(field_double(row + 124)) + "/" + std::to_string(field_double(row + 116)));
            }
            note("rows", count);
        });
        SCOPED_TRACE(std::string(c.from) + ">" + c.to);
        EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript << run.out;
        EXPECT_EQ(child_value(run.out, "rows"), std::to_string(c.rows));
        EXPECT_EQ(child_value(run.out, "despatch"), std::to_string(c.despatch));
        EXPECT_EQ(child_value(run.out, "crossing"), std::to_string(c.crossing));
        if (c.rows == 0) continue;
        EXPECT_EQ(child_value(run.out, "type"), "IN");
        EXPECT_EQ(child_value(run.out, "value"), "80.000000/80.000000");
    }
    // The item row of the from-warehouse gives the weight; without one the
    // default weight is taken.
    const child_run run = in_process([] {
        open_company("c1");
        clear_stats();
        int d = 0, x = 0;
        // There is no item P9, so the default weight counts. The unit weight is rounded before
        // multiplying: 0.257 becomes 0.26, and 4 times that is 1.04. Rounding at the end would
        // give 1.03.
        ec_transfer_stats("TR00000002 0", "02", "01", "P9", 2, "TR00000002", "29/12/26", 4, 10, &d, &x, 0.257);
        char row[290] = {};
        char k[RECORD_KEY_MAX + 1] = {};
        if (FileRead(1193, 1, 'F', 1, k, 0, row, 0)) note("weight", std::to_string(field_double(row + 100)));
    });
    EXPECT_EQ(child_value(run.out, "weight"), "1.040000") << run.out;
}

}  // namespace
