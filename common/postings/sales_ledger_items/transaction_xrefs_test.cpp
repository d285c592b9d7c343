/*
 * Posts transactions through sl_jrn_line against a temporary company and reads the written tables
 * back. The fixture empties the tables and the installed projects before each test; a test then
 * switches on the projects it needs, stores items with put_item and lines with put_lines, calls
 * post and compares what rows returns. The projects have to be installed before the posting, since
 * they decide which tables are written and whether lines are locked. Expected rows are listed in
 * key order, not in the order of the slots.
 */
#include "common/postings/sales_ledger_items/transaction_xrefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "common/postings/sales_ledger_items/sales_ledger_items.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/ledgers_cash.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/sales_cash_io.h"
#include "records/testing/backend_company.h"
#include "tables/ledger_xrefs.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company_env = temp_company();

constexpr int kItemsFile = 76;

// One line of a transaction: its suffix, the items it names with their
// amounts, and the amount in its own currency.
struct line {
    const char* suffix;
    std::vector<std::pair<const char*, double>> items;
    // Not 0 by default, because a zero currency amount makes the posting leave the currency blank.
    double currency_amount = 100;
    const char* currency = "USD";
};

// Drops the padding, so the comparisons do not depend on whether a column is filled with blanks.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

class TransactionXrefs : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        installed({});
        for (const char* t : {"sl/slcash.m", "sl/slcashb.m", "sl/slcashe.m", "sl/slcashmc.m", "sl/slxref.m",
                              "sl/slxrefr.m", "sl/slxrefmc.m", "sl/slitem.m", "sl/slitemmc.m"})
            clear_table(t);
        FileCloseAll();
        // The journal test expects GBP as the first currency of its rows, which the posting takes
        // from this key.
        set_key("BASECURR", "GBP");
    }
    void TearDown() override {
        unsetenv("SLEEP");
        // The project list is emptied before the base class tears down, and not for a skipped
        // test, whose SetUp returned before it wrote one.
        if (!IsSkipped()) installed({});
        BackendCompanyTest::TearDown();
    }

    // The installed projects of the company, seen at once by this process.
    void installed(std::initializer_list<const char*> codes) {
        // Static, so the time stamp keeps moving on across tests: the third call dates the file 30
        // seconds ahead of the clock. Two lists written in quick succession thus still differ in
        // their modification time.
        static int changes = 0;
        const std::filesystem::path file = db_company_dir(company()) + "projects";
        {
            // The inner block closes the file before its time is set; a later flush would give it
            // the current time again.
            std::ofstream out(file);
            for (const char* c : codes) out << c << "\n";
        }
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(10 * ++changes));
        // Both calls drop what the process remembers of the projects; without them a test could go
        // on with the projects of the one before.
        projects_forget();
        using_forget_kept();
    }

    // Writes the lines of the transaction key (24 characters) into table.
    void put_lines(int file, const char* key, const std::vector<line>& lines) {
        const int h = FileOpen(file, 1);
        ASSERT_GE(h, 0);
        for (const line& l : lines) {
            std::vector<char> row(SLCASH_NATIVE_LENGTH);
            // 24 key characters and a suffix such as /001 make a 28-character row key. The limits
            // of these four calls are one more than the width of the text, for the terminator,
            // which falls inside the row.
            std::snprintf(row.data(), 31, "%-24.24s%s", key, l.suffix);
            std::snprintf(row.data() + 30, 9, "%s", "14/03/26");
            std::snprintf(row.data() + 88, 4, "%s", l.currency);
            std::snprintf(row.data() + 92, 11, "%s", "CHQ778");
            field_put_double(row.data() + 106, l.currency_amount);
            int p = 0;
            for (const auto& [reference, amount] : l.items) {
                // A blank reference still uses up a slot, which is how a test leaves a gap. Slot 1
                // lies at 174 with its amount at 542.
                ++p;
                std::snprintf(row.data() + 162 + 12 * p, 12, "%s", reference);
                field_put_double(row.data() + 534 + 8 * p, amount);
            }
            slcash_write(h, row.data(), nullptr, 0);
            ASSERT_GE(errcode, 0) << l.suffix;
        }
    }

    void put_item(const char* reference, const char* type, double base, double currency_amount = 0,
                  const char* trn_currency = nullptr, double trn_amount = 0, const char* currency = "") {
        slitem_row r{};
        field_set(r.currency, currency);
        field_pad(r.account, sizeof r.account, "C0000001");
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, type);
        r.base_amount = base;
        r.currency_amount = currency_amount;
        field_set(r.status, "O");
        slitem_x x{};
        // Without trn_currency the item has no mark of a currency of its own, so the posting falls
        // back on the item row's currency for a receipt and on the journal's for a journal.
        if (trn_currency) {
            field_set(x.mc_extension, "Y");
            field_set(x.trn_currency, trn_currency);
            x.trn_amount = trn_amount;
        }
        FXMarkColumns(kItemsFile, 992);  // slitemmc.m
        ASSERT_TRUE(FileWritex(kItemsFile, 1, -1, &r, &x, 0, 0, sizeof x)) << reference;
    }

    int post(const char* key) { return sl_jrn_line(FileOpen(SLCASH_FILE, 1), key, FileOpen(kItemsFile, 1)); }

    // Reads a whole table through a handle of its own, so Row must have the table's record layout.
    // The first read positions the table, and the rows then come in the order of key 1.
    template <class Row>
    std::vector<Row> rows(const char* path) {
        std::vector<Row> out;
        const dbi_handle table(dbi_open(path, 0, 0, 0));
        char key[RECORD_KEY_MAX + 1] = {};
        Row r{};
        dbi_read(table.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(table.get(), DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
        return out;
    }
};

// Of four slots in two lines one is blank, so three rows are expected; the line of CASH000002 must
// add none.
TEST_P(TransactionXrefs, EachNamedItemGetsOneRowWithTheTransactionsFields) {
    put_item("INV0000001", "INV", 100);
    put_item("INV0000002", "CRN", -20);
    // A blank slot between two items, an item missing from the ledger
    // after one that is there, and a second line of the transaction.
    put_lines(SLCASH_FILE, "SC0001C0000001CASH000001",
              {{"/001", {{"INV0000001", 60}, {"", 0}, {"GONE000001", 5}}},
               {"/002", {{"INV0000002", -20}}}});
    // Another transaction of the same account is not this one's.
    put_lines(SLCASH_FILE, "SC0001C0000001CASH000002", {{"/001", {{"INV0000001", 1}}}});
    ASSERT_EQ(post("SC0001C0000001CASH000001"), 0);
    const auto got = rows<slxref_row>("sl/slxref.m");
    ASSERT_EQ(got.size(), 3u);
    struct want {
        const char* item;
        const char* type;
        double amount;
    };
    // GONE000001 sorts before the INV references although it stands in the third slot. Its blank
    // type shows that nothing of INV0000001, read just before it, was carried over.
    const want expected[] = {{"GONE000001", "", 5}, {"INV0000001", "INV", 60}, {"INV0000002", "CRN", -20}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].item);
        const slxref_row& r = got[i];
        EXPECT_EQ(std::string(r.account, 8) + text(r.reference, sizeof r.reference), "C0000001CASH000001");
        EXPECT_EQ(text(r.item_reference, sizeof r.item_reference), expected[i].item);
        EXPECT_EQ(text(r.item_type, sizeof r.item_type), expected[i].type);
        EXPECT_DOUBLE_EQ(r.amount, expected[i].amount);
        EXPECT_EQ(text(r.xref_date, sizeof r.xref_date), "14/03/26");
        EXPECT_EQ(text(r.second_reference, sizeof r.second_reference), "CHQ778");
        EXPECT_EQ(text(r.currency, sizeof r.currency), "USD");
        EXPECT_EQ(text(r.posting_date, sizeof r.posting_date), datconv(today()));
    }
}

// The two calls end at different places: a line without items runs through an empty database
// transaction, while an unknown key finds no lines and returns before one begins.
TEST_P(TransactionXrefs, NothingIsWrittenForBlankReferencesOrAMissingTransaction) {
    put_item("INV0000001", "INV", 100);
    put_lines(SLCASH_FILE, "SC0001C0000001CASH000001", {{"/001", {}}});
    EXPECT_EQ(post("SC0001C0000001CASH000001"), 0);
    EXPECT_EQ(post("SC0001C0000001NOSUCH0001"), 0);
    EXPECT_TRUE(rows<slxref_row>("sl/slxref.m").empty());
}

TEST_P(TransactionXrefs, ATransactionWithoutACurrencyAmountIsInBaseCurrency) {
    struct currency_case {
        double currency_amount;
        const char* currency;
        const char* written;
    };
    // A currency is written only when the amount is not zero and the field is filled; the last
    // case has an amount but nothing to copy.
    const currency_case cases[] = {{0, "USD", ""}, {12.5, "USD", "USD"}, {12.5, "", ""}};
    int n = 0;
    for (const currency_case& c : cases) {
        SCOPED_TRACE(c.currency_amount);
        char key[25];
        // Fourteen fixed characters, CUR and seven digits make 24. The rising number gives each
        // case a transaction of its own that sorts last, so back() below is its row.
        std::snprintf(key, sizeof key, "SC0001C0000001CUR%07d", ++n);
        line l{"/001", {{"INV0000001", 10}}, c.currency_amount, c.currency};
        put_lines(SLCASH_FILE, key, {l});
        ASSERT_EQ(post(key), 0);
        const auto got = rows<slxref_row>("sl/slxref.m");
        ASSERT_EQ(got.size(), static_cast<size_t>(n));
        const slxref_row& r = got.back();
        EXPECT_EQ(text(r.reference, sizeof r.reference), std::string(key + 14, 10));
        EXPECT_EQ(text(r.currency, sizeof r.currency), c.written);
    }
}

TEST_P(TransactionXrefs, AnAdvanceReceiptPostedTwiceIsCrossReferencedOnce) {
    installed({"DA0688"});
    put_item("INV0000001", "INV", 100);
    put_item("INV0000002", "INV", 50);
    put_lines(SLCASH_FILE, "SC0001C0000001ADV0000001", {{"/001", {{"INV0000001", 40}}}});
    ASSERT_EQ(post("SC0001C0000001ADV0000001"), 0);
    // The first run set the flag of slot 1, so this one skips the item and writes nothing.
    ASSERT_EQ(post("SC0001C0000001ADV0000001"), 0);
    EXPECT_EQ(rows<slxref_row>("sl/slxref.m").size(), 1u);
    // A later allocation of the receipt is the only one written next time.
    {
        const int h = FileOpen(SLCASH_FILE, 1);
        std::vector<char> row(SLCASH_NATIVE_LENGTH);
        slcash_x x{};
        char key[40] = "SC0001C0000001ADV0000001/001";
        slcash_read(h, key, 1, row.data(), &x, 0);
        ASSERT_GE(errcode, 0);
        EXPECT_EQ(x.advxref[2], 'Y');
        EXPECT_NE(x.advxref[4], 'Y');
        // Slot 2: the reference goes to 162 + 12 * 2 = 186 and the amount to 534 + 8 * 2 = 550.
        // Its flag is left unset, so the next posting takes this item alone.
        std::snprintf(row.data() + 162 + 24, 12, "%s", "INV0000002");
        field_put_double(row.data() + 534 + 16, 10);
        slcash_rewrite(h, row.data(), &x, 0);
        ASSERT_GE(errcode, 0);
    }
    ASSERT_EQ(post("SC0001C0000001ADV0000001"), 0);
    ASSERT_EQ(post("SC0001C0000001ADV0000001"), 0);
    const auto got = rows<slxref_row>("sl/slxref.m");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(text(got[1].item_reference, sizeof got[1].item_reference), "INV0000002");
    EXPECT_DOUBLE_EQ(got[1].amount, 10);
}

// Line /001 is posted before /002 is found locked, so the abort has to take back a cross reference
// and a flag that were already written.
TEST_P(TransactionXrefs, ALockedAdvanceLineAbandonsTheWholeTransaction) {
    installed({"DA0688"});
    setenv("SLEEP", "1", 1);
    put_item("INV0000001", "INV", 100);
    put_lines(SLCASH_FILE, "SC0001C0000001ADV0000002",
              {{"/001", {{"INV0000001", 30}}}, {"/002", {{"INV0000001", 20}}}});
    FileCloseAll();
    std::filesystem::remove(runlog_path());
    with_row_locked("sl/slcash.m", "SC0001C0000001ADV0000002/002", [&] {
        EXPECT_EQ(post("SC0001C0000001ADV0000002"), -1);
        EXPECT_EQ(errcode, LOCKED);
    }, company());
    EXPECT_NE(slurp(runlog_path()).find("The cash line SC0001C0000001ADV0000002/002 stayed in use"), std::string::npos)
        << slurp(runlog_path());
    FileCloseAll();
    EXPECT_TRUE(rows<slxref_row>("sl/slxref.m").empty());
    // Nothing of the first line was kept either: the next run writes both.
    ASSERT_EQ(post("SC0001C0000001ADV0000002"), 0);
    // Both lines name the same item, and each gets a row. A flag left behind on /001 would make
    // this 1.
    EXPECT_EQ(rows<slxref_row>("sl/slxref.m").size(), 2u);
}

// The journals lie in the sales cash layout too; their table is not told
// apart from the cash table by anything but the handle, so slcash.m holds
// them here.
TEST_P(TransactionXrefs, NumberedCrossReferencesContinueFromTheLastStored) {
    // Sequence 4 is stored beforehand, so three items in two lines must become 00005, 00006 and
    // 00007; the count does not start again at the second line.
    installed({"DA0167"});
    slxref_source s{};
    field_set(s.customer, "C0000001");
    field_set(s.invoice, "JRN0000001");
    field_set(s.item_reference, "OLD");
    field_set(s.date, "01/03/26");
    slxrefr_row old{};
    slxref_build(s, &old, 4);
    ASSERT_TRUE(slxref_write(old));
    put_item("INV0000001", "INV", 100);
    put_item("INV0000002", "INV", 80);
    put_lines(SLCASH_FILE, "SJ0001C0000001JRN0000001",
              {{"/001", {{"INV0000001", 10}, {"INV0000002", 20}}}, {"/002", {{"INV0000001", 5}}}});
    ASSERT_EQ(post("SJ0001C0000001JRN0000001"), 0);
    EXPECT_TRUE(rows<slxref_row>("sl/slxref.m").empty());
    const auto got = rows<slxrefr_row>("sl/slxrefr.m");
    ASSERT_EQ(got.size(), 4u);
    const char* keys[] = {"C0000001JRN000000100004", "C0000001JRN000000100005", "C0000001JRN000000100006",
                          "C0000001JRN000000100007"};
    const char* items[] = {"OLD", "INV0000001", "INV0000002", "INV0000001"};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::string(got[i].xref_key, 23), keys[i]);
        EXPECT_EQ(text(got[i].item_reference, sizeof got[i].item_reference), items[i]);
    }
    // further2 is the item's type from slitem.m, further1 and further3 come from the journal line,
    // and further4 is the day of posting.
    EXPECT_EQ(text(got[1].further2, sizeof got[1].further2), "INV");
    EXPECT_EQ(text(got[1].further1, sizeof got[1].further1), "CHQ778");
    EXPECT_EQ(text(got[1].further3, sizeof got[1].further3), "USD");
    EXPECT_EQ(text(got[1].further4, sizeof got[1].further4), datconv(today()));
}

TEST_P(TransactionXrefs, AJournalKeepsBothCurrenciesOfEachItem) {
    installed({"DA0659", "DA0814"});
    ASSERT_TRUE(using_da0659_da0814());
    // Booked 200.00 base = 300.00 USD; the other item's own currency is EUR.
    put_item("INV0000001", "INV", 200, 300);
    put_item("INV0000002", "INV", 100, 150, "EUR", 120);
    put_lines(SLCASH_FILE, "SJ0001C0000001JRN0000002", {{"/001", {{"INV0000001", 50}, {"INV0000002", 25}}}});
    ASSERT_EQ(post("SJ0001C0000001JRN0000002"), 0);
    // Posted again, the currency rows are rewritten, not doubled.
    ASSERT_EQ(post("SJ0001C0000001JRN0000002"), 0);
    const auto xrefs = rows<slxref_row>("sl/slxref.m");
    // Two postings of two items: without numbering slxref.m takes the repeated rows as they are,
    // while slxrefmc.m below stays at two because its keys repeat and are rewritten.
    ASSERT_EQ(xrefs.size(), 4u);
    EXPECT_DOUBLE_EQ(xrefs[0].amount, 75);  // 300 x 50 / 200
    EXPECT_EQ(text(xrefs[0].currency, sizeof xrefs[0].currency), "USD");
    const auto got = rows<slxrefmc_row>("sl/slxrefmc.m");
    ASSERT_EQ(got.size(), 2u);
    struct want {
        const char* key;
        const char* first;
        double first_amount;
        const char* second;
        double second_amount;
    };
    // The five blanks in each key stand where a sequence would be. INV0000001 has no currency of
    // its own, so its second amount is the journal's 75 USD; INV0000002 is converted at its own
    // 120 EUR to 100 base.
    const want expected[] = {{"C0000001JRN0000002     INV0000001", "GBP", 50, "USD", 75},
                             {"C0000001JRN0000002     INV0000002", "GBP", 25, "EUR", 30}};  // 120 x 25 / 100
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(text(got[i].xref_key, sizeof got[i].xref_key), expected[i].key);
        EXPECT_EQ(text(got[i].flag, sizeof got[i].flag), "Y");
        EXPECT_EQ(text(got[i].first_currency, sizeof got[i].first_currency), expected[i].first);
        EXPECT_DOUBLE_EQ(got[i].first_amount, expected[i].first_amount);
        EXPECT_EQ(text(got[i].second_currency, sizeof got[i].second_currency), expected[i].second);
        EXPECT_DOUBLE_EQ(got[i].second_amount, expected[i].second_amount);
    }
}

TEST_P(TransactionXrefs, AReceiptKeepsWhatItPaidAndWhatThatCameToInTheItemsCurrency) {
    installed({"DA0659", "DA0814", "DA0167"});
    put_item("INV0000001", "INV", 100, 0, "USD", 130);
    put_item("INV0000002", "INV", 50, 55, nullptr, 0, "CHF");
    put_lines(SLCASH_FILE, "SC0001C0000001REC0000001", {{"/001", {{"INV0000001", 40}, {"INV0000002", 20}}}});
    {
        // The receipt was paid in euros.
        const int h = FileOpen(SLCASH_FILE, 1);
        std::vector<char> row(SLCASH_NATIVE_LENGTH);
        slcash_x x{};
        char key[40] = "SC0001C0000001REC0000001/001";
        slcash_read(h, key, 1, row.data(), &x, 0);
        ASSERT_GE(errcode, 0);
        field_set(x.trn_currency, "EUR");
        // Each pair holds what was paid in euros and what that came to in the item's currency.
        // They differ from the line's 40 and 20, so a row built from the base allocation would be
        // noticed.
        const double paid[][2] = {{45, 52}, {22, 21}};
        for (int p = 1; p <= 2; ++p) {
            field_put_double(x.alloc_trn + 8 * p, paid[p - 1][0]);
            field_put_double(x.alloc_orig + 8 * p, paid[p - 1][1]);
        }
        slcash_rewrite(h, row.data(), &x, 0);
        ASSERT_GE(errcode, 0);
    }
    ASSERT_EQ(post("SC0001C0000001REC0000001"), 0);
    EXPECT_EQ(rows<slxrefr_row>("sl/slxrefr.m").size(), 2u);
    const auto got = rows<slxrefmc_row>("sl/slxrefmc.m");
    ASSERT_EQ(got.size(), 2u);
    struct want {
        const char* key;
        double first_amount;
        const char* second;
        double second_amount;
    };
    // The second currency comes from slitemmc.m for INV0000001, which has its own currency
    // columns, and from the item row itself for INV0000002.
    const want expected[] = {{"C0000001REC000000100001INV0000001", 45, "USD", 52},
                             {"C0000001REC000000100002INV0000002", 22, "CHF", 21}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(text(got[i].xref_key, sizeof got[i].xref_key), expected[i].key);
        EXPECT_EQ(text(got[i].first_currency, sizeof got[i].first_currency), "EUR");
        EXPECT_DOUBLE_EQ(got[i].first_amount, expected[i].first_amount);
        EXPECT_EQ(text(got[i].second_currency, sizeof got[i].second_currency), expected[i].second);
        EXPECT_DOUBLE_EQ(got[i].second_amount, expected[i].second_amount);
    }
}

BACKEND_TESTS(TransactionXrefs);

}  // namespace
