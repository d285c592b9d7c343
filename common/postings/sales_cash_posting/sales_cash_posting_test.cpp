/*
 * Runs slc_post_batch over small sales cash and refund batches in a temporary company and checks
 * what a run leaves in the sales ledger, the nominal ledger and the tables around them. The
 * fixture resets tables and keys, then a case writes open items and cash records, plays a script
 * of keys against the run, and reads posted marks, items and account sums back. Most cases go
 * through post; runs without a user, killed runs and simultaneous runs are forked by start_run and
 * collected by wait_run. State passes between these steps through the company's tables and keys,
 * the environment, and files under the company root. Two plain tests check the cheque and cash
 * book helpers without a company.
 */
#include "common/postings/sales_cash_posting/sales_cash_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "extensions/ledgers.h"
#include "extensions/ledgers_cash.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/vote_ledger/vote_posting.h"
#include "common/ledgers/vote_ledger/vote_test_support.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "records/access/extension_engine.h"
#include "tables/vat.h"
#include "tables/payment_orders.h"
#include "common/ledgers/payment_orders/payment_orders.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"
#include <tuple>
#include "tables/sales_cash_posting.h"
#include "records/tables/sales_cash_io.h"
#include "records/testing/backend_company.h"
#include "tables/cash.h"
#include "tables/cash_book.h"
#include "tables/calendar.h"
#include "tables/letters.h"
#include "tables/currencies.h"
#include "tables/extensions_ledgers.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/extensions_base.h"
#include "tables/extensions_sales.h"
#include "records/access/record_access.h"
#include <algorithm>
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"

namespace {

using namespace common_test;

// Initialised before main, so it is set before a test body runs. The helpers below walk its root()
// to find print spools and nominal work files.
TempCompanyEnvironment* const company_env = temp_company();

// F9, the progress pop-ups of the posting and of the nominal ledger, and
// the closing one.
constexpr const char* kPostKeys = "F9\nENTER\nENTER\nENTER\nENTER\n";

// Table fields have a fixed width and may be padded with blanks; trimming them lets a case compare
// against an unpadded literal such as "CSH". The result is a copy, so it stays valid when the row
// buffer is read into again.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// One invoice, credit note or journal that a cash record is set against. Cases fill it by
// position, so a new field belongs at the end. The amount is what comes off the open item and
// includes the discount: 120.00 with a discount of 12.00 goes with 108.00 of cash.
struct allocation_spec {
    const char* item;
    double amount;
    double discount = 0;  // allowed discount ("A")
    bool claw = false;    // claw-back flag
};

// The description put_cash turns into a stored record. Cases initialise batch, reference, amount,
// allocations, unallocated and posted by position and set the rest by name, so inserting a field
// among the first six would shift values without a compile error wherever the types still convert.
struct cash_spec {
    const char* batch;
    const char* reference;
    double amount = 0;
    std::vector<allocation_spec> allocations = {};
    double unallocated = 0;
    const char* posted = "N";
    const char* currency = "";
    // Divides the currency amount to give base: 200.00 at 2.5 is 80.00. It gives way to rate1 and
    // rate2 when rate records are in use and the record has rates of its own.
    double rate = 1;
    // The base value the item was booked at less the base value of the cash, so the sign matters:
    // 100.00 booked and 80.00 received is 20.00, while 125.00 received is -25.00.
    double exchange = 0;
    const char* period = "05";
    const char* year = "2026";
    char method = ' ';
    const char* suffix = "/001";
    const char* account = "C0000001";
    // Pairs of tax code and amount. put_cash stores the first three and ignores further ones.
    std::vector<std::pair<const char*, double>> withheld = {};
    // Matched to withheld by position. put_cash passes these on only together with a withheld
    // entry or a rate1, because otherwise it writes the record without its extension.
    std::vector<double> withheld_difference = {};
    // The discount of the whole record, stored apart from the discounts of its allocations.
    // Nothing here adds them up, so a case has to set both, as the claw-back case does with 12.00
    // in each.
    double discount = 0;
    // The record's own rates into base (slcashe.m, DA0659); 0: none.
    double rate1 = 0, rate2 = 0;
    const char* op1 = "";
    const char* op2 = "";
};

// A copy of the item fields the cases compare. The defaults are what a case sees when the item is
// not on file: empty texts and zero amounts, so a check for a zero outstanding amount says little
// unless found or status is checked too.
struct item_view {
    bool found = false;
    std::string type, status;
    double base = 0, amount = 0, outstanding = 0;
};

// Gives a case a company with a known ledger: GBP as base, period 05 of 2026, bank account
// 1300-100, control account 1100-100, discounts on 4100-100 and exchange differences on 7900-100.
// The helpers write rows directly into the tables instead of going through entry screens, so a
// case decides the exact starting state and can also set up states that a posting must reject.
class SalesCashPosting : public BackendCompanyTest {
protected:
    // The order counts: tables are emptied first, then the keys are set, then the master rows are
    // written that the contra rows and bank keys name. Optional ledgers and features are switched
    // off here, and a case turns on what it needs afterwards.
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or fatal failure raised in the base class returns only from that function, so it
        // has to be tested here. Without this the code below would go on to work on a company that
        // was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // The cash and refund rows with their extension tables: a row typed
        // again under the same key would find the last run's extension row.
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nljrn.m", "ce/cencur.m", "ce/cencure.m", "sl/slcash.m", "sl/slrefd.m", "sl/slitem.m",
                              "sl/slinvx.m", "sl/slcust.m", "ce/cecont.m", "ce/cecontx.m", "sl/slcashd.m",
                              "sl/slcashpt.m", "sl/slcasha.m", "sl/slcashb.m", "sl/slcashe.m", "sl/slrefde.m",
                              "sl/slcashw.m", "sl/slcashmc.m", "sl/slrefdmc.m"})
            clear_table(t);
        // A nullptr leaves the key missing, which is a different state from an empty value or
        // "NO". SLCSHPOST and SLREFPOST start as "NO", so a case can tell by a "YES" that a run
        // got to the end, and by a "NO" that it stopped or was taken back.
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},    {"NLACSTR", nullptr},     {"NLPERIOD", "05"},
            {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},   {"BASECURR", "GBP"},      {"NLCURRTYPE", "01"},
            {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},     {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"}, {"NLYDETBAL", "YES"},  {"NLADETBAL", "YES"},
            {"NLADJPRINT", "YES"},  {"NLADJOPEN", "YES"},    {"NLMULTI", nullptr},     {"NLREPTBAL", nullptr},
            {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr},  {"NLLASTJRN", "000000012 "},
            {"NL_INSTAL", "YES"},   {"SLNLPOST", "YES"},     {"SLPERIOD", "5"},        {"SLYEAR", "2026"},
            {"SLCURRTYPE", "01"},   {"SLCONTPOST", "BATCH"}, {"SLCSHPOST", "NO"},      {"SLREFPOST", "NO"},
            {"SLMULTCOMP", "NO"},   {"NLGROUPNO", "0000000100"}, {"CM_INSTAL", "NO"},  {"SLCONTMETH", "0"},
            {"SLNLBANK01", "1300-100"}, {"PLNLBANK01", "1300-100"}, {"CB_INSTAL", "NO"}, {"SLCBPOST", "NO"},
            {"VL_INSTAL", "NO"},    {"OPCLAWVAT", "NO"},     {"CECHEQNUM", "6"},       {"CHEQLANG", "NO"},
            {"SLSEPCHEQ", "NO"},    {"SLEEP", nullptr},      {"PG_INSTAL", nullptr},
        };
        // Later cases override single keys after this point, so a value set in a case wins over
        // the table above.
        for (const auto& [k, v] : keys) set_key(k, v);
        // NLCODESTR is "4-3", a part of four digits and a part of three, and both levels get a
        // row: 1100 as well as 1100-100. Accounts left out on purpose, such as 5555-555 or
        // 8888-100, serve the cases about missing accounts. 9999-999 is the account NLROUNDACC
        // names.
        for (const char* c : {"1100", "1100-100", "1300", "1300-100", "4100", "4100-100", "4200", "4200-100", "7900",
                              "7900-100", "9999", "9999-999"})
            master(c);
        currency("GBP", 2);
        currency("USD", 2);
        currency_type("01");
        customer("C0000001");
        contra("1100-100");
        remove_work_files();
        // The paths are collected first and removed afterwards, because it is unspecified whether
        // a directory iterator notices files deleted during its walk. Old spools have to go since
        // spools() joins everything it finds, and a text printed by an earlier case would satisfy
        // a later search.
        std::vector<std::filesystem::path> old;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company_env->root()))
            if (e.is_regular_file() && e.path().parent_path().filename() == "spool") old.push_back(e.path());
        for (const auto& p : old) std::filesystem::remove(p);
        setenv("SLEEP", "1", 1);
        // Both variables change how a run behaves and would reach it from the surrounding
        // environment: cases set DEBUG before they read the work files, and INTPHASE 4 selects the
        // older posting phase.
        unsetenv("DEBUG");
        unsetenv("INTPHASE");
    }
    // Puts back what outlives a case in this process. The projects file is rewritten empty only
    // when the case last installed something, and this happens before the base class takes the
    // company down, since installed() needs the company's folder.
    void TearDown() override {
        unsetenv("DEBUG");
        unsetenv("SLEEP");
        if (projects_changed_) installed({});
        BackendCompanyTest::TearDown();
    }

    // The installed projects of the company, seen at once by this process
    // and the children it starts.
    void installed(std::initializer_list<const char*> codes) {
        // Static, so the count goes on across the cases of this process. Each call stamps the file
        // with the current time plus ten seconds per change so far: the first change lies 10
        // seconds ahead, the second 20. Two changes within the same clock tick therefore still
        // differ in time.
        static int changes = 0;
        // Empty codes mean that nothing is left to undo, which is how the call in TearDown clears
        // the mark again.
        projects_changed_ = codes.size() > 0;
        const std::filesystem::path file = db_company_dir(company()) + "projects";
        {
            // The braces close the stream before the file's time is set. Closing it later would
            // flush the lines then and replace the time with the current one.
            std::ofstream out(file);
            for (const char* c : codes) out << c << "\n";
        }
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(10 * ++changes));
        // This process may already hold the former list, so both kept copies are dropped. The
        // changed file time is for readers that compare times.
        projects_forget();
        using_forget_kept();
    }
    bool projects_changed_ = false;

    static void master(const char* code) {
        nlmast_row r{};
        field_set(r.nominal_code, code);
        field_set(r.description, std::string("Code ") + code);
        // Direct posting is allowed, so the posting may write transactions to the code. The
        // description is made from the code and carries no meaning for the cases.
        r.direct_posting = 'Y';
        r.status = ' ';
        put_row("nl/nlmast.m", r);
    }
    static void currency(const char* code, int decimals) {
        cencur_row c{};
        // Currencies and currency types share one table, told apart by the part of the key that is
        // filled. The key is blanked first and only the currency's three characters are set;
        // currency_type does the same with the other part. The terminator is written after the
        // blanks so that none can remain in it.
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_b, code, 3);
        c.terminator = '\0';
        field_set(c.description, code);
        field_set(c.operator_, "*");
        c.decimals = decimals;
        put_row("ce/cencur.m", c);
    }
    static void currency_type(const char* type) {
        cencur_row c{};
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_type, type, 2);
        c.terminator = '\0';
        field_set(c.type_description, "Daily");
        put_row("ce/cencur.m", c);
    }
    static void customer(const char* code) {
        slcust_row c{};
        field_set(c.customer, code);
        field_set(c.name, std::string("Customer ") + code);
        field_set(c.address1, "1 High Street");
        put_row("sl/slcust.m", c);
    }
    // The row for ledger letter R alone, which cash without a contra code of its own uses:
    // discounts on 4100-100, other discounts on 4200-100 and exchange differences on 7900-100.
    // Case totals on these accounts depend on it.
    static void contra(const char* control) { contra_row("R", control, "4100-100", "4200-100", "7900-100"); }
    // The contra row of key (ledger letter and codes): the intercompany
    // and journal accounts are the allowed discount's.
    static void contra_row(const char* key, const char* control, const char* allowed, const char* other,
                           const char* exchange) {
        cecont_row c{};
        // The key is padded with blanks to ten characters, so "R" and "R   XYZ" become two
        // different full keys. The second has the item's contra code starting at its fifth
        // character.
        std::snprintf(c.contra_key, sizeof c.contra_key, "%-10.10s", key);
        field_set(c.control_account, control);
        field_set(c.allowed_discount, allowed);
        field_set(c.other_discount, other);
        field_set(c.intercompany, allowed);
        field_set(c.exchange_difference, exchange);
        field_set(c.journal_account, allowed);
        put_row("ce/cecont.m", c);
    }

    // Writes the item and its row in slinvx, the pair an open item consists of here. Closing an
    // item takes the slinvx row away, which indexed() lets a case check. Credits are given as
    // negative amounts. The customer is fixed as C0000001, the same as the default account in
    // cash_spec.
    static void open_item(const char* reference, double base, double amount = 0, const char* currency = "",
                          const char* control = "1100-100") {
        // Zero stands for "the same as base", which suits items in GBP. An item with a true
        // currency amount of zero cannot be made through this function.
        if (amount == 0) amount = base;
        slitem_row r{};
        field_pad(r.account, sizeof r.account, "C0000001");
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, "INV");
        r.base_amount = base;
        r.currency_amount = amount;
        r.outstanding = base;
        r.outstanding_currency = amount;
        field_set(r.status, "O");
        field_set(r.currency, currency);
        field_set(r.control_account, control);
        put_row("sl/slitem.m", r);
        slinvx_row x{};
        field_pad(x.account, sizeof x.account, "C0000001");
        // The index row takes the reference blank-filled to ten characters, the same form that
        // indexed() puts into its search key.
        std::string ref(reference);
        ref.resize(10, ' ');
        field_set(x.reference, ref);
        put_row("sl/slinvx.m", x);
    }

    // Writes the records through the program's own file layer, so extension data goes where the
    // posting will look for it. Cash and refunds share one record layout and differ in the file
    // and in the last argument of slcash_write. An ASSERT here leaves only this function; the
    // calling case goes on, and its later checks then show what is missing.
    static void put_cash(const std::vector<cash_spec>& records, bool refund = false) {
        const int h = FileOpen(refund ? SLREFD_FILE : SLCASH_FILE, 1);
        ASSERT_GE(h, 0);
        for (const cash_spec& c : records) {
            // Starts as all zero bytes, so a field not written below reads as an empty text, a
            // zero amount or an unset flag. The buffer is made anew for every record so that
            // nothing carries over from the one before.
            std::vector<char> row(SLCASH_NATIVE_LENGTH);
            // The key is batch, account, reference and suffix: 6 + 8 + 10 + 4 = 28 characters for
            // a suffix such as "/001". The first three are padded and cut to their width, which
            // lets flags() search by batch alone and keeps sub-records of one reference next to
            // each other.
            std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s%s", c.batch, c.account, c.reference, c.suffix);
            std::snprintf(row.data() + 30, 9, "%s", "14/05/26");
            std::snprintf(row.data() + 40, 4, "%s", "01");
            std::snprintf(row.data() + 88, 4, "%s", c.currency);
            row[104] = c.method;
            field_put_double(row.data() + 106, c.amount);
            field_put_double(row.data() + 122, c.unallocated);
            field_put_double(row.data() + 146, c.exchange);
            field_put_double(row.data() + 154, c.rate);
            field_put_double(row.data() + 138, c.discount);
            int p = 0;
            for (const allocation_spec& a : c.allocations) {
                // Counting from one fits the offsets: the first item lies at 162 + 12 = 174, its
                // amount at 542, its claw-back flag at 784. The layout has room for 30
                // allocations; the amount of a 31st would start at 782 and run into the first
                // claw-back flag, and its own flag would land on the posted mark at 844.
                ++p;
                std::snprintf(row.data() + 162 + 12 * p, 11, "%s", a.item);
                field_put_double(row.data() + 534 + 8 * p, a.amount);
                // The mark 'A' goes with an amount, so an allocation without discount leaves both
                // the amount and its mark empty.
                if (a.discount != 0) {
                    field_put_double(row.data() + 1559 + 8 * p, a.discount);
                    row[static_cast<size_t>(1497 + 2 * p)] = 'A';
                }
                if (a.claw) row[static_cast<size_t>(782 + 2 * p)] = 'Y';
            }
            // The same byte that flags() reads back. A run changes it to 'Y' for the records it
            // posts.
            std::snprintf(row.data() + 844, 2, "%s", c.posted);
            std::snprintf(row.data() + 1471, 9, "%s", "14/05/26");
            std::snprintf(row.data() + 1480, 3, "%s", c.period);
            std::snprintf(row.data() + 1483, 5, "%s", c.year);
            slcash_x x{};
            // The codes lie four bytes apart and the amounts eight, three of each. The amounts are
            // copied with memcpy because the fields are plain bytes with no promise of alignment
            // for a double.
            for (int i = 0; i < 3 && i < static_cast<int>(c.withheld.size()); ++i) {
                std::snprintf(x.wtax_code + 4 * i, 4, "%s", c.withheld[static_cast<size_t>(i)].first);
                std::memcpy(x.wtax_amount + 8 * i, &c.withheld[static_cast<size_t>(i)].second, sizeof(double));
            }
            for (int i = 0; i < 3 && i < static_cast<int>(c.withheld_difference.size()); ++i)
                std::memcpy(x.wtax_amountf + 8 * i, &c.withheld_difference[static_cast<size_t>(i)], sizeof(double));
            x.exrate1 = c.rate1;
            x.exrate2 = c.rate2;
            field_set(x.exop1, c.op1);
            field_set(x.exop2, c.op2);
            // The extension is handed over only when there is withheld tax or a first rate. Plain
            // records go in with nullptr, the way a record without any of these features is
            // stored.
            slcash_write(h, row.data(), c.withheld.empty() && c.rate1 == 0 ? nullptr : &x, refund ? 1 : 0);
            ASSERT_GE(errcode, 0) << c.reference;
        }
        FileCloseAll();
    }

    // The posted marks of a batch as one string, a character per record in key order, so
    // sub-records appear too. "NNNNNY" means six records of which just the last was posted. A
    // batch with no records gives an empty string, which no comparison in the cases accepts.
    static std::string flags(const char* batch, bool refund = false) {
        const int h = FileOpen(refund ? SLREFD_FILE : SLCASH_FILE, 0);
        std::string out;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-6.6s", batch);
        std::vector<char> row(SLCASH_NATIVE_LENGTH);
        // The search uses the batch alone to find where its records begin. The loop then reads on
        // without a key and stops at the first record of another batch or at the end of the file.
        dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        for (;;) {
            slcash_read_next(h, key, 0, row.data(), nullptr, 0);
            if (errcode < 0 || std::strncmp(row.data(), batch, 6) != 0) break;
            out += row[844];
        }
        FileCloseAll();
        return out;
    }

    // Reads an item of customer C0000001 without locking it, so it can be used while nothing else
    // is settled about the row. The handle closes itself on return. Items that a posting adds are
    // found by the suffix of their reference, such as "CSH10/E" for an exchange difference.
    static item_view item(const char* reference) {
        item_view v;
        const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        slitem_row r{};
        if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0) {
            v.found = true;
            v.type = text(r.item_type, sizeof r.item_type);
            v.status = text(r.status, sizeof r.status);
            v.base = r.base_amount;
            v.amount = r.currency_amount;
            v.outstanding = r.outstanding;
        }
        return v;
    }

    // Tells whether slinvx still has a row for the reference. An open or partly paid invoice has
    // one, a closed invoice does not, so this checks the other half of what open_item writes. No
    // row buffer is passed since the result of the read is all that is needed.
    static bool indexed(const char* reference) {
        const dbi_handle h(dbi_open("sl/slinvx.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        return dbi_read(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
    }

    static int count_rows(const char* path) {
        const dbi_handle h(dbi_open(path, 0, 0, 0));
        // A table that cannot be opened counts as empty, so a case that expects zero rows also
        // holds where the table was never made.
        if (!h.ok()) return 0;
        int n = 0;
        for (int m = DBI_FIRST; dbi_read(h.get(), m, nullptr, 1, 0, nullptr, 0) >= 0; m = DBI_NEXT) ++n;
        return n;
    }

    // The nominal transactions by code: their summed base amounts.
    static double nl_sum(const char* code) {
        const dbi_handle h(dbi_open("nl/nltran.m", 0, 0, 0));
        double sum = 0;
        nltran_row r{};
        // Walks the whole table, because one code may have several transactions, and compares
        // trimmed codes for an exact match: "1100" does not take in "1100-100". Debits are
        // positive and credits negative, so the accounts of a balanced batch add up to zero. A
        // code without transactions gives 0.
        for (int m = DBI_FIRST; dbi_read(h.get(), m, nullptr, 1, 0, &r, sizeof r) >= 0; m = DBI_NEXT)
            if (text(r.account_code, sizeof r.account_code) == code) sum += r.base_amount;
        return sum;
    }

    // The nominal posting files, recognised by a name that starts with "sln" anywhere under the
    // company root. Cases that look at their contents set DEBUG first. The order is that of the
    // directory walk, so a case with more than one file sorts the names before comparing.
    static std::vector<std::filesystem::path> work_files() {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company_env->root()))
            if (e.path().filename().string().rfind("sln", 0) == 0) out.push_back(e.path());
        return out;
    }
    static void remove_work_files() {
        for (const auto& p : work_files()) std::filesystem::remove(p);
    }
    // Everything printed, joined into one text. The order of the files is that of the directory
    // walk, so cases search for a piece of text or count it and do not compare positions between
    // documents.
    static std::string spools() {
        std::string out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company_env->root()))
            if (e.is_regular_file() && e.path().parent_path().filename() == "spool") out += slurp(e.path());
        return out;
    }

    // Posts the batch as a run started afresh (its reports closed at its
    // end); the outcome and the transcript.
    // A file for the waits the runs of this case make with writes open.
    static std::string idle_file(const char* name) {
        const std::string path = common_test::idle_check_file(std::string("sl-cash-idle-") + name);
        return path;
    }

    // Returns the outcome and what the screens showed, so that a failing check can print the
    // transcript. The type is empty for cash, "R" for refunds and "A" for advances. The default
    // script suits a cash run with no further questions; a run that asks more needs a script of
    // its own.
    std::pair<int, std::string> post(const char* batch, const char* type = "", const std::string& script = kPostKeys) {
        // A starting value outside the real outcomes, which remains if the run ends before
        // slc_post_batch returns. The lambda writes to it by reference.
        int o = -99;
        const child_result r = in_process(
            [&] {
                o = slc_post_batch(batch, type, -1);
                // The reports are closed inside the run, so their spool files are complete when
                // the case reads them.
                print_close_all();
            },
            script, company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        return {o, r.transcript};
    }


    // Posts the batch in a child without a user, through a handle of its
    // own as a program that posts on its own does. The child's pid.
    pid_t start_run(const char* batch) {
        // The database connection is shut before the fork, because parent and child must not use
        // the same one. Flushing all streams keeps text still in the parent's buffers from being
        // written a second time by the child. After this call the case has no open company until
        // wait_run opens it again.
        dbi_shutdown();
        std::fflush(nullptr);
        const std::string co = company();
        const pid_t pid = fork();
        if (pid == 0) {
            // The child opens its own connection and its own cash file handle, and hands that
            // handle to the posting instead of the -1 that post() uses.
            db_company_open(co.c_str());
            const int h = FileOpen(SLCASH_FILE, 1);
            const int o = slc_post_batch(batch, "", h);
            // _exit skips the usual exit handlers, which belong to the test program, so the run's
            // own finishing work and the flush are called by hand. The exit code is 0 for a posted
            // batch and 30 plus the outcome for another, which keeps the outcome readable in a
            // failure message.
            run_finish_handlers();
            std::fflush(nullptr);
            _exit(o == SLC_POSTED ? 0 : 30 + o);
        }
        return pid;
    }
    // Waits for the child and opens the company again in this process, which the reading helpers
    // need. The result is the child's exit code, or -1 when a signal ended it, as in the case that
    // kills its run. Every start_run needs one of these, and several may be started before the
    // first is collected.
    int wait_run(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        db_company_open(company());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The financial calendar of 2026: period p starts on the first of month p.
    static void calendar() {
        clear_table("ce/cecaldr.m");
        set_key("FINPERCAL", "FIN");
        // Thirteen rows for twelve periods: the thirteenth starts on 20270101 and so gives period
        // 12 an end. Period 05 starts on 20260501, which puts the records' date of 14/05/26 inside
        // it.
        for (int p = 1; p <= 13; ++p) {
            cecaldr_row r{};
            char period[8], start[16];
            std::snprintf(period, sizeof period, "%02d", p);
            std::snprintf(start, sizeof start, "%04d%02d01", p == 13 ? 2027 : 2026, p == 13 ? 1 : p);
            field_pad(r.calendar, sizeof r.calendar, "FIN");
            field_pad(r.year, sizeof r.year, "2026");
            field_pad(r.period, sizeof r.period, period);
            field_pad(r.calendar2, sizeof r.calendar2, "FIN");
            field_pad(r.start_date, sizeof r.start_date, start);
            put_row("ce/cecaldr.m", r);
        }
    }
    // Switches the cash book on after SetUp has switched it off, with its period matching the
    // sales ledger's. CBBANK01 names BANK1, for which a bank row is written. The tables are
    // emptied so that cb_rows() returns just the lines of this case.
    void cash_book() {
        for (const char* t : {"cb/cbtran.m", "cb/cbbank.m", "cb/cbtranh.m", "cb/cbchq.m", "cb/cbtrnac.m"}) clear_table(t);
        calendar();
        for (const auto& [k, v] : {std::pair<const char*, const char*>{"CB_INSTAL", "YES"}, {"SLCBPOST", "YES"},
                                   {"CBPERIOD", "05"}, {"CBYEAR", "2026"}, {"CBCSHPOST", "NO"}, {"CBLASTFILE", ""},
                                   {"CBTRHIST", "NO"}, {"CBBANK01", "BANK1"}})
            set_key(k, v);
        cbbank_row b{};
        field_set(b.bank_account, "BANK1");
        put_row("cb/cbbank.m", b);
    }
    static std::vector<cbtran_row> cb_rows() {
        std::vector<cbtran_row> out;
        const dbi_handle h(dbi_open("cb/cbtran.m", 0, 0, 0));
        cbtran_row r{};
        // Rows are copied out in key order, so a case can check them by position after the handle
        // is closed.
        for (int m = DBI_FIRST; dbi_read(h.get(), m, nullptr, 1, 0, &r, sizeof r) >= 0; m = DBI_NEXT) out.push_back(r);
        return out;
    }

    // What a failing check prints: the run log followed by each work file under its name. Some
    // cases also search it for the reason a record was left out, so a text from a work file can
    // satisfy such a search as well.
    static std::string log() {
        std::string text = slurp(runlog_path());
        for (const auto& f : work_files()) text += f.filename().string() + ":\n" + slurp(f);
        return text;
    }
};

TEST(SalesCashPostingCheques, DigitWordsNumbersAndCheckDigits) {
    int d7[7];
    slc_cheque_digits("1234.50", 7, d7);
    // The pence are dropped and the pounds are filled with zeros from the left: "1234.50" in seven
    // places is 0 0 0 1 2 3 4. On a cheque each digit is printed as a word.
    EXPECT_EQ(std::vector<int>(d7, d7 + 7), (std::vector<int>{0, 0, 0, 1, 2, 3, 4}));
    int d9[9];
    slc_cheque_digits("5.00", 9, d9);
    EXPECT_EQ(std::vector<int>(d9, d9 + 9), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 5}));
    struct number_case {
        long number;
        int width;
        long next;
    };
    // Numbers go round at the end of their width and start again at 1, not 0: after 999999 in six
    // digits comes 1, and after 99 in two digits comes 1. A width of 0 sets no limit in this
    // example, so 41 is followed by 42.
    for (const number_case c : {number_case{1, 6, 2}, number_case{999999, 6, 1}, number_case{99, 2, 1},
                                number_case{41, 0, 42}}) {
        EXPECT_EQ(slc_cheque_next(c.number, c.width), c.next) << c.number;
    }
    EXPECT_EQ(slc_cheque_max(6), 999999);
    // A width of 11 gives the same highest number as a width of 6.
    EXPECT_EQ(slc_cheque_max(11), 999999);
    // 7x1 + 3x2 + 1x3 + 7x4 + 3x5 + 1x6 = 65.
    EXPECT_EQ(slc_check_digit(123456), 5);
}

// The plain case the others build on: one invoice of 100.00 paid in full. The cash item is booked
// as -100.00 against the invoice, both end closed, and the nominal ledger gets 100.00 on the bank
// and -100.00 on the control account. Posting the batch again must change no table.
TEST_P(SalesCashPosting, CashAllocatedToAnInvoiceClosesItAndPostsOnce) {
    open_item("INV1", 100.00);
    put_cash({{"SC0001", "CSH1", 100.00, {{"INV1", 100.00}}}});
    const auto [outcome, transcript] = post("SC0001");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const item_view c = item("CSH1");
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.type, "CSH");
    EXPECT_EQ(c.status, "C");
    EXPECT_DOUBLE_EQ(c.base, -100.00);
    EXPECT_DOUBLE_EQ(c.outstanding, 0);
    EXPECT_EQ(item("INV1").status, "C");
    EXPECT_DOUBLE_EQ(item("INV1").outstanding, 0);
    EXPECT_FALSE(indexed("INV1"));
    EXPECT_EQ(flags("SC0001"), "Y");
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 100.00) << log();
    EXPECT_EQ(key_value("SLCSHPOST"), "YES");
    // The totals in the ledger's decimals (LOCALDEC 2), the items counted.
    EXPECT_NE(transcript.find("total_cash = \"              100.00\""), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("100.00000"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("no_of_records = \"         1\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Press a key to continue"), std::string::npos) << transcript;

    // A second run finds nothing more to post: the clerk is told so and
    // not offered the batch again.
    const int transactions = count_rows("nl/nltran.m");
    const auto [again, shown] = post("SC0001", "", "ENTER\n");
    EXPECT_EQ(again, SLC_LEFT) << shown;
    EXPECT_NE(shown.find("POPUP batch_already_posted (\"SC0001\")"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("F9 Post the batch"), std::string::npos) << shown;
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    // The invoice and its cash item. A third row would mean the second run had posted again.
    EXPECT_EQ(count_rows("sl/slitem.m"), 2);
}

// A bad record does not stop a batch: it is logged and left at "N" while the others are posted, so
// the outcome is still SLC_POSTED. The cases cover more allocated than open, an unknown item, a
// cash reference already in use, and an item rejected because of its second sub-record.
TEST_P(SalesCashPosting, RejectedItemsLeaveNothingAndTheOthersPost) {
    struct table_case {
        const char* name;
        cash_spec cash;
        const char* log_text;
    };
    open_item("INV2", 100.00);
    open_item("CSH4", 5.00);  // the cash reference of CSH4 is already an item
    open_item("INV3", 40.00);
    const table_case cases[] = {
        {"amount_exceeded", {"SC0002", "CSH2", 150.00, {{"INV2", 150.00}}}, "More allocated than is open"},
        {"no_open_item", {"SC0002", "CSH3", 10.00, {{"NOSUCH", 10.00}}}, "No open item"},
        {"duplicate", {"SC0002", "CSH4", 10.00, {{"INV2", 10.00}}}, "Already in the sales ledger"},
    };
    std::vector<cash_spec> records;
    for (const table_case& c : cases) records.push_back(c.cash);
    // An item whose second sub-record over-allocates: its first is not made.
    records.push_back({"SC0002", "CSH5", 40.00, {{"INV3", 40.00}}});
    // The amount stands on the first sub-record, so this one has 0 and adds only its allocation.
    // INV2 has 100.00 open and cannot take 500.00, which must also undo the good allocation to
    // INV3 in "/001".
    cash_spec second{"SC0002", "CSH5", 0, {{"INV2", 500.00}}};
    second.suffix = "/002";
    records.push_back(second);
    records.push_back({"SC0002", "CSH6", 30.00, {{"INV2", 30.00}}});
    put_cash(records);
    const auto [outcome, transcript] = post("SC0002");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const std::string run_log = log();
    for (const table_case& c : cases) EXPECT_NE(run_log.find(c.log_text), std::string::npos) << c.name << run_log;
    // In key order: CSH2, CSH3, CSH4, the two sub-records of CSH5, and CSH6 as the one that posts.
    // INV2 ends at 100.00 - 30.00 = 70.00, so nothing of the rejected 150.00, 10.00 and 500.00 has
    // touched it.
    EXPECT_EQ(flags("SC0002"), "NNNNNY");
    // CSH4 is left out of this list because the case itself made an item under that reference.
    for (const char* ref : {"CSH2", "CSH3", "CSH5"}) EXPECT_FALSE(item(ref).found) << ref;
    EXPECT_DOUBLE_EQ(item("INV3").outstanding, 40.00);
    EXPECT_DOUBLE_EQ(item("INV2").outstanding, 70.00);
    EXPECT_TRUE(indexed("INV2"));
    // Counts items and not records: CSH5 has two sub-records but is one error.
    EXPECT_EQ(slc_last_totals().errors, 4);
    EXPECT_NE(transcript.find("         4"), std::string::npos) << transcript;
}

// The account for the bank is looked up before the first write. A run that found it missing
// halfway would have items to take back, so the case checks that the record, the sales ledger and
// SLCSHPOST are as they were, and that the message names the missing key.
TEST_P(SalesCashPosting, StopsBeforeTouchingAnythingWhenTheBankKeyIsMissing) {
    set_key("SLNLBANK01", nullptr);
    open_item("INV7", 100.00);
    put_cash({{"SC0007", "CSH7", 100.00, {{"INV7", 100.00}}}});
    const auto [outcome, transcript] = post("SC0007", "", "F9\nENTER\nENTER\n");
    EXPECT_EQ(outcome, SLC_NO_BANK_KEY) << transcript;
    EXPECT_NE(transcript.find("SLNLBANK01"), std::string::npos) << transcript;
    EXPECT_EQ(flags("SC0007"), "N");
    EXPECT_FALSE(item("CSH7").found);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

TEST_P(SalesCashPosting, FirstRecordHeldByAnotherUserPostsNothing) {
    open_item("INV8", 100.00);
    put_cash({{"SC0008", "CSH8", 100.00, {{"INV8", 100.00}}}});
    // The full key with its suffix, because the lock is taken on one exact row.
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "SC0008", "C0000001", "CSH8");
    // Another holder keeps the batch's first record locked while the lambda runs. The clerk is
    // told and leaves without a posting. Once the lock is gone the same batch posts, which shows
    // that the failed attempt left nothing behind.
    with_row_locked("sl/slcash.m", key, [&] {
        const auto [outcome, transcript] = post("SC0008", "", "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(outcome, SLC_LEFT) << transcript;
        EXPECT_NE(transcript.find("record_locked"), std::string::npos) << transcript;
    }, company());
    EXPECT_EQ(flags("SC0008"), "N");
    EXPECT_FALSE(item("CSH8").found);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
    ASSERT_EQ(post("SC0008").first, SLC_POSTED);
    EXPECT_EQ(flags("SC0008"), "Y");
}

// A batch with nothing left to post: a clerk is told so and nothing is
// touched; a run without questions goes through it and still marks the
// ledger's key.
TEST_P(SalesCashPosting, BatchWithoutWaitingRecordsStillMarksTheKey) {
    // The record is stored as posted from the start, so no run has anything to do. The two runs
    // differ only in whether a user is there to be told.
    put_cash({{"SC0009", "CSH9", 100.00, {}, 0, "Y"}});
    const auto [outcome, transcript] = post("SC0009", "", "ENTER\n");
    EXPECT_EQ(outcome, SLC_LEFT) << transcript << log();
    EXPECT_NE(transcript.find("POPUP batch_already_posted (\"SC0009\")"), std::string::npos) << transcript;
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
    ASSERT_EQ(wait_run(start_run("SC0009")), 0) << log();
    EXPECT_EQ(key_value("SLCSHPOST"), "YES");
    EXPECT_EQ(count_rows("sl/slitem.m"), 0);
}

TEST_P(SalesCashPosting, ForeignCashAtAnotherRateGivesAnExchangeDifference) {
    // Invoiced 200.00 USD at 2.00 (100.00 GBP), paid at 2.50 (80.00 GBP):
    // 20.00 of exchange difference on the exchange account.
    setenv("DEBUG", "Y", 1);
    open_item("INV10", 100.00, 200.00, "USD");
    cash_spec c{"SC0010", "CSH10", 200.00, {{"INV10", 200.00}}};
    c.currency = "USD";
    c.rate = 2.5;
    c.exchange = 20.00;
    put_cash({c});
    const auto [outcome, transcript] = post("SC0010");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u) << log();
    EXPECT_EQ(files[0].extension(), ".T05");
    const std::string file = slurp(files[0]);
    EXPECT_NE(file.find("7900-100        SC0010"), std::string::npos) << file;
    EXPECT_DOUBLE_EQ(item("INV10").outstanding, 0);
    EXPECT_EQ(item("EXD").found, false);
    EXPECT_TRUE(item("CSH10/E").found);
    // 200.00 at 2.5 is 80.00. The bank gets 80.00 and the exchange account 20.00, and together
    // they offset the 100.00 at which the invoice was booked on the control account. The sales
    // ledger holds the difference as an item of its own, "CSH10/E".
    EXPECT_DOUBLE_EQ(item("CSH10").base, -80.00);
    EXPECT_DOUBLE_EQ(nl_sum("7900-100"), 20.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 80.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.00) << log();
}

// With balance-sheet exchange accounts on the contra extension (DA0331) an
// exchange difference goes to the gains or the losses account by its sign,
// never to the row's own exchange account.
TEST_P(SalesCashPosting, BalanceSheetExchangeAccountsTakeTheDifferenceBySign) {
    installed({"DA0331"});
    for (const char* c : {"7910", "7910-100", "7920", "7920-100"}) master(c);
    // The key is the ledger letter filled with blanks to ten characters, the same key as the
    // contra row it extends. The unrealised accounts are set to 7900-100, so a difference posted
    // there by mistake would show in the check that 7900-100 stays at 0.
    cecontx_row x{};
    field_set(x.base_key, "R         ");
    field_set(x.unrealised_gains, "7900-100");
    field_set(x.unrealised_losses, "7900-100");
    field_set(x.ex_diff_gains_bs, "7910-100");
    field_set(x.ex_diff_losses_bs, "7920-100");
    put_row("ce/cecontx.m", x);
    // Both invoiced 200.00 USD at 2.00 (100.00 GBP): paid at 2.50 the
    // difference is 20.00 (a loss), at 1.60 it is -25.00 (a gain).
    struct table_case {
        const char* invoice;
        const char* cash;
        double rate, difference;
    };
    const table_case cases[] = {{"INV20", "CSH20", 2.5, 20.00}, {"INV21", "CSH21", 1.6, -25.00}};
    std::vector<cash_spec> records;
    for (const table_case& t : cases) {
        open_item(t.invoice, 100.00, 200.00, "USD");
        cash_spec c{"SC0020", t.cash, 200.00, {{t.invoice, 200.00}}};
        c.currency = "USD";
        c.rate = t.rate;
        c.exchange = t.difference;
        records.push_back(c);
    }
    put_cash(records);
    const auto [outcome, transcript] = post("SC0020");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    EXPECT_EQ(flags("SC0020"), "YY");
    EXPECT_DOUBLE_EQ(nl_sum("7920-100"), 20.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("7910-100"), -25.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("7900-100"), 0) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -200.00) << log();
    // 200.00 / 2.5 = 80.00 and 200.00 / 1.6 = 125.00, together 205.00. With the differences of
    // 20.00 and -25.00 this is 200.00, the two invoices at their booked value.
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 80.00 + 125.00) << log();
    EXPECT_DOUBLE_EQ(item("CSH21").base, -125.00);
}

// Without the extension's accounts the contra rows are not usable: the
// item is named on the second log and nothing of it is written.
TEST_P(SalesCashPosting, ContraRowsWithoutBalanceSheetAccountsLeaveTheItemUnposted) {
    installed({"DA0331"});
    cecontx_row x{};
    field_set(x.base_key, "R         ");
    field_set(x.unrealised_gains, "7900-100");
    field_set(x.unrealised_losses, "7900-100");
    field_set(x.ex_diff_gains_bs, "7900-100");
    put_row("ce/cecontx.m", x);  // no losses account
    open_item("INV22", 100.00);
    put_cash({{"SC0022", "CSH22", 100.00, {{"INV22", 100.00}}}});
    const auto [outcome, transcript] = post("SC0022");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const std::string run_log = log();
    const size_t line = run_log.find("No contra accounts, cash not posted: customer C0000001 ");
    ASSERT_NE(line, std::string::npos) << run_log;
    // The search starts at the message found above, so the cash reference has to come with or
    // after that message and not from an earlier line of the log.
    EXPECT_NE(run_log.find("cash CSH22", line), std::string::npos) << run_log;
    EXPECT_EQ(flags("SC0022"), "N");
    EXPECT_FALSE(item("CSH22").found);
    EXPECT_DOUBLE_EQ(item("INV22").outstanding, 100.00);
    EXPECT_EQ(count_rows("nl/nltran.m"), 0);

    // With the account set the same batch posts; the row's own exchange
    // account is not needed any more.
    field_set(x.ex_diff_losses_bs, "7900-100");
    put_row("ce/cecontx.m", x);
    // Filled field by field because contra_row would also write an exchange account. That field
    // stays empty here, which is the point of the second run.
    cecont_row c{};
    std::snprintf(c.contra_key, sizeof c.contra_key, "%-10.10s", "R");
    field_set(c.control_account, "1100-100");
    field_set(c.allowed_discount, "4100-100");
    field_set(c.other_discount, "4200-100");
    field_set(c.intercompany, "4100-100");
    field_set(c.journal_account, "4100-100");
    put_row("ce/cecont.m", c);
    ASSERT_EQ(post("SC0022").first, SLC_POSTED) << log();
    EXPECT_EQ(flags("SC0022"), "Y");
    EXPECT_EQ(item("INV22").status, "C");
}

// The older posting phase (INTPHASE 4): the ledger's own control,
// discount and exchange accounts, one posting file of the run, and every
// record not yet "Y" taken.
TEST_P(SalesCashPosting, OlderPhasePostsOneFileOnTheLedgersOwnAccounts) {
    // The variable is read by the run, so it is set before post() and taken out right after it,
    // ahead of the assertions. An ASSERT that returns early then cannot leave the older phase on
    // for other code in this process.
    setenv("INTPHASE", "4", 1);
    setenv("DEBUG", "Y", 1);
    set_key("SLNLCONTRL", "1100-100");
    set_key("SLNLDISCNT", "4100-100");
    set_key("SLNLEXCHD", "7900-100");
    clear_table("ce/cecont.m");  // the older phase reads no contra rows
    open_item("INV30", 100.00, 200.00, "USD");
    // The posted mark is a blank and not "N". The older phase takes a record with either, as long
    // as it is not "Y".
    cash_spec c{"SC0030", "CSH30", 200.00, {{"INV30", 200.00}}, 0, " "};
    c.currency = "USD";
    c.rate = 2.5;
    c.exchange = 20.00;
    put_cash({c});
    const auto [outcome, transcript] = post("SC0030");
    unsetenv("INTPHASE");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    EXPECT_EQ(flags("SC0030"), "Y");
    EXPECT_EQ(item("INV30").status, "C");
    EXPECT_DOUBLE_EQ(item("CSH30").base, -80.00);
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u) << log();
    // One file without a period in its name, where the newer phase names its file by period, as in
    // ".T05".
    EXPECT_EQ(files[0].extension(), ".t");
    const std::string file = slurp(files[0]);
    EXPECT_EQ(file.rfind("HEADER          ", 0), 0u) << file;  // no header reference
    EXPECT_NE(file.find("1100-100        SC0030"), std::string::npos) << file;
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("7900-100"), 20.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 80.00) << log();
    EXPECT_EQ(key_value("SLCSHPOST"), "YES");
}

// In the older phase a cash run writes the batch line without asking and
// a refund its item lines without period or date.
TEST_P(SalesCashPosting, OlderPhaseCashBookLines) {
    cash_book();
    set_key("PERDATE05", "01/05/26");
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"SLNLCONTRL", "1100-100"},
                               {"SLNLDISCNT", "4100-100"}, {"SLNLEXCHD", "7900-100"}})
        set_key(k, v);
    open_item("INV32", 100.00);
    open_item("INV33", 20.00);
    open_item("CRN32", -50.00);
    put_cash({{"SC0032", "CSH32", 100.00, {{"INV32", 100.00}}}, {"SC0032", "CSH33", 20.00, {{"INV33", 20.00}}}});
    put_cash({{"SR0032", "REF32", 50.00, {{"CRN32", 50.00}}}}, true);
    setenv("INTPHASE", "4", 1);
    const auto cash = post("SC0032");
    // A refund needs a longer script than the cash run before it. The first typed answer is N, and
    // the remaining ENTER keys go through the pop-ups that follow.
    const auto refund = post("SR0032", "R", "F9\n=N\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    unsetenv("INTPHASE");
    ASSERT_EQ(cash.first, SLC_POSTED) << cash.second << log();
    ASSERT_EQ(refund.first, SLC_POSTED) << refund.second << log();
    EXPECT_EQ(cash.second.find("post_method_cb"), std::string::npos) << cash.second;
    const auto rows = cb_rows();
    ASSERT_EQ(rows.size(), 2u) << log();
    // The two receipts of 100.00 and 20.00 form one line of 120.00 under the batch's reference.
    // The refund comes as a line for its customer with -50.00, money going out.
    EXPECT_DOUBLE_EQ(rows[0].amount, 120.00);
    EXPECT_EQ(text(rows[0].reference, sizeof rows[0].reference), "SC0032");
    EXPECT_DOUBLE_EQ(rows[1].amount, -50.00);
    EXPECT_EQ(text(rows[1].account, sizeof rows[1].account), "C0000001");
    EXPECT_EQ(flags("SC0032"), "YY");
    EXPECT_EQ(flags("SR0032", true), "Y");
}

// Rate records (DA0659): the cash converts at its record's own two rates
// (200.00 USD / 1.25 / 2 = 80.00 GBP, not at its single rate field), the
// open item at the rate it was booked at (200.00 USD x 0.5 = 100.00 GBP),
// every nominal line is followed by the rates it was converted at, and the
// cash item keeps its record's rates. A record without rates of its own
// converts at its rate field, and a refund reads its rates too.
TEST_P(SalesCashPosting, RateRecordsConvertAtTheRecordsOwnRates) {
    installed({"DA0659"});
    clear_table("sl/sliteme.m");
    clear_table("sl/slcashe.m");
    clear_table("sl/slrefde.m");
    setenv("DEBUG", "Y", 1);
    // Makes an item that knows the rate it was booked at. open_item stores the bare row only, so
    // the row is read back, erased, and written again together with its rates. The arguments have
    // to agree with one another: 200.00 x 0.5 is the base of 100.00.
    auto booked = [](const char* reference, double base, double amount, double rate, const char* op) {
        open_item(reference, base, amount, "USD");
        slitem_row r{};
        const dbi_handle h(dbi_open("sl/slitem.m", 1, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r), 0);
        dbi_unlock(h.get(), 0);
        slitem_x x{};
        x.exrate1 = rate;
        field_set(x.exop1, op);
        const int items = FileOpen(76, 1);
        ASSERT_GE(items, 0);
        char k[RECORD_KEY_MAX + 1] = {};
        // Customer and reference without the closing zero byte, 8 + 10 = 18 characters. The rest
        // of the longer key buffer is already zero.
        std::memcpy(k, key, 18);
        ASSERT_GE(dbi_read(items, DBI_EQUAL, k, 1, 1, nullptr, 0), 0);
        ASSERT_GE(AErase(items), 0);
        FXMarkColumns(76, -1);
        FileWritex(76, -1, items, &r, &x, 0, static_cast<int>(sizeof r), 187);
        ASSERT_GE(errcode, 0);
        FileCloseAll();
    };
    booked("INV34", 100.00, 200.00, 0.5, "*");
    cash_spec c{"SC0034", "CSH34", 200.00, {{"INV34", 200.00}}};
    c.currency = "USD";
    // Chosen to give a different result if it were used by mistake: 200.00 / 4.0 is 50.00, whereas
    // the two rates give 80.00.
    c.rate = 4.0;  // what the record's rates replace: 50.00 GBP
    c.exchange = 20.00;
    c.rate1 = 1.25;
    c.op1 = "/";
    c.rate2 = 2.0;
    c.op2 = "/";
    put_cash({c});
    const auto [outcome, transcript] = post("SC0034");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    EXPECT_DOUBLE_EQ(item("CSH34").base, -80.00);
    EXPECT_DOUBLE_EQ(item("CSH34").amount, -200.00);
    EXPECT_EQ(item("INV34").status, "C");
    EXPECT_FALSE(indexed("INV34"));
    EXPECT_TRUE(item("CSH34/E").found);
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 80.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("7900-100"), 20.00) << log();
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u) << log();
    const std::string text = slurp(files[0]);
    size_t lines = 0, emus = 0;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
    // The line break before " EMU" makes sure that only line starts are counted. With three
    // nominal lines the file has one header, three lines and three rate lines, 1 + 2 x 3 = 7.
    for (size_t at = 0; (at = text.find("\n EMU", at)) != std::string::npos; ++at) ++emus;
    EXPECT_EQ(emus, 3u) << text;  // control, bank and exchange lines
    EXPECT_EQ(lines, 1u + 2u * emus) << text;
    // The three rate lines belong to the bank (two divisions, "//"), the control account (the
    // item's own rate of 0.5, multiplied) and the exchange difference, which is already in base
    // and so has rate 1.
    EXPECT_NE(text.find(" EMU         1.250000000         2.000000000//"), std::string::npos) << text;
    EXPECT_NE(text.find(" EMU         0.500000000         0.000000000*"), std::string::npos) << text;
    EXPECT_NE(text.find(" EMU         1.000000000         0.000000000*"), std::string::npos) << text;
    bool kept = false;
    const dbi_handle rates(dbi_open("sl/sliteme.m", 0, 0, 0));
    sliteme_row row{};
    for (int m = DBI_FIRST; dbi_read(rates.get(), m, nullptr, 1, 0, &row, sizeof row) >= 0; m = DBI_NEXT) {
        // The table may hold rates for other items too, so the 18 characters of customer and
        // reference pick out the cash item.
        if (std::string_view(row.base_key, 18) != "C0000001CSH34     ") continue;
        kept = true;
        EXPECT_DOUBLE_EQ(row.exrate1, 1.25);
        EXPECT_DOUBLE_EQ(row.exrate2, 2.0);
        EXPECT_EQ(field_text(row.exop1), "/");
        EXPECT_EQ(field_text(row.exop2), "/");
    }
    // Without this the case would pass when no rate row was written, since the checks inside the
    // loop would never run.
    EXPECT_TRUE(kept);

    // Without rates of its own a record converts at its rate field, and a
    // refund run reads its record's rates as the cash run does.
    remove_work_files();
    booked("INV35", 25.00, 50.00, 0.5, "*");
    booked("CRN36", -40.00, -100.00, 0.4, "*");
    cash_spec plain{"SC0035", "CSH35", 50.00, {{"INV35", 50.00}}};
    plain.currency = "USD";
    plain.rate = 2.5;
    plain.exchange = 5.00;
    // 50.00 / 2.5 is 20.00 and the invoice was booked at 50.00 x 0.5 = 25.00, which leaves the
    // 5.00 set as its exchange difference.
    put_cash({plain});
    cash_spec refund{"SR0036", "REF36", 100.00, {{"CRN36", 100.00}}};
    refund.currency = "USD";
    refund.rate = 2.0;
    // The refund converts at 100.00 / 4.0 = 25.00. Its rate field of 2.0 would give 50.00, so the
    // expected 25.00 shows which of the two was read.
    refund.rate1 = 4.0;
    refund.op1 = "/";
    put_cash({refund}, true);
    ASSERT_EQ(post("SC0035").first, SLC_POSTED) << log();
    ASSERT_EQ(post("SR0036", "R", "F9\n=N\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n").first, SLC_POSTED) << log();
    EXPECT_DOUBLE_EQ(item("CSH35").base, -20.00);
    EXPECT_EQ(item("INV35").status, "C");
    EXPECT_DOUBLE_EQ(item("REF36").base, 25.00);
    EXPECT_EQ(item("CRN36").status, "C");
    EXPECT_EQ(flags("SR0036", true), "Y");
}

// VAT claw-back on cash: the VAT in a discount flagged for claw-back comes
// off the discount and posts to the VAT code's cash VAT account, the open
// item's claw-back amounts go down and the cash VAT register gets its row.
TEST_P(SalesCashPosting, ClawedBackVatComesOffTheDiscount) {
    clear_table("ce/cevat.m");
    clear_table("ce/cevatreg.m");
    for (const char* c : {"2200", "2200-100", "2210", "2210-100"}) master(c);
    set_key("OPCLAWVAT", "YES");
    set_key("SLNLCLAW", "2200-100");
    cevat_row code{};
    field_set(code.vat_code, "S1");
    code.rate = 20;
    field_set(code.nominal_account, "2200-100");
    field_set(code.cash_vat_account, "2210-100");
    put_row("ce/cevat.m", code);
    struct table_case {
        const char* mode;  // SLCONTPOST
        const char* batch;
        const char* invoice;
        const char* cash;
    };
    // The same claw-back with the nominal lines summed by batch and written by transaction. The
    // account totals must come out alike, so both use the same amounts under different references.
    const table_case cases[] = {{"BATCH", "SC0040", "INV40", "CSH40"}, {"TRANSACTION", "SC0042", "INV42", "CSH42"}};
    double posted = 0;
    for (const table_case& t : cases) {
        SCOPED_TRACE(t.mode);
        set_key("SLCONTPOST", t.mode);
        cevatreg_row reg{};
        char head[21];
        // 12 fixed characters, 3 for the VAT code, 2 for the ledger and 3 for the item type make
        // the 20 that are copied. The array has one more for the closing zero, which stays out of
        // the row.
        std::snprintf(head, sizeof head, "2605t1      %-3.3sSL%-3.3s", "S1", "INV");
        std::memcpy(reg.entry_head, head, 20);
        std::snprintf(reg.reference, sizeof reg.reference + 1, "%-10.10s", t.invoice);
        std::memcpy(reg.account, "C0000001", 8);
        std::memcpy(reg.currency, "   ", 3);
        reg.rate = 20;
        reg.net_amount = 100;
        reg.vat_amount = 20;
        reg.row_kind = 'N';
        put_row("ce/cevatreg.m", reg);
        open_item(t.invoice, 120.00);
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", t.invoice);
        {
            // The invoice's claw-back VAT amounts.
            const dbi_handle h(dbi_open("sl/slitem.m", 1, 0, 1));
            // The row is changed as raw bytes: read with a lock, two amounts overwritten, and
            // written back, so everything open_item stored stays as it was.
            std::vector<char> row(443);
            ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, row.data(), 443), 0);
            field_put_double(row.data() + 104, 20.00);
            field_put_double(row.data() + 348, 5.00);
            ASSERT_GE(dbi_rewrt(h.get(), row.data(), 443, 0), 0);
        }
        // 120.00 paid with 12.00 of discount, all of it flagged: 2.00 of
        // the invoice's VAT is in the discount.
        cash_spec c{t.batch, t.cash, 108.00, {{t.invoice, 120.00, 12.00, true}}};
        c.discount = 12.00;
        put_cash({c});
        {
            // The claw-back amount of the allocation, under the record's own key.
            const dbi_handle h(dbi_open("sl/slcashd.m", 1, 0, 1));
            // The same 28 characters that put_cash uses as the record's key. With any other key
            // the posting would find no claw-back amount for this allocation.
            std::vector<char> row(278);
            std::snprintf(row.data(), 29, "%-6.6s%-8.8s%-10.10s/001", t.batch, "C0000001", t.cash);
            field_put_double(row.data() + 38, 12.00);
            ASSERT_GE(dbi_write(h.get(), row.data(), 278, 0), 0);
        }
        const int registered = count_rows("ce/cevatreg.m");
        const auto [outcome, transcript] = post(t.batch);
        ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
        // The nominal table is not emptied between the two modes, so the expected sums grow with
        // the number of batches posted: the control account stands at -120.00 after the first and
        // at -240.00 after the second.
        posted += 1;
        EXPECT_EQ(flags(t.batch), "Y");
        EXPECT_EQ(item(t.invoice).status, "C");
        EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -120.00 * posted) << log();
        EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 108.00 * posted) << log();
        EXPECT_DOUBLE_EQ(nl_sum("4100-100"), 10.00 * posted) << log();
        EXPECT_DOUBLE_EQ(nl_sum("2210-100"), 2.00 * posted) << log();
        EXPECT_EQ(count_rows("ce/cevatreg.m"), registered + 1);
        const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
        std::vector<char> row(443);
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row.data(), 443), 0);
        double held = 0, small = -1;
        std::memcpy(&held, row.data() + 104, 8);
        std::memcpy(&small, row.data() + 348, 8);
        // The 12.00 clawed back comes off both amounts: 20.00 - 12.00 leaves 8.00, while 5.00
        // cannot cover it and ends at 0 and not below.
        EXPECT_DOUBLE_EQ(held, 8.00);
        EXPECT_DOUBLE_EQ(small, 0);
    }
}

// The allocation carries no claw-back flag, so the missing account stops the run through the key
// alone, before any record is looked at. 2299-100 has no row in the nominal ledger, and the
// message has to name it.
TEST_P(SalesCashPosting, ClawBackWithoutItsAccountStopsBeforeTouchingAnything) {
    set_key("OPCLAWVAT", "YES");
    set_key("SLNLCLAW", "2299-100");
    open_item("INV41", 100.00);
    put_cash({{"SC0041", "CSH41", 100.00, {{"INV41", 100.00}}}});
    const auto [outcome, transcript] = post("SC0041", "", "F9\nENTER\nENTER\n");
    EXPECT_EQ(outcome, SLC_NO_CLAWBACK) << transcript;
    EXPECT_NE(transcript.find("2299-100"), std::string::npos) << transcript;
    EXPECT_EQ(flags("SC0041"), "N");
    EXPECT_FALSE(item("CSH41").found);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

TEST_P(SalesCashPosting, OlderPhaseStopsOnAMissingLedgerAccount) {
    struct table_case {
        const char* key;
        int outcome;
    };
    const table_case cases[] = {{"SLNLCONTRL", SLC_NO_CONTROL}, {"SLNLDISCNT", SLC_NO_DISCOUNT},
                                {"SLNLEXCHD", SLC_NO_EXCHANGE}};
    open_item("INV31", 100.00);
    put_cash({{"SC0031", "CSH31", 100.00, {{"INV31", 100.00}}}});
    setenv("INTPHASE", "4", 1);
    for (const table_case& c : cases) {
        // All three keys are set to good accounts in every round and then one is pointed at
        // 8888-100, which is not on file. Each outcome is thus caused by one key. The same batch
        // serves all rounds because none of them posts it.
        set_key("SLNLCONTRL", "1100-100");
        set_key("SLNLDISCNT", "4100-100");
        set_key("SLNLEXCHD", "7900-100");
        set_key(c.key, "8888-100");
        const auto [outcome, transcript] = post("SC0031", "", "F9\nENTER\nENTER\n");
        EXPECT_EQ(outcome, c.outcome) << c.key << transcript;
        EXPECT_NE(transcript.find("8888-100"), std::string::npos) << c.key << transcript;
    }
    unsetenv("INTPHASE");
    EXPECT_EQ(flags("SC0031"), "N");
    EXPECT_FALSE(item("CSH31").found);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

TEST_P(SalesCashPosting, NoExchangeLinesWithoutADifferenceAndOneFilePerYearAndPeriod) {
    setenv("DEBUG", "Y", 1);
    open_item("INV11", 100.00);
    open_item("INV12", 50.00);
    cash_spec other{"SC0011", "CSH12", 50.00, {{"INV12", 50.00}}};
    // Another year and period within the same batch. A file's extension comes from both: 2026 is
    // the ledger's own year and gives ".T05", while period 12 of 2025 gives ".N12".
    other.year = "2025";
    other.period = "12";
    put_cash({{"SC0011", "CSH11", 100.00, {{"INV11", 100.00}}}, other});
    const auto [outcome, transcript] = post("SC0011");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    std::vector<std::string> names;
    for (const auto& f : work_files()) names.push_back(f.extension().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".N12", ".T05"})) << log();
    // Neither record has an exchange difference, so the exchange account must not appear at all,
    // not even with a zero amount.
    for (const auto& f : work_files()) EXPECT_EQ(slurp(f).find("7900-100"), std::string::npos) << slurp(f);
}

TEST_P(SalesCashPosting, RefusedNominalPostingLeavesTheBatchUnposted) {
    // The invoice's control account is not in the ledger and no journal
    // can be made of the refused file.
    // The missing journal key is told once the batch is taken back.
    const std::string check = idle_file("journal-key");
    // While this is in force, waits for a user that happen with writes open are listed in the
    // file. It must therefore stay in scope until the run is over and the file has been checked.
    const idle_check_scope listed(check);
    set_key("NLLASTJRN", nullptr);
    // The sales side finds nothing wrong with this item. The refusal comes from the nominal
    // ledger, at a point where the items are already written, and so the whole batch has to be
    // taken back.
    open_item("INV13", 100.00, 0, "", "5555-555");
    put_cash({{"SC0013", "CSH13", 100.00, {{"INV13", 100.00}}}});
    const int transactions = count_rows("nl/nltran.m");
    const auto [outcome, transcript] = post("SC0013", "", "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(outcome, SLC_ABORTED) << transcript << log();
    EXPECT_EQ(slurp(check), "") << "a message was read with the batch's writes open";
    // The cause is shown before the notice that the posting was abandoned. If the first pop-up is
    // missing, find gives npos, the largest value, and the comparison fails.
    EXPECT_LT(transcript.find("POPUP key_not_found"), transcript.find("POPUP cash_post_aborted")) << transcript;
    EXPECT_EQ(flags("SC0013"), "N");
    EXPECT_FALSE(item("CSH13").found);
    EXPECT_EQ(item("INV13").status, "O");
    EXPECT_TRUE(indexed("INV13"));
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

// Every item is written before the nominal lines: lines that cannot be
// written take back the items already posted with them, and the run log
// says why.
TEST_P(SalesCashPosting, NominalLinesThatCannotBeWrittenTakeBackTheItemsPostedBefore) {
    // The file that cannot be opened is told once the batch is taken back.
    const std::string check = idle_file("work-file");
    const idle_check_scope listed(check);
    // A copy of the folder's name, taken before the key is changed, so it can be put back below.
    const std::string work(key_value("WORKDD"));
    // A folder below a plain file cannot be made: no work file opens there.
    { std::ofstream(db_company_dir(company()) + "blocked") << "x"; }
    set_key("WORKDD", "blocked/work");
    open_item("INV21", 100.00);
    open_item("INV22", 60.00);
    put_cash({{"SC0021", "CSH21", 100.00, {{"INV21", 100.00}}}, {"SC0021", "CSH22", 60.00, {{"INV22", 60.00}}}});
    const int transactions = count_rows("nl/nltran.m");
    const auto [outcome, transcript] = post("SC0021", "", "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    // Put back straight after the run and before the checks. SetUp does not set this key, and
    // helpers and later runs need a work folder that can be opened.
    set_key("WORKDD", work.c_str());
    EXPECT_EQ(outcome, SLC_ABORTED) << transcript << log();
    EXPECT_EQ(slurp(check), "") << "a message was read with the batch's writes open";
    EXPECT_LT(transcript.find("POPUP cannot_open"), transcript.find("POPUP cash_post_aborted")) << transcript;
    EXPECT_EQ(flags("SC0021"), "NN");
    for (const char* ref : {"CSH21", "CSH22"}) EXPECT_FALSE(item(ref).found) << ref;
    for (const char* ref : {"INV21", "INV22"}) {
        EXPECT_EQ(item(ref).status, "O") << ref;
        EXPECT_TRUE(indexed(ref)) << ref;
    }
    EXPECT_DOUBLE_EQ(item("INV22").outstanding, 60.00);
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
    const std::string run_log = log();
    const size_t why = run_log.find("The nominal lines of batch SC0021 cannot be written");
    EXPECT_NE(why, std::string::npos) << run_log;
    // The search begins at the reason, so the notice of abandonment has to follow it in the log.
    // When the reason is missing the search starts at 0, which keeps this check meaningful on its
    // own.
    EXPECT_NE(run_log.find("The posting has been abandoned: nothing of the batch was posted", why == std::string::npos ? 0 : why),
              std::string::npos)
        << run_log;
}

TEST_P(SalesCashPosting, ABatchReferenceWithAQuotePostsExactlyItsRows) {
    open_item("INV14", 100.00);
    open_item("INV15", 100.00);
    // A quote ends a text in SQL, so a reference holding one tests how the batch is passed to the
    // database. The second batch differs in that one character, and its record must stay unposted
    // with INV15 at 100.00.
    put_cash({{"SC'014", "CSH14", 60.00, {{"INV14", 60.00}}}, {"SC0014", "CSH15", 10.00, {{"INV15", 10.00}}}});
    ASSERT_EQ(post("SC'014").first, SLC_POSTED) << log();
    EXPECT_EQ(flags("SC'014"), "Y");
    EXPECT_EQ(flags("SC0014"), "N");
    EXPECT_DOUBLE_EQ(item("INV14").outstanding, 40.00);
    EXPECT_DOUBLE_EQ(item("INV15").outstanding, 100.00);
}

TEST_P(SalesCashPosting, RefundByChequePrintsTheAmountInDigitWordsAndARemittance) {
    open_item("CRN1", -1234.50);
    cash_spec r{"SR0001", "REF1", 1234.50, {{"CRN1", 1234.50}}};
    r.method = 'C';
    put_cash({r}, true);
    // The typed answers are Y and the first cheque number, 1000. With CECHEQNUM at 6 the number is
    // printed in six digits as 001000.
    const auto [outcome, transcript] = post("SR0001", "R", "F9\n=Y\nENTER\n=1000\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const item_view ref = item("REF1");
    ASSERT_TRUE(ref.found);
    EXPECT_EQ(ref.type, "REF");
    // A refund is booked with the opposite sign to cash: +1234.50 offsets the credit note of
    // -1234.50, and both end closed.
    EXPECT_DOUBLE_EQ(ref.base, 1234.50);
    EXPECT_EQ(item("CRN1").status, "C");
    EXPECT_EQ(flags("SR0001", true), "Y");
    EXPECT_EQ(key_value("SLREFPOST"), "YES");
    std::string printed;
    // Runs of blanks become one blank, so the searches below do not depend on the column widths of
    // the printed forms.
    for (char c : spools())
        if (!(c == ' ' && !printed.empty() && printed.back() == ' ')) printed += c;
    EXPECT_NE(printed.find("ZERO ZERO ZERO ONE TWO THREE FOUR 50"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[totals]"), std::string::npos) << printed;
    EXPECT_NE(printed.find("001000"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Remittance advice Customer C0000001 account C0000001"), std::string::npos) << printed;
    // The refund's totals are shown with the signs turned round, in the
    // ledger's decimals.
    EXPECT_NE(transcript.find("total_cash = \"            -1234.50\""), std::string::npos) << transcript;
}

// The line is a fixed layout read by column, so its length and a few positions are checked: "S/L"
// at 38, the batch filled to eight characters at 161, and the cheque flag at 179. A field that
// changed its width would move what follows it.
TEST(SalesCashPostingCashBook, LineColumnsAndTheChequeFlag) {
    slc_cb_fields f;
    f.bank_account = "BANK1";
    f.year_period = "2605";
    f.reference = "001000";
    f.date = "14/05/26";
    f.customer = "C0000001";
    f.base = -50;
    f.amount = -50;
    f.batch = "SR0001";
    f.cash_reference = "REF1";
    f.cheque_flag = 'C';
    const std::string line = slc_cb_line(f);
    ASSERT_EQ(line.size(), 191u) << line;
    EXPECT_EQ(line.substr(38, 3), "S/L");
    EXPECT_EQ(line.substr(161, 8), "SR0001  ");
    EXPECT_EQ(line[179], 'C');
    f.cheque_flag = ' ';
    EXPECT_EQ(slc_cb_line(f)[179], ' ');
}

TEST_P(SalesCashPosting, RefundCashBookLinesLeaveOutAmountsOfNothing) {
    cash_book();
    open_item("CRN20", -50.00);
    // The second refund has neither amount nor allocations. It is marked as posted like the first,
    // but a line of 0.00 would say nothing in the cash book, so one line remains.
    put_cash({{"SR0020", "REF20", 50.00, {{"CRN20", 50.00}}}, {"SR0020", "REF21", 0}}, true);
    const auto [outcome, transcript] = post("SR0020", "R", "F9\n=N\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const auto rows = cb_rows();
    ASSERT_EQ(rows.size(), 1u) << log();
    EXPECT_DOUBLE_EQ(rows[0].amount, -50.00);
    EXPECT_EQ(text(rows[0].account, sizeof rows[0].account), "C0000001");
    EXPECT_EQ(flags("SR0020", true), "YY");
    EXPECT_EQ(key_value("CBCSHPOST"), "YES");
}

TEST_P(SalesCashPosting, CashRunWithoutQuestionsPostsOneBatchLineToTheCashBook) {
    cash_book();
    open_item("INV22", 100.00);
    open_item("INV23", 20.00);
    put_cash({{"SC0022", "CSH22", 100.00, {{"INV22", 100.00}}}, {"SC0022", "CSH23", 20.00, {{"INV23", 20.00}}}});
    // Run as a child without a user, so nobody can answer how to post to the cash book. The two
    // receipts then go in as one line of 120.00 under the batch's reference.
    ASSERT_EQ(wait_run(start_run("SC0022")), 0) << log() << slurp(runlog_path());
    const auto rows = cb_rows();
    ASSERT_EQ(rows.size(), 1u) << log();
    EXPECT_DOUBLE_EQ(rows[0].amount, 120.00);
    EXPECT_EQ(text(rows[0].reference, sizeof rows[0].reference), "SC0022");
    EXPECT_EQ(flags("SC0022"), "YY");
}

TEST_P(SalesCashPosting, KilledMidBatchLeavesNothingAndTheNextRunPostsOnce) {
    open_item("INV30", 100.00);
    open_item("INV31", 40.00);
    put_cash({{"SC0030", "CSH30", 100.00, {{"INV30", 100.00}}}, {"SC0030", "CSH31", 40.00, {{"INV31", 40.00}}}});
    unsetenv("SLEEP");
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", "INV31");
    // The second item's invoice is held: the run has written the first item
    // and waits for it when it is killed.
    with_row_locked("sl/slitem.m", key, [&] {
        const pid_t pid = start_run("SC0030");
        // Gives the child time to write the first item and to arrive at the locked row. The kill
        // is by SIGKILL, which a process cannot catch, so no clean-up of its own can run and what
        // is undone is undone by the database.
        sleep(3);
        kill(pid, SIGKILL);
        // -1 means ended by a signal. Another value would mean that the run had finished before
        // the kill and that the case proves nothing.
        EXPECT_EQ(wait_run(pid), -1);
    }, company());
    setenv("SLEEP", "1", 1);
    EXPECT_EQ(flags("SC0030"), "NN");
    EXPECT_FALSE(item("CSH30").found);
    EXPECT_DOUBLE_EQ(item("INV30").outstanding, 100.00);
    EXPECT_TRUE(indexed("INV30"));
    EXPECT_EQ(count_rows("nl/nltran.m"), 0);
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
    ASSERT_EQ(wait_run(start_run("SC0030")), 0) << log();
    EXPECT_EQ(flags("SC0030"), "YY");
    EXPECT_DOUBLE_EQ(item("INV30").outstanding, 0);
    EXPECT_DOUBLE_EQ(item("INV31").outstanding, 0);
    // One line for the bank and one for the control account, since SLCONTPOST is "BATCH" and both
    // items share their accounts. More rows would be left over from the killed run.
    EXPECT_EQ(count_rows("nl/nltran.m"), 2) << log();
}

TEST_P(SalesCashPosting, TwoRunsOfOneBatchAtOncePostEachItemOnce) {
    for (int i = 0; i < 5; ++i) {
        char inv[16], csh[16];
        std::snprintf(inv, sizeof inv, "INV4%d", i);
        std::snprintf(csh, sizeof csh, "CSH4%d", i);
        open_item(inv, 10.00);
        put_cash({{"SC0040", csh, 10.00, {{inv, 10.00}}}});
    }
    open_item("INV49", 10.00);
    put_cash({{"SC0041", "CSH49", 10.00, {{"INV49", 10.00}}}});
    // Two children post the same batch while a third posts another at the same time. Which of the
    // first two gets the batch is open, so their exit codes are not checked; what counts is the
    // state after all three have ended.
    const pid_t a = start_run("SC0040");
    const pid_t b = start_run("SC0040");
    const pid_t c = start_run("SC0041");
    wait_run(a);
    wait_run(b);
    wait_run(c);
    EXPECT_EQ(flags("SC0040"), "YYYYY");
    EXPECT_EQ(flags("SC0041"), "Y");
    for (int i = 0; i < 5; ++i) {
        char inv[16];
        std::snprintf(inv, sizeof inv, "INV4%d", i);
        EXPECT_DOUBLE_EQ(item(inv).outstanding, 0) << inv;
    }
    // Six invoices and six cash items. Any item posted twice would raise this number or the sums
    // of 60.00.
    EXPECT_EQ(count_rows("sl/slitem.m"), 12);
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 60.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -60.00) << log();
}

TEST_P(SalesCashPosting, NumberedPaymentPassesTheAmountWithAHyphen) {
    open_item("CRN50", -5.00);
    cash_spec r{"SR0050", "REF50", 5.00, {{"CRN50", 5.00}}};
    r.method = 'P';
    put_cash({r}, true);
    const auto [outcome, transcript] = post("SR0050", "R", "F9\n=N\nENTER\n=123456\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const std::string printed = spools();
    // The amount 5.00 is printed with a hyphen in place of the point. Method 'P' takes the typed
    // number 123456 and prints it with its check digit, and unlike a cheque it has no remittance
    // advice.
    EXPECT_NE(printed.find("5-00"), std::string::npos) << printed;
    EXPECT_NE(printed.find("1234565"), std::string::npos) << printed;  // the number and its check digit
    EXPECT_EQ(printed.find("Remittance advice"), std::string::npos) << printed;
}

TEST_P(SalesCashPosting, ARemittanceThatFillsItsPageContinuesOnANewOne) {
    std::vector<allocation_spec> allocations;
    // allocation_spec holds just a pointer to the reference, so the texts need storage that
    // outlives the loop. The 25 allocations stay within the 30 that put_cash has room for and are
    // more than one page of the remittance takes.
    static char names[25][8];
    for (int i = 0; i < 25; ++i) {
        std::snprintf(names[i], sizeof names[i], "CR%02d", i);
        open_item(names[i], -1.00);
        allocations.push_back({names[i], 1.00});
    }
    cash_spec r{"SR0051", "REF51", 25.00, allocations};
    r.method = 'C';
    put_cash({r}, true);
    const auto [outcome, transcript] = post("SR0051", "R", "F9\n=Y\nENTER\n=7\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const std::string printed = spools();
    EXPECT_NE(printed.find("continued"), std::string::npos) << printed;
    EXPECT_NE(printed.find(std::string(87, '*')), std::string::npos) << printed;
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = printed.find(what); at != std::string::npos; at = printed.find(what, at + 1)) ++n;
        return n;
    };
    // Every page but the last ends continued, and each starts with the header.
    EXPECT_GE(count("Remittance advice"), 2u) << printed;
    // Pages are counted by their header and carry-overs by their closing line. Two pages must have
    // one carry-over, three pages two, so the last page ends with the total of 25.00 and not with
    // a carry-over.
    EXPECT_EQ(count("Remittance advice"), count("Total continued") + 1) << printed;
    for (int i = 0; i < 25; ++i) EXPECT_NE(printed.find(names[i]), std::string::npos) << names[i];
    EXPECT_NE(printed.find("Total 25.00"), std::string::npos) << printed;
}

TEST_P(SalesCashPosting, WithheldTaxGetsItsItemItsDocumentAndItsAccount) {
    installed({"DA0460"});
    master("2300");
    master("2300-100");
    cewtax_row code{};
    field_set(code.code, "W1");
    field_set(code.description, "Withheld at source");
    field_set(code.account, "2300-100");
    clear_table("ce/cewtax.m");
    clear_table("ce/cewtaxa.m");
    put_row("ce/cewtax.m", code);
    set_key("CELASTWTAX", "0000000020");
    open_item("INV60", 100.00);
    // 95.00 received and 5.00 withheld settle the invoice of 100.00. The withheld part becomes an
    // item of its own, "CSH60/W" with -5.00, and goes to the account of tax code W1, so the cash
    // item holds just the 95.00.
    cash_spec c{"SC0060", "CSH60", 95.00, {{"INV60", 100.00}}};
    c.withheld = {{"W1", 5.00}};
    put_cash({c});
    const auto [outcome, transcript] = post("SC0060");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    const item_view w = item("CSH60/W");
    ASSERT_TRUE(w.found) << log();
    EXPECT_EQ(w.type, "WHT");
    EXPECT_DOUBLE_EQ(w.base, -5.00);
    EXPECT_DOUBLE_EQ(item("CSH60").base, -95.00);
    EXPECT_EQ(item("INV60").status, "C");
    EXPECT_EQ(count_rows("ce/cewtaxa.m"), 1);
    // The last number used was 20, so the one tax document of this run takes 21, and the key keeps
    // its ten digits.
    EXPECT_EQ(key_value("CELASTWTAX"), "0000000021");
    EXPECT_DOUBLE_EQ(nl_sum("2300-100"), 5.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 95.00) << log();
    EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.00) << log();
}

// Two receipts with the same accounts in one batch must share their nominal lines: one bank line
// of 100.00 + 50.00 = 150.00 and one control line. The file is read because it shows the lines as
// the sales side wrote them.
TEST_P(SalesCashPosting, BatchSummingPutsEqualKeysOnOneLine) {
    setenv("DEBUG", "Y", 1);
    open_item("INV70", 100.00);
    open_item("INV71", 50.00);
    put_cash({{"SC0070", "CSH70", 100.00, {{"INV70", 100.00}}}, {"SC0070", "CSH71", 50.00, {{"INV71", 50.00}}}});
    ASSERT_EQ(post("SC0070").first, SLC_POSTED) << log();
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u) << log();
    const std::string file = slurp(files[0]);
    size_t bank_lines = 0, control_lines = 0;
    for (size_t from = 0, end; (end = file.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = file.substr(from, end - from);
        if (line.rfind("1300-100        SC0070", 0) == 0) {
            ++bank_lines;
            // The amount stands in 20 characters from position 54 of the line.
            EXPECT_DOUBLE_EQ(std::atof(line.substr(54, 20).c_str()), 150.00) << line;
        }
        if (line.rfind("1100-100        SC0070", 0) == 0) ++control_lines;
    }
    EXPECT_EQ(bank_lines, 1u) << file;
    EXPECT_EQ(control_lines, 1u) << file;
}

// The VAT registers: N01 normal, W01 waiting for payments into N01, VAT
// code S1 at 20% on 2200-100 with pending account 2210-100; invoice INV80
// of 120.00 waits for its 20.00 VAT ('P').
void vat_registers_fixture(const char* company_code, const char* normal_last_date) {
    // Emptied here and not in SetUp, since the caller builds these registers anew for every round
    // of its table.
    for (const char* t : {"ce/ceregs.m", "ce/cevprot.m", "ce/cevatrg.m", "ce/cevatrgi.m", "ce/cevatrge.m", "ce/cevat.m"})
        clear_table(t);
    for (const auto& [code, type, normal] : {std::tuple{"N01", 'N', ""}, std::tuple{"W01", 'W', "N01"}}) {
        ceregs_row r{};
        field_set(r.register_, code);
        field_set(r.description, std::string("Register ") + code);
        r.type[0] = type;
        field_set(r.normal_register, normal);
        put_row("ce/ceregs.m", r);
    }
    for (const auto& [code, last, date] :
         {std::tuple{"N01", "0000000009", normal_last_date}, std::tuple{"W01", "0000000005", "01/03/24"}}) {
        cevprot_row r{};
        field_set(r.register_, code);
        field_set(r.last_protocol, last);
        // The table holds the date as a number. The caller chooses N01's last date to decide
        // whether the register accepts the cash; W01's date is the same in each round.
        r.last_date = static_cast<int32_t>(datchk(date));
        put_row("ce/cevprot.m", r);
    }
    cevat_row code{};
    field_set(code.vat_code, "S1");
    code.rate = 20;
    field_set(code.nominal_account, "2200-100");
    put_row("ce/cevat.m", code);
    cevatrg_row e{};
    char head[55];
    // The parts add up to 4 + 8 + 3 + 2 + 3 + 10 + 8 + 3 + 3 + 10 = 54 characters, which fill the
    // start of the row. The copy leaves out the closing zero so that it does not overwrite the
    // next field.
    std::snprintf(head, sizeof head, "2403%-8.8sS1 SL%-3.3s%-10.10s%-8.8s%-3.3s%-3.3s%-10.10s", company_code, "INV",
                  "INV80", "C0000001", "", "W01", "0000000005");
    std::memcpy(&e, head, 54);
    e.base_net = e.net_amount = 100;
    e.base_vat = e.vat_amount = 20;
    e.rate = 20;
    e.exchange_rate = 1;
    e.waiting1 = e.initial1 = 20;
    e.waiting2 = e.initial2 = 20;
    std::memcpy(e.normal_register, "N01", 3);
    put_row("ce/cevatrg.m", e);
    slitem_row r{};
    field_pad(r.account, sizeof r.account, "C0000001");
    field_pad(r.reference, sizeof r.reference, "INV80");
    field_set(r.item_type, "INV");
    field_set(r.year, "2024");
    field_set(r.period, "03");
    field_set(r.control_account, "1100-100");
    r.base_amount = r.currency_amount = r.outstanding = r.outstanding_currency = 120;
    field_set(r.status, "O");
    // The register, the state 'P' and the protocol number live in the item's extension, so
    // open_item cannot be used. Register and number are the same as in the waiting row above,
    // which ties the invoice to its VAT.
    slitem_x x{};
    field_set(x.vat_register, "W01");
    field_set(x.vat_type, "P");
    field_set(x.vat_protocol, "0000000005");
    FXMarkColumns(76, -1);
    ASSERT_TRUE(FileWritex(76, 1, -1, &r, &x, 0, 0, sizeof x));
    FileCloseAll();
}

std::vector<cevatrg_row> register_rows(const char* register_code) {
    std::vector<cevatrg_row> rows;
    const dbi_handle h(dbi_open("ce/cevatrg.m", 0, 0, 0));
    cevatrg_row r{};
    char key[128] = {};
    // Starts from an empty key and reads to the end of the table. The code is compared with the
    // first three characters of the protocol field, so the rows of W01 and N01 can be told apart.
    while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0)
        if (std::strncmp(r.protocol, register_code, 3) == 0) rows.push_back(r);
    return rows;
}

TEST_P(SalesCashPosting, PaidInvoiceMovesItsWaitingVatIntoTheNormalRegister) {
    struct table_case {
        const char* name;
        const char* normal_last_date;  // of N01; VATPROTSEQ refuses earlier dates
        const char* flags;
        size_t moved;
        double waiting;
        double vat_posted;  // to the VAT account; the pending account the opposite
    };
    set_key("VATREGPART", "ALL");
    set_key("CEPENDVAT", "2210-100");
    set_key("VATPROTSEQ", "YES");
    for (const char* c : {"2200", "2200-100", "2210", "2210-100"}) master(c);
    // With rate records (DA0659) the register's lines carry their rates on
    // " EMU" lines as every other line does; the nominal ledger refuses a
    // file where one is missing.
    for (const bool rate_records : {false, true}) {
        SCOPED_TRACE(rate_records ? "rate records" : "single rates");
        if (rate_records) installed({"DA0370", "DA0659"});
        else installed({"DA0370"});
        // The cash is dated 14/05/26. A last date of 10/03/24 lies before it, so N01 accepts the
        // row and the 20.00 moves from the pending account to the VAT account. A last date of
        // 01/06/26 lies after it, so the item is rejected and the VAT goes on waiting.
        for (const table_case c : {table_case{"a paid invoice moves its VAT", "10/03/24", "Y", 1, 0, 20.00},
                                   table_case{"a register that refuses the date rejects the item", "01/06/26", "N", 0, 20,
                                              0}}) {
            SCOPED_TRACE(c.name);
            // Each round uses the same batch, cash and invoice references. Rows left from the
            // round before would make the cash a duplicate and add to the account sums.
            for (const char* t : {"sl/slcash.m", "sl/slitem.m", "sl/slitemg.m", "sl/sliteme.m", "nl/nltran.m"})
                clear_table(t);
            clear_table("sl/slinvx.m");
            vat_registers_fixture(company(), c.normal_last_date);
            put_cash({{"SC0080", "CSH80", 120.00, {{"INV80", 120.00}}}});
            const auto [outcome, transcript] = post("SC0080");
            ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
            EXPECT_EQ(flags("SC0080"), c.flags) << log();
            const auto moved = register_rows("N01");
            EXPECT_EQ(moved.size(), c.moved) << log();
            if (!moved.empty()) {
                EXPECT_EQ(moved[0].normal_flag, 'N');
            }
            const auto waiting = register_rows("W01");
            ASSERT_EQ(waiting.size(), 1u);
            EXPECT_DOUBLE_EQ(waiting[0].waiting1, c.waiting);
            EXPECT_DOUBLE_EQ(nl_sum("2200-100"), -c.vat_posted) << log();
            EXPECT_DOUBLE_EQ(nl_sum("2210-100"), c.vat_posted) << log();
            EXPECT_EQ(item("CSH80").found, c.moved == 1);
            if (c.moved == 0) {
                EXPECT_NE(log().find("refused the date of cash item CSH80"), std::string::npos) << log();
            }
        }
    }
}

// The vote ledger installed: the posted batch is posted a second time,
// into the vote ledger, its cash shared over the invoice it paid, and the
// invoice's vote status follows its payment.
TEST_P(SalesCashPosting, APostedBatchIsPostedAgainIntoTheVoteLedger) {
    for (const char* t : {"sl/slinv.m", "sl/slvlex.m", "vl/nlmast.m", "vl/nlcode.m", "vl/nltran.m", "vl/nlprAt",
                          "vl/nljrn.m"})
        clear_table(t);
    calendar();
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"VL_INSTAL", "YES"}, {"VLDETAIL", "ENHANCED"},
                               {"VLBANK01", "9100-100"}, {"VLSRBANK01", "9100-100"}, {"VLCOMPANY", nullptr},
                               {"VLDEFAULT", nullptr}, {"JCVOTE", nullptr}})
        set_key(k, v);
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"NLFILESDD", "vl"}, {"NLCODESTR", "4-3"},
                               {"NLCCSTR", nullptr}, {"NLACSTR", nullptr}, {"NLPERIOD", "05"}, {"NLYEAR", "26"},
                               {"NLBASECURR", "GBP"}, {"BASECURR", "GBP"}, {"NLCURRTYPE", "01"},
                               {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},
                               {"NLPDETBAL", "YES"}, {"NLYDETBAL", "YES"}, {"NLADETBAL", "YES"},
                               {"NLADJPRINT", "YES"}, {"NLADJOPEN", nullptr}, {"NLMULTI", nullptr},
                               {"STVALDEC", "2"}, {"LASTPERIOD", "12"}, {"NLLASTJRN", "000000012 "}})
        vote_test::set_vl_key(k, v);
    for (const char* c : {"1100", "1100-100", "4100", "4100-100", "9100", "9100-100", "9999", "9999-999"})
        vote_test::vl_code(c);
    // The invoice paid: one goods line of 100.00 on 4100-100, not yet
    // posted to the vote ledger ('Y').
    {
        std::vector<char> row(1376, '\0');
        std::snprintf(row.data(), 30, "%-6.6s%-8.8s%-10.10s/001", "SI0001", "C0000001", "INV1");
        std::memcpy(row.data() + 42, "10/05/26", 8);
        std::snprintf(row.data() + 142, 17, "%s", "4100-100");
        const double amount = 100.00;
        std::memcpy(row.data() + 902, &amount, 8);
        std::memcpy(row.data() + 118, &amount, 8);
        std::memcpy(row.data() + 1145, "G", 2);
        row[1357] = 'Y';
        const dbi_handle invoices(dbi_open("sl/slinv.m", 1, 0, 1));
        ASSERT_GE(dbi_write(invoices.get(), row.data(), 1376, 0), 0) << dbi_errmsg();
    }
    open_item("INV1", 100.00);
    put_cash({{"SC0001", "CSH1", 100.00, {{"INV1", 100.00}}}});
    int outcome = -99;
    const child_result run = in_process(
        [&] {
            setenv("VOTE", "Y", 1);
            // The vote ledger takes part only after it is registered, and this has to come before
            // the batch is posted.
            vl_posting_register();
            outcome = slc_post_batch("SC0001", "", -1);
            print_close_all();
            // The next run starts without the vote ledger, as a program
            // that does not register it.
            nl_set_vote_company(nullptr);
        },
        "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n", company());
    ASSERT_EQ(run.status, 0) << run.transcript;
    ASSERT_EQ(outcome, SLC_POSTED) << run.transcript << log();
    EXPECT_EQ(flags("SC0001"), "Y");
    EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 100.00) << log();

    // Into the vote ledger: the invoice's share off its goods line, the
    // receipt on the bank's receipts account.
    std::map<std::string, double> vote;
    // The transactions are summed by code, so the checks hold whether an amount was written on one
    // line or several. Asking the map for a code that was never posted gives 0.
    for (const nltran_row& t : vote_test::transactions("vl/nltran.m")) vote[vote_test::code_of(t)] += t.base_amount;
    EXPECT_DOUBLE_EQ(vote["4100-100"], -100.00) << log();
    EXPECT_DOUBLE_EQ(vote["9100-100"], 100.00) << log();
    {
        std::vector<char> row(1376, '\0');
        char key[40];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "SI0001", "C0000001", "INV1");
        const dbi_handle invoices(dbi_open("sl/slinv.m", 0, 0, 0));
        ASSERT_GE(dbi_read(invoices.get(), DBI_EQUAL, key, 1, 0, row.data(), 1376), 0);
        // The mark was 'Y' before the run. It is changed because the cash paid the invoice's one
        // line in full.
        EXPECT_EQ(row[1357], 'P');
    }
    // The allocation file lives only for the run.
    const dbi_handle gone(dbi_open(buildpath("WORKDD", "SC0001V").c_str(), 0, 0, 0));
    EXPECT_FALSE(gone.ok());
    unsetenv("VOTE");
}

TEST_P(SalesCashPosting, AWithholdingDifferenceGetsItsItemAndItsAccount) {
    struct table_case {
        const char* name;
        const char* account;  // SLNLWEXD
        const char* flags;
    };
    installed({"DA0460", "DA0525"});
    for (const char* c : {"2300", "2300-100", "7950", "7950-100"}) master(c);
    cewtax_row code{};
    field_set(code.code, "W1");
    field_set(code.description, "Withheld at source");
    field_set(code.account, "2300-100");
    clear_table("ce/cewtax.m");
    put_row("ce/cewtax.m", code);
    set_key("CELASTWTAX", "0000000020");
    // The second account is not among the master rows, so the difference has nowhere to go. The
    // run then leaves out the whole cash item and not just its difference, while the batch itself
    // still ends as posted.
    for (const table_case c : {table_case{"the difference posts to its account", "7950-100", "Y"},
                               table_case{"an account not on file rejects the item", "7960-100", "N"}}) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"sl/slcash.m", "sl/slcasha.m", "sl/slcashw.m", "sl/slitem.m", "sl/slinvx.m", "nl/nltran.m",
                              "ce/cewtaxa.m"})
            clear_table(t);
        set_key("SLNLWEXD", c.account);
        open_item("INV90", 100.00);
        cash_spec cash{"SC0090", "CSH90", 95.00, {{"INV90", 100.00}}};
        cash.withheld = {{"W1", 5.00}};
        cash.withheld_difference = {0.40};
        put_cash({cash});
        const auto [outcome, transcript] = post("SC0090");
        ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
        EXPECT_EQ(flags("SC0090"), c.flags) << log();
        const item_view f = item("CSH90/F");
        if (c.flags[0] == 'N') {
            EXPECT_FALSE(f.found);
            EXPECT_FALSE(item("CSH90").found);
            EXPECT_NE(log().find("7960-100"), std::string::npos) << log();
            continue;
        }
        ASSERT_TRUE(f.found) << log();
        EXPECT_EQ(f.type, "WSD");
        EXPECT_EQ(f.status, "C");
        EXPECT_DOUBLE_EQ(f.base, -0.40);
        // The difference exists in base only, so the item has no currency amount.
        EXPECT_DOUBLE_EQ(f.amount, 0);
        EXPECT_DOUBLE_EQ(nl_sum("7950-100"), 0.40) << log();
        // The invoice's 100.00 and the difference of 0.40 both go through the control account. On
        // the other side stand 95.00 on the bank, 5.00 of withheld tax and 0.40 of difference,
        // together 100.40.
        EXPECT_DOUBLE_EQ(nl_sum("1100-100"), -100.40) << log();
        EXPECT_DOUBLE_EQ(nl_sum("2300-100"), 5.00) << log();
        EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 95.00) << log();
    }
}

TEST_P(SalesCashPosting, NumberedPaymentRefundsBecomeAPaymentOrder) {
    struct table_case {
        const char* name;
        const char* next_schedule;  // PGNEXTSCHD; missing: no order can be numbered
        int outcome;
        const char* flags;
    };
    set_key("PG_INSTAL", "YES");
    // A schedule that cannot be numbered is told once the batch is taken
    // back. The process keeps the first file it was given for its life.
    const std::string check = idle_file("schedule");
    const idle_check_scope listed(check);
    for (const table_case c : {table_case{"the refunds make one order", "41", SLC_POSTED, "YY"},
                               table_case{"an order that cannot be numbered posts nothing", nullptr, SLC_ABORTED, "NN"}}) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"sl/slrefd.m", "sl/slitem.m", "sl/slinvx.m", "nl/nltran.m", "pg/pmgohead.m", "pg/pmgodet.m"})
            clear_table(t);
        set_key("PGNEXTSCHD", c.next_schedule);
        // Emptied by removing the file, since its name cannot change within this process.
        // Otherwise an entry from the first round would count against the second.
        std::remove(check.c_str());
        open_item("CRN51", -5.00);
        open_item("CRN52", -7.50);
        cash_spec first{"SR0051", "REF51", 5.00, {{"CRN51", 5.00}}};
        // Method 'P' is what leads to a payment order. Two such refunds share one order with a
        // line for each.
        first.method = 'P';
        cash_spec second{"SR0051", "REF52", 7.50, {{"CRN52", 7.50}}};
        second.method = 'P';
        put_cash({first, second}, true);
        const auto [outcome, transcript] =
            post("SR0051", "R", "F9\n=N\nENTER\n=123456\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
        ASSERT_EQ(outcome, c.outcome) << transcript << log();
        EXPECT_EQ(slurp(check), "") << "a message was read with the batch's writes open";
        if (c.outcome != SLC_POSTED) {
            // The missing key is found while the batch's writes are open, so its message has to
            // wait until they are taken back. It must still come before the notice of abandonment,
            // to explain it.
            EXPECT_LT(transcript.find("POPUP syskey_not_found"), transcript.find("POPUP cash_post_aborted")) << transcript;
        }
        EXPECT_EQ(flags("SR0051", true), c.flags);
        const dbi_handle heads(dbi_open("pg/pmgohead.m", 0, 0, 0));
        const dbi_handle lines(dbi_open("pg/pmgodet.m", 0, 0, 0));
        std::vector<pmgohead_row> h;
        std::vector<pmgodet_row> d;
        pmgohead_row hr{};
        pmgodet_row dr{};
        for (int m = DBI_FIRST; dbi_read(heads.get(), m, nullptr, 1, 0, &hr, sizeof hr) >= 0; m = DBI_NEXT) h.push_back(hr);
        for (int m = DBI_FIRST; dbi_read(lines.get(), m, nullptr, 1, 0, &dr, sizeof dr) >= 0; m = DBI_NEXT) d.push_back(dr);
        if (c.outcome != SLC_POSTED) {
            EXPECT_TRUE(h.empty());
            EXPECT_TRUE(d.empty());
            EXPECT_FALSE(item("REF51").found);
            continue;
        }
        ASSERT_EQ(h.size(), 1u) << log();
        // The schedule number 41 is filled with zeros to six digits.
        EXPECT_EQ(text(h[0].schedule, sizeof h[0].schedule), "000041");
        EXPECT_EQ(text(h[0].source_ref, sizeof h[0].source_ref), "14/05/26");
        EXPECT_EQ(text(h[0].description, sizeof h[0].description), "Sales refunds");
        EXPECT_EQ(text(h[0].ledger, sizeof h[0].ledger), "SL");
        ASSERT_EQ(d.size(), 2u) << log();
        // Sorted by amount, so 5.00 is always at 0 and 7.50 at 1, whatever order the lines are
        // stored in.
        std::sort(d.begin(), d.end(), [](const pmgodet_row& a, const pmgodet_row& b) { return a.amount < b.amount; });
        EXPECT_EQ(text(d[0].account, sizeof d[0].account), "1234565");  // the number and its check digit
        EXPECT_EQ(text(d[0].item_ref, sizeof d[0].item_ref), "REF51");
        EXPECT_EQ(text(d[0].payee_name, sizeof d[0].payee_name), "Customer C0000001");
        EXPECT_DOUBLE_EQ(d[0].amount, 5.00);
        EXPECT_DOUBLE_EQ(d[1].amount, 7.50);
        EXPECT_EQ(text(d[1].item_ref, sizeof d[1].item_ref), "REF52");
    }
}

TEST_P(SalesCashPosting, AnAdvanceBatchKeepsTheCustomersTotalAndTheAdvance) {
    installed({"DA0688"});
    clear_table("op/opadvh.m");
    // An advance of 80.00 of which nothing is allocated yet.
    put_cash({{"SA0001", "ADV1", 80.00, {}, 80.00}});
    const auto [outcome, transcript] = post("SA0001", "A");
    ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
    EXPECT_EQ(flags("SA0001"), "Y");
    const item_view c = item("ADV1");
    ASSERT_TRUE(c.found) << log();
    EXPECT_EQ(c.status, "O");
    // Nothing has been set against the advance, so the full amount stays open, negative as for any
    // cash. The customer's balance moves by the same -80.00, while the advance table keeps it as a
    // positive 80.00.
    EXPECT_DOUBLE_EQ(c.outstanding, -80.00);
    {
        slitem_row r{};
        slitem_x x{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", "ADV1");
        FXMarkColumns(76, -1);
        ASSERT_TRUE(FileReadx(76, 1, -1, 'D', 1, key, 0, &r, &x, 0, 0, sizeof x));
        EXPECT_EQ(x.advance_flag[0], 'A');
        FileCloseAll();
    }
    {
        slcust_row cust{};
        const dbi_handle h(dbi_open("sl/slcust.m", 0, 0, 0));
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", "C0000001");
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &cust, sizeof cust), 0);
        EXPECT_DOUBLE_EQ(cust.balance, -80.00);
    }
    {
        char row[28] = {};
        const dbi_handle h(dbi_open("op/opadvh.m", 0, 0, 0));
        ASSERT_GE(dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0);
        // Customer and reference, 8 + 10 characters. The balance is the double that fills the last
        // eight of the row's 28 bytes.
        EXPECT_EQ(std::string(row, 18), "C0000001ADV1      ");
        double balance = 0;
        std::memcpy(&balance, row + 20, sizeof balance);
        EXPECT_DOUBLE_EQ(balance, 80.00);
    }
    // The same cash as an ordinary batch is no advance.
    put_cash({{"SC0095", "CSH95", 20.00, {}, 20.00}});
    ASSERT_EQ(post("SC0095").first, SLC_POSTED) << log();
    // Still the one row of the advance. What makes an advance is the type given to the run, since
    // the second record is just as unallocated as the first.
    EXPECT_EQ(count_rows("op/opadvh.m"), 1);
}

// A multi-company ledger posts each account with the batch's company
// letter first (batch SC1001: company "1"). An open journal with a contra
// code of its own, paid by cash that names none, posts its allocation to
// that code's contra rows: the control account and the discount account,
// as the company knows them. When those rows' accounts are not all the
// company's, the check logs the missing one and the customer's rows hold.
TEST_P(SalesCashPosting, AnItemsOwnContraRowsPostItsAllocationInTheCompany) {
    struct table_case {
        const char* name;
        bool company_has_them;
        const char* control;   // posted -100.00
        const char* discount;  // posted 10.00
    };
    const table_case cases[] = {{"rows of the item", true, "1150-100", "1160-100"},
                                {"customer's rows", false, "1100-100", "1400-100"}};
    set_key("SLMULTCOMP", "YES");
    set_key("SLCONTMETH", "2");
    // The customer's default row is posted as 1100-100, 1400-100 (the
    // allowed discount and intercompany account), 1200-100 and 1900-100.
    contra_row("R", "1100-100", "3400-100", "4200-100", "7900-100");
    for (const char* c : {"1200", "1200-100", "1400", "1400-100", "1900", "1900-100"}) master(c);
    // The rows for contra code XYZ. In company "1" 2150-100 becomes 1150-100 and 2160-100 becomes
    // 1160-100. The codes starting with 2 have no master rows, and nothing may be posted to them.
    contra_row("R   XYZ", "2150-100", "2160-100", "2160-100", "2160-100");
    int n = 0;
    for (const table_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table("nl/nltran.m");
        if (c.company_has_them) {
            for (const char* code : {"1150", "1150-100", "1160", "1160-100"}) master(code);
        } else {
            // The master table is built again without 1150 and 1160, so the item's own contra rows
            // cannot be used and the customer's rows have to serve.
            clear_table("nl/nlmast.m");
            for (const char* code : {"1100", "1100-100", "1200", "1200-100", "1300", "1300-100", "1400", "1400-100",
                                     "1900", "1900-100", "9999", "9999-999"})
                master(code);
        }
        // New references for each round, because the sales ledger is not emptied in between and
        // the cash of the first round would be a duplicate.
        const std::string journal = "JRN" + std::to_string(++n), cash = "CSH" + std::to_string(n);
        open_item(journal.c_str(), 100.00);
        {
            const dbi_handle h(dbi_open("sl/slitem.m", 1, 0, 1));
            char key[40];
            std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", journal.c_str());
            std::vector<char> row(443);
            // Turns the item into a journal with a contra code of its own. The row is locked by
            // the read and changed as bytes, leaving the amounts open_item stored as they are.
            ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, row.data(), 443), 0);
            std::memcpy(row.data() + 52, "JRN", 3);
            std::memcpy(row.data() + 324, "XYZ", 3);
            ASSERT_GE(dbi_rewrt(h.get(), row.data(), 443, 0), 0);
        }
        // 90.00 of cash and 10.00 of discount settle the journal of 100.00. The cash itself names
        // no contra code, so any use of the XYZ rows can come only from the item.
        cash_spec r{"SC1001", cash.c_str(), 90.00, {{journal.c_str(), 100.00, 10.00}}};
        r.discount = 10.00;
        put_cash({r});
        const auto [outcome, transcript] = post("SC1001");
        ASSERT_EQ(outcome, SLC_POSTED) << transcript << log();
        EXPECT_EQ(item(journal.c_str()).status, "C") << log();
        EXPECT_DOUBLE_EQ(nl_sum(c.control), -100.00) << log();
        EXPECT_DOUBLE_EQ(nl_sum(c.discount), 10.00) << log();
        EXPECT_DOUBLE_EQ(nl_sum("1300-100"), 90.00) << log();
        EXPECT_DOUBLE_EQ(nl_sum("2150-100") + nl_sum("2160-100"), 0) << log();
        if (!c.company_has_them) {
            // The fallback alone would hide a contra row that was set up wrongly, so the log has
            // to name the account that is missing.
            EXPECT_NE(log().find("1150-100"), std::string::npos) << log();
        }
    }
}

// TEST_P only describes cases; they run once their suite is instantiated with parameters. It
// stands after the last case and within the same namespace as the fixture.
BACKEND_TESTS(SalesCashPosting);

}  // namespace
