// Member states, own VAT registrations and VAT number checks, with and
// without the member-state file, on a temporary company.
#include "common/tax/ec_trade/ec_states.h"

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/services/services_test_support.h"
#include "tables/ec_trade.h"

namespace {

// Builds one member-state row as raw bytes, with the state code and the country code given apart
// because each has its own key.
std::string member(const char* state, const char* country, char ec, const char* number) {
    ecvreg_row r{};
    field_set(r.state, state);
    field_set(r.intra_country, country);
    field_set(r.description, std::string("State ") + state);
    r.ec_country = ec;
    field_set(r.vat_reg_no, number);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The data tells the sources apart. GB is GB999 in the member-state file but GB111 in the system
// keys, so the number shows which one answered. FR has the country code F1, so a look-up by the
// wrong key misses. CH has a number although it is marked outside the EC, and the marks come in
// both cases of letter.
class EcStates : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "SL_INSTAL", "YES");
        set_key("c1", "ECSTATE", "GB");
        set_key("c1", "NONECSTATE", "XN");
        set_key("c1", "VATREGGB ", "GB111");
        put_rows("c1", "ce/ecvreg.m",
                 {member("GB", "GB", 'Y', "GB999"), member("FR", "F1", 'y', "FR222"), member("CH", "CH", 'n', "CH333")});
    }
};

TEST_F(EcStates, StateAndCountryChecks) {
    struct state_case {
        const char* state;
        bool messages;
        bool must_be_ec;
        bool valid;
        const char* popup;  // the pop-up shown, "" none
    };
    // XX is missing from the file and CH is marked n, so the two refusals have different pop-ups.
    // CH passes once must_be_ec is off, and the second XX is refused in silence.
    const state_case cases[] = {
        {"XX", true, false, false, "POPUP invalid_state"},
        {"XX", false, false, false, ""},
        {"CH", true, true, false, "POPUP not_ecstate"},
        {"CH", true, false, true, ""},
        {"FR", true, true, true, ""},
        {"GB", false, true, true, ""},
    };
    for (const state_case& c : cases) {
        // Each case has a child of its own, so the pop-ups counted in its transcript are its own.
        const child_run run = in_process([&] {
            open_company("c1");
            note("r", ec_state_check(c.state, c.messages, c.must_be_ec) ? 1L : 0L);
        }, "ENTER\n");
        SCOPED_TRACE(c.state);
        EXPECT_EQ(child_value(run.out, "r"), c.valid ? "1" : "0") << run.transcript;
        const int expected = c.popup[0] ? 1 : 0;
        EXPECT_EQ(count_lines(run.transcript, "POPUP"), expected) << run.transcript;
        // The pop-up must also name the state asked for; with no pop-up expected, the count is 0.
        EXPECT_EQ(count_lines(run.transcript, std::string(c.popup) + " (\"" + c.state + "\")"), expected);
    }
    // F1 is found as a country code, while FR is only a state code and is refused. ZZ is refused
    // without messages, so one pop-up in all is expected.
    const child_run run = in_process([] {
        open_company("c1");
        note("f1", ec_country_check("F1", true) ? 1L : 0L);
        note("fr", ec_country_check("FR", true) ? 1L : 0L);
        note("quiet", ec_country_check("ZZ", false) ? 1L : 0L);
    }, "ENTER\n");
    EXPECT_EQ(child_value(run.out, "f1"), "1");
    EXPECT_EQ(child_value(run.out, "fr"), "0");
    EXPECT_EQ(child_value(run.out, "quiet"), "0");
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_country (\"FR\")"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP"), 1);
}

// With DA0370 the file's numbers are expected, not the GB111 of the key. A blank state gives no
// number when asked for directly, but ec_vat_state_registered first turns it into ECSTATE, GB, and
// so succeeds.
TEST_F(EcStates, OwnRegistrationWithTheMemberStateFile) {
    set_projects("c1", {"DA0370"});
    const child_run run = in_process([] {
        open_company("c1");
        note("gb", ec_our_vat_regno("GB"));
        note("fr", ec_our_vat_regno("FR"));
        // Marked outside the EC: no own number, whatever the file holds.
        note("ch", ec_our_vat_regno("CH"));
        note("empty", ec_our_vat_regno(""));
        int field = 0;
        note("reg_fr", ec_vat_state_registered("FR", &field) ? 1L : 0L);
        note("reg_ch", ec_vat_state_registered("CH", &field) ? 1L : 0L);
        // Still 0 after FR, since success does not touch it; the refusal of CH sets it to 1. Noted
        // before the blank state is asked, which would leave it alone too.
        note("field", field);
        note("reg_blank", ec_vat_state_registered("", &field) ? 1L : 0L);
    }, "ENTER\n");
    EXPECT_EQ(child_value(run.out, "gb"), "GB999") << run.transcript;
    EXPECT_EQ(child_value(run.out, "fr"), "FR222");
    EXPECT_EQ(child_value(run.out, "ch"), "");
    EXPECT_EQ(child_value(run.out, "empty"), "");
    EXPECT_EQ(child_value(run.out, "reg_fr"), "1");
    EXPECT_EQ(child_value(run.out, "reg_ch"), "0");
    EXPECT_EQ(child_value(run.out, "field"), "1");
    EXPECT_EQ(child_value(run.out, "reg_blank"), "1");
    // One pop-up although CH was asked twice: ec_our_vat_regno answers with an empty number and
    // shows nothing.
    EXPECT_EQ(count_lines(run.transcript, "POPUP not_ecstate (\"CH\")"), 1) << run.transcript;
}

// Without the project the member-state file is still there but is not read, so GB answers GB111.
// DE has no key: the plain question gives an empty number, and only the registration check shows
// the pop-up.
TEST_F(EcStates, OwnRegistrationFromTheSystemKeys) {
    const child_run run = in_process([] {
        open_company("c1");
        note("gb", ec_our_vat_regno("GB"));
        note("de", ec_our_vat_regno("DE"));
        int field = 0;
        // The non-EC code needs no registration of its own.
        note("non_ec", ec_vat_state_registered("XN", &field) ? 1L : 0L);
        note("blank", ec_vat_state_registered("", &field) ? 1L : 0L);
        note("de_reg", ec_vat_state_registered("DE", &field) ? 1L : 0L);
    }, "ENTER\n");
    EXPECT_EQ(child_value(run.out, "gb"), "GB111") << run.transcript;
    EXPECT_EQ(child_value(run.out, "de"), "");
    EXPECT_EQ(child_value(run.out, "non_ec"), "1");
    EXPECT_EQ(child_value(run.out, "blank"), "1");
    EXPECT_EQ(child_value(run.out, "de_reg"), "0");
    EXPECT_EQ(count_lines(run.transcript, "POPUP no_reg_no (\"DE\")"), 1) << run.transcript;
}

// The stored key is changed directly through the database layer, past the kept answer. The old
// number must come back until the company is opened again, even under the same name, because
// opening clears what is kept.
TEST_F(EcStates, TheLastStateAskedIsAnsweredWithoutReading) {
    const child_run run = in_process([] {
        open_company("c1");
        note("first", ec_our_vat_regno("GB"));
        // The key changes behind the kept answer: the same state is not
        // read again while the company stays open.
        {
            // The handle lives only in this block, so the table is released before the number is
            // asked for again.
            const dbi_handle table(dbi_open("sysdir.m", 1, 0, 1));
            sysdir_rec row{};
            char key[64] = "VATREGGB ";
            // A failed ASSERT returns from the lambda at once, and the notes after it are not
            // written.
            ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << dbi_errmsg();
            field_set(row.value, "CHANGED");
            ASSERT_GE(dbi_rewrt(table.get(), &row, sizeof row, 0), 0) << dbi_errmsg();
        }
        note("again", ec_our_vat_regno("GB"));
        // Opened anew, the company's number is read anew.
        open_company("c1");
        note("reopened", ec_our_vat_regno("GB"));
    });
    EXPECT_EQ(child_value(run.out, "first"), "GB111") << run.transcript;
    EXPECT_EQ(child_value(run.out, "again"), "GB111");
    EXPECT_EQ(child_value(run.out, "reopened"), "CHANGED");
}

// The number kept is the open company's: a second company opened in the
// same process answers its own for the same state, and the first, opened
// again, its own again.
TEST_F(EcStates, TheKeptNumberIsTheOpenCompanys) {
    make_company("c2");
    set_key("c2", "SL_INSTAL", "YES");
    set_key("c2", "ECSTATE", "GB");
    set_key("c2", "VATREGGB ", "GB222");
    const child_run run = in_process([] {
        open_company("c1");
        note("c1", ec_our_vat_regno("GB"));
        open_company("c2");
        note("c2", ec_our_vat_regno("GB"));
        open_company("c1");
        note("c1_again", ec_our_vat_regno("GB"));
    });
    EXPECT_EQ(child_value(run.out, "c1"), "GB111") << run.transcript;
    EXPECT_EQ(child_value(run.out, "c2"), "GB222");
    EXPECT_EQ(child_value(run.out, "c1_again"), "GB111");
}

TEST_F(EcStates, VatNumberChecks) {
    struct number_case {
        const char* state;
        const char* number;
        bool valid;
    };
    // 12345678903 carries the right check digit, 3, and the same number ending in 1 fails. Ten
    // digits and a letter in the last place fail before the sum, and trailing blanks are trimmed
    // first. FR accepts any text, while DE has no routine and is refused for that.
    const number_case cases[] = {
        {"IT", "12345678903", true},  {"IT", "12345678901", false}, {"IT", "1234567890", false},
        {"IT", "1234567890A", false}, {"IT", "12345678903  ", true}, {"FR", "anything", true},
        {"DE", "DE123456789", false},
    };
    for (const number_case& c : cases) {
        const child_run run = in_process([&] {
            open_company("c1");
            note("r", ec_vat_number_check(c.state, c.number) ? 1L : 0L);
        }, "ENTER\n");
        SCOPED_TRACE(std::string(c.state) + " " + c.number);
        EXPECT_EQ(child_value(run.out, "r"), c.valid ? "1" : "0") << run.transcript;
        if (std::string(c.state) == "DE") {
            EXPECT_EQ(count_lines(run.transcript, "POPUP no_function (\"DE\")"), 1);
        }
    }
    // Doubling gives 4, 8, 12, 16 and 0; less 9 where above 9, that is 4, 8, 3, 7 and 0, in all
    // 22.
    EXPECT_EQ(ec_digit_sum("24680", 5), 4 + 8 + 3 + 7 + 0);
    // The answer is the place in the table, counted from 0, so reordering the entries changes it.
    EXPECT_EQ(ec_vat_check_find("VALIDVATFR"), 1);
    EXPECT_EQ(ec_vat_check_find("VALIDVATDE"), -1);
}

}  // namespace
