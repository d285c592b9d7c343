// Shipping details on a temporary company under the script driver: the
// checks of the block in their order, the lookup of shippers by the
// installed ledgers and legal papers, the ship tail form, the last
// ship-form numbers (also while another process holds the key) and the
// choice of delivery addresses.
#include "common/orders/shipping/ship_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/screen_state.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

using namespace common_test;

// This is set during static initialisation, so the temporary company exists before any suite sets
// up its rows; ShippingForm later builds its data home under env->root().
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a raw 919-byte supplier row. The string starts as zeros and snprintf counts its
// terminator, so size 9 leaves room for eight code characters. The text at offset 505 is what the
// lookup hands back as the sixth address line, lines[5].
std::string supplier(const char* code, const char* name, const char* line6) {
    std::string r(919, '\0');
    std::snprintf(r.data(), 9, "%s", code);
    std::snprintf(r.data() + 20, 34, "%s", name);
    std::snprintf(r.data() + 54, 34, "%s", "1 Supply Road");
    std::snprintf(r.data() + 505, 33, "%s", line6);
    return r;
}

// The same scheme for a 1302-byte customer row: code at 0, alpha at 10, name at 20 and an address
// line at 769. The sizes cut long text short instead of letting it run into the next column.
std::string customer(const char* code, const char* alpha, const char* name) {
    std::string r(1302, '\0');
    std::snprintf(r.data(), 9, "%s", code);
    std::snprintf(r.data() + 10, 9, "%s", alpha);
    std::snprintf(r.data() + 20, 34, "%s", name);
    std::snprintf(r.data() + 769, 33, "%s", "Customer line six");
    return r;
}

// The code column has room for ten characters and a terminator, so a nine-character code fits here
// but not in a supplier row. The address lines are 33 bytes apart from offset 72, which puts the
// sixth at 72 + 33 * 5 = 237.
std::string general(const char* code, const char* name) {
    std::string r(429, '\0');
    std::snprintf(r.data(), 11, "%s", code);
    std::snprintf(r.data() + 11, 61, "General %s", code);
    std::snprintf(r.data() + 72, 33, "%s", name);
    std::snprintf(r.data() + 72 + 33 * 5, 33, "%s", "General line six");
    return r;
}

// N must equal the length of the row built by the functions above, since memcpy takes exactly N
// bytes from the string. Callers therefore repeat 919, 1302 or 429 to match the builder.
template <size_t N>
void put_raw(const char* path, const std::string& row) {
    std::array<char, N> buffer{};
    std::memcpy(buffer.data(), row.data(), N);
    put_row(path, buffer);
}

// The block as a caller loads it: ship note and department as given, the
// form's field numbers as ship_fields would give them on a form without
// address lines (delivery method 11 to postcode 25).
ship_details loaded(char shipnote, const char* dept) {
    // The loaded copies equal the current values, so a block straight from here counts as
    // unchanged; tests alter one side to provoke a check. Shippers 2 and 3 have the numbers 17 and
    // 18, counted on from fld_shipper1.
    ship_details b{};
    b.shipnote[0] = shipnote;
    b.loaded_shipnote[0] = shipnote;
    field_set(b.shipdept, dept);
    field_set(b.loaded_shipdept, dept);
    b.use_delmeth = 1;
    b.fld_delmeth = 11;
    b.fld_payer_ref = 12;
    b.fld_payer_response = 13;
    b.fld_shipnote = 14;
    b.fld_delreason = 15;
    b.fld_shipper1 = 16;
    b.fld_shipdept = 21;
    b.fld_postcode = 25;
    return b;
}

// The rows are written once for the suite and shared by its tests, while settings and projects are
// put back after each test. A test that changes another kind of shared data has to clean up after
// itself.
class Shipping : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        put_raw<919>("pl/plsupp.m", supplier("SUP1", "Supply Ltd", "Supplier line six"));
        // This code fills all eight characters and is also the start of the general address
        // ABCDEFGHI below. A lookup that cut codes to eight characters would find this supplier by
        // mistake.
        put_raw<919>("pl/plsupp.m", supplier("ABCDEFGH", "Eight Ltd", ""));
        put_raw<1302>("sl/slcust.m", customer("CUS1", "ALPHA", "Customer plc"));
        put_raw<429>("ce/ceaddr.m", general("GEN1", "General Carrier"));
        put_raw<429>("ce/ceaddr.m", general("ABCDEFGHI", "Nine Carrier"));
        set_key("PL_INSTAL", "YES");
        set_key("SL_INSTAL", "NO");
        set_key("LEGALPAPER", "");
        set_key("POSTCODWRN", "");
        set_projects({});
    }
    // Repeats the settings made by SetUpTestSuite, which runs only once. Without this, a
    // LEGALPAPER or POSTCODWRN value from one test would change the checks in the next.
    void TearDown() override {
        set_key("PL_INSTAL", "YES");
        set_key("SL_INSTAL", "NO");
        set_key("LEGALPAPER", "");
        set_key("POSTCODWRN", "");
        set_projects({});
    }
};

TEST_F(Shipping, ShipperLookupByLedgersAndLegalPapers) {
    struct lookup_case {
        const char* pl_instal;
        const char* legal_paper;
        const char* code;
        int result;
        const char* first_line;
        const char* sixth_line;
    };
    // Result 1 is a supplier, 2 a general address and 0 nothing found. Trailing blanks in a code
    // do not matter. Without the purchase ledger SUP1 is unknown while GEN1 is still found; with
    // INVOICE it is the general addresses that drop out.
    const lookup_case cases[] = {
        {"YES", "", "SUP1", 1, "Supply Ltd", "Supplier line six"},
        {"YES", "", "SUP1      ", 1, "Supply Ltd", "Supplier line six"},
        {"YES", "", "GEN1", 2, "General Carrier", "General line six"},
        // Nine characters are never a supplier code, though the first eight
        // name one.
        {"YES", "", "ABCDEFGHI", 2, "Nine Carrier", "General line six"},
        {"NO", "", "SUP1", 0, "", ""},
        {"NO", "", "GEN1", 2, "General Carrier", "General line six"},
        {"YES", "INVOICE", "GEN1", 0, "", ""},
        {"YES", "COMMERCIAL", "SUP1", 1, "Supply Ltd", "Supplier line six"},
        {"YES", "", "NOBODY", 0, "", ""},
    };
    for (const lookup_case& c : cases) {
        set_key("PL_INSTAL", c.pl_instal);
        set_key("LEGALPAPER", c.legal_paper);
        const child_result r = in_process([&] {
            ship_address lines = {};
            // An unlikely value is planted first, so that a lookup which leaves its own status
            // behind is noticed, whether it finds the code or not.
            errcode = -77;
            EXPECT_EQ(pl_supplier_addr(c.code, &lines), c.result) << c.code;
            EXPECT_EQ(errcode, -77) << "the caller's status is kept";
            EXPECT_STREQ(lines[0], c.first_line) << c.code;
            EXPECT_STREQ(lines[5], c.sixth_line) << c.code;
            // Callers that only want to know whether a code exists may pass no lines, and must get
            // the same result.
            EXPECT_EQ(pl_supplier_addr(c.code, nullptr), c.result);
        });
        EXPECT_EQ(r.status, 0) << c.pl_instal << " " << c.legal_paper << " " << c.code;
    }
}

TEST_F(Shipping, ShipNoteAcceptsWhatTheBlockAllows) {
    struct note_case {
        char note;
        char loaded;
        int accept_h;
        const char* popup;  // "" when valid
    };
    // P passes only when the note was loaded as P, so a user cannot type it in, yet a printed note
    // may go back to N. H depends on accept_h, which also selects the message: X with accept_h set
    // gives shipnote_invalid_h. An empty note is refused.
    const note_case cases[] = {
        {'Y', 'Y', 0, ""},
        {'N', 'P', 0, ""},
        {'P', 'P', 0, ""},
        {'P', 'Y', 0, "shipnote_invalid"},
        {'H', 'Y', 1, ""},
        {'H', 'Y', 0, "shipnote_invalid"},
        {'X', 'N', 1, "shipnote_invalid_h"},
        {'\0', 'N', 0, "shipnote_invalid"},
    };
    for (const note_case& c : cases) {
        const child_result r = in_process(
            [&] {
                // The block is loaded with the old note and then given the new one, because the
                // check for P compares the two.
                ship_details b = loaded(c.loaded, "AB");
                b.shipnote[0] = c.note;
                b.accept_h = c.accept_h;
                const bool valid = ship_validate(&b);
                EXPECT_EQ(valid, *c.popup == '\0') << c.note;
                // 14 is the fld_shipnote number from loaded(); zero means that no field failed.
                EXPECT_EQ(b.failed_field, valid ? 0 : 14) << c.note;
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.note << r.transcript;
        if (*c.popup) {
            // The blank after the name matters: without it, shipnote_invalid would also match
            // shipnote_invalid_h.
            EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.popup + " ")) << c.note << r.transcript;
        } else {
            EXPECT_FALSE(has(r.transcript, "POPUP")) << c.note << r.transcript;
        }
    }
}

TEST_F(Shipping, NarrativeCodesAreCheckedBeforeTheShippers) {
    // Adds narrative type 004 with validation switched on; the delivery reason is checked against
    // this type, as the popup arguments below show.
    const int t = dbi_open("ce/cenatype.m", 1, 0, 1);
    narr_type_row type{};
    // Copies just the three characters, with no terminator.
    std::memcpy(type.type, "004", 3);
    type.validate = 'm';
    std::strcpy(type.code_val, "S10");
    std::strcpy(type.desc_val, "S60");
    dbi_write(t, &type, sizeof type, 0);
    dbi_close(t, 0);
    const child_result r = in_process(
        [] {
            ship_details b = loaded('Y', "AB");
            // Both the reason and shipper 2 are wrong. Failing at 15, with no shipper popup, shows
            // that the reason is checked first and that checking stops at the first fault.
            field_set(b.delreason, "NOPE");
            field_set(b.shipper[1], "NOBODY");
            EXPECT_FALSE(ship_validate(&b));
            EXPECT_EQ(b.failed_field, 15);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP miss_nacode (\"004\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "shipper_missing")) << r.transcript;
    // Removes the file so that the type does not affect later tests. The checks above are EXPECT
    // and not ASSERT, so a failed one still reaches this line.
    dbi_drop("ce/cenatype.m", 1, 0);
}

TEST_F(Shipping, ShippersMustBeFound) {
    struct shipper_case {
        const char* legal_paper;
        const char* codes[3];
        int failed;  // 0 when valid
        const char* missing;
    };
    // Empty shippers are skipped, even when a later one is filled. The failing number is
    // fld_shipper1 plus the index: NOBODY in the second place gives 16 + 1 = 17, GEN1 in the third
    // gives 18.
    const shipper_case cases[] = {
        {"", {"SUP1", "", "GEN1"}, 0, ""},
        {"", {"SUP1", "NOBODY", "GEN1"}, 17, "NOBODY"},
        {"", {"", "", "ABCDEFGHI"}, 0, ""},
        // Under legal papers a shipper must be a supplier.
        {"INVOICE", {"SUP1", "", "GEN1"}, 18, "GEN1"},
    };
    for (const shipper_case& c : cases) {
        set_key("LEGALPAPER", c.legal_paper);
        const child_result r = in_process(
            [&] {
                ship_details b = loaded('Y', "AB");
                for (int i = 0; i < 3; ++i) field_set(b.shipper[i], c.codes[i]);
                EXPECT_EQ(ship_validate(&b), c.failed == 0);
                EXPECT_EQ(b.failed_field, c.failed);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.failed) {
            EXPECT_TRUE(has(r.transcript, std::string("POPUP shipper_missing (\"") + c.missing + "\")"))
                << r.transcript;
        } else {
            EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
        }
    }
}

TEST_F(Shipping, PrintedShipNoteAsksBeforeTheDepartmentChanges) {
    struct dept_case {
        char loaded;
        const char* dept;
        const char* key;  // answer to the question, "" when none is asked
        bool valid;
    };
    // The question comes only when the note was loaded as P and the department differs from AB. F9
    // accepts the change; F1 refuses it and sends the user back to field 21. With note Y the
    // department changes freely.
    const dept_case cases[] = {
        {'P', "CD", "F1", false},
        {'P', "CD", "F9", true},
        {'P', "AB", "", true},
        {'Y', "CD", "", true},
    };
    for (const dept_case& c : cases) {
        const child_result r = in_process(
            [&] {
                // The caller allows F2 and F9 but not F1, although F1 is a valid answer to the
                // question. If validation left its own key table in place, the two key checks
                // below would fail.
                allowkey({2, 9, 0});
                ship_details b = loaded(c.loaded, "AB");
                field_set(b.shipdept, c.dept);
                EXPECT_EQ(ship_validate(&b), c.valid);
                EXPECT_EQ(b.failed_field, c.valid ? 0 : 21);
                // The caller's key table is as it was.
                EXPECT_TRUE(key_allowed(2));
                EXPECT_FALSE(key_allowed(1));
            },
            std::string(c.key) + "\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // Either the message name or its wording counts as the question, and it must appear
        // exactly in the cases that supply an answer key.
        EXPECT_EQ(has(r.transcript, "shipdept_changed") || has(r.transcript, "ship department"), *c.key != '\0')
            << r.transcript;
    }
}

TEST_F(Shipping, BlankPostcodeByTheWarningSetting) {
    struct postcode_case {
        const char* rule;
        const char* projects;
        const char* postcode;
        const char* key;
        bool valid;
        const char* shown;
    };
    // WARN lets the user accept a blank postcode with F9 or go back with F1, MANDATORY refuses it
    // outright and NONE says nothing. The last case shows that without project DA0820 even
    // MANDATORY has no effect.
    const postcode_case cases[] = {
        {"WARN", "DA0820", "", "F9", true, "warning_postcode_empty"},
        {"WARN", "DA0820", "", "F1", false, "warning_postcode_empty"},
        {"MANDATORY", "DA0820", "", "ENTER", false, "POPUP error_postcode_empty"},
        {"MANDATORY", "DA0820", "AB1 2CD", "", true, ""},
        {"NONE", "DA0820", "", "", true, ""},
        {"MANDATORY", "", "", "", true, ""},
    };
    for (const postcode_case& c : cases) {
        set_key("POSTCODWRN", c.rule);
        if (*c.projects) set_projects({c.projects});
        else set_projects({});
        const child_result r = in_process(
            [&] {
                ship_details b = loaded('Y', "AB");
                // loaded() leaves use_postcode at zero, so each case asks for the postcode here;
                // with -1 the outcome still depends on the project, as the last case shows.
                b.use_postcode = -1;
                field_set(b.postcode, c.postcode);
                EXPECT_EQ(ship_validate(&b), c.valid);
                EXPECT_EQ(b.failed_field, c.valid ? 0 : 25);
            },
            std::string(c.key) + "\n");
        EXPECT_EQ(r.status, 0) << c.rule << " " << c.key << r.transcript;
        if (*c.shown) {
            EXPECT_TRUE(has(r.transcript, c.shown) || has(r.transcript, "postcode is empty")) << r.transcript;
        } else {
            EXPECT_FALSE(has(r.transcript, "POP")) << r.transcript;
        }
    }
}

TEST_F(Shipping, ShipTailRefusesNegativesAndResumesAtTheField) {
    // The first call refuses -1 packages, takes 3, refuses a weight of -2 and accepts 7.25 on F9.
    // The second call types 99 and leaves with F1, so the caller's 3 and 7.25 must survive.
    const child_result r = in_process(
        [] {
            long packages = 4;
            double weight = 2.5;
            EXPECT_TRUE(ship_tail(&packages, &weight, 1));
            EXPECT_EQ(packages, 3);
            EXPECT_DOUBLE_EQ(weight, 7.25);
            EXPECT_FALSE(ship_tail(&packages, &weight, 1));
            EXPECT_EQ(packages, 3);
            EXPECT_DOUBLE_EQ(weight, 7.25);
        },
        "=-1\nF9\nENTER\n=3\nTAB\n=-2\nF9\nENTER\n=7.25\nF9\n"
        "=99\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string t = r.transcript;
    // Each search starts from the previous find, so the transcript must show the events in order:
    // packages refused, packages read again, then weight refused.
    const size_t packs = t.find("POPUP negative_tot_packs");
    ASSERT_NE(packs, std::string::npos) << t;
    EXPECT_NE(t.find("READ ship_tail.total_packages", packs), std::string::npos) << t;
    const size_t mass = t.find("POPUP negative_ship_weight", packs);
    ASSERT_NE(mass, std::string::npos) << t;
    // The first field read after the weight popup must be ship_weight itself; equal positions mean
    // that no other ship_tail field was read in between.
    EXPECT_EQ(t.find("READ ship_tail.ship_weight", mass), t.find("READ ship_tail.", mass)) << t;
}

TEST_F(Shipping, ShipTailKeysAnswerRecalculation) {
    const child_result r = in_process(
        [] {
            EXPECT_TRUE(ship_tail_keys());
            EXPECT_FALSE(ship_tail_keys());
        },
        "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Shipping, LastShipFormNumbers) {
    struct read_case {
        const char* value;  // null: the key is missing
        bool found;
        double number;
    };
    // The result is the stored number plus one. 9999999998 gives the ten-digit maximum and
    // 9999999999 wraps to 0; -5 gives -4, which also becomes 0. A blank value is found but yields
    // -1.
    const read_case cases[] = {
        {"41", true, 42},       {"9999999999", true, 0}, {"9999999998", true, 9999999999.0},
        {"", true, -1},         {"   ", true, -1},       {"-5", true, 0},
        {nullptr, false, -99},
    };
    for (const read_case& c : cases) {
        set_key("LASTSHFMA1", c.value);
        const child_result r = in_process(
            [&] {
                // The start value -99 is expected back for the missing key, which shows that a
                // failed read leaves the caller's number alone.
                double number = -99;
                EXPECT_EQ(shipform_read("A1", &number), c.found);
                EXPECT_DOUBLE_EQ(number, c.number);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << (c.value ? c.value : "(missing)") << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP shipform_missing (\"A1\")"), !c.found) << r.transcript;
    }
    set_key("LASTSHFMA1", "41");
    const child_result w = in_process([] {
        // A successful write returns -1, not 1. It stores the text as given and the read adds one,
        // so after writing 42 the next number is 43.
        EXPECT_EQ(shipform_write("A1", "42"), -1);
        double number = 0;
        EXPECT_TRUE(shipform_read("A1", &number));
        EXPECT_DOUBLE_EQ(number, 43);
        // A page definition too long for a key name stores nothing.
        EXPECT_EQ(shipform_write("A1234", "1"), 0);
    });
    EXPECT_EQ(w.status, 0) << w.transcript;
    // Reads the key directly to see the stored 42 itself, since shipform_read would return the
    // number after it. The refused write for A1234 must not have changed it.
    EXPECT_STREQ(rtrim(syskey("LASTSHFMA1", SYSKEY_TRIM, nullptr, nullptr)).data(), "42");
}

// Kept at namespace scope because keep_log is a plain function handed over as the log sink and
// cannot capture a local vector.
std::vector<std::string> logged;
void keep_log(std::string_view line) { logged.emplace_back(line); }

TEST_F(Shipping, LockedCounterAsksTheClerkAndLeavesARunUnchanged) {
    set_key("LASTSHFMB2", "7");
    // The callback runs while the row is locked elsewhere, so neither write inside it can succeed.
    // An ASSERT that fails in it leaves only the callback, and the final check of the stored 7
    // still runs.
    with_row_locked("sysdir.m", "LASTSHFMB2", [] {
        // A clerk is asked at every try; the script ends while the key is
        // still held.
        const child_result clerk = in_child([] { shipform_write("B2", "8"); }, "ENTER\nENTER\n");
        // The write cannot finish under the lock and the two ENTER keys run out, so the child has
        // to end with an error status.
        EXPECT_NE(clerk.status, 0);
        size_t first = clerk.transcript.find("POPUP system_key_locked (\"LASTSHFMB2\")");
        ASSERT_NE(first, std::string::npos) << clerk.transcript;
        // Searching from just past the first popup proves that the question was asked a second
        // time.
        EXPECT_NE(clerk.transcript.find("POPUP system_key_locked", first + 1), std::string::npos);

        // A run without a user gives up with a log line.
        logged.clear();
        set_runlog_sink(keep_log);
        // Clearing _testing makes the lock wait take the path without a user, which logs and gives
        // up instead of showing a popup. The old value is put back because other tests depend on
        // the script driver.
        const int testing = _testing;
        _testing = 0;
        EXPECT_EQ(shipform_write("B2", "8"), 0);
        _testing = testing;
        set_runlog_sink(nullptr);
        // This has to be an ASSERT, as the next line indexes the first entry.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(has(logged[0], "LASTSHFMB2")) << logged[0];
    });
    // Both writes tried to store 8; the old 7 shows that neither got through.
    EXPECT_STREQ(rtrim(syskey("LASTSHFMB2", SYSKEY_TRIM, nullptr, nullptr)).data(), "7");
}

TEST_F(Shipping, AddressChoiceFollowsTheInstalledLedgers) {
    struct choice_case {
        const char* sl;
        const char* pl;
        const char* script;
        const char* code;
        const char* first_line;
        std::vector<const char*> offered;
    };
    // The first F9 picks a menu entry and the second a row. With only the sales ledger, two DOWNs
    // reach General addresses, whose first row by code is ABCDEFGHI. With no ledger there is no
    // menu: the browse opens at once, and one DOWN moves on to GEN1.
    const choice_case cases[] = {
        {"YES", "YES", "DOWN\nF9\nF9\n", "CUS1", "Customer plc",
         {"Customers by code", "Customers by alpha", "Suppliers by code", "Suppliers by alpha", "General addresses"}},
        {"YES", "NO", "DOWN\nDOWN\nF9\nF9\n", "ABCDEFGHI", "Nine Carrier",
         {"Customers by code", "Customers by alpha", "General addresses"}},
        {"NO", "YES", "F9\nDOWN\nF9\n", "SUP1", "Supply Ltd", {"Suppliers by code", "Suppliers by alpha"}},
        {"NO", "NO", "DOWN\nF9\n", "GEN1", "General Carrier", {}},
        {"YES", "YES", "F1\n", "", "", {"Customers by code"}},
    };
    for (const choice_case& c : cases) {
        set_key("SL_INSTAL", c.sl);
        set_key("PL_INSTAL", c.pl);
        const child_result r = in_process(
            [&] {
                // Room for a ten-character code and its terminator.
                char code[11] = "";
                ship_address lines = {};
                const int chosen = ship_addr_choose_lines(code, &lines);
                // A choice returns -1; leaving with F1 returns 0 and keeps code and lines empty.
                EXPECT_EQ(chosen, *c.code ? -1 : 0);
                EXPECT_STREQ(code, c.code);
                EXPECT_STREQ(lines[0], c.first_line);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.sl << c.pl << r.transcript;
        for (const char* entry : c.offered) EXPECT_TRUE(has(r.transcript, entry)) << entry << r.transcript;
        // An empty list stands for the case without a menu, which is recognised by the title of
        // the address browse.
        if (c.offered.empty()) {
            EXPECT_TRUE(has(r.transcript, "BROWSE \"Clients\"")) << r.transcript;
        }
    }
}

TEST_F(Shipping, ShipperChoiceUnderLegalPapersOffersSuppliersOnly) {
    set_key("LEGALPAPER", "INVOICE");
    const child_result r = in_process(
        [] {
            char code[11] = "";
            ship_address lines = {};
            // The choice has to fill both results, the code and the complete address; the sixth
            // line shows that the supplier row was really read.
            EXPECT_EQ(ship_addr_browse(code, &lines), -1);
            EXPECT_STREQ(code, "SUP1");
            EXPECT_STREQ(lines[5], "Supplier line six");
        },
        "F1\nF9\nDOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "General addresses")) << r.transcript;
}

}  // namespace

namespace {

// A caller's form with every shipping field, in an application of the
// tests' own (zz/ship_test) under a data home that is otherwise the
// installed one.
constexpr const char* kCallerForm = R"(# A caller's screen with the shipping details.
form ship_test title="Shipping"
  field order_number        S10   1 2
  field address_line        S32   2 2   array=6
  field delmeth             S10   8 2
  field delmeth_desc        -S30  8 14
  field payer_reference     S10   9 2
  field payer_ref_desc      -S30  9 14
  field payer_response      S10   10 2
  field payer_response_desc -S30  10 14
  field shipnote            U1    11 2  init="Y"
  field delreason           S10   12 2
  field delreason_desc      -S30  12 14
  field shipper1            S10   13 2
  field shipper1_name       -S32  13 14
  field shipper2            S10   14 2
  field shipper2_name       -S32  14 14
  field shipper2_address    -S32  2 46  array=5
  field shipper3            S10   15 2
  field shiptext            S60   16 2  init="Handle with care"
  field appear              S60   17 2
  field shipdept            U2    18 2  init="WH"
  field date_despatched     D8    18 6
  field vehicle_reference   S10   18 16
  field postcode            S32   19 2
end
)";

// Gives each test a form holding the shipping fields without adding it to the installed data. The
// home is made of links to the installed data, with a real forms directory so that zz can be added
// beside the linked form directories.
class ShippingForm : public Shipping {
protected:
    static void SetUpTestSuite() {
        // A static SetUpTestSuite here hides the one in the base class, and the framework calls
        // only this one, so the rows and settings must be requested explicitly.
        Shipping::SetUpTestSuite();
        namespace fs = std::filesystem;
        home_ = env->root() / "ship-home";
        const fs::path data = home_ / "data";
        // The installed home is read here, before open_caller_form points VESTRA_HOME at the new
        // one.
        const fs::path source = fs::path(vestra_home()) / "data";
        fs::create_directories(data / "forms" / "zz");
        // The forms directory is left out because it already exists as a real directory; its
        // contents are linked one by one in the next loop.
        for (const fs::directory_entry& e : fs::directory_iterator(source))
            if (e.path().filename() != "forms") fs::create_directory_symlink(e.path(), data / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(source / "forms"))
            fs::create_directory_symlink(e.path(), data / "forms" / e.path().filename());
        // The temporary stream closes at the end of the statement, so the form is completely
        // written before a test opens it.
        std::ofstream(data / "forms" / "zz" / "ship_test.frm") << kCallerForm;
    }
    // Opens the caller's form under the tests' data home.
    static void open_caller_form() {
        // The home must be switched before the form is opened, or zz/ship_test would be looked for
        // in the installed data.
        setenv("VESTRA_HOME", home_.c_str(), 1);
        setapp("zz", "ship_test", 10);
        ASSERT_EQ(openform("ship_test"), 0);
    }
    static std::filesystem::path home_;
};
std::filesystem::path ShippingForm::home_;

TEST_F(ShippingForm, FieldsAreNumberedAfterTheCallersAndBound) {
    set_projects({"DA0820"});
    const child_result r = in_process(
        [] {
            open_caller_form();
            char order[11] = "";
            usefield(1, "order_number", 0, order);
            ship_details b{};
            field_set(b.form, "ship_test");
            b.use_address = 1;
            b.use_delmeth = 1;
            b.use_date_vehicle = 1;
            b.use_postcode = -1;
            b.shipnote[0] = 'Y';
            EXPECT_EQ(ship_fields(&b, 1), 21);
            EXPECT_EQ(b.fld_delmeth, 8);
            EXPECT_EQ(b.fld_payer_ref, 9);
            EXPECT_EQ(b.fld_payer_response, 10);
            EXPECT_EQ(b.fld_shipnote, 11);
            EXPECT_EQ(b.fld_delreason, 12);
            EXPECT_EQ(b.fld_shipper1, 13);
            EXPECT_EQ(b.fld_shipdept, 18);
            EXPECT_EQ(b.fld_date_despatched, 19);
            // A field that is not bound has number zero.
            EXPECT_EQ(b.fld_clientlang, 0);
            EXPECT_EQ(b.fld_postcode, 21);
            // Typing into a field by its number and then looking at the block proves that the
            // number and the bound buffer belong together; the postcode stays empty until its own
            // field is read.
            newget(b.fld_shipper1, 0);
            EXPECT_STREQ(b.shipper[0], "GEN1");
            EXPECT_STREQ(b.postcode, "");
            newget(b.fld_postcode, 0);
            EXPECT_STREQ(b.postcode, "AB1 2CD");

            // Without the optional parts fewer fields are bound, and a
            // printed ship note is only shown.
            ship_details bare{};
            field_set(bare.form, "ship_test");
            bare.shipnote[0] = 'P';
            bare.use_postcode = -1;
            // Without address, delivery method, date and vehicle, nine of the 21 numbers
            // disappear: 21 - 9 = 12. The printed note still takes number 4, so the fields after
            // it keep their places.
            EXPECT_EQ(ship_fields(&bare, 1), 12);
            EXPECT_EQ(bare.fld_delmeth, 0);
            EXPECT_EQ(bare.fld_shipnote, 4);
            EXPECT_EQ(bare.fld_date_despatched, 0);
        },
        "=GEN1\nF9\n=AB1 2CD\nF9\n");
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(ShippingForm, DefaultsComeFromTheForm) {
    set_projects({"DA0724"});
    const child_result r = in_process([] {
        // The form gives payer_response no initial value, so clerk7 can only have come from this
        // variable.
        setenv("VESTRA_USER", "clerk7", 1);
        open_caller_form();
        ship_details b{};
        field_set(b.form, "ship_test");
        ship_defaults(&b);
        EXPECT_STREQ(b.shiptext, "Handle with care");
        EXPECT_STREQ(b.shipdept, "WH");
        EXPECT_STREQ(b.shipnote, "Y");
        EXPECT_STREQ(b.payer_response, "clerk7");
        // A second block that already has a ship note shows that the form's initial Y does not
        // overwrite a value set by the caller.
        ship_details set{};
        field_set(set.form, "ship_test");
        set.shipnote[0] = 'N';
        ship_defaults(&set);
        EXPECT_STREQ(set.shipnote, "N");
    });
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(ShippingForm, ShippersAreShownAndBrowsedFromTheirField) {
    narr_code_row reason{};
    // Type 004 and code RT, padded with blanks to ten characters, are written together as thirteen
    // bytes.
    std::memcpy(reason.type, "004RT        ", 13);
    std::snprintf(reason.description, sizeof reason.description, "%s", "Returned goods");
    put_row("ce/cenacode.m", reason);
    const child_result r = in_process(
        [] {
            open_caller_form();
            ship_details b{};
            field_set(b.form, "ship_test");
            b.shipnote[0] = 'Y';
            field_set(b.shipper[0], "SUP1");
            field_set(b.delreason, "RT");
            // The fields have to be numbered first, because the browse calls below pass numbers
            // that ship_fields has put in the block.
            ship_fields(&b, 1);
            ship_show_fields(&b);
            // The browse of shipper 2: general addresses, the second one.
            EXPECT_EQ(ship_field_desc(&b, b.fld_shipper1 + 1, 1), -1);
            EXPECT_STREQ(b.shipper[1], "GEN1");
            // A field that is no shipping field has no browse.
            EXPECT_EQ(ship_field_desc(&b, 1, 1), 0);
            // With a last argument of 0 no browse is requested, so this call must stay silent; the
            // check at the end that no_browse occurs once depends on it.
            EXPECT_EQ(ship_field_desc(&b, 1, 0), 0);
            newput();
            flushscr();
        },
        "DOWN\nDOWN\nF9\nDOWN\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    EXPECT_TRUE(has(t, "shipper1_name = \"Supply Ltd\"")) << t;
    EXPECT_TRUE(has(t, "delreason_desc = \"Returned goods\"")) << t;
    EXPECT_TRUE(has(t, "BROWSE \"Shippers\"")) << t;
    EXPECT_TRUE(has(t, "shipper2_name = \"General Carrier\"")) << t;
    // The first address line goes to shipper2_name, so the five-element array holds lines two to
    // six and its element 5 is the sixth line.
    EXPECT_TRUE(has(t, "shipper2_address[5] = \"General line six\"")) << t;
    EXPECT_TRUE(has(t, "POPUP no_browse")) << t;
    // Equal first and last positions mean that the popup came up exactly once.
    EXPECT_EQ(t.find("POPUP no_browse"), t.rfind("POPUP no_browse")) << t;
}

}  // namespace
