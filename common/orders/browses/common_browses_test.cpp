// The common pick lists on a temporary company under the script driver:
// what they show, filter and hand back.
#include "common/orders/browses/common_browses.h"

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "records/services/services_test_support.h"

namespace {

// Builds a raw stock record: 1734 zero bytes with the fields written at their fixed offsets. The
// warehouse must be two characters, as it is copied without a NUL and the product follows
// directly; the first 22 bytes therefore read as one key, "01BOLT" for warehouse 01 and product
// BOLT.
std::string stock_row(const char* wh, const char* product, const char* alpha, const char* desc, double physical) {
    std::string r(1734, '\0');
    std::memcpy(r.data(), wh, 2);
    std::snprintf(r.data() + 2, 21, "%s", product);
    std::snprintf(r.data() + 24, 12, "%s", alpha);
    std::snprintf(r.data() + 36, 22, "%s", desc);
    // Offset 618 is not a multiple of 8, so the double is copied as bytes and not assigned through
    // a pointer.
    std::memcpy(r.data() + 618, &physical, 8);
    return r;
}

// Builds a customer (1302 bytes) or supplier (919) record, whose code, alpha, name and address
// lines start at the same offsets in both. The length must leave room for the lines given, 34
// bytes each from offset 54.
std::string party_row(int length, const char* code, const char* alpha, const char* name,
                      std::initializer_list<const char*> lines) {
    std::string r(static_cast<size_t>(length), '\0');
    std::snprintf(r.data(), 9, "%s", code);
    std::snprintf(r.data() + 10, 9, "%s", alpha);
    std::snprintf(r.data() + 20, 33, "%s", name);
    int off = 54;
    // An empty line still uses up its slot: {"", "2 Road", "", "Town"} puts "2 Road" at 88 and
    // "Town" at 156.
    for (const char* l : lines) {
        std::snprintf(r.data() + off, 34, "%s", l);
        off += 34;
    }
    return r;
}

// Builds a VAT record of 258 bytes. The code is cut to three characters and ends in a NUL, so the
// tests can read it back from the start of the row with c_str().
std::string vat_row(const char* code, const char* desc, double rate, char type) {
    std::string r(258, '\0');
    std::snprintf(r.data(), 4, "%s", code);
    std::snprintf(r.data() + 4, 32, "%s", desc);
    std::memcpy(r.data() + 36, &rate, 8);
    r[58] = type;
    return r;
}

// Links a warehouse to its branch: the branch in bytes 0 and 1, the warehouse in 3 and 4, with a
// NUL after each.
std::string wh_branch(const char* branch, const char* wh) {
    std::string r(6, '\0');
    std::memcpy(r.data(), branch, 2);
    std::memcpy(r.data() + 3, wh, 2);
    return r;
}

// Gives each test a company with three products in two warehouses that belong to different
// branches. The tests add the tables and projects they need, run the browses through in_process
// with a script of keys, and compare the noted results and the screen transcript.
class CommonBrowses : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        // BOLT lies in both warehouses, 12 in 01 and 4 in 03, so its total is 16 over both and 12
        // for branch N1 alone. NUT is in 01 only and WASHER in 03 only, which makes either name a
        // marker for its warehouse.
        put_rows("c1", "st/stock.m",
                 {stock_row("01", "BOLT", "BOLTS", "Bolt M6", 12), stock_row("03", "BOLT", "BOLTS", "Bolt M6", 4),
                  stock_row("01", "NUT", "NUTS", "Nut M6", 7), stock_row("03", "WASHER", "WASH", "Washer", 1)});
        put_rows("c1", "st/stkwbr.m", {wh_branch("N1", "01"), wh_branch("S1", "03")});
        // The user name is padded to eight characters and followed by the branch. The length of 11
        // is given because the closing NUL belongs to the row.
        put_rows("c1", "st/stkubr.m", {std::string("north   N1\0", 11)});
    }
};

// User north has branch N1, which leaves 01BOLT and 01NUT, and DOWN moves to the second. The
// chosen row alone would not prove the filter, since 01NUT also comes second among all the rows;
// the missing WASHER does.
TEST_F(CommonBrowses, StockRowsOfAllowedWarehousesOnly) {
    set_projects("c1", {"DA0744"});
    const child_run run = in_process(
        [] {
            setenv("VESTRA_USER", "north", 1);
            open_company("c1");
            // The branch column checked at the end depends on this switch being on.
            branch_restrict_flag(1);
            std::string row(1734, '\0');
            note("result", stock_browse(nullptr, row.data()));
            note("chosen", std::string(field_text(row.data(), 22)));
        },
        "DOWN\nF9\n");
    EXPECT_EQ(child_value(run.out, "result"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "01NUT") << run.transcript;
    EXPECT_EQ(run.transcript.find("WASHER"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("N1"), std::string::npos) << run.transcript;  // the branch column
}

// User south has no row in st/stkubr.m. Both calls must answer 0 with the popup and without
// drawing a browse, which is also why wh_browse can be given the handle -1 here.
TEST_F(CommonBrowses, UserWithoutBranchGetsNoBrowse) {
    set_projects("c1", {"DA0744"});
    const child_run run = in_process(
        [] {
            setenv("VESTRA_USER", "south", 1);
            open_company("c1");
            std::string row(1734, '\0');
            note("result", stock_browse(nullptr, row.data()));
            note("wh", wh_browse(-1, row.data()));
        },
        "ENTER\nENTER\n");
    // Here 0 means refused: stock_browse answers -1 when F9 ends it, as the test before this one
    // shows.
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "wh"), "0");
    EXPECT_EQ(run.transcript.find("BROWSE"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP no_branches"), std::string::npos);
}

// The products in order are BOLT, NUT and WASHER. Starting at NUT, one DOWN reaches WASHER; a
// browse that ignored the code and began at BOLT would hand back NUT.
TEST_F(CommonBrowses, ProductsOnceEachAndTheCodeHandedBack) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            char code[21] = "NUT";
            note("result", product_browse(code, 0));
            // The code is trimmed on the right before it is noted, so blanks that pad it do not
            // matter to the comparison.
            note("code", std::string(rtrim(code)));
        },
        "DOWN\nF9\n");
    EXPECT_EQ(child_value(run.out, "code"), "WASHER") << run.transcript;
    EXPECT_EQ(child_value(run.out, "result"), "-1");
}

// The two customers sort differently by code (C001, C002) and by alpha (ABLE, ZED), so the code
// handed back tells how the typed text was looked up.
TEST_F(CommonBrowses, CustomersBySequenceAndPrefix) {
    put_rows("c1", "sl/slcust.m",
             {party_row(1302, "C001", "ZED", "Zed Ltd", {"", "2 Road", "", "Town"}),
              party_row(1302, "C002", "ABLE", "Able plc", {"1 Street", "", "", ""})});
    const child_run run = in_process(
        [] {
            open_company("c1");
            int h = dbi_open("sl/slcust.m", 0, 0, 0);
            std::string row(1302, '\0');
            char code[12] = "a/ZED";
            // Sequence 2 asks for the code order, but the "a/" prefix overrides it and ZED is
            // looked up as an alpha. F9 at once takes the row the browse starts on, C001.
            note("r1", cust_browse(h, code, "Pick", 2, 0, "", 0, 0, 0, row.data()));
            note("code", code);
            char code2[12] = "";
            // The last number is the selection. With 3 the browse still answers 1 on F9, but code2
            // must stay empty.
            note("r2", cust_browse(h, code2, "Pick", 2, 0, "", 0, 0, 3, row.data()));
            note("code2", code2);
            char text[80];
            // The temporary row lives until the end of this statement, so its pointer is valid for
            // the whole call. Of the four lines two are empty, and no stray ";" may be left for
            // them.
            cust_addr_text(text, sizeof text, party_row(1302, "X", "X", "X", {"", "2 Road", "", "Town"}).data());
            note("address", text);
            dbi_close(h, 0);
        },
        "F9\nF9\n");
    EXPECT_EQ(child_value(run.out, "r1"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "C001") << run.transcript;  // found on the alpha sequence
    EXPECT_EQ(child_value(run.out, "r2"), "1");
    EXPECT_EQ(child_value(run.out, "code2"), "");  // a selection leaves the code
    EXPECT_EQ(child_value(run.out, "address"), "2 Road;Town");
}

// A sequence key with a value the browses do not accept must be reported by name. DA0389 is set
// because without it the customer browse takes its sequence from the argument and not from
// SLCUSTBROW.
TEST_F(CommonBrowses, BrowseSequenceKeys) {
    set_projects("c1", {"DA0389"});
    set_key("c1", "SLCUSTBROW", "BANKACCT");
    set_key("c1", "PLSUPPBROW", "BANKACCT");
    const child_run run = in_process(
        [] {
            open_company("c1");
            // One row serves both calls: the customer record needs 1302 bytes and the supplier
            // record 919.
            std::string row(1302, '\0');
            char code[12] = "";
            note("cust", cust_browse(-1, code, "", 0, 0, "", 0, 0, 0, row.data()));
            note("supp", browse_generic(-1, code, "", 0, 0, "", 0, 0, row.data()));
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(child_value(run.out, "cust"), "0");
    EXPECT_EQ(child_value(run.out, "supp"), "0");
    EXPECT_NE(run.transcript.find("POPUP invalid_browse_key (\"SLCUSTBROW\")"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP invalid_browse_key (\"PLSUPPBROW\")"), std::string::npos);
}

// F8 moves to another sequence and the list is drawn again, so two F8 give 1 + 2 = 3 BROWSE lines.
// The supplier must still be found and chosen after the switches.
TEST_F(CommonBrowses, SupplierSequenceSwitchesWithF8) {
    set_projects("c1", {"DA0389", "DA1000"});
    set_key("c1", "PLSUPPBROW", "POSTCODE");
    put_rows("c1", "pl/plsupp.m", {party_row(919, "S001", "ACME", "Acme", {"1 Way"})});
    const child_run run = in_process(
        [] {
            open_company("c1");
            int h = dbi_open("pl/plsupp.m", 0, 0, 0);
            std::string row(919, '\0');
            char code[12] = "";
            note("r", browse_generic(h, code, "", 0, 0, "", 0, 0, row.data()));
            note("code", code);
            dbi_close(h, 0);
        },
        "F8\nF8\nF9\n");
    EXPECT_EQ(child_value(run.out, "r"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "S001");
    EXPECT_EQ(count_lines(run.transcript, "BROWSE"), 3) << run.transcript;
}

// A caller that wants only the supplier's code passes no row (the
// requisition status change, the purchase order print's ranges): the
// browse reads into a row of its own and hands the code back.
TEST_F(CommonBrowses, ASupplierIsChosenWithoutARowOfTheCallers) {
    put_rows("c1", "pl/plsupp.m", {party_row(919, "S001", "ACME", "Acme", {"1 Way"})});
    const child_run run = in_process(
        [] {
            open_company("c1");
            int h = dbi_open("pl/plsupp.m", 0, 0, 0);
            char code[16] = "";
            // Sequence 1 is the alpha order, and the null pointer takes the place of the caller's
            // record.
            note("r", browse_generic(h, code, "", 1, 0, "", 0, 0, nullptr));
            note("code", code);
            dbi_close(h, 0);
        },
        "F9\n");
    // The status is asserted first, with the output attached, because a run that broke off would
    // leave no notes worth comparing.
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "r"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "S001");
}

// Each unwanted rate fails just one of the two filters: I1 has the right type but a rate of 20, O0
// has a rate of 0 but the wrong type. Dropping either filter would therefore show up in the
// transcript.
TEST_F(CommonBrowses, VatRatesByTypeAndZero) {
    put_rows("c1", "ce/cevat.m",
             {vat_row("I0", "Input zero", 0, 'I'), vat_row("I1", "Input std", 20, 'I'),
              vat_row("O0", "Output zero", 0, 'O')});
    const child_run run = in_process(
        [] {
            open_company("c1");
            int h = dbi_open("ce/cevat.m", 0, 0, 0);
            std::string row(258, '\0');
            note("r", vat_rate_browse(h, row.data(), "I", "Z", ""));
            note("code", row.c_str());
            dbi_close(h, 0);
        },
        "F9\n");
    EXPECT_EQ(child_value(run.out, "r"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "I0");
    EXPECT_EQ(run.transcript.find("Input std"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Output zero"), std::string::npos);
}

// Browses the same three codes twice, first for retention type R and then without a retention
// type. F9 ends the first browse and F1 the second.
TEST_F(CommonBrowses, VatRetentionTypes) {
    set_projects("c1", {"DA0370"});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // I0 keeps retention type R, I1 type S, I2 has no extension row.
            const struct {
                const char* code;
                // A type of 0 marks the code that is to be written without an extension row.
                char type;
            } rows[] = {{"I0", 'R'}, {"I1", 'S'}, {"I2", 0}};
            for (const auto& r : rows) {
                std::string row = vat_row(r.code, (std::string("Rate ") + r.code).c_str(), 0, 'I');
                std::string x(113, '\0');
                // The retention type is byte 8 of the 113-byte extension row.
                x[8] = r.type;
                FXMarkColumns(3, -1);
                // Codes with a type are written together with their extension, the other one as a
                // plain row, so that the browse meets both kinds in one table.
                if (r.type) FileWritex(3, 2, -1, row.data(), x.data(), 0, 0, 0);
                else FileWrite(3, 2, row.data(), 0);
            }
            const int h = FileOpen(3, 1);
            std::string row(258, '\0');
            note("r", vat_rate_browse(h, row.data(), "", "", "R"));
            note("code", row.c_str());
            std::string row2(258, '\0');
            note("any", vat_rate_browse(h, row2.data(), "I", "", ""));
        },
        "F9\nF1\n");
    EXPECT_EQ(child_value(run.out, "r"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "I0");
    // F1 leaves the browse without a choice, which gives 0.
    EXPECT_EQ(child_value(run.out, "any"), "0");
    // I0 appears in both browses, 1 + 1 = 2; I1 and I2 pass only the second and so count 1 each.
    EXPECT_EQ(count_lines(run.transcript, "Rate I0"), 2) << run.transcript;
    // Without a type asked: a code without its extension row reads as one
    // without a retention type.
    EXPECT_EQ(count_lines(run.transcript, "Rate I1"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "Rate I2"), 1) << run.transcript;
}

// Under DA0263 the address list shows the geocode from the extension row. The apostrophe in the
// value checks that such a character reaches the screen unchanged.
TEST_F(CommonBrowses, GeneralAddressGeocode) {
    set_projects("c1", {"DA0263"});
    const child_run run = in_process(
        [] {
            open_company("c1");
            for (const char* code : {"A1", "A2"}) {
                std::string row(429, '\0');
                std::snprintf(row.data(), 11, "%s", code);
                std::snprintf(row.data() + 11, 61, "Address %s", code);
                std::string x(14, '\0');
                // A2 keeps a blank extension. The count of 1 at the end thus also shows that the
                // geocode of A1 is not repeated on the row after it.
                if (std::strcmp(code, "A1") == 0) std::snprintf(x.data(), 12, "GEO'1");
                FXMarkColumns(59, -1);
                FileWritex(59, 2, -1, row.data(), x.data(), 0, 0, 0);
            }
            char code[11] = "";
            note("r", gen_addr_browse(code));
            note("code", code);
        },
        "F9\n");
    // This browse answers -1 on F9, unlike the customer and supplier browses, which answer 1.
    EXPECT_EQ(child_value(run.out, "r"), "-1");
    EXPECT_EQ(child_value(run.out, "code"), "A1");
    EXPECT_EQ(count_lines(run.transcript, "GEO'1"), 1) << run.transcript;
}

// In each browse F5 opens the form with the EC data, F1 leaves it and F9 then chooses the row, so
// the six keys split evenly between the two calls. The ninth argument of cust_browse and the
// eighth of browse_generic, both 1 here, ask for the EC data.
TEST_F(CommonBrowses, PartyBrowsesShowTheEcDataOnF5) {
    set_key("c1", "SL_INSTAL", "YES");
    put_rows("c1", "sl/slcust.m", {party_row(1302, "C001", "ZED", "Zed Ltd", {"1 Road"})});
    put_rows("c1", "pl/plsupp.m", {party_row(919, "S001", "ACME", "Acme", {"1 Way"})});
    const child_run run = in_process(
        [] {
            open_company("c1");
            std::string e(64, '\0');
            std::snprintf(e.data(), 10, "C001");
            std::snprintf(e.data() + 10, 16, "GB123'4");
            std::snprintf(e.data() + 41, 4, "GB");
            std::snprintf(e.data() + 45, 4, "FR");
            FileWrite(29, 2, e.data(), 0);
            // The buffer is used again with a new code and state, so the supplier's row still
            // holds the VAT number at offset 10. That is what gives the count of 1 for EC_vatreg
            // its meaning: the supplier's form must not show the number although the row has it.
            std::snprintf(e.data(), 10, "S001");
            std::snprintf(e.data() + 45, 4, "DE");
            FileWrite(31, 2, e.data(), 0);
            std::string row(1302, '\0');
            char code[12] = "";
            note("cust", cust_browse(FileOpen(18, 1), code, "Pick", 2, 0, "", 0, 1, 0, row.data()));
            note("cust_code", code);
            std::string srow(919, '\0');
            char scode[12] = "";
            note("supp", browse_generic(FileOpen(19, 1), scode, "", 2, 0, "", 0, 1, srow.data()));
            note("supp_code", scode);
        },
        "F5\nF1\nF9\nF5\nF1\nF9\n");
    EXPECT_EQ(child_value(run.out, "cust"), "1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "cust_code"), "C001");
    EXPECT_EQ(child_value(run.out, "supp"), "1");
    EXPECT_EQ(child_value(run.out, "supp_code"), "S001");
    EXPECT_EQ(count_lines(run.transcript, "FORM ec_trade_cust_supp"), 2) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "EC_vatreg = \"GB123'4\""), 1) << run.transcript;  // the customer's only
    EXPECT_EQ(count_lines(run.transcript, "EC_state = \"FR\""), 1);
    EXPECT_EQ(count_lines(run.transcript, "EC_state = \"DE\""), 1);
    EXPECT_NE(run.transcript.find("F5 EC data"), std::string::npos);
}

// Runs the browse of one product over its warehouses three times: a row chosen, the browse left,
// and branch restrictions on. The cases differ only in the project and the keys, since the lambda
// captures nothing.
TEST_F(CommonBrowses, OneProductInEveryWarehouse) {
    // BOLTS begins with the whole code BOLT, so a match on the start of the code alone would bring
    // this row in and raise the total from 16 to 25.
    put_rows("c1", "st/stock.m", {stock_row("01", "BOLTS", "BOLTS", "Bolts", 9)});
    std::string wh1(669, '\0'), wh3(669, '\0');
    std::snprintf(wh1.data(), 3, "01");
    std::snprintf(wh1.data() + 4, 22, "North store");
    std::snprintf(wh3.data(), 3, "03");
    std::snprintf(wh3.data() + 4, 22, "South store");
    put_rows("c1", "st/stkwh.m", {wh1, wh3});
    struct {
        const char* name;
        bool branches;
        const char* script;
        const char* result;
        const char* chosen;
        const char* total;
    } cases[] = {
        {"all", false, "DOWN\nF9\n", "1", "03BOLT", "free stock 16"},
        {"left", false, "F1\n", "0", "01BOLT", "free stock 16"},
        {"branch", true, "F9\n", "1", "01BOLT", "free stock 12"},
    };
    for (const auto& c : cases) {
        set_projects("c1", c.branches ? std::initializer_list<const char*>{"DA0744"} : std::initializer_list<const char*>{});
        const child_run run = in_process(
            [] {
                setenv("VESTRA_USER", "north", 1);
                open_company("c1");
                std::string row(1734, '\0');
                char key[121] = "03BOLT";
                const double standard = 2.5;
                // Puts a standard cost of 2.50 and a price of 4.25 on the row of warehouse 03
                // alone, as stock_row leaves both at 0.
                if (FileRead(8, 2, 'D', 1, key, 1, row.data(), 0)) {
                    std::memcpy(row.data() + 674, &standard, sizeof standard);
                    const double p = 4.25;
                    std::memcpy(row.data() + 658, &p, sizeof p);
                    FileRewrite(8, 2, row.data());
                }
                // The caller's row names the product to show. It is also what must remain after
                // F1, hence 01BOLT in the "left" case.
                row = stock_row("01", "BOLT", "BOLTS", "Bolt M6", 12);
                // Without price lists the price is the product's own.
                std::string header(1059, '\0');
                std::string line(899, '\0');
                stock_wh_order order;
                // The header must not be null, or the browse would show no prices. A zeroed buffer
                // is enough for that.
                order.header = reinterpret_cast<const ophead_row*>(header.data());
                note("result", stock_wh_browse(row.data(), &order, line.data()));
                note("chosen", std::string(field_text(row.data(), 22)));
            },
            c.script);
        EXPECT_EQ(child_value(run.out, "result"), c.result) << c.name << run.transcript;
        EXPECT_EQ(child_value(run.out, "chosen"), c.chosen) << c.name;
        EXPECT_NE(run.transcript.find(c.total), std::string::npos) << c.name << run.transcript;
        EXPECT_EQ(run.transcript.find("NUT"), std::string::npos) << c.name;
        EXPECT_EQ(count_lines(run.transcript, "Bolts"), 0) << c.name;  // a longer code is another product
        EXPECT_NE(run.transcript.find("North store"), std::string::npos) << c.name;
        // The store in branch S1 must be missing exactly when restrictions are on, so the two
        // conditions are compared with each other.
        EXPECT_EQ(run.transcript.find("South store") == std::string::npos, c.branches) << c.name;
        // Cost and price stand on the row of warehouse 03, which the branch case hides, so they
        // are looked for only in the other two.
        if (!c.branches) {
            EXPECT_NE(run.transcript.find("2.50"), std::string::npos) << c.name;  // standard cost
            EXPECT_NE(run.transcript.find("4.25"), std::string::npos) << c.name;  // selling price
        }
    }
}

}  // namespace
