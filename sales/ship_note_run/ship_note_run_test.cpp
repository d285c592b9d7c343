// The ship-note run on a temporary company: which orders it prints and
// prints again, how it calls the print engine for each status, the ship
// forms the notes use, the alpha, status and transport-planning ranges,
// the load order, the range screen's checks, and the whole program run
// through vestrad under the script driver.
#include "sales/ship_note_run/ship_note_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/picking/order_ranges.h"
#include "tables/edition.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// An order of department 01 wanting its ship note, at status with
// `services` service lines; at status '6' with a row of picking list
// 000001 for its first line unless without_picks.
struct test_order {
    const char* number;
    char status = '7';
    char flag = 'Y';
    const char* department = "01";
    int services = 1;
    const char* hold = "";
    bool picks = true;
    const char* alpha = "";
    const char* carrier = "";
};

void add_order(const test_order& o) {
    ophead_row h = header(o.number, "C1");
    h.status[0] = o.status;
    h.ship_note_flag[0] = o.flag;
    field_set(h.shipping_department, o.department);
    field_set(h.hold, o.hold);
    field_set(h.cust_alpha, o.alpha);
    field_set(h.carrier, o.carrier);
    if (o.status == '6') field_set(h.picking_status, "000001");
    put_row("op/ophead.m", h);
    for (int n = 1; n <= o.services; ++n) {
        opdet_row l = line(o.number, n, 'S', 2.5, 1);
        std::snprintf(l.product, sizeof l.product, "SV-%s-%d", o.number, n);
        put_row("op/opdet.m", l);
    }
    if (o.status == '6' && o.picks) {
        oppick_row p{};
        std::memcpy(p.list_number, "000001", 6);
        std::snprintf(p.product, sizeof p.product, "%-19.19s", o.number);
        std::memcpy(p.sequence, "0001", 4);
        std::snprintf(p.line_ref, sizeof p.line_ref, "%-10.10s   1", o.number);
        p.row_status[0] = 'O';
        put_row("op/oppick.m", p);
    }
}

ophead_row read_order(const char* order) {
    ophead_row h{};
    const int hh = open_table("op/ophead.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(hh, 0);
    return h;
}

std::vector<stshist_row> history() {
    std::vector<stshist_row> rows;
    const int h = dbi_open("st/stshist.m", 1, 0, 0);
    char key[64] = {};
    stshist_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) rows.push_back(r);
    if (h >= 0) dbi_close(h, 0);
    return rows;
}

// The history rows of an order: its first forms ("01" and the form), in
// the order they were written (sequence within a ship number).
std::vector<std::string> forms_of(const char* order) {
    std::vector<std::string> out;
    char source[16];
    std::snprintf(source, sizeof source, "OP%-10.10s", order);
    for (const stshist_row& r : history())
        if (std::string(r.source) == source) out.emplace_back(r.first_form);
    return out;
}

void fresh_company() {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "op/optrnsd.m", "op/ophdtp.m", "op/opdttp.m",
                          "op/opheadl.m", "st/stshist.m"})
        clear_table(t);
    set_key("LASTSHNO01", "0000000041");
    set_key("LASTSHFM01", "0000000099");
    set_key("ST_INSTAL", "YES");
    set_key("SLMULTCOMP", "NO");
    set_key("OPLABELS", "NO");
    set_key("OPTECHPAGE", nullptr);
    set_key("LEGALPAPER", nullptr);
    install_projects({});
}

// ================================================================ the whole program

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

// Runs "vestrad vstr_opshippr option" on the test company under the
// script, as a clerk would.
run_result run_shippr(const std::string& option, const std::string& script) {
    static int runs = 0;
    const auto dir = temp_company()->root();
    const std::string tag = std::to_string(++runs);
    const auto script_path = dir / ("shippr-script-" + tag);
    const auto transcript = dir / ("shippr-transcript-" + tag);
    const auto err = dir / ("shippr-err-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> environment = program_environment(dir, "t1");
    environment.push_back("VESTRA_SCRIPT=" + script_path.string());
    environment.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    dbi_shutdown();
    run_result r;
    r.status = run_program({VESTRAD_BIN, "vstr_opshippr", option}, environment, err);
    db_company_open("t1");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// Department 01, orders A1 to A9, then the page-definition prompt (page
// definition, ship form, product labels) accepted as it stands.
const std::string orders_a1_to_a9 = "=01\nTAB\nTAB\n=A1\nTAB\n=A9\nF9\nF9\n";

TEST(ShipNoteProgram, AnOptionOtherThanPOrRIsAFatalEnd) {
    fresh_company();
    add_order({"A1"});
    for (const char* option : {"Q", "", "p"}) {
        const run_result r = run_shippr(option, "");
        EXPECT_NE(r.status, 0) << option;
        EXPECT_TRUE(has(r.err, "takes P (print) or R (reprint)")) << option << r.err << r.transcript;
        EXPECT_FALSE(has(r.transcript, "FORM batch")) << option;
    }
    EXPECT_EQ(read_order("A1").ship_note_flag[0], 'Y');
}

// A print run takes the wanted notes of the department inside the order
// range; a reprint with the same ranges takes the same orders again and
// keeps their ship numbers, each note marked as printed again.
TEST(ShipNoteProgram, PrintRunThenReprintWithTheSameRanges) {
    fresh_company();
    add_order({"A1", '7'});
    add_order({"A2", '6'});
    add_order({"A3", '7', 'Y', "02"});         // another department
    add_order({"A4", '5'});                    // not despatched
    add_order({"A5", '8', 'Y', "01", 1, "H"});  // held
    add_order({"A6", '7', 'N'});               // no ship note wanted
    add_order({"A8", '8'});
    add_order({"B1", '7'});                    // above the last order number
    run_result r = run_shippr("P", orders_a1_to_a9);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "HEADER \"Ship notes\" \"Z9/1.1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "reprint_msg = \"Reprint")) << r.transcript;
    // The run ends with what it printed.
    EXPECT_TRUE(has(r.transcript, "run_end = \"Ship notes printed: 3\"")) << r.transcript;
    std::string spool = newest_spool_text();
    for (const char* o : {"A1", "A2", "A8"}) {
        EXPECT_TRUE(has(spool, "SV-" + std::string(o) + "-1")) << o << spool;
        EXPECT_EQ(read_order(o).ship_note_flag[0], 'P') << o;
    }
    EXPECT_FALSE(has(spool, "REPRINT")) << "the first print is the original\n" << spool;
    EXPECT_STREQ(read_order("A1").reserved_628, "0000000042");
    EXPECT_STREQ(read_order("A2").reserved_628, "0000000043");
    EXPECT_STREQ(read_order("A8").reserved_628, "0000000044");
    for (const char* o : {"A3", "A4", "A5", "A6", "B1"}) {
        EXPECT_FALSE(has(spool, "SV-" + std::string(o) + "-1")) << o << spool;
        EXPECT_STREQ(read_order(o).reserved_628, "") << o;
    }
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000044");
    EXPECT_EQ(history().size(), 3u);

    r = run_shippr("R", orders_a1_to_a9);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "reprint_msg = \"Reprint of ship notes already printed\"")) << r.transcript;
    spool = newest_spool_text();
    for (const char* o : {"A1", "A2", "A8"}) {
        EXPECT_TRUE(has(spool, "SV-" + std::string(o) + "-1")) << o << spool;
        EXPECT_EQ(forms_of(o).size(), 2u) << o;
    }
    int marked = 0;
    for (size_t at = spool.find("SHIP NOTE REPRINT"); at != std::string::npos; at = spool.find("SHIP NOTE REPRINT", at + 1))
        ++marked;
    EXPECT_EQ(marked, 3) << "every note printed again says so\n" << spool;
    for (const char* o : {"A3", "A4", "A5", "A6", "B1"}) EXPECT_FALSE(has(spool, "SV-" + std::string(o) + "-1")) << o;
    EXPECT_STREQ(read_order("A1").reserved_628, "0000000042");
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000044");
    // A second print run finds nothing waiting and says so.
    r = run_shippr("P", orders_a1_to_a9);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "run_end = \"No order was waiting for a ship note: nothing was printed\""))
        << r.transcript;
}

// With EC trade in use the ship note of an order with an EC row prints
// our VAT number in our state beside the client's; the note of an order
// without one prints no such line.
TEST(ShipNoteProgram, TheNoteOfAnEcOrderPrintsItsVatNumbers) {
    fresh_company();
    struct ec_keys {
        ec_keys() {
            set_key("SL_INSTAL", "YES");
            set_key("ECSTATE", "GB");
            set_key("VATREGGB", "GB123456789");
        }
        ~ec_keys() {
            for (const char* k : {"SL_INSTAL", "ECSTATE", "VATREGGB"}) set_key(k, nullptr);
        }
    } keys;
    // EC trade is in use where the customers' EC table opens.
    clear_table("sl/slcuste.m");
    clear_table("op/opheade.m");
    add_order({"A1", '7'});
    add_order({"A2", '7'});
    opheade_row ec{};
    field_set(ec.doc_key, "A1");
    field_set(ec.our_vat_state, "GB");
    field_set(ec.client_vat_state, "FR");
    field_set(ec.client_reg_no, "FR987654321");
    put_row("op/opheade.m", ec);
    const run_result r = run_shippr("P", orders_a1_to_a9);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = newest_spool_text();
    const size_t first = spool.find("SV-A1-1"), second = spool.find("SV-A2-1");
    ASSERT_NE(first, std::string::npos) << spool;
    ASSERT_NE(second, std::string::npos) << spool;
    const size_t vat = spool.find("GB123456789");
    ASSERT_NE(vat, std::string::npos) << spool;
    const size_t line_end = spool.find('\n', vat);
    EXPECT_NE(spool.substr(vat, line_end - vat).find("FR987654321"), std::string::npos) << spool;
    EXPECT_LT(vat, first) << "in A1's head" << spool;
    EXPECT_EQ(spool.find("GB123456789", vat + 1), std::string::npos) << "A2 has no EC row\n" << spool;
}

// Status '6' goes through the picking list (an order without pick rows
// prints nothing and keeps its indicator); '7' prints as one order. Ship
// forms follow on from the last page the engine used: a two-page note,
// a candidate that printed nothing, then a one-page note.
TEST(ShipNoteProgram, ConsecutiveShipFormsAndTheArgumentSetOfEachStatus) {
    fresh_company();
    add_order({"C1", '7', 'Y', "01", 15});       // two pages (a line and its price each)
    add_order({"C15", '6', 'Y', "01", 1, "", false});  // no pick rows
    add_order({"C2", '6'});
    const run_result r = run_shippr("P", "=01\nF9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "shipform = \"0000000100\"")) << r.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_TRUE(has(spool, "SV-C1-15")) << spool;
    EXPECT_TRUE(has(spool, "SV-C2-1")) << spool;
    EXPECT_FALSE(has(spool, "SV-C15-1")) << spool;
    EXPECT_EQ(read_order("C15").ship_note_flag[0], 'Y');
    EXPECT_EQ(forms_of("C1"), std::vector<std::string>{"010000000100"});
    EXPECT_EQ(forms_of("C2"), std::vector<std::string>{"010000000102"});
    EXPECT_TRUE(forms_of("C15").empty());
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000102");
}

// The spool text with every run of blanks made one blank.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The values of system keys, put back as they were when it goes.
struct keys_kept {
    explicit keys_kept(std::initializer_list<const char*> names) {
        for (const char* n : names) values.emplace_back(n, key_value(n));
    }
    ~keys_kept() {
        for (const auto& [name, value] : values) set_key(name.c_str(), value == "<missing>" ? nullptr : value.c_str());
    }
    std::vector<std::pair<std::string, std::string>> values;
};

// A family of shirts in two sizes and one colour, ordered 2 small and 3
// medium, prints as one summary line with its size grid. On a picking list
// (status '6', 2 small and 1 medium picked) the note ships what the list
// picked and leaves the rest on back order; once despatched ('7', as
// many despatched) the despatch is what ships. Before, a picked order
// shipped "0.00" of everything with all five on back order.
TEST(ShipNoteProgram, AFamilyShipsWhatItsListPickedOrItsDespatchTook) {
    fresh_company();
    for (const char* t : {"op/opprdsiz.m", "op/opprdcol.m", "st/stock.m"}) clear_table(t);
    const keys_kept kept({"VXFAMCODE", "VXSIZCODE", "VXCOLCODE", "OPDNBATINF"});
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    set_key("OPDNBATINF", "N");
    auto code = [](const char* c, const char* sequence, const char* description) {
        opprdsiz_row r{};
        field_set(r.code, c);
        field_set(r.sequence, sequence);
        field_set(r.description, description);
        return r;
    };
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
    stock_row family{};
    std::memcpy(family.warehouse, "W1", 2);
    field_set(family.product, "SHIRT1");
    field_set(family.description, "Shirt");
    put_row("st/stock.m", family);
    const struct {
        const char* order;
        char status;
        double small, medium;  // picked (status 6) or despatched (7)
    } cases[] = {{"F1", '6', 2, 1}, {"F2", '7', 2, 1}};
    for (const auto& c : cases) {
        add_order({c.order, c.status, 'Y', "01", 0, "", false});
        const struct {
            int number;
            const char* product;
            double ordered, moved;
        } lines[] = {{1, "SHIRT1S  RED", 2, c.small}, {2, "SHIRT1M  RED", 3, c.medium}};
        for (const auto& l : lines) {
            opdet_row row = line(c.order, l.number, 'P', 10, c.status == '7' ? l.moved : 0);
            field_set(row.warehouse, "W1");
            field_set(row.product, l.product);
            field_set(row.description, "Shirt");
            field_set(row.unit, "EACH");
            row.ordered_qty = l.ordered;
            row.allocated_qty = l.ordered;
            row.vat_rate = 20;
            put_row("op/opdet.m", row);
            if (c.status != '6') continue;
            oppick_row p{};
            std::memcpy(p.list_number, "000001", 6);
            field_pad(p.product, sizeof p.product, l.product);
            char sequence[16];
            std::snprintf(sequence, sizeof sequence, "%04d", l.number);
            field_pad(p.sequence, sizeof p.sequence, sequence);
            std::snprintf(p.line_ref, sizeof p.line_ref, "%-10.10s%4d", c.order, l.number);
            p.pick_qty = l.moved;
            p.row_status[0] = 'O';
            put_row("op/oppick.m", p);
        }
    }
    const run_result r = run_shippr("P", "=01\nTAB\nTAB\n=F1\nTAB\n=F2\nF9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = squeezed(newest_spool_text());
    for (const auto& c : cases) {
        const size_t at = spool.find("Order " + std::string(c.order));
        ASSERT_NE(at, std::string::npos) << c.order << "\n" << spool;
        const std::string note = spool.substr(at, spool.find("Order value", at) - at);
        // ordered 5, back order 2, quantity 3; then each size's quantity
        EXPECT_TRUE(has(note, "SHIRT1 Shirt Red 5.00 2.00 3.00")) << c.order << "\n" << note;
        EXPECT_TRUE(has(note, "Small Medium\n 2.00 1.00")) << c.order << "\n" << note;
        EXPECT_TRUE(has(note, "Quantity 3.00 ")) << c.order << "\n" << note;
    }
}

// The spool jobs of the company so far.
size_t spool_jobs() {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / "t1" / "spool", ec))
        if (e.path().extension() == ".txt") ++n;
    return n;
}

// With OPLABELS the prompt asks for consignment and address labels; each
// label kind answered y gets a spool of its own beside the notes' spool.
TEST(ShipNoteProgram, LabelSpoolsAsThePromptAnswers) {
    fresh_company();
    add_order({"L1"});
    add_order({"L2"});
    size_t before = spool_jobs();
    run_result r = run_shippr("P", "=01\nTAB\nTAB\n=L1\nTAB\n=L1\nF9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(spool_jobs(), before + 1);
    set_key("OPLABELS", "YES");
    before = spool_jobs();
    // page definition, ship form, product labels, consignment y, address y
    r = run_shippr("P", "=01\nF9\nTAB\nTAB\nTAB\n=y\nTAB\n=y\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "READ pagedef.address_labels")) << r.transcript;
    EXPECT_EQ(spool_jobs(), before + 3) << r.transcript;
    EXPECT_EQ(read_order("L2").ship_note_flag[0], 'P');
}

// ================================================================ ship forms of a run

// One run over the wanted orders of department 01 in the ranges with the
// next ship form given; the settings' next form afterwards.
double run_with_form(double next_form, const opshippr_ranges& ranges = opshippr_ranges{}) {
    double after = -2;
    const child_result run = in_process([&] {
        setapp("op", "op_pick_list", 0);
        ship_print_settings settings{};
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
        settings.next_ship_form = next_form;
        opshippr_print_run(ranges, &settings, 'P', tplan_ranges{});
        after = settings.next_ship_form;
        FILE* out = std::fopen((temp_company()->root() / "form-after").c_str(), "w");
        std::fprintf(out, "%.0f", after);
        std::fclose(out);
        EXPECT_LE(print_current_spool(), 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    return std::atof(read_file(temp_company()->root() / "form-after").c_str());
}

TEST(ShipNoteRun, ShipFormsNeverGoBackAndWrapToZero) {
    const struct {
        double start;
        const char* stored_before;
        double next_after;
        const char* stored_after;
        const char* d1_form;
        const char* d2_form;
    } cases[] = {
        {100, "0000000099", 103, "0000000102", "010000000100", "010000000102"},
        {-1, "0000000050", -1, "0000000050", "01          ", "01          "},
        {9999999998, "9999999997", 1, "0000000000", "019999999998", "010000000000"},
    };
    for (const auto& c : cases) {
        fresh_company();
        set_key("LASTSHFM01", c.stored_before);
        add_order({"D1", '7', 'Y', "01", 15});  // two pages
        add_order({"D15", '6', 'Y', "01", 1, "", false});
        add_order({"D2", '8'});
        EXPECT_EQ(run_with_form(c.start), c.next_after) << c.start;
        EXPECT_EQ(key_value("LASTSHFM01"), c.stored_after) << c.start;
        EXPECT_EQ(forms_of("D1"), std::vector<std::string>{c.d1_form}) << c.start;
        EXPECT_EQ(forms_of("D2"), std::vector<std::string>{c.d2_form}) << c.start;
        EXPECT_TRUE(forms_of("D15").empty()) << c.start;
    }
}

// Order-number bounds with a quote in them take exactly their orders.
TEST(ShipNoteRun, BoundsWithAQuoteTakeExactlyTheirOrders) {
    fresh_company();
    for (const char* o : {"A'1", "A'2", "A'3", "A1"}) add_order({o});
    opshippr_ranges ranges;
    field_set(ranges.order_from, "A'1");
    field_set(ranges.order_to, "A'2");
    run_with_form(-1, ranges);
    for (const char* o : {"A'1", "A'2"}) EXPECT_EQ(read_order(o).ship_note_flag[0], 'P') << o;
    for (const char* o : {"A'3", "A1"}) EXPECT_EQ(read_order(o).ship_note_flag[0], 'Y') << o;
}

// ================================================================ candidates and ranges

TEST(ShipNoteRun, CandidatesByIndicatorSiteDepartmentStatusAndHold) {
    const struct {
        const char* what;
        char option;
        char flag;
        const char* site_answer;
        const char* site;
        const char* department;
        char status;
        const char* hold;
        bool candidate;
    } cases[] = {
        {"print run takes Y", 'P', 'Y', "", "S1", "01", '7', "", true},
        {"print run leaves P", 'P', 'P', "", "", "01", '7', "", false},
        {"reprint takes P", 'R', 'P', "", "", "01", '6', "", true},
        {"reprint leaves Y", 'R', 'Y', "", "", "01", '6', "", false},
        {"site answered and equal", 'P', 'Y', "S1", "S1", "01", '8', "", true},
        {"site answered and other", 'P', 'Y', "S1", "S2", "01", '8', "", false},
        {"other department", 'P', 'Y', "", "", "02", '7', "", false},
        {"status 5", 'P', 'Y', "", "", "01", '5', "", false},
        {"status 9", 'P', 'Y', "", "", "01", '9', "", false},
        {"held", 'P', 'Y', "", "", "01", '7', "H", false},
    };
    for (const auto& c : cases) {
        ophead_row h = header("X1");
        h.ship_note_flag[0] = c.flag;
        field_set(h.ship_site, c.site);
        field_set(h.shipping_department, c.department);
        h.status[0] = c.status;
        field_set(h.hold, c.hold);
        opshippr_ranges r;
        field_set(r.site, c.site_answer);
        EXPECT_EQ(opshippr_candidate(h, r, "01", c.option), c.candidate) << c.what;
    }
    // A blank department answer takes only headers without a department.
    ophead_row h = header("X1");
    h.ship_note_flag[0] = 'Y';
    h.status[0] = '7';
    EXPECT_TRUE(opshippr_candidate(h, opshippr_ranges{}, "", 'P'));
    field_set(h.shipping_department, "01");
    EXPECT_FALSE(opshippr_candidate(h, opshippr_ranges{}, "", 'P'));
}

TEST(ShipNoteRun, AlphaAndStatusAnswers) {
    const struct {
        const char* alpha;
        const char* from_alpha;
        const char* to_alpha;
        const char* from_status;
        const char* to_status;
        bool six, seven, eight;
    } cases[] = {
        {"", "", "", "", "", true, true, true},          // both blank: every status
        {"", "", "", "6", "", true, false, false},
        {"", "", "", "", "7", false, true, false},
        {"", "", "", "6", "7", true, true, false},       // 6 and 7: both, never 8
        {"", "", "", "8", "8", false, false, false},     // 8 only with both blank
        {"", "M", "P", "", "", true, true, true},        // a blank alpha passes any range
        {"NASH", "M", "P", "", "", true, true, true},
        {"ABEL", "M", "", "", "", false, false, false},
        {"ZOLA", "", "P", "", "", false, false, false},
    };
    for (const auto& c : cases) {
        opshippr_ranges r;
        r.alpha_status = true;
        field_set(r.alpha_from, c.from_alpha);
        field_set(r.alpha_to, c.to_alpha);
        field_set(r.status_from, c.from_status);
        field_set(r.status_to, c.to_status);
        ophead_row h = header("X1");
        field_set(h.cust_alpha, c.alpha);
        const bool expected[] = {c.six, c.seven, c.eight};
        for (int s = 0; s < 3; ++s) {
            h.status[0] = static_cast<char>('6' + s);
            EXPECT_EQ(opshippr_alpha_status_ok(h, r), expected[s])
                << c.alpha << " " << c.from_alpha << "-" << c.to_alpha << " status " << c.from_status << "-"
                << c.to_status << " order at " << h.status[0];
        }
        // Without the fields every candidate prints.
        r.alpha_status = false;
        h.status[0] = '8';
        EXPECT_TRUE(opshippr_alpha_status_ok(h, r));
    }
}

TEST(ShipNoteRun, NextFormRule) {
    EXPECT_EQ(opshippr_next_form(100, 102, 1), 102);
    EXPECT_EQ(opshippr_next_form(100, 100, 0), 100);
    EXPECT_EQ(opshippr_next_form(-1, -1, 1), -1);
    EXPECT_EQ(opshippr_next_form(9999999999.0, 0, 1), 0);
}

optrnsd_row transport(const char* key, const char* batch, const char* load, const char* drop = "001") {
    optrnsd_row t{};
    std::snprintf(t.trans_key, sizeof t.trans_key, "%s", key);
    char b[9] = {}, l[9] = {}, d[4] = {};
    std::snprintf(b, sizeof b, "%-8.8s", batch);
    std::snprintf(l, sizeof l, "%-8.8s", load);
    std::snprintf(d, sizeof d, "%-3.3s", drop);
    std::memcpy(t.batch_number, b, 8);
    std::memcpy(t.load_number, l, 8);
    std::memcpy(t.drop_number, d, 3);
    return t;
}

tplan_ranges batch_load(const char* bf, const char* bt, const char* lf, const char* lt) {
    tplan_ranges t;
    std::snprintf(t.batch_from, sizeof t.batch_from, "%s", bf);
    std::snprintf(t.batch_to, sizeof t.batch_to, "%s", bt);
    std::snprintf(t.load_from, sizeof t.load_from, "%s", lf);
    std::snprintf(t.load_to, sizeof t.load_to, "%s", lt);
    return t;
}

TEST(ShipNoteRun, CarrierAndDeliveryBounds) {
    const struct {
        const char* carrier;
        const char* delivery;
        const char* cf;
        const char* ct;
        const char* df;
        const char* dt;
        bool ok;
    } cases[] = {
        {"DHL", "RD", "", "", "", "", true},
        {"DHL", "RD", "DHL", "DHL", "", "", true},
        {"DHL", "RD", "FDX", "", "", "", false},   // below the lower bound
        {"DHL", "RD", "", "CAR", "", "", false},   // above the upper bound
        {"", "RD", "", "CAR", "", "", true},       // blank carrier, no lower bound
        {"DHL", "RD", "", "", "SEA", "", false},
        {"DHL", "RD", "", "", "", "AIR", false},
        {"DHL", "RD", "A", "Z", "A", "Z", true},
    };
    for (const auto& c : cases) {
        opshippr_ranges r;
        field_set(r.carrier_from, c.cf);
        field_set(r.carrier_to, c.ct);
        field_set(r.delivery_from, c.df);
        field_set(r.delivery_to, c.dt);
        EXPECT_EQ(opshippr_carrier_delivery_ok(c.carrier, c.delivery, r), c.ok)
            << c.carrier << "/" << c.delivery << " " << c.cf << "-" << c.ct << " " << c.df << "-" << c.dt;
    }
}

// With transport planning installed: the header test by planning level
// and the line test of an order planned line by line.
TEST(ShipNoteRun, TransportRangesByPlanningLevel) {
    fresh_company();
    put_row("op/optrnsd.m", transport("W1        ", "B2", "L2"));
    put_row("op/optrnsd.m", transport("L1           1", "B9", "L9"));
    put_row("op/optrnsd.m", transport("L1           2", "B2", "L2"));
    add_order({"L1", '7', 'Y', "01", 2});
    install_projects({"DA0746", "DA0820"});
    const child_result run = in_process([] {
        const struct {
            const char* what;
            const char* order;
            char level;
            const char* carrier;
            tplan_ranges tplan;
            bool result;
        } cases[] = {
            {"all four bounds blank: any level", "W1", ' ', "DHL", tplan_ranges{}, true},
            {"carrier outside", "W1", '0', "ZZZ", tplan_ranges{}, false},
            {"level blank with a bound", "W1", ' ', "DHL", batch_load("B1", "", "", ""), false},
            {"level 0 inside", "W1", '0', "DHL", batch_load("B1", "B3", "L1", "L3"), true},
            {"level 0 outside", "W1", '0', "DHL", batch_load("B3", "", "", ""), false},
            {"level 1: line 2 inside", "L1", '1', "DHL", batch_load("B1", "B3", "", ""), true},
            {"level 1: no line inside", "L1", '1', "DHL", batch_load("C1", "", "", ""), false},
        };
        for (const auto& c : cases) {
            ophead_row h = header(c.order);
            field_set(h.carrier, c.carrier);
            ophead_x hx{};
            hx.planning_level[0] = c.level;
            opshippr_ranges r;
            field_set(r.carrier_to, "XYZ");
            EXPECT_EQ(opshippr_order_in_ranges(h, hx, r, c.tplan), c.result) << c.what;
        }
    });
    install_projects({});
    EXPECT_EQ(run.status, 0) << run.transcript;
}

TEST(ShipNoteRun, LoadOrderStartsAtTheLowerBoundsAndKeepsTheOrderRange) {
    fresh_company();
    put_row("op/optrnsd.m", transport("T1        ", "B1", "L3"));
    put_row("op/optrnsd.m", transport("T2        ", "B1", "L1"));
    put_row("op/optrnsd.m", transport("T3        ", "B2", "L1"));
    put_row("op/optrnsd.m", transport("T4        ", "B0", "L9"));
    put_row("op/optrnsd.m", transport("U1        ", "B1", "L2"));
    for (const char* o : {"T1", "T2", "T3", "T4", "U1"}) add_order({o});
    const child_result run = in_process([] {
        const struct {
            tplan_ranges tplan;
            const char* order_to;
            std::vector<std::string> orders;
        } cases[] = {
            {tplan_ranges{}, "", {"T4", "T2", "U1", "T1", "T3"}},
            {batch_load("B1", "", "", ""), "", {"T2", "U1", "T1", "T3"}},
            {batch_load("B1", "", "L2", ""), "T9", {"T1", "T3"}},
            {batch_load("B3", "", "", ""), "", {}},  // nothing at or after the lower bounds
        };
        for (const auto& c : cases) {
            opshippr_ranges r;
            field_set(r.order_to, c.order_to);
            std::vector<std::string> seen;
            optrnsd_row row{};
            for (bool first = true; opshippr_next_load_order(&row, r, c.tplan, first); first = false)
                seen.emplace_back(rtrim(std::string(row.trans_key, 10)));
            EXPECT_EQ(seen, c.orders) << c.tplan.batch_from << "/" << c.tplan.load_from;
        }
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

// Sorting by load prints in the order of the loads; with no transport row
// at or after the lower bounds the run prints nothing.
TEST(ShipNoteProgram, SortByLoadPrintsInLoadOrder) {
    fresh_company();
    put_row("op/optrnsd.m", transport("T1        ", "B1", "L2"));
    put_row("op/optrnsd.m", transport("T2        ", "B1", "L1"));
    add_order({"T1"});
    add_order({"T2"});
    install_projects({"DA0746", "DA0820"});
    // department, site, order numbers, then carriers, delivery methods,
    // batches and loads left blank, the load sort "y".
    std::string script = "=01\n";
    for (int i = 0; i < 12; ++i) script += "TAB\n";
    script += "=y\nF9\nF9\n";
    run_result r = run_shippr("P", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "sort_by_load_prompt = \"Sort by load\"")) << r.transcript;
    std::string spool = newest_spool_text();
    ASSERT_TRUE(has(spool, "SV-T1-1") && has(spool, "SV-T2-1")) << spool;
    EXPECT_LT(spool.find("SV-T2-1"), spool.find("SV-T1-1")) << spool;
    EXPECT_STREQ(read_order("T2").reserved_628, "0000000042");
    EXPECT_STREQ(read_order("T1").reserved_628, "0000000043");

    // Reprint from batch B2 on: no row is there.
    script = "=01\n";
    for (int i = 0; i < 7; ++i) script += "TAB\n";
    script += "=B2\nTAB\nTAB\nTAB\n=y\nF9\nF9\n";
    const size_t before = history().size();
    r = run_shippr("R", script);
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(history().size(), before) << r.transcript;
}

// The range screen: each check shows its pop-up and reads the form again
// from the field at fault; a department without ship numbers is refused;
// F1 leaves without a run.
TEST(ShipNoteProgram, RangeChecksReadTheFormAgain) {
    fresh_company();
    install_projects({"DA0614", "DA0746", "DA0820"});
    set_key("LASTSHNO02", nullptr);
    // Fields: 1 department, 2 site, 3-4 orders, 5-6 alpha, 7-8 status,
    // 9-10 carriers, 11-12 delivery methods, 13-14 batches, 15-16 loads,
    // 17 load sort.
    const std::string script =
        "=01\nTAB\nTAB\n=B\nTAB\n=A\nF9\n"  // orders B to A
        "ENTER\n"                           // invalid_range, from field 3
        "=A\nTAB\nTAB\n=M\nTAB\n=C\nF9\n"   // alpha M to C
        "ENTER\n"                           // invalid_alpha_range, from field 5
        "=\nTAB\n=\nTAB\nTAB\nTAB\n=ZZ\nTAB\n=AA\nF9\n"  // carriers ZZ to AA
        "ENTER\n"                           // tp_start_before_end_range, from field 9
        "=\nTAB\n=\nTAB\nTAB\nTAB\n=B9\nTAB\n=B1\nF9\n"  // batches B9 to B1
        "ENTER\n"                           // again, from field 13
        "=\nTAB\n=\nF9\n"
        "F1\n";                             // the page-definition prompt left
    const run_result r = run_shippr("P", script + "F1\n");
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string& t = r.transcript;
    const size_t range = t.find("POPUP invalid_range");
    const size_t alpha = t.find("POPUP invalid_alpha_range");
    const size_t carrier = t.find("POPUP tp_start_before_end_range");
    const size_t batch = t.find("POPUP tp_start_before_end_range", carrier + 1);
    ASSERT_NE(range, std::string::npos) << t;
    ASSERT_NE(alpha, std::string::npos) << t;
    ASSERT_NE(carrier, std::string::npos) << t;
    ASSERT_NE(batch, std::string::npos) << t;
    EXPECT_LT(range, alpha);
    EXPECT_LT(alpha, carrier);
    EXPECT_NE(t.find("READ batch.from_no", range), std::string::npos) << t;
    EXPECT_NE(t.find("READ batch.from_alpha", alpha), std::string::npos) << t;
    EXPECT_NE(t.find("READ batch.carrier_range_from", carrier), std::string::npos) << t;
    EXPECT_NE(t.find("READ batch.batch_range_from", batch), std::string::npos) << t;
    EXPECT_TRUE(has(t, "FORM pagedef")) << t;
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(has(t, "UNUSED")) << t;
}

TEST(ShipNoteProgram, DepartmentWithoutShipNumbersIsRefused) {
    fresh_company();
    add_order({"E1", '7', 'Y', "02"});
    set_key("LASTSHNO02", nullptr);
    const run_result r = run_shippr("P", "=02\nF9\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP shipno_missing (\"02\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM pagedef")) << r.transcript;
    EXPECT_EQ(read_order("E1").ship_note_flag[0], 'Y');
}

// With legal papers the note of an order whose legal-paper header names a
// second document prints twice, the second time with that document's
// details, and the header is put back afterwards.
TEST(ShipNoteProgram, LegalPaperSecondDocumentPrintsASecondNote) {
    fresh_company();
    set_key("LEGALPAPER", "INVOICE");
    set_key("CM_INSTAL", "YES");
    add_order({"G1"});
    add_order({"G2"});
    for (const char* o : {"G1", "G2"}) {
        opheadl_row l{};
        std::snprintf(l.order_no, sizeof l.order_no, "%-10.10s", o);
        field_set(l.transit_code, "T");
        if (o[1] == '1') field_set(l.transit_code2, "U");
        l.icms_tax_tot = 12.5;
        put_row("op/opheadl.m", l);
    }
    const run_result r = run_shippr("P", "=01\nF9\nF9\n");
    set_key("LEGALPAPER", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(forms_of("G1").size(), 2u);
    EXPECT_EQ(forms_of("G2").size(), 1u);
    EXPECT_EQ(count(newest_spool_text(), "SV-G1-1"), 2u) << newest_spool_text();
    opheadl_row l{};
    const int h = open_table("op/opheadl.m");
    char key[16] = "G1        ";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &l, sizeof l), 0);
    dbi_close(h, 0);
    EXPECT_STREQ(l.transit_code, "T");
    EXPECT_STREQ(l.transit_code2, "U");
    EXPECT_EQ(+(l.icms_tax_tot), 12.5);
    EXPECT_EQ(+(l.save_mark), 0);
}


// At a clerk's terminal: the range screen and the print prompt as a new
// user meets them, the run, and the program's end.
TEST(ShipNoteProgram, AtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    fresh_company();
    add_order({"K1"});
    const auto dir = temp_company()->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    dbi_shutdown();
    ASSERT_TRUE(pane.start(program_environment(temp_company()->root(), "t1"), {VESTRAD_BIN, "vstr_opshippr", "P"}));
    ASSERT_TRUE(pane.wait_for("Shipping department")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F1 Abandon, F9 Accept")) << pane.screen();
    pane.type("01");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Page definition")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("0000000100")) << pane.screen();
    pane.keys({"F9"});
    // The end stays on the screen until the clerk has read it.
    ASSERT_TRUE(pane.wait_for("Ship notes printed: 1")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    db_company_open("t1");
    EXPECT_EQ(read_order("K1").ship_note_flag[0], 'P');
    EXPECT_TRUE(has(newest_spool_text(), "SV-K1-1"));
}

// What the closed spool jobs of the company hold (jobs left open or
// unfinished by a program that died are not counted).
std::string closed_jobs_text() {
    const std::string dir = (temp_company()->root() / "t1" / "spool").string();
    std::string text;
    for (const spool_info& info : spool_list(dir))
        if (info.state == "closed") text += read_file(std::filesystem::path(dir) / info.file);
    return text;
}

// A run killed while its notes are in a job not yet closed (it waits for
// M3's header, held by another user, its notice shown) numbers and marks
// nothing; the next run prints all three notes whole in a closed job and
// gives them the numbers that follow the last one kept. Before, M1 and M2
// were numbered and marked printed with their notes lost in the dead
// run's unfinished job.
// Department 01, orders M1 to M9, the page-definition prompt as it stands.
const std::string orders_m1_to_m9 = "=01\nTAB\nTAB\n=M1\nTAB\n=M9\nF9\nF9\n";

TEST(ShipNoteProgram, RunKilledBeforeItsJobIsClosedLeavesItsOrdersToTheNextRun) {
    fresh_company();
    for (const char* o : {"M1", "M2", "M3"}) add_order({o});
    const auto dir = temp_company()->root();
    with_row_locked("op/ophead.m", "M3", [&] {
        std::ofstream(dir / "kill-script") << orders_m1_to_m9 << "WAIT go\n";
        std::vector<std::string> vars = program_environment(dir, "t1");
        // The wait's tries a second apart, so that the run is still waiting
        // when it is killed.
        std::erase_if(vars, [](const std::string& v) { return v.rfind("SLEEP=", 0) == 0; });
        vars.push_back("VESTRA_SCRIPT=" + (dir / "kill-script").string());
        vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "kill-transcript").string());
        const int pid = start_program({VESTRAD_BIN, "vstr_opshippr", "P"}, vars, dir / "kill-err");
        ASSERT_GT(pid, 0);
        bool waiting = false;
        for (int tries = 0; tries < 400 && !waiting; ++tries) {
            waiting = has(read_file(dir / "kill-transcript"), fmsg("row_lock_waiting"));
            if (!waiting) usleep(25 * 1000);
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(waiting && WIFSIGNALED(status)) << read_file(dir / "kill-transcript");
    });
    for (const char* o : {"M1", "M2", "M3"}) {
        EXPECT_EQ(read_order(o).ship_note_flag[0], 'Y') << o;
        EXPECT_STREQ(read_order(o).reserved_628, "") << o;
    }
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000041");
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(has(closed_jobs_text(), "SV-M"));

    const run_result r = run_shippr("P", orders_m1_to_m9);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string closed = closed_jobs_text();
    const char* numbers[] = {"0000000042", "0000000043", "0000000044"};
    int n = 0;
    for (const char* o : {"M1", "M2", "M3"}) {
        EXPECT_EQ(read_order(o).ship_note_flag[0], 'P') << o;
        EXPECT_STREQ(read_order(o).reserved_628, numbers[n++]) << o;
        const size_t at = closed.find("SV-" + std::string(o) + "-1");
        ASSERT_NE(at, std::string::npos) << o << closed;
        EXPECT_NE(closed.find("Order value", at), std::string::npos) << "the note of " << o << " ends with its tail";
    }
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000044");
    EXPECT_EQ(history().size(), 3u);
}

}  // namespace
