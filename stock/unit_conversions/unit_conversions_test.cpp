// Product unit conversions on a temporary company: the maintenance driven
// by scripts (a conversion saved with its reverse, refusals, abandoning and
// deleting), the deletions by stock key and by unit with rows another
// process holds, and the print of a unit's conversions.
#include "stock/unit_conversions/unit_conversions.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/testing/without_clerk.h"
#include "stock/unit_conversions/uconv_session.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

// Runs the conversion maintenance, the deletions and the print on a temporary company, then checks
// the rows left in the conversion table, the pop-ups in the transcript and the spooled text. A
// conversion is stored as two rows, one for each direction, so a complete one counts as 2. The
// fixture empties the conversion table before each case and puts the units and products that the
// scripts name. Screen cases hand a script to maintain() and read its transcript; the other cases
// call the save, deletion or print functions inside in_process. Rows are read back through a fresh
// handle of their own, so the checks see what reached the table.
TempCompanyEnvironment* const company = temp_company();

using common_test::in_process;
using common_test::put_row;
using common_test::slurp;
using common_test::with_row_locked;

constexpr const char* CONV_TABLE = "st/stunitp.m";

// The one text fills both the short and the long description, and the number of decimals is passed
// as text, "3" for KG.
stunitd_row unit(const char* code, const char* desc, const char* decimals) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, desc);
    field_set(r.long_description, desc);
    field_set(r.no_of_decs, decimals);
    return r;
}

// Builds the row by laying its key over the first bytes: 2 characters of warehouse and 20 of
// product, both padded with blanks, and the terminator, 23 bytes in all. This relies on the key
// being the start of stock_row.
stock_row stock(const char* wh, const char* product, const char* desc) {
    stock_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    std::memcpy(&r, key, 23);
    field_set(r.description, desc);
    return r;
}

// The key is 22 characters of stock key and 6 for each unit, 34 in all, copied without the
// terminator because the fields follow one another with no gap. A stock key is the warehouse with
// the product behind it, so "01P1" means product P1 in warehouse 01. ftot is the break from the
// from-unit to the to-unit, ttof the one back.
stunitp_row conv(const char* stock_key, const char* from, const char* to, char op, double factor, double ftot,
                 double ttof) {
    stunitp_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-6.6s", stock_key, from, to);
    std::memcpy(&r, key, 34);
    r.conv_operator[0] = op;
    r.factor = factor;
    r.from_to_to_break = ftot;
    r.to_to_from_break = ttof;
    return r;
}

// The key of a conversion as the tests name it.
std::string conv_key(const char* stock_key, const char* from, const char* to) {
    // The same layout as in conv(). The blanks count: an equal read needs the whole 34 characters,
    // so "EA" has to become "EA" and four blanks.
    char key[40];
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-6.6s", stock_key, from, to);
    return key;
}

// Gives the row of one direction; the opposite direction needs a second call with the units
// exchanged. No row and a table that does not open both come back as nullopt.
std::optional<stunitp_row> read_conv(const char* stock_key, const char* from, const char* to) {
    const int h = dbi_open(CONV_TABLE, 0, 0, 0);
    if (h < 0) return std::nullopt;
    std::string key = conv_key(stock_key, from, to);
    stunitp_row r{};
    const int rc = dbi_read(h, DBI_EQUAL, key.data(), 1, 0, &r, sizeof r);
    dbi_close(h, 0);
    if (rc < 0) return std::nullopt;
    return r;
}

// Counts single rows, not pairs, by reading on from a newly opened handle until a read fails. A
// table that does not open counts as 0.
int conv_count() {
    const int h = dbi_open(CONV_TABLE, 0, 0, 0);
    if (h < 0) return 0;
    int n = 0;
    stunitp_row r{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) ++n;
    dbi_close(h, 0);
    return n;
}

// Adds two rows. The second comes from uconv_reverse_of, so the starting data obeys the program's
// own rule for a reverse instead of a copy of that rule kept here.
void put_pair(const char* stock_key, const char* from, const char* to, char op, double factor, double ftot,
              double ttof) {
    const stunitp_row forward = conv(stock_key, from, to, op, factor, ftot, ttof);
    put_row(CONV_TABLE, forward);
    put_row(CONV_TABLE, uconv_reverse_of(forward));
}

class UnitConversions : public ::testing::Test {
protected:
    // The row counts in the cases are absolute, so they depend on the conversion table being
    // emptied here first. PAL, PK, ZZ and product P9, which some cases name, are left out of these
    // rows on purpose of being unknown or unused.
    void SetUp() override {
        common_test::clear_table(CONV_TABLE);
        put_row("st/stunitd.m", unit("BOX", "Box", "0"));
        put_row("st/stunitd.m", unit("EA", "Each", "0"));
        put_row("st/stunitd.m", unit("KG", "Kilogram", "3"));
        put_row("st/stock.m", stock("01", "P1", "Red jumper"));
        put_row("st/stock.m", stock("01", "P2", "Blue jumper"));
    }

    // Runs the maintenance from unit under the script; the transcript.
    static std::string maintain(const char* from_unit, const std::string& script) {
        // A bad exit status or either of the two marker words in the transcript fails the case
        // that called, and the transcript is printed with the failure. Scripts therefore have to
        // match the questions of the run key by key; a new question on a screen means changing
        // choose() or the scripts.
        const auto r = in_process([from_unit] { uconv_maint(from_unit); }, script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("SCRIPT ENDED"), std::string::npos) << r.transcript;
        return r.transcript;
    }
};

// The product screen for 01/P1, then the to-unit.
std::string choose(const char* to_unit) {
    // A line beginning with = types into the field, and the other lines are keys. choose("EA")
    // types 01, goes on with ENTER, types P1, accepts with F9, then types EA and accepts it. What
    // follows in a script lands in the conversion's own fields.
    return std::string("=01\nENTER\n=P1\nF9\n=") + to_unit + "\nF9\n";
}
const char* leave = "F1\nF1\n";  // the to-unit entry, then the product screen

TEST_F(UnitConversions, SavingAConversionWritesItsReverseAndEitherSideChangesBoth) {
    // The fields come in the order factor, break to the to-unit, break back, operator. The numbers
    // belong together: 5 BOX at 12 each are 60 EA.
    maintain("BOX", choose("EA") + "=12\nENTER\n=5\nENTER\n=60\nENTER\n=*\nF9\n" + leave);
    auto forward = read_conv("01P1", "BOX", "EA");
    auto reverse = read_conv("01P1", "EA", "BOX");
    ASSERT_TRUE(forward && reverse);
    EXPECT_EQ(forward->conv_operator[0], '*');
    EXPECT_DOUBLE_EQ(forward->factor, 12);
    EXPECT_DOUBLE_EQ(forward->from_to_to_break, 5);
    EXPECT_DOUBLE_EQ(forward->to_to_from_break, 60);
    // The reverse keeps the factor 12 and turns the operator round, '*' into '/', and the two
    // breaks change places: 5 and 60 become 60 and 5.
    EXPECT_EQ(reverse->conv_operator[0], '/');
    EXPECT_DOUBLE_EQ(reverse->factor, 12);
    EXPECT_DOUBLE_EQ(reverse->from_to_to_break, 60);
    EXPECT_DOUBLE_EQ(reverse->to_to_from_break, 5);
    EXPECT_EQ(forward->alt_group[0], '\0');
    EXPECT_EQ(conv_count(), 2);

    // From the other side: the reverse shows its own values, and saving
    // it rewrites the first conversion as well.
    const std::string t = maintain("EA", choose("BOX") + "=24\nF9\n" + leave);
    // A first break of 60 shows that the screen was filled from the EA to BOX row. Filled from the
    // first conversion it would have been 5.
    EXPECT_NE(t.find("conversion_factor = \"12\""), std::string::npos) << t;
    EXPECT_NE(t.find("from_to_to_break = \"60\""), std::string::npos) << t;
    forward = read_conv("01P1", "BOX", "EA");
    reverse = read_conv("01P1", "EA", "BOX");
    ASSERT_TRUE(forward && reverse);
    // Only the factor was typed over before F9. The 24 has to reach both rows, while operators and
    // breaks keep the direction they had, and the count stays 2 because the rows are rewritten and
    // not added.
    EXPECT_DOUBLE_EQ(forward->factor, 24);
    EXPECT_EQ(forward->conv_operator[0], '*');
    EXPECT_DOUBLE_EQ(forward->from_to_to_break, 5);
    EXPECT_DOUBLE_EQ(reverse->factor, 24);
    EXPECT_EQ(conv_count(), 2);
}

TEST_F(UnitConversions, ReciprocalKeepsItsOperatorBothWays) {
    // R is its own opposite, so unlike '*' and '/' it is stored unchanged in both rows. The breaks
    // still change places, which is why 0.5 turns up as the break back of the reverse.
    maintain("KG", choose("EA") + "=2\nENTER\n=0.5\nENTER\n=1\nENTER\n=R\nF9\n" + leave);
    const auto forward = read_conv("01P1", "KG", "EA");
    const auto reverse = read_conv("01P1", "EA", "KG");
    ASSERT_TRUE(forward && reverse);
    EXPECT_EQ(forward->conv_operator[0], 'R');
    EXPECT_EQ(reverse->conv_operator[0], 'R');
    EXPECT_DOUBLE_EQ(forward->from_to_to_break, 0.5);
    EXPECT_DOUBLE_EQ(reverse->to_to_from_break, 0.5);
}

// Each refusal shows its pop-up and leaves the field; abandoning the new
// conversion afterwards leaves neither direction behind.
TEST_F(UnitConversions, RefusalsAndAbandoningANewConversion) {
    // Each script must unwind from where the refusal leaves the clerk. After a refused field,
    // ENTER closes the pop-up, F1 abandons the conversion and leave goes out through two screens.
    // A refused to-unit has no conversion open yet, so ENTER and leave are enough. A refused
    // product is still on the first screen, so a single F1 ends the run.
    struct {
        const char* name;
        std::string script;
        const char* popup;
    } cases[] = {
        {"factor 0", choose("EA") + "=0\nENTER\n=5\nENTER\n=60\nENTER\n=*\nF9\nENTER\nF1\n" + leave, "POPUP invalid_factor"},
        {"factor below 0", choose("EA") + "=-2\nENTER\n=5\nENTER\n=6\nENTER\n=*\nF9\nENTER\nF1\n" + leave,
         "POPUP invalid_factor"},
        {"negative break", choose("EA") + "=2\nENTER\n=-5\nENTER\n=6\nENTER\n=*\nF9\nENTER\nF1\n" + leave,
         "POPUP invalid_ftot_break"},
        {"negative break back", choose("EA") + "=2\nENTER\n=5\nENTER\n=-6\nENTER\n=*\nF9\nENTER\nF1\n" + leave,
         "POPUP invalid_ttof_break"},
        {"operator", choose("EA") + "=2\nENTER\n=5\nENTER\n=6\nENTER\n=X\nF9\nENTER\nF1\n" + leave,
         "POPUP invalid_op"},
        {"abandoned", choose("EA") + "=2\nENTER\n=5\nF1\n" + leave, nullptr},
        {"same unit", choose("BOX") + "ENTER\n" + leave, "POPUP invalid_unit"},
        {"unknown unit", choose("ZZ") + "ENTER\n" + leave, "POPUP invalid_unit"},
        {"unknown product", "=01\nENTER\n=P9\nF9\nENTER\nF1\n", "POPUP invalid_product"},
    };
    // The table is not emptied between the cases of this loop, so a row left by one would also
    // fail those after it; c.name tells which came first.
    for (const auto& c : cases) {
        const std::string t = maintain("BOX", c.script);
        // The abandoned case has no pop-up to look for and is judged by the row count alone.
        if (c.popup) { EXPECT_NE(t.find(c.popup), std::string::npos) << c.name << "\n" << t; }
        EXPECT_EQ(conv_count(), 0) << c.name << "\n" << t;
    }
}

TEST_F(UnitConversions, AbandoningANewConversionKeepsNothingButAnExistingOneStays) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    // 99 is typed but F1 comes before F9, so the stored 12 must survive. Abandoning may clear away
    // only what the same visit created.
    maintain("BOX", choose("EA") + "=99\nF1\n" + leave);
    const auto forward = read_conv("01P1", "BOX", "EA");
    ASSERT_TRUE(forward);
    EXPECT_DOUBLE_EQ(forward->factor, 12);
    EXPECT_EQ(conv_count(), 2);
}

TEST_F(UnitConversions, F5DeletesBothDirectionsAfterConfirmation) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    // A second pair of the same product and from-unit shows that the deletion goes by the to-unit
    // too: of 4 rows, the 2 between BOX and KG remain.
    put_pair("01P1", "BOX", "KG", '/', 4, 0, 0);
    // Declined first: the fields come back; then confirmed.
    const std::string t = maintain("BOX", choose("EA") + "F5\nF1\nF5\nF5\n" + leave);
    EXPECT_NE(t.find("POPLIST\n  | F5 Delete the conversion to EA"), std::string::npos) << t;
    EXPECT_FALSE(read_conv("01P1", "BOX", "EA"));
    EXPECT_FALSE(read_conv("01P1", "EA", "BOX"));
    EXPECT_EQ(conv_count(), 2);
}

TEST_F(UnitConversions, AConversionHeldByAnotherUserIsRefused) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    // Holds first the reverse and then the conversion itself. Either one must block the edit,
    // since saving writes both rows.
    for (const char* held : {"EA    BOX   ", "BOX   EA    "}) {
        const std::string key = std::string("01P1                  ") + held;
        with_row_locked(CONV_TABLE, key.c_str(), [&] {
            const std::string t = maintain("BOX", choose("EA") + "ENTER\n" + leave);
            EXPECT_NE(t.find("POPUP record_locked"), std::string::npos) << held << "\n" << t;
            // The refusal has to come before the first field is read, so that the clerk types
            // nothing that could not be saved. The script agrees: ENTER closes the pop-up and
            // leave starts from the to-unit entry.
            EXPECT_EQ(t.find("READ conv_details.conversion_factor"), std::string::npos) << held << "\n" << t;
        });
        EXPECT_EQ(conv_count(), 2);
    }
}

TEST_F(UnitConversions, LookUpsChooseTheProductAndTheToUnit) {
    put_pair("01P2", "BOX", "KG", '*', 3, 0, 0);
    // The product from the conversions held for BOX, the to-unit from the
    // units (BOX itself is not offered), then the new conversion abandoned.
    const std::string t = maintain("BOX", "F2\nF9\nF9\nF2\nDOWN\nF9\nF9\nF1\n" + std::string(leave));
    EXPECT_NE(t.find("product = \"P2\""), std::string::npos) << t;
    const size_t units = t.find("BROWSE \"Units of measure\"");
    ASSERT_NE(units, std::string::npos) << t;
    // Cuts out the browse page, from its title to the next KEY. BOX is the from-unit of the run
    // and may well stand elsewhere in the transcript, so searching all of it would prove nothing
    // about the list.
    const std::string page = t.substr(units, t.find("KEY", units) - units);
    EXPECT_EQ(page.find("BOX"), std::string::npos) << page;
    EXPECT_NE(page.find("EA"), std::string::npos) << page;
    EXPECT_NE(t.find("to_unit = \"EA\""), std::string::npos) << t;
    // The two rows are the pair put at the start; the abandoned conversion from BOX to EA added
    // none.
    EXPECT_EQ(conv_count(), 2);

    // The product from the stock records, the to-unit from the
    // conversions of that product.
    const std::string t2 = maintain("BOX", "=01\nENTER\n=P2\nF2\nDOWN\nF9\nF9\nF2\nF9\nF9\n=6\nF9\n" + std::string(leave));
    const auto forward = read_conv("01P2", "BOX", "KG");
    ASSERT_TRUE(forward) << t2;
    // This time the conversion chosen was on file with factor 3, so F9 saves a change to it.
    EXPECT_DOUBLE_EQ(forward->factor, 6);
}

TEST_F(UnitConversions, AFailedReverseWriteIsReportedAndTheConversionStays) {
    // Calls the session functions without the screens, because the other user's row has to arrive
    // between the locking and the save, a moment no script can reach.
    const auto r = in_process(
        [] {
            uconv_session s;
            // conv and reverse are two handles on the same table, one for each direction of the
            // pair.
            for (auto* h : {&s.tables.conv, &s.tables.reverse, &s.tables.units, &s.tables.stock}) {
                const char* table = h == &s.tables.units ? "stunitd.m" : h == &s.tables.stock ? "stock.m" : "stunitp.m";
                ASSERT_GE(uconv_open(table, true, h), 0);
            }
            field_set(s.from_unit, "BOX");
            field_set(s.warehouse, "01");
            field_set(s.product, "P1");
            field_set(s.to_unit, "EA");
            ASSERT_TRUE(uconv_lock_pair(s));
            // With neither row on file the locking still succeeds and records what it found. The
            // row put next makes that record out of date, which is the situation under test.
            EXPECT_TRUE(s.is_new);
            EXPECT_FALSE(s.reverse_exists);
            // Another user adds the reverse meanwhile.
            put_row(CONV_TABLE, conv("01P1", "EA", "BOX", '*', 1, 0, 0));
            s.conv.factor = 12;
            s.conv.conv_operator[0] = '*';
            // 1 reports the failed reverse. The first row was already written and is kept, as the
            // read after the run confirms; ENTER in the script closes the pop-up.
            EXPECT_EQ(uconv_save(s), 1);
            uconv_unlock_pair(s);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The key in the pop-up has EA before BOX, so it was the reverse that could not be written.
    EXPECT_NE(r.transcript.find("POPUP write_failed (\"01P1                  EA    BOX\""), std::string::npos)
        << r.transcript;
    const auto forward = read_conv("01P1", "BOX", "EA");
    ASSERT_TRUE(forward);
    EXPECT_DOUBLE_EQ(forward->factor, 12);
}

TEST_F(UnitConversions, DeletingAStockKeyRemovesAllItsRowsOnly) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    put_pair("01P1", "KG", "EA", '/', 2, 0, 0);
    // This pair differs from 01P1 in the product and the next one in the warehouse, so a
    // comparison of just one part of the stock key would delete too much. Of 8 rows, 4 remain.
    put_pair("01P2", "BOX", "EA", '*', 6, 0, 0);
    put_pair("02P1", "BOX", "EA", '*', 6, 0, 0);
    const auto r = in_process([] { EXPECT_EQ(uconv_delete_product("01P1"), 0); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(conv_count(), 4);
    EXPECT_FALSE(read_conv("01P1", "BOX", "EA"));
    EXPECT_FALSE(read_conv("01P1", "EA", "KG"));
    EXPECT_TRUE(read_conv("01P2", "EA", "BOX"));
    EXPECT_TRUE(read_conv("02P1", "BOX", "EA"));
}

// A row held by another process is waited for, a second between tries,
// and goes with the others once it is free.
TEST_F(UnitConversions, DeletingAStockKeyWaitsForAHeldRow) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    put_pair("01P1", "KG", "EA", '/', 2, 0, 0);
    // The pipe makes the order certain: the deletion starts after the other process has reported
    // that it holds the row.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A forked child shares the parent's open files and connections. Closing the database first
    // lets each process open company t1 for itself, so the lock belongs to the child alone.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        db_company_open("t1");
        std::string key = conv_key("01P1", "EA", "BOX");
        const int h = dbi_open(CONV_TABLE, 1, 0, 1);
        // The row is read for its lock, so no buffer is given. 'n' tells the parent that the lock
        // was not obtained.
        const char c = (h >= 0 && dbi_read(h, DBI_EQUAL, key.data(), 1, 1, nullptr, 0) >= 0) ? 'y' : 'n';
        // _exit ends the child without the exit handlers and buffered output it copied from the
        // test program.
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // With tries about a second apart, those near 0 and 1 second find the row held and the one
        // near 2 seconds finds it free.
        usleep(1500 * 1000);
        _exit(0);  // the lock goes with the process
    }
    // While the parent kept its own writing end open, the read below would hang if the child died
    // silently; closed, the read returns 0 and the assertion stops the case.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    db_company_open("t1");
    const auto started = std::chrono::steady_clock::now();
    const char* sleep_was = std::getenv("SLEEP");
    // Copies the value, because the pointer from getenv may no longer hold after unsetenv. It is
    // put back below for the cases that follow, and stays unset if it was not set before.
    const std::optional<std::string> kept = sleep_was ? std::optional<std::string>(sleep_was) : std::nullopt;
    unsetenv("SLEEP");  // the run waits a second between tries
    const auto r = in_process([] { EXPECT_EQ(uconv_delete_product("01P1"), 0); }, "");
    if (kept) setenv("SLEEP", kept->c_str(), 1);
    // Taken before waitpid, so the time the child still needs to end is not counted as waiting by
    // the deletion.
    const auto waited = std::chrono::steady_clock::now() - started;
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_EQ(conv_count(), 0);
}

// A run without a user gives up on a row that stays held, notes it in the
// run log, and erases the rest.
TEST_F(UnitConversions, ARunWithoutAUserGivesUpOnARowThatStaysHeld) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    put_pair("01P1", "KG", "EA", '/', 2, 0, 0);
    const std::string held = conv_key("01P1", "EA", "BOX");
    with_row_locked(CONV_TABLE, held.c_str(), [&] {
        const auto r = in_process([] {
            // The absence of a user lasts for this scope. It turns the endless wait of the case
            // before into a limited one that ends in LOCKED.
            const without_clerk nobody;
            EXPECT_EQ(uconv_delete_product("01P1"), LOCKED);
            // With nobody to see a pop-up, the log is where the key of the remaining row can be
            // found.
            const std::string log = slurp(runlog_path());
            EXPECT_NE(log.find("01P1                  EA    BOX"), std::string::npos) << log;
        });
        EXPECT_EQ(r.status, 0);
    });
    // Three of the four rows are gone although one was held, so this deletion does not stop at a
    // locked row. The deletion by unit, tested next, does.
    EXPECT_EQ(conv_count(), 1);
    EXPECT_TRUE(read_conv("01P1", "EA", "BOX"));
}

TEST_F(UnitConversions, DeletingAUnitLocksEverythingFirst) {
    // Six rows, four of them with BOX on one side; the pair between KG and EA must outlive every
    // step.
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    put_pair("01P2", "BOX", "EA", '*', 6, 0, 0);
    put_pair("01P1", "KG", "EA", '/', 2, 0, 0);

    // Nothing from the unit: nothing asked.
    auto r = in_process([] { EXPECT_EQ(uconv_delete_unit("PAL"), 0); }, "");
    EXPECT_EQ(r.status, 0) << r.transcript;

    // Declined.
    r = in_process([] { EXPECT_EQ(uconv_delete_unit("BOX"), -1); }, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPLIST\n  | F5 Delete every product conversion from and to BOX"), std::string::npos)
        << r.transcript;
    EXPECT_EQ(conv_count(), 6);

    // One row, then one reverse, held by another user: nothing deleted.
    for (const char* from_to : {"BOX   EA    ", "EA    BOX   "}) {
        const std::string key = std::string("01P2                  ") + from_to;
        with_row_locked(CONV_TABLE, key.c_str(), [&] {
            r = in_process([] { EXPECT_EQ(uconv_delete_unit("BOX"), -1); }, "F5\nENTER\n");
            EXPECT_EQ(r.status, 0) << r.transcript;
            EXPECT_NE(r.transcript.find("POPUP unit_conv_locked"), std::string::npos) << r.transcript;
        });
        EXPECT_EQ(conv_count(), 6) << from_to;
    }

    // A reverse that is missing also stops it.
    put_row(CONV_TABLE, conv("01P1", "BOX", "PK", '*', 1, 0, 0));
    r = in_process([] { EXPECT_EQ(uconv_delete_unit("BOX"), -1); }, "F5\nENTER\n");
    EXPECT_NE(r.transcript.find("POPUP unit_conv_locked (\"PK\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(conv_count(), 7);
    put_row(CONV_TABLE, conv("01P1", "PK", "BOX", '/', 1, 0, 0));

    // Confirmed: every conversion from and to BOX goes.
    r = in_process([] { EXPECT_EQ(uconv_delete_unit("BOX"), 0); }, "F5\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Of 8 rows, the 6 with BOX go: two each with EA for P1 and P2, and two with PK.
    EXPECT_EQ(conv_count(), 2);
    EXPECT_TRUE(read_conv("01P1", "KG", "EA"));
    EXPECT_TRUE(read_conv("01P1", "EA", "KG"));
}

TEST_F(UnitConversions, PrintsTheConversionsOfAUnit) {
    put_pair("01P1", "BOX", "EA", '*', 12, 5, 60);
    put_pair("01P2", "BOX", "KG", '/', 4, 0, 0);
    const std::filesystem::path spool = temp_company()->root() / "t1" / "spool";
    const auto r = in_process([] {
        int handle = -1;
        ASSERT_GE(spoolopn(4, "Unit conversions", &handle), 0);
        ASSERT_EQ(useprint("conv_details"), 0);
        const int h = dbi_open(CONV_TABLE, 0, 0, 0);
        // -1 comes back for a unit with rows to print and 0 for one that has none.
        EXPECT_EQ(uconv_print_unit(h, "BOX"), -1);
        EXPECT_EQ(uconv_print_unit(h, "PAL"), 0);
        dbi_close(h, 0);
        spoolcl(handle);
    });
    EXPECT_EQ(r.status, 0);
    std::string text;
    // Puts the text of every .txt file in the spool directory together, so the checks need not
    // know the name of the spooled file.
    for (const auto& e : std::filesystem::directory_iterator(spool))
        if (e.path().extension() == ".txt") text += slurp(e.path());
    // Returns the line from the first place where start occurs up to its end, or an empty string,
    // which the size checks below then catch.
    const auto line_of = [&](const char* start) {
        const size_t at = text.find(start);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string p1 = line_of("01P1");
    const std::string p2 = line_of("01P2");
    // The last column looked at starts at 64 and is 14 wide, so 78 characters are needed before
    // the cutting below can be relied on.
    ASSERT_GE(p1.size(), 78u) << text;
    ASSERT_GE(p2.size(), 78u) << text;
    // The layout checked is the to-unit at 23, the operator at 32 and three numbers 14 wide at 34,
    // 49 and 64. The numbers are padded, hence the trim.
    EXPECT_EQ(p1.substr(23, 6), "EA    ");
    EXPECT_EQ(p1[32], '*');
    EXPECT_EQ(trim(p1.substr(34, 14)), "12");
    EXPECT_EQ(trim(p1.substr(49, 14)), "5");
    EXPECT_EQ(trim(p1.substr(64, 14)), "60");
    EXPECT_EQ(p2.substr(23, 6), "KG    ");
    EXPECT_EQ(p2[32], '/');
    EXPECT_EQ(text.find("BOX"), std::string::npos) << text;  // only the rows from BOX, by their to-unit
}

}  // namespace
