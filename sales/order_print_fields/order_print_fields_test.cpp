// Print fields of the sales documents on the currency test company (the
// euro against the pound): the head and line fields declared to a print
// form, the fields only some forms carry, the list of amounts in the
// alternative print currency, and the rate fixed on an order before it is
// spooled.
#include "sales/order_print_fields/order_print_fields.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/sales.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_order_print_fields.h"

namespace {

using namespace currency_test;

// Its root directory holds the scripts, transcripts, test forms and spool files used below.
const auto* const env = environment();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The document form of these tests: array fields of two and five
// elements and one plain field that only some forms carry.
const char* kForms = R"(form op_doc
section head
|{excise_amount_alt[1]} {excise_amount_alt[2]} {total_excise_alt} {slot[1]}{slot[2]}{slot[3]}{slot[4]}{slot[5]}
)";

// The status stays -1 when the child did not end by an exit, which tells a crash from a failed
// expectation (1) and from success (0).
struct child_run {
    int status = -1;
    std::string transcript;
};

// Runs body in a child process on the classic company, under the script
// driver when script is given (else as a run without a user), with the
// tests' print forms.
child_run in_child(const std::function<void()>& body, const std::string& script = "") {
    // With the process id this gives each run its own script and transcript names.
    static int runs = 0;
    const auto dir = env->root();
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::string script_path = (dir / ("script-" + tag)).string();
    const std::string transcript_path = (dir / ("transcript-" + tag)).string();
    std::ofstream(script_path) << script;
    // The parent closes its database before the fork and the child opens its own with
    // db_company_open, so the two do not share a connection. use_company brings the parent back
    // after the wait.
    dbi_shutdown();
    // Text still in the buffers would be copied into the child by the fork and written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(kClassic);
        // Set in the child only. The forms and messages are reloaded after it so that they come
        // from the new home, where op_doc lies.
        setenv("VESTRA_HOME", (dir / "op-home").c_str(), 1);
        print_forms_reload();
        msg_reload();
        if (!script.empty()) screen_configure(script_path, transcript_path);
        // An empty script stands for a run without a user, so the same body can be tested for its
        // pop-ups and for its log lines.
        _testing = script.empty() ? 0 : 1;
        // This program name is also the one under which the conversion test stores its setup row.
        setprog("vstr_opquote");
        body();
        // Expectations that fail in the child are recorded in its own memory only. The exit status
        // is what carries them to the parent.
        const int failed = ::testing::Test::HasFailure() ? 1 : 0;
        // _exit runs no exit handlers and flushes no streams, so both are done by hand here.
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(failed);
    }
    child_run r;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.transcript = slurp(transcript_path);
    use_company(kClassic);
    return r;
}

// Writes the customer with the extension of its alternative print
// currency.
void put_customer(const char* account, const char* currency, const char* alt, char print_base = 'N') {
    // Replaces any customer of the same account, because several tests write C1 or C3 and each
    // needs its own currencies.
    slcust_row c{};
    slcust_x x{};
    field_set(c.customer, account);
    field_set(c.name, std::string("Customer ") + account);
    field_set(c.currency, currency);
    // Telephone and fax go to the same byte offsets, 190 and 803, from which op_put_ship_fields
    // reads them.
    std::snprintf(reinterpret_cast<char*>(&c) + 190, 21, "%s", "01632 960001");
    std::snprintf(reinterpret_cast<char*>(&c) + 803, 21, "%s", "01632 960002");
    field_set(x.alt_currcode, alt);
    x.print_base_curr[0] = print_base;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    FXMarkColumns(18, -1);
    slcust_row old{};
    slcust_x old_x{};
    FileReadx(18, 1, -1, 'D', 1, key, 1, &old, &old_x, 0, sizeof old, sizeof old_x);
    // A row that was found is erased before the new one is written.
    if (errcode >= 0) FileErasex(18, 1, -1, key, 1);
    FXMarkColumns(18, -1);
    FileWritex(18, 1, -1, &c, &x, 0, sizeof c, sizeof x);
    // A fatal failure here leaves this helper only; the calling test runs on, but is marked as
    // failed.
    ASSERT_GE(errcode, 0) << account;
}

// Builds the header in memory only. A test that needs the order in the file calls put_order as
// well.
ophead_row order_header(const char* order, const char* account) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, account);
    field_set(h.invoice_account, account);
    return h;
}

// Stores the order anew, replacing one with the same number.
void put_order(const ophead_row& h) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    FXMarkColumns(44, -1);
    ophead_row old{};
    ophead_x x{};
    FileReadx(44, 1, -1, 'D', 1, key, 1, &old, &x, 0, sizeof old, sizeof x);
    if (errcode >= 0) FileErasex(44, 1, -1, key, 1);
    // The read above filled the extension with the old order's values. Blanking it removes a rate
    // that an earlier test may have fixed on the same order.
    x = ophead_x{};
    FXMarkColumns(44, -1);
    FileWritex(44, 1, -1, &h, &x, 0, sizeof h, sizeof x);
    ASSERT_GE(errcode, 0);
}

// The extension of the order as stored.
ophead_x stored_extension(const char* order) {
    // Reads the file again in the parent, so the tests see what the child really stored and not
    // what it held in memory.
    ophead_row h{};
    ophead_x x{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    FXMarkColumns(44, -1);
    FileReadx(44, 1, -1, 'D', 1, key, 0, &h, &x, 0, sizeof h, sizeof x);
    return x;
}

// Runs body while another process holds the order header locked.
void with_order_locked(const char* order, const std::function<void()>& body) {
    common_test::with_child_holding(
        kClassic,
        [order] {
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s", order);
            ophead_row row{};
            const int h = FileOpen(44, 1);
            // The 1 after the index number asks for the lock, where the plain reads of the print
            // fields pass 0. The result tells the helper whether the order is really held.
            return h >= 0 && ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        },
        [&] {
            use_company(kClassic);
            body();
        },
        "lock the order");
}

// Prepares a program home with the test form and sets the system keys to known values. Fields are
// checked through declared(), which prints them from a child process and reads them back from the
// spool file.
class OrderPrintFields : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        const fs::path home = env->root() / "op-home";
        // The home is built once and kept under the environment's root, so a later call finds it
        // there and leaves it alone.
        if (fs::exists(home)) return;
        const fs::path data = home / "data";
        const fs::path source = fs::path(vestra_home()) / "data";
        fs::create_directories(data / "print");
        // Everything but the print directory is linked from the real home, so the children find
        // the usual data, while op_doc is the only form in that directory.
        for (const fs::directory_entry& e : fs::directory_iterator(source))
            if (e.path().filename() != "print") fs::create_directory_symlink(e.path(), data / e.path().filename());
        std::ofstream(data / "print" / "op_doc.prt") << kForms;
    }
    void SetUp() override {
        use_company(kClassic);
        set_key(kClassic, "BASECURR", "GBP");
        // Two tests switch LEGALPAPER to "INDIA", so it is set back before each test. RB_INSTAL is
        // left to the one test that depends on it.
        set_key(kClassic, "LEGALPAPER", "");
        set_key(kClassic, "CM_INSTAL", "NO");
    }

    // Runs declare on the form op_doc and gives back the plain line of
    // the fields it declared and the field count it ended with.
    static std::string declared(const std::function<int()>& declare) {
        // The count comes back through a file, since a variable changed in the child is not
        // changed in the parent.
        const std::string out = (env->root() / "declared").string();
        const auto r = in_child([&] {
            int spool = 0;
            ASSERT_GT(spoolopn(20, "Fields", &spool), 0);
            ASSERT_EQ(useprint("op_doc"), 0);
            // The null counter makes op_doc the form that bounded fields are checked against. It
            // must come before declare() runs.
            op_usefield_bounded(nullptr, "op_doc", 0, nullptr, nullptr);
            const int count = declare();
            // The form has no section of this name. The tests rely on the spool file then holding
            // a line that starts with "[dump]" and lists the declared fields with their values.
            printout("dump");
            spoolcl(spool);
            std::ofstream(out) << count << "\n";
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        std::string text = slurp(out);
        const std::string spooled = newest_spool();
        const size_t at = spooled.find("[dump]");
        // The result is the count, a line break and the dump line, so atoi on the whole text gives
        // the count. Without a dump line only the count comes back.
        return text + (at == std::string::npos ? "" : spooled.substr(at, spooled.find('\n', at) - at));
    }
    static std::string newest_spool() {
        std::filesystem::path newest;
        for (const auto& e : std::filesystem::directory_iterator(env->root() / kClassic / "spool")) {
            if (e.path().extension() != ".txt") continue;
            // Compares the numbers the names start with, as text order would put "9.txt" after
            // "12.txt".
            if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
                newest = e.path();
        }
        return newest.empty() ? "" : slurp(newest);
    }
};

TEST_F(OrderPrintFields, ShipFieldsFollowTheSwitchesOfSelectivePrinting) {
    put_customer("C1", "GBP", "");
    ophead_row h = order_header("ORD1", "C1");
    field_set(h.payer_reference, "PR1");
    field_set(h.delivery_reason, "DR1");
    field_set(h.shipper1, "SHIP1");
    field_set(h.shipper2, "SHIP2");
    field_set(h.group_reference, "G1");
    field_set(h.ship_site, "S1");
    field_set(h.shipping_text, "Handle with care");
    h.total_packages = 3;
    h.shipping_weight = 12.5;
    // The counts follow from the blocks: 11 head fields and 4 texts are declared whatever the
    // switches, which makes 15, and each block switched on adds 7, so shipper 2 with the group
    // reference gives 29.
    const struct {
        int selective;
        std::vector<int> switches;
        int count;
        std::vector<const char*> present, absent;
    } cases[] = {
        // Everything: 11 head fields, three shippers of 7, 4 texts, group
        // reference and ship site of 7 each.
        {0, {0, 0, 0, 0, 0}, 50, {"shipper1: SHIP1", "shipper3_address[5]:", "group_ref: G1", "ship_site: S1"}, {}},
        {1,
         {0, 0, 0, 0, 0},
         15,
         {"payer_reference: PR1", "pay_meth:", "delreason: DR1", "shiptext: Handle with care", "totpack: 3",
          "shipwt: 12.50000", "tel: 01632 960001", "fax: 01632 960002"},
         {"shipper", "group_ref", "ship_site"}},
        {1, {0, 1, 0, 1, 0}, 29, {"shipper2: SHIP2", "groupref_address[1]:"}, {"shipper1", "shipper3", "ship_site"}},
    };
    for (const auto& c : cases) {
        const std::string got = declared([&] {
            // A fresh context for each case, gathered in the child just as a document would do it.
            order_print_context context;
            context.read_customer = 1;
            op_get_print_addresses(&h, &context);
            int count = 0;
            op_put_ship_fields(&h, &context, &count, c.switches.data(), c.selective);
            return count;
        });
        EXPECT_EQ(std::atoi(got.c_str()), c.count) << got;
        for (const char* p : c.present) EXPECT_TRUE(has(got, p)) << p << "\n" << got;
        // The blank in front ties the match to the start of a field name, so the same letters
        // later in a name do not count.
        for (const char* a : c.absent) EXPECT_FALSE(has(got, std::string(" ") + a)) << a << "\n" << got;
    }
}

TEST_F(OrderPrintFields, UnusedExciseAndPackageSlotsAreSkippedAndTheOthersKeepTheirPlaces) {
    set_key(kClassic, "LEGALPAPER", "INDIA");
    put_customer("C1", "GBP", "");
    const ophead_row h = order_header("ORD1", "C1");
    const std::string got = declared([&] {
        // The second slot is marked unused, so the codes around it must keep subscripts 1, 3 and
        // 4.
        static const char codes[4][28] = {"EX1", "}", "EX3", "EX4"};
        order_print_context context;
        context.excise_codes = codes;
        for (int i = 0; i < 4; ++i) std::snprintf(context.excise_amount[i], 21, "%d.00", 10 * (i + 1));
        field_set(context.package_code[0], "}");
        field_set(context.package_code[1], "}");
        field_set(context.package_code[2], "BOX");
        field_set(context.package_code[3], "CRT");
        // Starts the list, without which op_doc_list would answer with blanks. This order has no
        // fixed rate, so the converted amounts are empty, yet their fields are still declared
        // where the form has them.
        op_doc_list(&h, OP_DOC_START, 2);
        int count = 0;
        op_put_ship_fields(&h, &context, &count, nullptr, 0);
        return count;
    });
    for (const char* p : {"excise_code[1]: EX1", "excise_code[3]: EX3", "excise_code[4]: EX4", "excise_amount[3]: 30.00",
                          "package_code[3]: BOX", "package_code[4]: CRT", "excise_amount_alt[1]:", "total_excise_alt:"})
        EXPECT_TRUE(has(got, p)) << p << "\n" << got;
    // The form's array of the converted amounts has elements 1 and 2 only.
    for (const char* a : {"excise_code[2]", "package_code[1]", "package_code[2]", "excise_amount_alt[3]",
                          "excise_amount_alt[4]", "total_excisable_alt"})
        EXPECT_FALSE(has(got, a)) << a << "\n" << got;
}

TEST_F(OrderPrintFields, BoundedFieldsAreDeclaredOnlyWhereTheFormHasThem) {
    // slot has five elements, so 5 is accepted and 6 refused. Subscript 0 only asks whether the
    // form has the field, which holds for an array field too. total_excisable_alt is not on the
    // form at all.
    const struct {
        const char* name;
        int subscript;
        int declared;
    } cases[] = {
        {"slot", 5, -1}, {"slot", 1, -1}, {"slot", 6, 0}, {"slot", 0, -1},
        {"total_excise_alt", 0, -1}, {"total_excisable_alt", 0, 0}, {"excise_amount_alt", 3, 0},
    };
    for (const auto& c : cases) {
        const std::string got = declared([&] {
            // Starting at 7 shows both outcomes: a declared field moves the counter to 8, a
            // refused one leaves it at 7.
            int count = 7;
            EXPECT_EQ(op_usefield_bounded(&count, c.name, c.subscript, "42", ""), c.declared) << c.name;
            return count;
        });
        // A declared field is reported as -1, which counts as true here.
        EXPECT_EQ(std::atoi(got.c_str()), c.declared ? 8 : 7) << c.name << " " << c.subscript << "\n" << got;
    }
}

TEST_F(OrderPrintFields, TheAmountListGrowsByAThousandAndKeepsItsEntries) {
    put_customer("C2", "EUR", "");
    // A child process starts without a list, which the first expectation needs. Later calls build
    // on the list left by the earlier ones, so their order matters.
    const auto r = in_child([] {
        // No list yet: blanks.
        EXPECT_STREQ(op_doc_list("1.00", OP_DOC_TOTAL, 2), std::string(29, ' ').c_str());
        const ophead_row h = order_header("ORD2", "C2");
        op_doc_list(&h, OP_DOC_START, 2);
        EXPECT_EQ(op_doc_list_capacity(), 1000);
        // The alternative printing is off: a total adds nothing.
        EXPECT_STREQ(op_doc_list("100.00", OP_DOC_TOTAL, 2), "");
        EXPECT_EQ(op_doc_list_count(), 0);
        // 999 entries still leave the capacity at 1000. The 1000th brings it to 2000, so the list
        // grows as soon as it is full and not only when the next entry arrives.
        for (int i = 1; i < 1000; ++i) ASSERT_STREQ(op_doc_list(nullptr, OP_DOC_CUSTOMER, 2), "EUR");
        EXPECT_EQ(op_doc_list_capacity(), 1000);
        EXPECT_STREQ(op_doc_list(nullptr, OP_DOC_CUSTOMER, 2), "EUR");  // the 1000th
        EXPECT_EQ(op_doc_list_capacity(), 2000);
        EXPECT_EQ(op_doc_list_count(), 1000);
        // Added entries are numbered from 1, and entry 0 is an empty text.
        EXPECT_STREQ(op_doc_list_entry(1), "EUR");
        EXPECT_STREQ(op_doc_list_entry(999), "EUR");
        EXPECT_STREQ(op_doc_list_entry(0), "");
        // A new document starts an empty list.
        op_doc_list(&h, OP_DOC_START, 2);
        EXPECT_EQ(op_doc_list_count(), 0);
        EXPECT_EQ(op_doc_list_capacity(), 1000);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(OrderPrintFields, AFixedRateConvertsTheDocumentsAmounts) {
    put_customer("C3", "GBP", "EUR");
    // The order has to be in the file, because the rate is stored in its extension.
    put_order(order_header("ORD3", "C3"));
    cealtrp_row setup{};
    // The program and the customer take 20 characters each, and the blank customer makes this the
    // program's default row. The closing null lands just behind them, so the two flags are set
    // afterwards.
    std::snprintf(reinterpret_cast<char*>(&setup), 41, "%-20s%-20s", "vstr_opquote", "");
    setup.convert_total = 'Y';
    setup.convert_detail = 'N';
    write_row(kClassic, "cealtrp.m", &setup, sizeof setup);

    const auto r = in_child([] {
        const ophead_row h = order_header("ORD3", "C3");
        int failures = 0;
        // Must come before the list is started: the start switches the conversion on only if the
        // order already carries a fixed rate.
        EXPECT_EQ(op_fix_spool_rate(&h, &failures, "GBP", "SP", "01/03/24"), 1);
        EXPECT_EQ(failures, 0);
        op_doc_list(&h, OP_DOC_START, 2);
        EXPECT_STREQ(op_doc_list(nullptr, OP_DOC_ALT_CODE, 2), "EUR");
        // The spot rate of the financial year of the date (2023/24): 1.13.
        EXPECT_EQ(std::string(trim(op_doc_list("100.00", OP_DOC_TOTAL, 2))), "113.00");
        EXPECT_STREQ(op_doc_list("100.00", OP_DOC_DETAIL, 2), "");  // details are not converted
        op_doc_list(nullptr, OP_DOC_OFF, 2);
        // With the conversion switched off again, the same total that gave 113.00 adds nothing.
        EXPECT_STREQ(op_doc_list("100.00", OP_DOC_TOTAL, 2), "");
        // The currency code and the one converted total. Neither the detail nor the total after
        // the switch-off was added, and switching off did not empty the list.
        EXPECT_EQ(op_doc_list_count(), 2);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const ophead_x x = stored_extension("ORD3");
    EXPECT_STREQ(x.alt_currcode, "EUR");
    // The unary plus passes the value itself to the macro instead of a reference to the row's
    // member.
    EXPECT_DOUBLE_EQ(+(x.alt_rate1), 1.13);
    // The operator says how the rate is applied: 100.00 * 1.13 = 113.00.
    EXPECT_STREQ(x.alt_op1, "*");
}

TEST_F(OrderPrintFields, AnOrderWithoutARateIsNotSpooledAndSaysSo) {
    put_customer("C4", "GBP", "SEK");  // the euro has no rates against the krona
    put_order(order_header("ORD4", "C4"));
    put_customer("C5", "GBP", "");
    const std::string log = runlog_path();
    const struct {
        const char* account;
        const char* order;
        const char* script;  // "" for a run without a user
        int result;
        bool logged, popup;
    } cases[] = {
        {"C4", "ORD4", "", 0, true, false},
        {"C4", "ORD4", "ENTER\n", 0, true, true},
        // No alternative currency: done without reading the order, which
        // does not even exist.
        {"C5", "ORD5", "", 1, false, false},
    };
    for (const auto& c : cases) {
        // The log is shared by all runs and keeps growing, so its size is noted first and only the
        // text added after it is looked at.
        const auto before = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
        const auto r = in_child(
            [&] {
                const ophead_row h = order_header(c.order, c.account);
                int failures = 0;
                EXPECT_EQ(op_fix_spool_rate(&h, &failures, "GBP", "SP", "01/03/24"), c.result);
                // A refusal adds one to the failures, while a customer without an alternative
                // currency counts as done.
                EXPECT_EQ(failures, c.result ? 0 : 1);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string text = std::filesystem::exists(log) ? slurp(log).substr(before) : "";
        // The missing rate is logged with and without a user. The pop-up appears only under a
        // script, whose ENTER answers it.
        EXPECT_EQ(has(text, "Order ORD4 is not printed"), c.logged) << text;
        EXPECT_EQ(has(r.transcript, "POPUP order_not_spooled"), c.popup) << r.transcript;
    }
    // Neither refused attempt left a currency code on the order.
    EXPECT_STREQ(stored_extension("ORD4").alt_currcode, "");
}

TEST_F(OrderPrintFields, AnOrderHeldByAnotherUserIsPassedOverAndCounted) {
    put_customer("C3", "GBP", "EUR");
    // Stored again without a rate, so the blank currency code expected at the end does not depend
    // on what other tests did to ORD3.
    put_order(order_header("ORD3", "C3"));
    const std::string log = runlog_path();
    // Another process holds the order while the parent starts a child for each script, so the
    // attempt meets a lock that belongs to neither of them.
    with_order_locked("ORD3", [&] {
        for (const char* script : {"", "ENTER\n"}) {
            const auto before = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
            const auto r = in_child(
                [] {
                    const ophead_row h = order_header("ORD3", "C3");
                    // Starting at 2 shows that the refusal adds to the caller's count and does not
                    // set it.
                    int failures = 2;
                    EXPECT_EQ(op_fix_spool_rate(&h, &failures, "GBP", "SP", "01/03/24"), 0);
                    EXPECT_EQ(failures, 3);
                },
                script);
            EXPECT_EQ(r.status, 0) << r.transcript;
            const std::string text = std::filesystem::exists(log) ? slurp(log).substr(before) : "";
            // Without a user the run log tells it; with one, a pop-up.
            EXPECT_EQ(has(text, "ORD3 is in use by another user"), !*script) << text;
            EXPECT_EQ(has(r.transcript, "POPUP record_locked (\"ORD3\")"), *script != '\0') << r.transcript;
        }
    });
    // The refused attempts stored nothing in the extension.
    EXPECT_STREQ(stored_extension("ORD3").alt_currcode, "");
}

TEST_F(OrderPrintFields, LineFieldsFollowTheInstalledModules) {
    const struct {
        const char* rb;
        char contracted;
        const char* legal;
        int count;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"NO", 'C', "", 6, {"warehouse: 01", "analysis_1: AN1", "package: BX", "shipcat: HAZ"}, {"contract_number", "excise"}},
        {"YES", ' ', "", 9, {"contract_number: K1", "tmp_system_number:"}, {"model_number", "ser_no"}},
        {"YES", 'C', "", 12, {"model_number: M1", "ser_no: S123", "usage_type:"}, {"excise"}},
        {"NO", ' ', "INDIA", 13, {"excise_code: E1", "excise_rate: 12.50", "excise_amount: 25.00", "use_code: U1"}, {}},
    };
    for (const auto& c : cases) {
        // The keys are set in the parent before the fork, and the child reads them from the
        // company it opens.
        set_key(kClassic, "RB_INSTAL", c.rb);
        set_key(kClassic, "LEGALPAPER", c.legal);
        const std::string got = declared([&] {
            opdet_row line{};
            field_set(line.warehouse, "01");
            // Type "S" is not a product line and read_stock is off, so the shipping category set
            // by hand below is not replaced by a stock read.
            field_set(line.line_type, "S");
            field_set(line.tran_code1, "AN1");
            field_set(line.package_code, "BX");
            opdet_x x{};
            x.contracted[0] = c.contracted;
            field_set(x.contract_number, "K1");
            field_set(x.model_number, "M1");
            field_set(x.serial_number, "S123");
            field_set(x.excise_code, "E1");
            field_set(x.use_code, "U1");
            x.excise_rate = 12.5;
            x.excise_amount = 25;
            order_print_line print{};
            field_set(print.stock.shipcat, "HAZ");
            // Has to run before the fields are declared, as it turns the extension's numbers into
            // the printed texts: 12.5 under "%.2f" becomes "12.50".
            op_line_excise_fields(&line, &print, &x, "%.2f");
            int count = 0;
            op_put_line_fields(&line, &print, &count, &x);
            return count;
        });
        EXPECT_EQ(std::atoi(got.c_str()), c.count) << got;
        for (const char* p : c.present) EXPECT_TRUE(has(got, p)) << p << "\n" << got;
        for (const char* a : c.absent) EXPECT_FALSE(has(got, std::string(" ") + a)) << a << "\n" << got;
    }
}

}  // namespace
