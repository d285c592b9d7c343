/*
 * Exercises register checks, protocol numbering, the transfer of waiting VAT and the posting
 * summary against tables in a temporary company. Small writers put rows straight into the tables,
 * a test calls the function, and readers such as protocol_of and rows_of open the table afresh to
 * compare what was stored. Most register tests start from registers_fixture, whose last numbers
 * and dates the expected values are counted from. Calls that may show a pop-up run through
 * in_process with scripted keys and a transcript. The transfer tests also switch a project on
 * first and clear it at their end.
 */
#include "common/ledgers/vat_register/vat_registers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <cstring>
#include <vector>
#include <string>

#include "common/postings/sales_ledger_items/sales_ledger_items.h"
#include "common/ledgers/vat_analysis/vat_register.h"
#include "common/ledgers/vat_analysis/vat_register_list.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "tables/extensions_sales.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"
#include "tables/vat.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The normal register is left blank for a register of type 'N' and names the target for a waiting
// one, so W01 with "N01" sends its moved VAT to N01.
void put_register(const char* code, char type, const char* normal) {
    ceregs_row r{};
    field_set(r.register_, code);
    field_set(r.description, std::string("Register ") + code);
    r.type[0] = type;
    field_set(r.normal_register, normal);
    put_row("ce/ceregs.m", r);
}

// The date goes through datchk because the row keeps it as an integer, the form in which the tests
// later compare last_date.
void put_protocol(const char* code, const char* last, const char* date) {
    cevprot_row r{};
    field_set(r.register_, code);
    field_set(r.last_protocol, last);
    r.last_date = static_cast<int32_t>(datchk(date));
    put_row("ce/cevprot.m", r);
}

cevprot_row protocol_of(const char* code) {
    cevprot_row r{};
    const int h = dbi_open("ce/cevprot.m", 0, 0, 0);
    char key[8];
    // The key is the code padded to three characters, the width the register functions use, so a
    // shorter code would still find its row.
    std::snprintf(key, sizeof key, "%-3.3s", code);
    dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r);
    dbi_close(h, 0);
    return r;
}

// Sets the common starting point: waiting register W01 feeds normal register N01. N01 stands at 9,
// so its next number 0000000010 also carries a digit, and its last date of 10/03/24 is later than
// W01's 01/03/24. Many expectations are counted from these values, so changing one here shifts
// numbers and refusals throughout the tests.
void registers_fixture() {
    clear_table("ce/ceregs.m");
    clear_table("ce/cevprot.m");
    put_register("N01", 'N', "");
    put_register("W01", 'W', "N01");
    put_protocol("N01", "0000000009", "10/03/24");
    put_protocol("W01", "0000000005", "01/03/24");
    // VAT code S1 supplies the account VAT100, which the transfer test expects back in its summary
    // node.
    cevat_row code{};
    field_set(code.vat_code, "S1");
    code.rate = 20;
    field_set(code.nominal_account, "VAT100");
    put_row("ce/cevat.m", code);
    // Entries left by an earlier test would be counted by rows_of or collide with new keys, so the
    // three entry tables start empty.
    for (const char* t : {"ce/cevatrg.m", "ce/cevatrgi.m", "ce/cevatrge.m"}) clear_table(t);
}

TEST(VatRegisters, RegisterCodesAreCheckedByMode) {
    registers_fixture();
    struct code_case {
        const char* code;
        const char* mode;
        int valid;
        const char* popup;
    };
    // The same code gets a different answer by mode: blank passes in mode "" but not in "N", and
    // W01 exists yet fails in "N" because its type is 'W'.
    const code_case cases[] = {
        {"", "", -1, nullptr},  {"", "N", 0, "invalid_normal_reg"}, {"W01", "N", 0, "invalid_normal_reg"},
        {"N01", "N", -1, nullptr}, {"W01", "", -1, nullptr},       {"X99", "", 0, "invalid_reg"},
    };
    for (const code_case& c : cases) {
        // ENTER is scripted just for the cases that expect a pop-up, since the refusal waits for a
        // key. The message name is then looked for in the transcript.
        const child_result r = in_process([&c] { EXPECT_EQ(vatreg_validate(c.code, c.mode), c.valid); },
                                        c.popup ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << c.code << "/" << c.mode << r.transcript;
        if (c.popup) { EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript; }
    }
    // Starting from "?" shows that the function really writes its result; for the missing X99 that
    // result is three blanks, not an empty string.
    char normal[4] = "?";
    vatreg_normal_reg("W01", normal);
    EXPECT_STREQ(normal, "N01");
    vatreg_normal_reg("X99", normal);
    EXPECT_STREQ(normal, "   ");
    // The types argument is a set of letters: 'W' is found in "NW" but not in "N". A blank code
    // depends on blank_ok alone, here 1 and then 0.
    EXPECT_EQ(vatreg_allowed("W01", nullptr, 0, "NW"), 1);
    EXPECT_EQ(vatreg_allowed("W01", nullptr, 0, "N"), 0);
    EXPECT_EQ(vatreg_allowed("", nullptr, 1, "N"), 1);
    EXPECT_EQ(vatreg_allowed("", nullptr, 0, ""), 0);
}

TEST(VatRegisters, ProtocolNumbersCarryOverTheirDigits) {
    struct step {
        const char* before;
        const char* after;
    };
    // In the last step the trailing B is skipped, 9 becomes 0 and carries into the 0 before it,
    // giving A00000010B. Letters keep their place, and ten nines wrap to zeros without growing the
    // number.
    const step steps[] = {{"0000000009", "0000000010"},
                          {"9999999999", "0000000000"},
                          {"0000000199", "0000000200"},
                          {"A00000009B", "A00000010B"}};
    for (const step& s : steps) {
        // The increment works in place, so each literal is copied into a buffer of ten characters
        // and the terminator.
        char number[11];
        std::snprintf(number, sizeof number, "%s", s.before);
        vatreg_protocol_increment(number);
        EXPECT_STREQ(number, s.after) << s.before;
    }
}

TEST(VatRegisters, ADateBeforeTheLastProtocolIsRefusedAndChangesNothing) {
    registers_fixture();
    // The marker text proves that a refusal leaves the caller's buffer alone as well as the stored
    // row.
    char out[11] = "untouched";
    EXPECT_EQ(vatreg_next_protocol(out, "N01", "09/03/24", 1), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_STREQ(protocol_of("N01").last_protocol, "0000000009");
    char shown[9] = {};
    // This asks the same question without taking a number, and reports the date that stood in the
    // way.
    EXPECT_EQ(vatreg_date_ok("", "N01", "09/03/24", shown), 0);
    EXPECT_STREQ(shown, "10/03/24");
    EXPECT_EQ(vatreg_date_ok("", "N01", "10/03/24", shown), 1);
    // The same date is accepted; without refusing, an earlier one too.
    EXPECT_EQ(vatreg_next_protocol(out, "N01", "10/03/24", 1), 1);
    EXPECT_STREQ(out, "0000000010");
    // With refusal off the last date moves back to 01/01/24. The later check of both registers
    // therefore uses 15/12/23, which lies before N01's new date as well as W01's.
    EXPECT_EQ(vatreg_next_protocol(out, "N01", "01/01/24", 0), 1);
    EXPECT_STREQ(out, "0000000011");
    EXPECT_STREQ(protocol_of("N01").last_protocol, "0000000011");
    EXPECT_EQ(protocol_of("N01").last_date, datchk("01/01/24"));
    // A register that does not exist numbers nothing and blanks the number.
    std::snprintf(out, sizeof out, "0000000042");
    // A missing register counts as success with ten blanks in out, so a caller can't take a return
    // of 1 as proof that a number was given.
    EXPECT_EQ(vatreg_next_protocol(out, "X99", "10/03/24", 1), 1);
    EXPECT_STREQ(out, "          ");
    // A register without its protocol row refuses.
    put_register("N02", 'N', "");
    EXPECT_EQ(vatreg_next_protocol(out, "N02", "10/03/24", 1), 0);
    // Two registers at once: both numbers or neither.
    char a[11] = {}, b[11] = {};
    // W01 is read back to show that the refusal left it at 5. The accepted call that follows
    // yields 6, and 12 for N01 after the two single numbers.
    EXPECT_EQ(vatreg_next_protocols(a, b, "N01", "W01", "15/12/23", 1), 0);
    EXPECT_STREQ(protocol_of("W01").last_protocol, "0000000005");
    EXPECT_EQ(vatreg_next_protocols(a, b, "N01", "W01", "10/03/24", 0), 1);
    EXPECT_STREQ(a, "0000000012");
    EXPECT_STREQ(b, "0000000006");
    // Unlike the single call, the paired one fails when a register does not exist.
    EXPECT_EQ(vatreg_next_protocols(a, b, "N01", "X99", "10/03/24", 0), 0);
}

TEST(VatRegisters, TwoProcessesNumberingOneRegisterNeverShareANumber) {
    registers_fixture();
    const std::filesystem::path dir = company->root();
    // Each process writes the numbers it got to a file of its own, so the two lists can be
    // compared once both have ended. A failed call ends the worker with 1.
    at_once(2, [&dir](int p) {
        std::ofstream out(dir / ("numbers_" + std::to_string(p) + ".txt"));
        for (int i = 0; i < 25; ++i) {
            char number[11] = {};
            if (!vatreg_next_protocol(number, "N01", "10/03/24", 1)) return 1;
            out << number << "\n";
        }
        return 0;
    });
    std::set<std::string> seen;
    for (int p = 0; p < 2; ++p) {
        std::ifstream in(dir / ("numbers_" + std::to_string(p) + ".txt"));
        for (std::string line; std::getline(in, line);) EXPECT_TRUE(seen.insert(line).second) << line;
    }
    // Fifty distinct numbers and a last number of 59, counted from 9, together show that no number
    // was given twice and none was skipped.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_STREQ(protocol_of("N01").last_protocol, "0000000059");
}

TEST(VatRegisters, AHeldProtocolRowIsWaitedForAndThenLeftAlone) {
    registers_fixture();
    setenv("SLEEP", "1", 1);
    with_row_locked("ce/cevprot.m", "N01", [] {
        char number[11] = "unchanged";
        EXPECT_EQ(vatreg_next_protocol(number, "N01", "10/03/24", 1), 0);
        // A return of 0 also stands for an earlier date or a missing row, so errcode is what
        // identifies the lock as the cause.
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_STREQ(number, "unchanged");
    });
    // The setting belongs to the whole process and would otherwise carry over into the tests that
    // follow.
    unsetenv("SLEEP");
    EXPECT_STREQ(protocol_of("N01").last_protocol, "0000000009");
}

// A waiting entry of register W01 for invoice INV0001 of C100: VAT 20 of
// which 20 still waits, and the item it belongs to.
void put_waiting_entry(const char* type, double vat) {
    cevatrg_row r{};
    char head[55];
    // The widths add up to 54: 4 for year and period, 8, 3 for the VAT code, 2 for the ledger,
    // then 3, 10, 8, 3, 3 and 10. They are copied over the start of the row without the
    // terminator, so a changed width shifts every later key part.
    std::snprintf(head, sizeof head, "2403%-8.8sS1 SL%-3.3s%-10.10s%-8.8s%-3.3s%-3.3s%-10.10s", "t1", type, "INV0001",
                  "C100", "", "W01", "0000000005");
    std::memcpy(&r, head, 54);
    // The net amount is five times the VAT to agree with the rate: 100 at 20 percent gives 20.
    r.base_net = r.net_amount = vat * 5;
    r.base_vat = r.vat_amount = vat;
    r.rate = 20;
    r.exchange_rate = 1;
    // Waiting and initial amounts start equal, meaning nothing has moved yet. Transfers lower the
    // waiting pair, while the initial pair stays as the basis for later shares.
    r.waiting1 = r.initial1 = vat;
    r.waiting2 = r.initial2 = vat;
    std::memcpy(r.normal_register, "N01", 3);
    put_row("ce/cevatrg.m", r);
}

// Holds the item row together with its extension bytes, because vatreg_post takes them as two
// separate pointers; both must outlive the call.
struct paid_item {
    slitem_row row{};
    char ext[187] = {};
};

paid_item item(const char* type, double amount, double outstanding) {
    paid_item p;
    field_pad(p.row.account, sizeof p.row.account, "C100");
    field_pad(p.row.reference, sizeof p.row.reference, "INV0001");
    field_set(p.row.item_type, type);
    field_set(p.row.year, "2024");
    field_set(p.row.period, "03");
    p.row.currency_amount = amount;
    p.row.outstanding_currency = outstanding;
    // Register and protocol must match those in put_waiting_entry, as the transfer finds its
    // entries by this pair.
    std::memcpy(p.ext, "W01", 3);
    std::memcpy(p.ext + 6, "0000000005", 10);
    return p;
}

// The rows of the register of one register code, in key order.
std::vector<cevatrg_row> rows_of(const char* register_code) {
    std::vector<cevatrg_row> rows;
    const int h = dbi_open("ce/cevatrg.m", 0, 0, 0);
    cevatrg_row r{};
    // The zeroed key starts the walk at the front of the table, and a negative status ends it. All
    // rows are read, and the register is compared with the first three bytes of protocol, where
    // code and number are stored together.
    char key[128] = {};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0)
        if (std::strncmp(r.protocol, register_code, 3) == 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// One payment and its expected outcome. A moved value of -1 means that no new entry may exist, and
// a summary of 0 means that the list stays empty.
struct post_case {
    const char* name;
    const char* type;
    const char* mode;
    double payment;
    double outstanding;
    int effect;
    double moved;      // into the new entry of N01
    double left;       // still waiting on the W01 entry
    double summary;    // the summary's amount of S1
};

TEST(VatRegisters, WaitingVatMovesToTheNormalRegisterByMode) {
    // The item amounts to 120 with 20 waiting, so a part payment of 60 moves 60 / 120 * 20 = 10. A
    // payment of 30 that clears the outstanding 30 moves the whole 20, not its share of 5, so
    // nothing stays behind waiting.
    const post_case cases[] = {
        {"part pays half of the initial VAT", "INV", "PART", 60, 120, 1, 10, 10, 10},
        {"the clearing payment moves all that waits", "INV", "PART", 30, 30, 1, 20, 0, 20},
        {"END with a part payment moves nothing", "INV", "END", 60, 120, 0, -1, 20, 0},
        {"END with the clearing payment", "INV", "END", 120, 120, 1, 20, 0, 20},
        {"ALL moves everything", "INV", "ALL", 10, 120, 1, 20, 0, 20},
        {"ALL without a payment moves nothing", "INV", "ALL", 0, 120, 0, -1, 20, 0},
        {"a credit note reaches the summary reversed", "CRN", "PART", 60, 120, 1, 10, 10, -10},
    };
    set_projects({"DA0370"});
    for (const post_case& c : cases) {
        // Rebuilding the tables for each case puts N01 back to 9, which is why every new entry is
        // expected under number 0000000010.
        registers_fixture();
        put_waiting_entry(c.type, 20);
        const child_result r = in_process([&c] {
            const paid_item p = item(c.type, 120, c.outstanding);
            ll_list summary{};
            vatreg_summary_create(&summary);
            // The value -1 is none of the result codes, so a result left unset would show up.
            int result = -1;
            EXPECT_EQ(vatreg_post(&p.row, c.payment, "INV0001", c.mode, "C100", "", "SL", 2, 2, 1, "15/03/24", "03",
                                  "2024", "VATPEND", "NONE", &result, &summary, p.ext, "paid"),
                      c.effect)
                << c.name;
            EXPECT_EQ(result, VATREG_POST_OK) << c.name;
            vatreg_summary_node node{};
            const bool any = ll_read0(&summary, 'F', &node);
            EXPECT_EQ(any, c.summary != 0) << c.name;
            if (any) {
                EXPECT_DOUBLE_EQ(node.moved1, c.summary) << c.name;
                // The transfer account is the default passed to the call, whereas the VAT account
                // comes from the row of code S1.
                EXPECT_STREQ(node.transfer_account, "VATPEND");
                EXPECT_STREQ(node.vat_account, "VAT100");
            }
            ll_destroy(&summary);
        });
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        const auto waiting = rows_of("W01");
        // The old entry stays on file even when its waiting amount reaches 0, and its initial
        // amount is still 20.
        ASSERT_EQ(waiting.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(waiting[0].waiting1, c.left) << c.name;
        EXPECT_DOUBLE_EQ(waiting[0].initial1, 20) << c.name;
        const auto moved = rows_of("N01");
        if (c.moved < 0) {
            EXPECT_TRUE(moved.empty()) << c.name;
            // The number is taken once something moves, so a payment without effect leaves no gap
            // in N01's numbering.
            EXPECT_STREQ(protocol_of("N01").last_protocol, "0000000009") << c.name;
            continue;
        }
        ASSERT_EQ(moved.size(), 1u) << c.name;
        const cevatrg_row& m = moved[0];
        EXPECT_EQ(std::string(m.protocol, 13), "N010000000010") << c.name;
        EXPECT_EQ(std::string(m.head_date, 4), "2403") << c.name;
        EXPECT_DOUBLE_EQ(m.waiting1, c.moved) << c.name;
        // The entry's VAT amount follows the payment's share even where more is moved: ALL with a
        // payment of 10 moves 20 but records 10 / 120 * 20, about 1.67. The tolerance covers
        // rounding to two decimals.
        EXPECT_NEAR(m.vat_amount, std::fabs(c.payment / 120 * 20), 0.005) << c.name;
        // The new entry points back to the register and protocol it came from, which keeps the two
        // entries linked.
        EXPECT_EQ(std::string(m.other_register, 3), "W01") << c.name;
        EXPECT_EQ(std::string(m.other_protocol, 10), "0000000005") << c.name;
        EXPECT_EQ(m.normal_flag, 'N') << c.name;
    }
    set_projects({});
}

TEST(VatRegisters, AnEarlierPaymentDateStopsTheMoveBeforeAnythingIsWritten) {
    set_projects({"DA0370"});
    registers_fixture();
    put_waiting_entry("INV", 20);
    const child_result r = in_process([] {
        const paid_item p = item("INV", 120, 120);
        int result = -1;
        // 01/03/24 equals W01's last date but lies before N01's 10/03/24, so it is the normal
        // register's date that refuses the move.
        EXPECT_EQ(vatreg_post(&p.row, 120, "INV0001", "ALL", "C100", "", "SL", 2, 2, 1, "01/03/24", "03", "2024",
                              "VATPEND", "NONE", &result, nullptr, p.ext, "paid"),
                  0);
        EXPECT_EQ(result, VATREG_POST_DATE_REFUSED);
        // Mode NONE does nothing at all.
        EXPECT_EQ(vatreg_post(&p.row, 120, "INV0001", "NONE", "C100", "", "SL", 2, 2, 1, "15/03/24", "03", "2024",
                              "VATPEND", "NONE", &result, nullptr, p.ext, "paid"),
                  0);
        // The variable still holds the refusal from the call before, so this also shows that mode
        // NONE sets the result.
        EXPECT_EQ(result, VATREG_POST_OK);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(rows_of("W01")[0].waiting1, 20);
    EXPECT_TRUE(rows_of("N01").empty());
    set_projects({});
}

TEST(VatRegisters, ARegisterRowThatCannotBeWrittenIsReportedToTheCaller) {
    set_projects({"DA0370"});
    registers_fixture();
    put_waiting_entry("INV", 20);
    // The row the move would write is on file already.
    cevatrg_row taken{};
    char head[55];
    // The collision depends on every key part matching what the move will build, including
    // 0000000010 as the number after the fixture's 9. Changing the fixture's last number or the
    // payment's period would let the write succeed.
    std::snprintf(head, sizeof head, "2403%-8.8sS1 SLINV%-10.10s%-8.8s%-3.3s%-3.3s%-10.10s", "t1", "INV0001", "C100",
                  "", "N01", "0000000010");
    std::memcpy(&taken, head, 54);
    put_row("ce/cevatrg.m", taken);
    const child_result r = in_process(
        [] {
            const paid_item p = item("INV", 120, 120);
            int result = -1;
            EXPECT_EQ(vatreg_post(&p.row, 120, "INV0001", "ALL", "C100", "", "SL", 2, 2, 1, "15/03/24", "03",
                                  "2024", "VATPEND", "NONE", &result, nullptr, p.ext, "paid"),
                      0);
            EXPECT_EQ(result, VATREG_POST_WRITE_FAILED);
        },
        "ENTER\n");
    // ENTER answers the message about the failed write. The return of 0 alone looks like "nothing
    // moved", so the result code is what tells the caller to abort.
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("vat_reg_not_updated"), std::string::npos) << r.transcript;
    set_projects({});
}

TEST(VatRegisters, ACompensationItemMovesItsShareOfTheDocumentsWaitingVat) {
    set_projects({"DA0370"});
    registers_fixture();
    put_waiting_entry("INV", 20);
    clear_table("ce/cecpvat.m");
    cecpvat_row comp{};
    // Reference, VAT code and ledger form the key and are copied blank-padded to 10, 3 and 2
    // characters. The source fields name the invoice whose waiting VAT is to be moved.
    std::memcpy(comp.reference, "COP0001   ", 10);
    std::memcpy(comp.vat_code, "S1 ", 3);
    std::memcpy(comp.ledger, "SL", 2);
    field_set(comp.source_reference, "INV0001");
    field_set(comp.source_type, "INV");
    comp.initial1 = comp.waiting1 = 20;
    comp.initial2 = comp.waiting2 = 20;
    put_row("ce/cecpvat.m", comp);
    const child_result r = in_process([] {
        paid_item p = item("COP", 120, 120);
        field_pad(p.row.reference, sizeof p.row.reference, "COP0001");
        int result = -1;
        // Half of the compensation is paid, 60 of 120, so 10 of the 20 moves. The register entry
        // and the compensation row must both drop to 10, or a later payment would start from
        // differing amounts.
        EXPECT_EQ(vatreg_post(&p.row, 60, "COP0001", "PART", "C100", "", "SL", 2, 2, 1, "15/03/24", "03", "2024",
                              "VATPEND", "NONE", &result, nullptr, p.ext, "paid"),
                  1);
        EXPECT_EQ(result, VATREG_POST_OK);
        // Another compensation reference has no row: nothing moves.
        EXPECT_EQ(vatreg_post(&p.row, 60, "COP0002", "PART", "C100", "", "SL", 2, 2, 1, "15/03/24", "03", "2024",
                              "VATPEND", "NONE", &result, nullptr, p.ext, "paid"),
                  0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(rows_of("W01")[0].waiting1, 10);
    const auto moved = rows_of("N01");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(moved[0].waiting1, 10);
    const int h = dbi_open("ce/cecpvat.m", 0, 0, 0);
    cecpvat_row after{};
    char key[64] = "COP0001   S1 SL";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &after, sizeof after), 0);
    dbi_close(h, 0);
    EXPECT_DOUBLE_EQ(after.waiting1, 10);
    EXPECT_DOUBLE_EQ(after.initial1, 20);
    set_projects({});
}

// A waiting entry of register W01 for invoice INV0001 of C100, its item,
// and the compensation document CMP0001 that settles it.
void compensation_fixture() {
    set_projects({"DA0370"});
    registers_fixture();
    put_waiting_entry("INV", 20);
    clear_table("sl/slitem.m");
    clear_table("sl/slitemg.m");
    clear_table("sl/slxrefr.m");
    paid_item p = item("INV", 120, 120);
    field_set(p.row.status, "O");
    put_row("sl/slitem.m", p.row);
    slitemg_row ext{};
    // The extension is keyed by account and reference padded to 8 and 10 characters, matching the
    // item row above, and carries the register and protocol that lead to the waiting entry.
    std::snprintf(ext.base_key, sizeof ext.base_key, "%-8.8s%-10.10s", "C100", "INV0001");
    field_set(ext.vat_register, "W01");
    field_set(ext.vat_protocol, "0000000005");
    put_row("sl/slitemg.m", ext);
    // The compensation document settles the invoice; a payment row of the
    // same document is not a compensation.
    slxref_source s{};
    std::snprintf(s.customer, sizeof s.customer, "C100");
    std::snprintf(s.invoice, sizeof s.invoice, "CMP0001");
    std::snprintf(s.item_reference, sizeof s.item_reference, "INV0001");
    std::snprintf(s.date, sizeof s.date, "15/03/24");
    std::snprintf(s.further2, sizeof s.further2, "COP");
    slxrefr_row row{};
    slxref_build(s, &row, 1);
    put_row("sl/slxrefr.m", row);
    // Everything but the type is kept from the first row, so the type alone must keep this row
    // from delivering the invoice a second time.
    std::snprintf(s.further2, sizeof s.further2, "PAY");
    slxref_build(s, &row, 2);
    put_row("sl/slxrefr.m", row);
}

TEST(VatRegisters, ACompensationMovesTheWaitingVatOfTheItemsItSettles) {
    compensation_fixture();
    const child_result r = in_process([] {
        vatreg_found_item found{};
        EXPECT_EQ(vatreg_find_item("SL", "C100", "CMP0001", 240, &found), 1);
        EXPECT_STREQ(found.reference, "INV0001");
        EXPECT_STREQ(found.register_code, "W01");
        EXPECT_STREQ(found.protocol, "0000000005");
        // The invoice's 120 against the document's 240 gives 0.5.
        EXPECT_DOUBLE_EQ(found.ratio, 0.5);
        EXPECT_EQ(vatreg_find_item("SL", "C100", "CMP0001", 240, &found), 0);
        EXPECT_EQ(vatreg_post_document("SL", "C100", "CMP0001", 240, "NONE", 2, 2, "15/03/24", "03", "2024", "x"), 0);
        // The search above has already run to its end, yet the invoice must be found again here.
        // The whole 20 moves although the ratio is 0.5, because mode ALL takes everything that
        // waits.
        EXPECT_EQ(vatreg_post_document("SL", "C100", "CMP0001", 240, "ALL", 2, 2, "15/03/24", "03", "2024", "x"), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(rows_of("W01")[0].waiting1, 0);
    const auto moved = rows_of("N01");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(moved[0].waiting1, 20);
    EXPECT_EQ(std::string(moved[0].protocol, 13), "N010000000010");
    set_projects({});
}

TEST(VatRegisters, TheSummaryBecomesTwoPostingRowsPerCode) {
    ll_list summary{};
    ll_list rows{};
    vatreg_summary_create(&summary);
    vatreg_nl_rows_create(&rows);
    // Both calls use code S1, so they gather in one node: 10 + 5 = 15 and 12 + 6 = 18.
    vatreg_summary_add(&summary, "S1", 10, 12, "VATPEND", "VAT100", "");
    vatreg_summary_add(&summary, "S1", 5, 6, "VATPEND", "VAT100", "");
    vatreg_nl_summary(&rows, &summary, "2024", "03", "15/03/24", "", "*", 1, "PAY001");
    EXPECT_EQ(summary.count, 0);
    ASSERT_EQ(rows.count, 2);
    vatreg_nl_row row{};
    ll_read0(&rows, 'F', &row);
    // The rows come back in key order, so 'N' precedes 'P'. The account is padded to 16 characters
    // and the reference to 10, and rows merge only when the whole key agrees.
    EXPECT_EQ(std::string(row.key), "NS1 VATPEND         202403PAY001    ");
    EXPECT_DOUBLE_EQ(row.amount1, 15);
    EXPECT_DOUBLE_EQ(row.amount2, 18);
    ll_read0(&rows, 'N', &row);
    EXPECT_EQ(std::string(row.key), "PS1 VAT100          202403PAY001    ");
    EXPECT_DOUBLE_EQ(row.amount1, -15);
    // A second summary of the same key adds into the rows.
    vatreg_summary_add(&summary, "S1", 1, 1, "VATPEND", "VAT100", "");
    vatreg_nl_summary(&rows, &summary, "2024", "03", "15/03/24", "", "*", 1, "PAY001");
    EXPECT_EQ(rows.count, 2);
    ll_read0(&rows, 'F', &row);
    EXPECT_DOUBLE_EQ(row.amount1, 16);
    ll_destroy(&summary);
    ll_destroy(&rows);
}

TEST(VatRegisters, ModeLetterDMovesWithinTheRegisterAndKeepsTheDocumentsShare) {
    compensation_fixture();
    // With no compensation row on file, the call has to make one itself.
    clear_table("ce/cecpvat.m");
    const child_result r = in_process([] {
        // Period 04 differs from the waiting entry's 03, so the moved entry is told apart from the
        // old one although both share register and protocol.
        EXPECT_EQ(vatreg_post_document("SL", "C100", "CMP0001", 240, "D", 2, 2, "15/03/24", "04", "2024", "x"), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // No number of the normal register is taken; the moved entry stays in
    // W01 under its protocol, flagged 'P', in the given period.
    EXPECT_EQ(std::string(field_text(protocol_of("N01").last_protocol)), "0000000009");
    EXPECT_TRUE(rows_of("N01").empty());
    const auto rows = rows_of("W01");
    ASSERT_EQ(rows.size(), 2u);
    // The entries are recognised by their flag rather than their position, and the count makes
    // sure that exactly one of the two is the moved entry.
    int flagged = 0;
    for (const cevatrg_row& row : rows) {
        EXPECT_EQ(std::string(row.protocol, 13), "W010000000005");
        vat_register_entry e{};
        vatreg_key_unpack(&e, row, nullptr);
        if (e.normal_flag == 'P') {
            ++flagged;
            EXPECT_EQ(std::string(e.period), "04");
            EXPECT_DOUBLE_EQ(row.waiting1, 20);
        } else {
            EXPECT_DOUBLE_EQ(row.waiting1, 0);
        }
    }
    EXPECT_EQ(flagged, 1);
    // The document's compensation row of the code holds what moved.
    const int h = dbi_open("ce/cecpvat.m", 0, 0, 0);
    cecpvat_row comp{};
    // The key is the settling document, not the invoice, followed by VAT code and ledger. The
    // invoice appears as the row's source reference.
    char key[64] = "CMP0001   S1 SL";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &comp, sizeof comp), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(field_text(comp.source_reference)), "INV0001");
    EXPECT_DOUBLE_EQ(comp.initial1, 20);
    EXPECT_DOUBLE_EQ(comp.waiting1, 20);
    set_projects({});
}

}  // namespace
