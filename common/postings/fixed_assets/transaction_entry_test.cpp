// The fixed-asset transaction entry under the script driver on a
// temporary company with project DA0476 and the register installed: the
// asset number put right, the checks of the asset and disposal pages, the
// warning that lets the save go through, and the templates written.
#include "common/postings/fixed_assets/transaction_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"

namespace {

using namespace common_test;

// One temporary company serves every test here; its root directory also holds the result files
// that run_entry writes.
TempCompanyEnvironment* const company = temp_company();

// Puts a template on file as if another clerk had entered it. Status "0" is the pending state that
// the first test also expects of a saved entry. ASSERT_TRUE needs a void function, and a failure
// ends only this helper, not the test that called it.
void put_template(const char* code, const char* asset, char type, const char* status = "0") {
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, code);
    field_set(t.status, status);
    field_set(t.asset_no, asset);
    field_set(t.description, "Another template");
    // The type is a single character, so it gets a terminator here before field_set takes it as
    // text.
    const char kind[2] = {type, 0};
    field_set(x.fat_template_type, kind);
    dbi_handle h;
    fa_context ctx;
    fa_int_init(ctx);
    ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
    ASSERT_TRUE(fa_template_write(h.get(), t, &x));
}

// Method and category match the defaults of order_line and the M3 row of SetUp, so an asset made
// here fits the rest of the test data.
void put_asset(const char* number) {
    famast_row a{};
    field_set(a.asset_no, number);
    field_set(a.description, "Lathe of the workshop");
    field_set(a.dep_method, "M3");
    field_set(a.nl_category, "PLNT");
    a.capital_cost = 100;
    put_row("fa/famast.m", a);
}

// Returns false when no template has the code, which the refusal test relies on.
bool read_template(const char* code, fatemp_row& t, fatemp_x& x) {
    dbi_handle h;
    fa_context ctx;
    fa_int_init(ctx);
    fa_template_open(h.out(), 0, ctx.fa_dir, 0);
    char key[16];
    // The key is the code padded to eight characters, so "T00042" is looked up with two trailing
    // blanks.
    std::snprintf(key, sizeof key, "%-8.8s", code);
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    return FileReadx(FA_TEMPLATE_FILE, 1, h.get(), 'D', 1, key, 0, &t, &x, 0, sizeof t, sizeof x) != 0;
}

// An order line's data: an addition of 100 with the defaults of its
// default template.
fa_line_data order_line(char type, double value) {
    fa_line_data d;
    // The leading blanks matter: the order key is the order number in ten characters followed by
    // this line number in four, which gives "ORD1         1" in 14 characters.
    std::strcpy(d.batch, "   1");
    std::strcpy(d.invoice, "ORD1");
    std::strcpy(d.account, "C1");
    d.kind = '9';
    d.type = type;
    d.value = value;
    d.defaults = 1;
    std::strcpy(d.description, "Lathe");
    std::strcpy(d.short_name, "LATHE");
    std::strcpy(d.method, "M3");
    std::strcpy(d.category_default, "PLNT");
    return d;
}

// The outcome of one scripted run: the save flag and code read back from the result file, and the
// run's own status and transcript.
struct entry_result {
    bool saved = false;
    std::string code;
    child_result run;
};

// Plays the keys against the entry and passes its answer back through a file. The static counter
// gives each run a file of its own (entry-1, entry-2), so the answer of an earlier run can't be
// taken for this one.
entry_result run_entry(const fa_line_data& data, const std::string& keys, const char* code = "") {
    static int runs = 0;
    const std::string out = (company->root() / ("entry-" + std::to_string(++runs))).string();
    entry_result r;
    r.run = in_process(
        [&] {
            // The entry writes into its data, so it works on a copy and the caller's line can be
            // used for several runs.
            fa_line_data d = data;
            char c[16] = {};
            // At most eight characters and the terminator, the nine bytes the entry expects. An
            // empty code asks for a new template.
            std::snprintf(c, 9, "%s", code);
            const bool saved = fa_trans_entry(c, d);
            std::FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d %s", saved ? 1 : 0, c);
            std::fclose(f);
        },
        keys);
    // The text is the flag, a blank and the code, as in "1 T00042", so the code starts at index 2.
    // An empty text counts as not saved, with a blank code.
    const std::string text = slurp(out);
    r.saved = !text.empty() && text[0] == '1';
    r.code = text.size() > 2 ? std::string(rtrim(text.substr(2))) : "";
    return r;
}

bool shown(const entry_result& r, const char* what) { return r.run.transcript.find(what) != std::string::npos; }

// Sets the same register state before each test, so that template numbers and pending templates
// don't carry over from one test to the next.
class TransactionEntry : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0476"});
        for (const char* t : {"fa/famast.m", "fa/famastc.m", "fa/fatemp.m", "fa/fatempa.m"}) clear_table(t);
        set_key("FA_INSTAL", "YES");
        set_key("FAPERIOD", "11/05");
        set_key("FAPERIODS", "12");
        set_key("FAVALDEC", "2");
        set_key("FANUMBERS", "YES");
        // The last number used: the next new template becomes T00042.
        set_key("FATEMPLATE", "00041");
        set_key("FATPSTATUS", "APPROVED");
        set_key("OPDSPLZERO", "NO");
        set_key("OPFATAUTOD", "NO");
        set_key("NL_INSTAL", "NO");
        fadep_row m{};
        field_set(m.code, "M3");
        field_set(m.type, "SLL");
        m.life = 60;
        // With the current period 11/05 and twelve periods a year, three periods on is 14, that is
        // period 2 of the next year: the start period 02/06 which the first test expects.
        m.first_periods = 3;
        put_row("fa/fadep.m", m);
    }
};

TEST_F(TransactionEntry, ANumberedAssetIsStoredWithTenDigitsAndSavedPending) {
    const entry_result r = run_entry(order_line('N', 100), "=42\nF9\nF9\n");
    EXPECT_EQ(r.run.status, 0) << r.run.transcript;
    ASSERT_TRUE(r.saved) << r.run.transcript;
    EXPECT_EQ(r.code, "T00042");
    fatemp_row t{};
    fatemp_x x{};
    ASSERT_TRUE(read_template("T00042", t, x));
    // Ten digits and four trailing blanks; the comparison covers the padding as well as the
    // number.
    EXPECT_EQ(field_text(t.asset_no), "0000000042    ");
    EXPECT_EQ(field_text(t.description), "Lathe");
    EXPECT_EQ(field_text(t.status), "0");
    EXPECT_EQ(field_text(t.invoice_no), "ORD1");
    EXPECT_EQ(field_text(t.start_period), "02/06");
    EXPECT_DOUBLE_EQ(t.capital_cost, 100);
    EXPECT_EQ(field_text(x.fat_module), "op");
    EXPECT_EQ(field_text(x.fat_orderkey), "ORD1         1");
    EXPECT_EQ(x.fat_approved[0], 'A');
    // The counter has moved from 00041 to the number of the template just saved.
    EXPECT_EQ(key_value("FATEMPLATE"), "00042");
    // The system log names the template entered and the program's user.
    const std::string log = slurp(runlog_path());
    const size_t at = log.rfind("Asset template T00042 entered");
    ASSERT_NE(at, std::string::npos) << log;
    // This rfind searches backwards from the message, so the program's name must stand before it
    // in the log.
    EXPECT_NE(log.rfind("Asset template entry", at), std::string::npos) << log;
}

// Each refusal names its message and writes nothing; F1 leaves.
TEST_F(TransactionEntry, ChecksOfTheAssetAndDisposalPages) {
    // Asset 50 already has a pending disposal and asset 60 is free for one. Number 42 is held only
    // by a pending addition, and 77 is nowhere on file.
    put_asset("0000000050");
    put_template("T00009", "0000000042", 'N');
    put_template("T00008", "0000000050", 'D');
    put_asset("0000000060");
    struct check_case {
        const char* name;
        char type;
        double value;
        const char* number;
        const char* message;
    };
    const check_case cases[] = {
        {"number of another pending template", 'N', 100, "42", "POPUP fa_used"},
        {"second pending disposal", 'D', 10, "50", "POPUP fa_on_disp_template"},
        {"zero proceeds", 'D', 0, "60", "POPUP proc_invalid"},
        {"disposal of no asset", 'D', 10, "77", "POPUP fixed_asset_error"},
        {"not a number", 'N', 100, "X1", "POPUP asset_not_num"},
    };
    for (const auto& c : cases) {
        fa_line_data d = order_line(c.type, c.value);
        // Takes the dates and start period out of the checks, so that they can't cause a refusal
        // of their own.
        d.dates_given = 1;
        // F9 brings up the refusal, ENTER answers its message and F1 leaves without saving.
        const entry_result r = run_entry(d, std::string("=") + c.number + "\nF9\nENTER\nF1\n");
        EXPECT_EQ(r.run.status, 0) << c.name << r.run.transcript;
        EXPECT_FALSE(r.saved) << c.name;
        EXPECT_TRUE(shown(r, c.message)) << c.name << r.run.transcript;
    }
    fatemp_row t{};
    fatemp_x x{};
    // Counting from 00041, T00043 is the second code in sequence; five refused runs must not have
    // put it on file.
    EXPECT_FALSE(read_template("T00043", t, x));
    // Zero proceeds pass where OPDSPLZERO allows them.
    set_key("OPDSPLZERO", "YES");
    // The same asset and value as the refused zero proceeds case, so only the changed key can
    // account for the save.
    fa_line_data d = order_line('D', 0);
    d.dates_given = 1;
    const entry_result r = run_entry(d, "=60\nF9\nF9\n");
    EXPECT_TRUE(r.saved) << r.run.transcript;
}

TEST_F(TransactionEntry, ARevaluationAboveTheCostWarnsAndTheSaveGoesThrough) {
    fa_line_data d = order_line('N', 100);
    // 150 is above the cost of 100, which draws the warning; ENTER in the script answers it and
    // the second F9 goes on to the save.
    d.reval = 150;
    const entry_result r = run_entry(d, "F9\nENTER\nF9\n");
    EXPECT_TRUE(shown(r, "POPUP rval_warn")) << r.run.transcript;
    ASSERT_TRUE(r.saved) << r.run.transcript;
    fatemp_row t{};
    fatemp_x x{};
    ASSERT_TRUE(read_template(r.code.c_str(), t, x));
    EXPECT_DOUBLE_EQ(t.reval_value, 150);
}

// F5 in adjustment mode moves to the next template of the same order line
// as it is on file; F9 saves that one. The last one stays where it is.
TEST_F(TransactionEntry, F5MovesToTheNextTemplateOfTheOrderLine) {
    // SetUp doesn't clear this table, which links order lines to their templates.
    clear_table("op/opdettp.m");
    put_asset("0000000050");
    for (const char* code : {"T00005", "T00006", "T00007"}) {
        fatemp_row t{};
        fatemp_x x{};
        field_set(t.template_code, code);
        field_set(t.status, "0");
        field_set(t.asset_no, "0000000050");
        // The code in the description shows in the transcript which template was on the screen.
        field_set(t.description, (std::string("Unit ") + code).c_str());
        field_set(t.dep_method, "M3");
        field_set(t.nl_category, "PLNT");
        t.capital_cost = 100;
        field_set(x.fat_module, "op");
        // T00007 belongs to another line.
        field_set(x.fat_orderkey, std::strcmp(code, "T00007") == 0 ? "ORD1         2" : "ORD1         1");
        field_set(x.fat_template_type, "A");
        dbi_handle h;
        fa_context ctx;
        fa_int_init(ctx);
        ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
        ASSERT_TRUE(fa_template_write(h.get(), t, &x));
        opdettp_row link{};
        char text[32];
        // The link row starts with the order key in 14 characters and the code in eight, as in
        // "ORD1         1T00005  ". The text is built aside and exactly 22 bytes are copied, so
        // its terminator doesn't get into the row.
        std::snprintf(text, sizeof text, "%-14.14s%-8.8s", x.fat_orderkey, code);
        std::memcpy(&link, text, 22);
        put_row("op/opdettp.m", link);
    }
    fa_line_data d = order_line('A', 100);
    d.kind = 'a';
    d.dates_given = 1;
    struct move_case {
        const char* from;
        const char* saved;
    };
    const move_case cases[] = {{"T00005", "T00006"}, {"T00006", "T00006"}};
    for (const auto& c : cases) {
        const entry_result r = run_entry(d, "F5\nF9\nF9\n", c.from);
        EXPECT_EQ(r.run.status, 0) << c.from << r.run.transcript;
        ASSERT_TRUE(r.saved) << c.from << r.run.transcript;
        EXPECT_EQ(r.code, c.saved) << c.from;
        // The line's data says "Lathe", so "Unit T00006" can only come from the template on file.
        EXPECT_NE(r.run.transcript.find(std::string("Unit ") + c.saved), std::string::npos) << r.run.transcript;
    }
}

}  // namespace
