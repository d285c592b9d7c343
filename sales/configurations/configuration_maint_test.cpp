// Configuration maintenance on a temporary company through the scripted
// screen driver: headers and lines entered, changed, deleted and copied,
// the lines' numbers, the checks of a row, the blank-code walk, enquiry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "records/testing/read_back.h"
#include "sales/configurations/configuration_maint.h"
#include "tables/common_browses.h"
#include "tables/configurations.h"
#include "tables/legal_paper_screens.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Initialisers at this level run from top to bottom, so VESTRA_HOME is in place before the
// temporary company below is made. A value already in the environment is kept; otherwise the
// source directory is used.
const bool home_set = [] {
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    return true;
}();
// One company serves every test in the program, so rows written by one test stay until
// config_company clears the tables.
const auto* env = temp_company();

// The code is cut or blank-padded to the 20 characters of the key, so "KIT1" is stored with 16
// blanks after it. No check of the maintenance program runs here, so a test can set up any header
// it likes.
void put_header(const char* code, const char* desc = "", const char* ind = "", const char* dp = "0") {
    ophdcon_row h{};
    char k[21];
    std::snprintf(k, sizeof k, "%-20.20s", code);
    field_set(h.code, k);
    field_set(h.description, desc);
    field_set(h.description_ind, ind);
    field_set(h.decimal_places, dp);
    put_row("op/ophdcon.m", h);
}

void put_line(const char* code, int n, char type, const char* wh, const char* product, double qty,
              const char* long_desc = "") {
    opdtcon_row l{};
    char k[40];
    std::snprintf(k, sizeof k, "%-20.20s%04d", code, n);
    field_set(l.line_key, k);
    l.line_type = type;
    field_set(l.warehouse, wh);
    field_set(l.product, product);
    field_set(l.long_desc, long_desc);
    l.quantity = qty;
    put_row("op/opdtcon.m", l);
}

// The stored lines of a configuration: number, type, product, quantity.
struct stored_line {
    int number;
    char type;
    std::string product;
    double qty;
    std::string long_desc;
    // The comparison is one-sided: a description is compared only when the right-hand value has
    // one. Keep the expected lines as the second argument of EXPECT_EQ, because an empty text
    // there means the description does not matter.
    bool operator==(const stored_line& o) const {
        return number == o.number && type == o.type && product == o.product && qty == o.qty &&
               (o.long_desc.empty() || long_desc == o.long_desc);
    }
};
// Lets a failed comparison print its lines readably, for example 2P:GADGETx4[].
std::ostream& operator<<(std::ostream& os, const stored_line& l) {
    return os << l.number << l.type << ":" << l.product << "x" << l.qty << "[" << l.long_desc << "]";
}

// Collects the lines by reading the whole table and comparing all 20 characters of the padded
// code, so the lines of a KIT10 would not be taken for those of KIT1.
std::vector<stored_line> lines_of(const char* code) {
    char k[21];
    std::snprintf(k, sizeof k, "%-20.20s", code);
    std::vector<stored_line> out;
    // The four digits at offset 20 are copied out before the conversion, so atoi stops at the end
    // of the number: "0003" gives 3. Product and description lose their trailing blanks to compare
    // with plain literals.
    for (const opdtcon_row& r : read_back::rows_of<opdtcon_row>("op/opdtcon.m"))
        if (std::strncmp(r.line_key, k, 20) == 0)
            out.push_back({std::atoi(std::string(r.line_key + 20, 4).c_str()), r.line_type,
                           std::string(rtrim(field_text(r.product))), r.quantity,
                           std::string(rtrim(field_text(r.long_desc)))});
    return out;
}

// Takes the code unpadded, since the stored one is trimmed before the comparison.
bool header_exists(const char* code) {
    for (const ophdcon_row& r : read_back::rows_of<ophdcon_row>("op/ophdcon.m"))
        if (rtrim(field_text(r.code)) == code) return true;
    return false;
}

// The starting point of each test: empty tables, two stock products, one service and one standard
// comment. Construct it before writing headers or lines, because the constructor clears both
// tables.
struct config_company {
    explicit config_company(bool stock = true) {
        for (const char* t : {"op/ophdcon.m", "op/opdtcon.m", "op/opserv.m", "op/opcomm.m", "st/stock.m"})
            clear_table(t);
        // The program takes stock control as on when this setting begins with 'Y'; the products
        // below are written in either case.
        set_key("ST_INSTAL", stock ? "YES" : "NO");
        set_key("STQTYDEC", "0");
        for (const char* p : {"WIDGET", "GADGET"}) {
            stock_row s = stock_test::widget_record(stock_test::item(p).c_str(), 'L');
            // The long description differs from the product code, so a test can tell whether the
            // line's text came from the stock record.
            field_set(s.long_description, std::string("Long ") + p);
            put_row("st/stock.m", s);
        }
        opserv_row service{};
        field_set(service.service, "SERV1");
        field_set(service.description, "Fitting");
        field_set(service.long_description, "Fitting on site");
        put_row("op/opserv.m", service);
        opcomm_row comment{};
        field_set(comment.comment, "STD");
        field_set(comment.description, "Standard terms");
        field_set(comment.line1, "First line");
        field_set(comment.line3, "Third line");
        field_set(comment.line6, "Sixth line");
        put_row("op/opcomm.m", comment);
    }
    ~config_company() {
        set_key("ST_INSTAL", nullptr);
        set_key("STQTYDEC", nullptr);
    }
};

// With a blank code the program leaves through finish(0) and not by returning, so the outcome is
// read from the status and transcript of the result. In a script, a line starting with '=' is text
// for the current field and the others are keys.
child_result maintain(const std::string& script) {
    return in_process([] { configuration_maint(""); }, script);
}

// ---------------------------------------------------------------- entry

// A new code gets its header, the lines entered take the numbers 1, 2, ...
// with the product's and the service's descriptions.
TEST(ConfigurationMaint, ANewConfigurationWithAProductAndAServiceLine) {
    config_company co;
    const child_result r = maintain(
        "=KIT1\nF9\n"                       // code
        "TAB\n=Starter kit\nTAB\n=0\nF9\n"  // header
        "=01\nTAB\n=WIDGET\nF9\n=2\nF9\n"    // a product
        "TAB\n=SERV1\nF9\n=1\nF9\n"          // a service
        "F1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    ASSERT_TRUE(header_exists("KIT1")) << r.transcript;
    // The script types no description, so both texts must come from the stock and service records.
    // The second line left its warehouse blank and is stored as type 'S'.
    EXPECT_EQ(lines_of("KIT1"),
              (std::vector<stored_line>{{1, 'P', "WIDGET", 2, "Long WIDGET"}, {2, 'S', "SERV1", 1, "Fitting on site"}}))
        << r.transcript;
}

// The refusals of the code and the header; a new code left with F1 leaves
// no header behind.
TEST(ConfigurationMaint, CodeAndHeaderChecks) {
    struct check {
        const char* what;
        const char* script;
        const char* shown;
    };
    // ENTER answers the pop-up, then F1 backs out. The service code is refused at the code field
    // and needs one F1; the KIT2 cases have reached the header and need two.
    const check cases[] = {
        {"a service code", "=SERV1\nF9\nENTER\nF1\n", "POPUP service_exists"},
        {"decimals 7", "=KIT2\nF9\nTAB\nTAB\n=7\nF9\nENTER\nF1\nF1\n", "POPUP invalid_dp"},
        {"a stock warehouse as indicator", "=KIT2\nF9\n=01\nF9\nENTER\nF1\nF1\n", "POPUP invalid_ind"},
    };
    for (const check& c : cases) {
        // A company for each case, so a header wrongly left by one case cannot make the next one
        // fail.
        config_company co;
        const child_result r = maintain(c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.what << r.transcript;
        EXPECT_FALSE(header_exists("KIT2")) << c.what;
        EXPECT_FALSE(header_exists("SERV1")) << c.what;
    }
}

// A blank code walks the headers in key order; after the last "eof", and
// the next blank code starts from the first again.
TEST(ConfigurationMaint, ABlankCodeWalksTheConfigurations) {
    config_company co;
    put_header("ALPHA", "First");
    put_header("BETA", "Second");
    // The first two F9 show ALPHA and BETA, each left with F1. The third finds nothing further and
    // ENTER answers "eof"; the fourth must show ALPHA again.
    const child_result r = maintain("F9\nF1\nF9\nF1\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t alpha = r.transcript.find("First");
    const size_t beta = r.transcript.find("Second");
    const size_t eof = r.transcript.find("POPUP eof");
    ASSERT_NE(alpha, std::string::npos) << r.transcript;
    ASSERT_NE(beta, std::string::npos) << r.transcript;
    ASSERT_NE(eof, std::string::npos) << r.transcript;
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, eof);
    // The search starts at the "eof" pop-up, because the first showing of ALPHA would otherwise
    // satisfy it.
    EXPECT_NE(r.transcript.find("First", eof), std::string::npos) << "the walk starts again\n" << r.transcript;
}

// A deleted line's number is not given again; the same product twice is
// refused, an unchanged row accepted again is not.
TEST(ConfigurationMaint, LineNumbersAndDuplicates) {
    config_company co;
    put_header("KIT1");
    put_line("KIT1", 1, 'P', "01", "WIDGET", 1);
    put_line("KIT1", 2, 'P', "01", "GADGET", 1);
    const child_result r = maintain(
        "=KIT1\nF9\nF9\n"
        "F5\nF9\n"                      // line 1 deleted, on to row 2
        "F9\n=4\nF9\n"                 // row 2 unchanged, its quantity 4
        "=01\nTAB\n=GADGET\nF9\nENTER\n"  // GADGET twice
        "=01\nTAB\n=WIDGET\nF9\n=3\nF9\n"
        "F1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP dup_product"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("KIT1"), (std::vector<stored_line>{{2, 'P', "GADGET", 4, ""}, {3, 'P', "WIDGET", 3, ""}}))
        << r.transcript;
}

// A standard comment of three text lines on row 14 of a page of 15 writes
// rows 14 and 15 and row 1 of the next page; on an existing row it is
// refused.
TEST(ConfigurationMaint, AStandardCommentSpillsOntoTheNextPage) {
    config_company co;
    put_header("KIT1");
    for (int n = 1; n <= 13; ++n) put_line("KIT1", n, 'C', "d", "", 0, ("Note " + std::to_string(n)).c_str());
    std::string script = "=KIT1\nF9\nF9\n";
    // The cursor starts on row 1, so thirteen F7 bring it to row 14, the first free one.
    for (int n = 1; n <= 13; ++n) script += "F7\n";
    script += "=d\nTAB\n=STD\nF9\nF1\nF1\n";
    const child_result r = maintain(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<stored_line> lines = lines_of("KIT1");
    // An assertion that stops the test, since the lines below index up to 15: 13 notes and 3
    // comment rows make 16.
    ASSERT_EQ(lines.size(), 16u) << r.transcript;
    EXPECT_EQ(lines[13], (stored_line{14, 'C', "", 0, "First line"}));
    EXPECT_EQ(lines[14], (stored_line{15, 'C', "", 0, "Third line"}));
    EXPECT_EQ(lines[15], (stored_line{16, 'C', "", 0, "Sixth line"}));

    // Constructing a second company clears the tables, so the refusal is tried on a configuration
    // with a single line.
    config_company again;
    put_header("KIT1");
    put_line("KIT1", 1, 'C', "d", "", 0, "Note");
    const child_result refused = maintain("=KIT1\nF9\nF9\n=d\nTAB\n=STD\nF9\nENTER\nF1\nF1\n");
    EXPECT_NE(refused.transcript.find("POPUP cant_change"), std::string::npos) << refused.transcript;
    EXPECT_EQ(lines_of("KIT1").size(), 1u);
}

// Without stock control a real warehouse and product is no line at all.
TEST(ConfigurationMaint, WithoutStockARealWarehouseIsAnInvalidLine) {
    // The WIDGET stock record still exists here, so the refusal comes from the setting and not
    // from an unknown product.
    config_company co(false);
    put_header("KIT1");
    const child_result r = maintain("=KIT1\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_line"), std::string::npos) << r.transcript;
    EXPECT_TRUE(lines_of("KIT1").empty());
}

// ---------------------------------------------------------------- copy, print, delete, enquiry

TEST(ConfigurationMaint, CopyPrintAndDelete) {
    config_company co;
    put_header("KIT1", "Starter kit");
    put_line("KIT1", 1, 'P', "01", "WIDGET", 2, "Long WIDGET");
    // Number 2 is left out on purpose: the copy is compared by number too, so a copy that
    // renumbered its lines would fail.
    put_line("KIT1", 3, 'S', "", "SERV1", 1, "Fitting on site");
    const child_result copy = maintain("=KIT1\nF9\nF8\n=KIT9\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(copy.status, 0) << copy.transcript;
    EXPECT_NE(copy.transcript.find("POPUP code_copied"), std::string::npos) << copy.transcript;
    // KIT1 stands on the right because its descriptions are filled, which makes the comparison
    // cover them.
    EXPECT_EQ(lines_of("KIT9"), lines_of("KIT1"));
    EXPECT_TRUE(header_exists("KIT9"));

    const child_result print = maintain("=KIT1\nF9\nF10\nENTER\nF1\nF1\n");
    EXPECT_EQ(print.status, 0) << print.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("Starter kit"), std::string::npos) << spool;
    EXPECT_NE(spool.find("WIDGET"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Fitting on site"), std::string::npos) << spool;

    // Relies on the KIT9 made by the copy above. Deletion returns to the code field, so one F1
    // ends the run.
    const child_result erase = maintain("=KIT9\nF9\nF5\nF9\nF1\n");
    EXPECT_EQ(erase.status, 0) << erase.transcript;
    EXPECT_FALSE(header_exists("KIT9")) << erase.transcript;
    EXPECT_TRUE(lines_of("KIT9").empty());
    // The original must keep both its lines when its copy is deleted.
    EXPECT_EQ(lines_of("KIT1").size(), 2u);
}

// The enquiry of a code shows its lines and acts on F1, F3 and F6 only.
TEST(ConfigurationMaint, EnquiryOnlyPages) {
    config_company co;
    put_header("KIT1", "Starter kit");
    put_line("KIT1", 1, 'P', "01", "WIDGET", 2, "Long WIDGET");
    // Unlike maintenance, the enquiry returns to its caller, so its result is checked inside the
    // function that is run. F9 and F5 come first in the script; the line must still be stored
    // afterwards.
    const child_result r = in_process(
        [] {
            EXPECT_EQ(configuration_maint("KIT1"), 0);
        },
        "F9\nF5\nF3\nF6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("WIDGET"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("KIT1").size(), 1u);
}

}  // namespace
