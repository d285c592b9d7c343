// The EC data of customers and suppliers on their pop-up form, on a
// temporary company under the script driver.
#include "common/tax/ec_trade/ec_party.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

constexpr int FILE_SLCUSTE = 29;

class EcParty : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "SL_INSTAL", "YES");
        set_key("c1", "NONECSTATE", "XX");
    }
};

// The fields of a customer's stored row, as "registration state/number
// state terms nature transport".
std::string stored_customer(const char* account) {
    std::array<char, 64> row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", account);
    if (!FileRead(FILE_SLCUSTE, 1, 'D', 1, key, 0, row.data(), 0)) return "missing";
    auto at = [&](int off, size_t w) { return std::string(rtrim(field_text(row.data() + off, w))); };
    return at(41, 3) + "/" + at(10, 15) + " " + at(45, 3) + " " + at(49, 3) + " " + at(53, 2) + " " + at(56, 1);
}

TEST_F(EcParty, NothingWithoutEcTrade) {
    for (const char* module : {"SL_INSTAL", "ST_INSTAL", "PL_INSTAL"}) set_key("c1", module, "NO");
    const child_run run = in_process([] {
        open_company("c1");
        note("r", ec_party_screen("C001", 0, 1, ""));
    });
    EXPECT_EQ(child_value(run.out, "r"), "0");
    EXPECT_EQ(run.transcript.find("FORM"), std::string::npos) << run.transcript;
}

TEST_F(EcParty, EditChecksTheRegistrationAndSaves) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // A registration state without its number is refused, then the
            // number is given and the row written; a second edit rewrites.
            note("first", ec_party_screen("C'01", 0, 0, ""));
            note("stored", stored_customer("C'01"));
            note("second", ec_party_screen("C'01", 0, 0, ""));
            note("stored2", stored_customer("C'01"));
            note("left", ec_party_screen("C'01", 0, 0, ""));
            note("stored3", stored_customer("C'01"));
            note("outside", ec_party_screen("C002", 0, 0, ""));
            note("stored4", stored_customer("C002"));
        },
        // first: state GB without number, F9 refused; number, F9 saved
        // after the warning that GB is not the arrival state
        "=GB\nENTER\nENTER\n=FR\nENTER\n=EXW\nENTER\n=11\nENTER\n=3\nF9\nENTER\n"
        "ENTER\n=GB123'4\nF9\nENTER\n"
        // second: another transport, F9
        "DOWN\nDOWN\nDOWN\nDOWN\nDOWN\n=1\nF9\nENTER\n"
        // left without saving
        "DOWN\nDOWN\nDOWN\nDOWN\nDOWN\n=9\nF1\n"
        // a registration outside the EC takes no number
        "=XX\nENTER\n=N1\nF9\nENTER\nF1\n");
    EXPECT_EQ(child_value(run.out, "first"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "stored"), "GB/GB123'4 FR EXW 11 3");
    EXPECT_EQ(child_value(run.out, "second"), "-1");
    EXPECT_EQ(child_value(run.out, "stored2"), "GB/GB123'4 FR EXW 11 1");
    EXPECT_EQ(child_value(run.out, "left"), "0");
    EXPECT_EQ(child_value(run.out, "stored3"), "GB/GB123'4 FR EXW 11 1");
    EXPECT_EQ(child_value(run.out, "outside"), "0");
    EXPECT_EQ(child_value(run.out, "stored4"), "missing");
    EXPECT_EQ(count_lines(run.transcript, "POPUP ec_both_vatreg_flds"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP arrival_state_diff"), 2);
    EXPECT_EQ(count_lines(run.transcript, "POPUP ec_not_vatreg_nonec"), 1);
}

TEST_F(EcParty, SupplierShownWithoutRegistration) {
    set_key("c1", "PL_INSTAL", "YES");
    make_company("c2");
    std::string other(64, '\0');
    std::snprintf(other.data(), 10, "S001");
    std::snprintf(other.data() + 45, 4, "IT");
    put_rows("c2", "pl/plsuppe.m", {other});
    // In a child: the catalogue keeps the other company's table it opened
    // for the rest of the process, and each test's companies are in a root
    // of their own.
    const child_run run = in_child(
        [] {
            open_company("c1");
            std::array<char, 64> row{};
            std::snprintf(row.data(), 10, "S001");
            std::snprintf(row.data() + 10, 16, "DE999");
            std::snprintf(row.data() + 45, 4, "DE");
            FileWrite(31, 2, row.data(), 0);
            note("r", ec_party_screen("S001", 1, 1, ""));
            note("missing", ec_party_screen("S002", 1, 1, ""));
            note("other_company", ec_party_screen("S001", 1, 1, "c2"));
            note("own_again", ec_party_screen("S001", 1, 1, ""));
        },
        "F1\nF1\nF1\nF1\n");
    EXPECT_EQ(child_value(run.out, "r"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "missing"), "-1");
    EXPECT_EQ(run.transcript.find("DE999"), std::string::npos) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "EC_state = \"DE\""), 2) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "EC_state = \"IT\""), 1);
    EXPECT_EQ(child_value(run.out, "other_company"), "-1");
    EXPECT_NE(run.transcript.find("Despatch state"), std::string::npos);
}

TEST_F(EcParty, F5DeletesAStoredRowAfterConfirmation) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            std::array<char, 64> row{};
            std::snprintf(row.data(), 10, "C001");
            std::snprintf(row.data() + 45, 4, "FR");
            FileWrite(FILE_SLCUSTE, 2, row.data(), 0);
            note("declined", ec_party_screen("C001", 0, 0, ""));
            note("kept", stored_customer("C001"));
            note("deleted", ec_party_screen("C001", 0, 0, ""));
            note("gone", stored_customer("C001"));
            note("new", ec_party_screen("C009", 0, 0, ""));
        },
        // declined, then left; confirmed; F5 on a party without a row does nothing
        "F5\nF1\nF1\nF5\nF9\nF5\nF1\n");
    EXPECT_EQ(child_value(run.out, "declined"), "0") << run.transcript;
    EXPECT_EQ(child_value(run.out, "kept"), "/ FR   ");
    EXPECT_EQ(child_value(run.out, "deleted"), "0");
    EXPECT_EQ(child_value(run.out, "gone"), "missing");
    EXPECT_EQ(child_value(run.out, "new"), "0");
    EXPECT_EQ(count_lines(run.transcript, "CONFIRM"), 2);
    EXPECT_NE(run.transcript.find("F5 Delete"), std::string::npos);
}

}  // namespace
