// Deleting a stock record, and the checks that refuse a deletion or a
// change of unit, through the real bundle (or the program's routine in a
// child process where a test registers a hook); the record's side
// details: legal papers, the product group cross-reference and the copy
// of foreign descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/australian_tax.h"
#include "tables/brazil_taxes.h"
#include "tables/bundle_structures.h"
#include "tables/sales_orders.h"
#include "tables/stock_ean.h"
#include "tables/stock_foreign_desc.h"
#include "tables/stock_groups.h"
#include "tables/stock_maint.h"
#include "tables/stock_packaging.h"
#include "tables/stock_queue.h"
#include "tables/units.h"

namespace {

// Drives stock record maintenance with scripted keys against a test company, then checks the
// transcript, the log and the stored rows. A test first writes rows and system keys, then runs
// either the whole program or one routine in a child process. Scripts must answer every popup and
// screen in order, so a new prompt in the program shifts all the keys after it. Row keys are built
// at fixed widths, because the program compares them byte by byte. The macro prints the transcript
// and error output when a run does not end with status 0.
#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// Types the warehouse and the product and accepts them with F9, so what follows in a script acts
// on the opened record.
std::string open_record(const char* warehouse, const char* product) {
    return std::string("=") + warehouse + "\nTAB\n=" + product + "\nF9\n";
}

// Pads to two plus twenty characters: "01" and "WIDGET" give 01WIDGET followed by 14 blanks.
std::string key_of(const char* warehouse, const char* product) {
    char k[24];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse, product);
    return k;
}

void sales_line(const stkcr_company& co, const char* order, const char* warehouse, const char* product) {
    static opdet_row row;
    // The row is static, so it is cleared on each call to keep an earlier line's bytes out of this
    // one.
    row = opdet_row{};
    // The order number takes ten characters and the line number four, right-aligned: "SO1" gives
    // SO1, seven blanks, then "   1".
    std::snprintf(row.line_key, sizeof row.line_key, "%-10.10s%4d", order, 1);
    std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", warehouse);
    std::snprintf(row.product, sizeof row.product, "%-20.20s", product);
    co.put_row("op/opdet.m", &row, sizeof row);
}

// Each case runs in its own company, so a record deleted by one case cannot affect the next. The
// case with warehouse 02 proves that the order check compares the warehouse as well as the
// product.
TEST(StockRecordDeletion, AProductInUseIsNotDeleted) {
    const struct {
        const char* name;
        double units;
        const char* order_warehouse;  // a sales order line of the product there ("" none)
        const char* popup;            // "" when the deletion goes through
    } cases[] = {
        {"stock in the warehouse", 5, "", "POPUP delete_not_allowed"},
        {"an order line of the warehouse", 0, "01", "POPUP quote_exists"},
        {"an order line of another warehouse", 0, "02", ""},
        {"nothing in use", 0, "", ""},
    };
    for (const auto& c : cases) {
        stkcr_company co;
        co.add_stock("01", "WIDGET", [&](stock_row& r, stock_x&) { r.units = c.units; });
        if (*c.order_warehouse) sales_line(co, "SO1", c.order_warehouse, "WIDGET");
        const bool refused = *c.popup != '\0';
        // A refusal needs ENTER to close its popup and two F1 to leave. A deletion needs a second
        // F5 to confirm, then one F1.
        const std::string script =
            open_record("01", "WIDGET") + (refused ? "F5\nENTER\nF1\nF1\n" : "F5\nF5\nF1\n");
        const stkcr_run r = co.run({"ALL"}, script);
        EXPECT_RAN(r);
        if (refused) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.name << "\n" << r.transcript;
            // The question must not appear at all: the checks come before it.
            EXPECT_EQ(r.transcript.find("Delete 01WIDGET?"), std::string::npos) << c.name;
        }
        // The record must be there exactly when the deletion was refused, and the log line just
        // the other way round.
        EXPECT_EQ(co.stock("01", "WIDGET").has_value(), refused) << c.name << "\n" << r.transcript;
        EXPECT_EQ(r.log.find("Record deleted") != std::string::npos, !refused) << c.name << "\n" << r.log;
    }
}

TEST(StockRecordDeletion, F1AtTheQuestionKeepsTheRecord) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // The first F1 answers the question with no; the other two leave the record and the program.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F5\nF1\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Delete 01WIDGET?"), std::string::npos) << r.transcript;
    EXPECT_TRUE(co.stock("01", "WIDGET"));
    // An empty log shows that nothing was recorded for a deletion that was not confirmed.
    EXPECT_EQ(r.log, "");
}

// Every side row of a product: its extension, engineering details, tax
// basis, legal papers, two stock batches, two foreign descriptions, its
// project expense code, two EAN codes and two packaging rows.
void side_rows(const stkcr_company& co, const char* warehouse, const char* product) {
    const std::string key = key_of(warehouse, product);
    co.add_stock(warehouse, product);
    char ext[130] = {};
    // This row is written as raw bytes: the 22-character key in front and zeros after it.
    std::memcpy(ext, key.c_str(), 22);
    co.put_row("st/stockxpg.m", ext, sizeof ext);
    stbatw_row batw{};
    field_set(batw.stock_key, key);
    co.put_row("st/stbatw.m", &batw, sizeof batw);
    stockaus_row aus{};
    field_set(aus.stock_key, key);
    field_set(aus.tax_basis, "C+10");
    co.put_row("st/stockaus.m", &aus, sizeof aus);
    stockl_row legal{};
    // One copy fills warehouse and product together, as the entry screen does.
    std::memcpy(legal.warehouse, key.c_str(), 22);
    legal.product[20] = '\0';
    co.put_row("st/stockl.m", &legal, sizeof legal);
    // Two batches make the queue's erase loop go round more than once; with one row a loop that
    // stopped early would still pass.
    for (int layer = 1; layer <= 2; ++layer) {
        stque_row q{};
        std::memcpy(q.stock_key, key.c_str(), 22);
        std::snprintf(q.sequence, sizeof q.sequence, "%06d", layer);
        co.put_row("st/stque.m", &q, sizeof q);
    }
    for (const char* language : {"FR", "DE"}) {
        stfdesc_row d{};
        char front[40];
        std::snprintf(front, sizeof front, "%s%-10.10s", key.c_str(), language);
        // 22 characters of stock key and 10 of language make the 32 bytes of this row's key,
        // copied without a terminator.
        std::memcpy(&d, front, 32);
        field_set(d.short_desc, language);
        co.put_row("st/stfdesc.m", &d, sizeof d);
    }
    stprex_row prex{};
    field_set(prex.stock_key, key);
    field_set(prex.expense_code, "EXP-01");
    co.put_row("st/stprex.m", &prex, sizeof prex);
    for (int type : {1, 4}) {
        ceean_row e{};
        char front[32];
        // EAN rows are keyed with the type digit first, then the stock key: 1 + 22 = 23 bytes.
        std::snprintf(front, sizeof front, "%1d%s", type, key.c_str());
        std::memcpy(&e, front, 23);
        field_set(e.ean, type == 1 ? "96385074" : "00000000");
        co.put_row("ce/ceean.m", &e, sizeof e);
    }
    for (const char* page : {"001", "002"}) {
        char tech[820] = {};
        // 22 characters of key and 3 of page number, with the terminator, fill the 26 bytes given
        // here.
        std::snprintf(tech, 26, "%s%s", key.c_str(), page);
        co.put_row("st/sttech.m", tech, sizeof tech);
    }
    for (const char* pair : {"EA    BOX   ", "BOX   EA    "}) {
        char conv[62] = {};
        // The key is 22 characters, two units of 6 and one blank, 35 in all, so 36 with the
        // terminator.
        std::snprintf(conv, 36, "%s%s ", key.c_str(), pair);
        co.put_row("st/stunitp.m", conv, sizeof conv);
    }
    for (const char* unit : {"EA", "BOX"}) {
        wppkuom_row w{};
        std::memcpy(w.stock_key, key.c_str(), 22);
        field_set(w.unit, unit);
        co.put_row("st/wppkuom.m", &w, sizeof w);
    }
}

TEST(StockRecordDeletion, TheRecordGoesWithEveryRowThatBelongsToIt) {
    stkcr_company co;
    // These settings switch on the optional steps of the deletion. DA0618 opens the engineering
    // step and DA0418 the tax step; without them those rows would stay and the checks below would
    // fail.
    co.set_projects({"DA0618", "DA0418", "DA0658"});
    co.set_key("LEGALPAPER", "INVOICE");
    co.set_key("PR_INSTAL", "YES");
    co.set_key("WP_INSTAL", "YES");
    co.set_key("STALTUNIT", "YES");
    side_rows(co, "01", "WIDGET");
    side_rows(co, "01", "WIDGETS");  // a neighbour whose rows stay
    // The first F5 asks for the deletion, the second confirms it. No ENTER follows, so a popup
    // about a failed side row would upset the script.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F5\nF5\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.log, "15/01/24 10:00:00 Stock record 01WIDGET\n  Record deleted\n");
    // WIDGETS begins with WIDGET, so an erase that matched an unpadded key would take the
    // neighbour's rows too. The blank padding in key_of keeps the two keys apart.
    const std::string gone = key_of("01", "WIDGET");
    const std::string kept = key_of("01", "WIDGETS");
    const struct {
        const char* path;
        // This part follows the 22-character stock key, so an empty prefix stands for a table
        // keyed by the stock key alone.
        std::string prefix;  // the key of the product's rows
    } tables[] = {
        {"st/stock.m", ""},       {"st/stockxpg.m", ""},     {"st/stbatw.m", ""},   {"st/stockaus.m", ""},
        {"st/stockl.m", ""},      {"st/stque.m", "000001"},  {"st/stque.m", "000002"},
        {"st/stfdesc.m", "FR        "}, {"st/stfdesc.m", "DE        "}, {"st/stprex.m", ""},
        {"st/wppkuom.m", "EA    "}, {"st/wppkuom.m", "BOX   "},
        {"st/sttech.m", "001"},     {"st/sttech.m", "002"},
        {"st/stunitp.m", "EA    BOX    "}, {"st/stunitp.m", "BOX   EA     "},
    };
    // Both directions are checked for each row: the product's own is gone and the neighbour's is
    // still there.
    for (const auto& t : tables) {
        EXPECT_FALSE(co.has_row(t.path, (gone + t.prefix).c_str())) << t.path << " " << t.prefix;
        EXPECT_TRUE(co.has_row(t.path, (kept + t.prefix).c_str())) << t.path << " " << t.prefix;
    }
    // Here the type stands before the stock key, so these rows do not fit the table above.
    for (const char* type : {"1", "4"}) {
        EXPECT_FALSE(co.has_row("ce/ceean.m", (type + gone).c_str())) << type;
        EXPECT_TRUE(co.has_row("ce/ceean.m", (type + kept).c_str())) << type;
    }
}

// A works-order double: every product has an open works-order line.
int open_works_order(const stock_row&, int) { return 3; }

// Covers both sources of the usage answer: first a double that always reports use 3, then the
// check the program registers itself.
TEST(StockRecordDeletion, AUnitChangeIsRefusedWhileAWorksOrderNamesTheProduct) {
    stkcr_company co;
    co.set_key("STMULTUNIT", "YES");
    co.set_key("BM_INSTAL", "YES");
    // Both units are defined, so BOX is not turned down as an unknown code before the usage check
    // is reached.
    for (const char* unit : {"EA", "BOX"}) {
        stunitd_row u{};
        field_set(u.unit_code, unit);
        field_set(u.description, unit);
        co.put_row("st/stunitd.m", &u, sizeof u);
    }
    co.add_stock("01", "WIDGET", [](stock_row& r, stock_x&) { field_set(r.unit_code, "EA"); });
    // The unit is the third field of page one.
    const std::string script = open_record("01", "WIDGET") + "TAB\nTAB\n=BOX\nF9\nENTER\nF1\nF1\n";
    // The hook is set inside the run, so it applies to the routine called there and not to the
    // later runs of the whole program.
    const stkcr_run r = co.run_here({"ALL"}, script, [] { st_set_usage_check(open_works_order); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t refused = r.transcript.find("POPUP u_order_exists");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    // Searching from the refusal onwards proves that the field was put back to EA after it, not
    // merely that it showed EA at the start.
    EXPECT_NE(r.transcript.find("READ main.unit = \"EA\"", refused), std::string::npos) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(co.stock("01", "WIDGET")->unit_code))), "EA");

    // The program's own check of the bills: a component of a bill is kept,
    // a product that no bill, works order or route uses is deleted.
    bmassd_row line{};
    // The parent key is written at its full 22 characters, since memcpy neither pads nor
    // terminates.
    std::memcpy(line.parent_key, "01KIT                 ", 22);
    std::memcpy(line.position, "001", 3);
    line.alternative = '0';
    std::memcpy(line.expiry_day, "999999", 6);
    std::memcpy(line.comp_warehouse, "01", 2);
    field_set(line.comp_product, "WIDGET");
    field_set(line.comp_type, "P");
    co.put_row("bm/bmassd.m", &line, sizeof line);
    const stkcr_run used = co.run({"ALL"}, open_record("01", "WIDGET") + "F5\nENTER\nF1\nF1\n");
    EXPECT_RAN(used);
    // "assembly_exists" is the message for use 2 in mode 0, so the program's own check found the
    // component line.
    EXPECT_NE(used.transcript.find("POPUP assembly_exists"), std::string::npos) << used.transcript;
    EXPECT_TRUE(co.stock("01", "WIDGET"));
    co.add_stock("01", "SPARE");
    const stkcr_run unused = co.run({"ALL"}, open_record("01", "SPARE") + "F5\nF5\nF1\n");
    EXPECT_RAN(unused);
    // This popup would mean that no usage check was registered; its absence and the missing record
    // show that the check ran and found nothing.
    EXPECT_EQ(unused.transcript.find("POPUP usage_not_available"), std::string::npos) << unused.transcript;
    EXPECT_FALSE(co.stock("01", "SPARE"));
}

// ---------------------------------------------------------------- side details

TEST(StockRecordSideDetails, AnIcmsOperationWithABaseReductionIsRefused) {
    stkcr_company co;
    co.set_key("LEGALPAPER", "INVOICE");
    co.add_stock("01", "WIDGET");
    // The last character of each code doubles as its type, so IC4 gets type '4' and is refused,
    // while IC1 gets '1' and passes.
    for (const char* code : {"IC4", "IC1", "IP1"}) {
        cetaxop_row op{};
        std::snprintf(op.tax_op_code, sizeof op.tax_op_code, "%-3.3s", code);
        field_set(op.description, code);
        // The ICMS tax type stands at byte 37 of the row.
        reinterpret_cast<char*>(&op)[37] = code[2];
        co.put_row("sl/cetaxop.m", &op, sizeof op);
    }
    ceopcod_row use{};
    use.transit = '1';
    field_set(use.use_code, "01");
    co.put_row("ce/ceopcod.m", &use, sizeof use);
    const std::string details = "=Steel bolts\nTAB\n=IC4\nTAB\n=IP1\nTAB\n=01\nTAB\n=1234\nTAB\n=A1\nF9\n";
    // F11 opens the legal papers and the first F9 is refused. After ENTER the cursor is back on
    // the ICMS field, so IC1 is typed without a TAB. The next F9 accepts the details, the last one
    // saves the record.
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F11\n" + details +
                                            "ENTER\n=IC1\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    const size_t refused = r.transcript.find("POPUP invalid_icms_tax");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    // The field must be read again after the popup, which proves that the validator's field number
    // became the starting field.
    EXPECT_NE(r.transcript.find("READ legpap.icms_op = \"IC4\"", refused), std::string::npos) << r.transcript;
    // Accepted with IC1 and saved with the record.
    ASSERT_TRUE(co.has_row("st/stockl.m", key_of("01", "WIDGET").c_str()));
    // The row is read straight from the table, so the check is on what was stored and not on what
    // the screen showed.
    const int h = dbi_open("st/stockl.m", 0, 0, 0);
    char k[32];
    std::snprintf(k, sizeof k, "%s", key_of("01", "WIDGET").c_str());
    stockl_row row{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(rtrim(field_text(row.icms_op))), "IC1");
    EXPECT_EQ(std::string(rtrim(field_text(row.nom_merch))), "Steel bolts");
}

TEST(StockRecordSideDetails, GroupCNeedsGroupBWhenGroupsAreCrossReferenced) {
    stkcr_company co;
    co.set_projects({"DA0512"});
    co.set_key("EPPGXREFS", "YES");
    // All six letters get a row, because st_pgroup_xref_valid checks each group by itself before
    // it looks at the links between them.
    for (char letter : {'A', 'B', 'C', 'D', 'E', 'F'}) {
        stpgcon_row c{};
        c.letter[0] = letter;
        field_set(c.option_text, "N");
        co.put_row("st/stpgcon.m", &c, sizeof c);
    }
    const stkcr_run r = co.child(
        [] {
            // Starts at a value the routine does not return, so the 2 below must have been written
            // by the call.
            int index = -1;
            EXPECT_EQ(st_pgroup_xref_valid("A1", "", "C1", "", "", "", &index), 0);
            EXPECT_EQ(index, 2);
            // With C blank as well, nothing depends on the missing B, and the call succeeds
            // without a popup. The single ENTER of the script therefore belongs to the first call.
            EXPECT_EQ(st_pgroup_xref_valid("A1", "", "", "", "", "", &index), 1);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Product Group C Invalid - Group B not entered"), std::string::npos) << r.transcript;
}

TEST(StockRecordSideDetails, ForeignDescriptionsAreCopiedAndAFailedWriteIsReported) {
    stkcr_company co;
    for (const char* language : {"FR", "DE"}) {
        stfdesc_row d{};
        char front[40];
        std::snprintf(front, sizeof front, "%s%-10.10s", key_of("01", "WIDGET").c_str(), language);
        std::memcpy(&d, front, 32);
        field_set(d.short_desc, language);
        co.put_row("st/stfdesc.m", &d, sizeof d);
    }
    const stkcr_run r = co.child(
        [] {
            // A key without descriptions copies nothing and reports nothing.
            EXPECT_EQ(st_foreign_desc_copy("01NONE", "02NONE"), -1);
            // Copies both languages; the next lines read one back under the new warehouse to see
            // that the text came along.
            EXPECT_EQ(st_foreign_desc_copy("01WIDGET", "02WIDGET"), -1);
            char short_desc[21], long_desc[41];
            EXPECT_EQ(st_foreign_desc("02", "WIDGET", const_cast<char*>("DE"), short_desc, long_desc, 0, 0), -1);
            EXPECT_STREQ(short_desc, "DE");
            // A second copy finds the rows there: the write fails and says so.
            EXPECT_EQ(st_foreign_desc_copy("01WIDGET", "02WIDGET"), 0);
            // The routine must leave the failed write's status in errcode for its caller to
            // report.
            EXPECT_EQ(errcode, DUPLICATE);
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Checked from outside the child: the copy from a key without descriptions wrote no FR row.
    EXPECT_FALSE(co.has_row("st/stfdesc.m", (key_of("02", "NONE") + "FR").c_str()));
}

}  // namespace
