// Covered equipment on a temporary company with contract billing
// installed: the coverage window of a user and group, the checks of the
// terms and limits, the first meter readings of a newly covered
// component, and the refusal to delete the cover of a system whose
// components are covered beside it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/covered_equipment.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// Pads with blanks on the right and cuts at the same width, so the result has exactly width
// characters and record keys can be joined from fixed columns. The buffer holds 79 characters and
// a terminator, which is the widest column it can give. pad("K1", 15) is "K1" and 13 blanks.
std::string pad(const char* text, int width) {
    char out[80];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
    return out;
}
std::string customer(const char* code) {
    std::string r = row_of(1302, pad(code, 8));
    put_text(r, 20, "Customer");
    return r;
}
// Builds the contract row that context_of copies into the context. The first and last day lie at
// 106 and 110 as four-byte day numbers; a test passes 0 as the last day when the contract's end
// plays no part in it.
std::string contract(int32_t from, int32_t to) {
    std::string r = row_of(433, pad("K1", 15));
    put_text(r, 88, "C1");
    put_day(r, 106, from);
    put_day(r, 110, to);
    return r;
}
// The key is 15 + 8 + 10 = 33 characters: contract, user and group. Tests take substr(0, 33) of a
// section built with zero days when they need only the key, so a change of these widths must be
// made there too.
std::string section(int32_t from, int32_t to) {
    std::string r = row_of(118, pad("K1", 15) + pad("C1", 8) + pad("G1", 10));
    put_day(r, 43, from);
    put_day(r, 47, to);
    return r;
}
// Builds the cover of one component of SYS1, or of the whole system when component is blank. The
// key takes 15 + 8 + 10 + 10 + 10 = 53 characters, byte 53 ends it, and the start and end days
// follow at 54 and 58, where the tests put them.
std::string covered(const char* component, const char* group = "G1") {
    std::string r = row_of(241, pad("K1", 15) + pad("C1", 8) + pad(group, 10) + pad("SYS1", 10) + pad(component, 10));
    r[53] = '\0';
    return r;
}

// Gives the functions under test the state they work from: the codes unpadded and terminated, and
// the contract row as raw bytes. contract_row must hold at least RB_CONTRACT_ROW bytes, because
// the copy does not look at its length. Tests that use another group or no system overwrite those
// fields afterwards.
rb_maint_context context_of(const std::string& contract_row, const char* component) {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.contract, sizeof c.contract, "K1");
    std::snprintf(c.user, sizeof c.user, "C1");
    std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
    std::snprintf(c.system, sizeof c.system, "SYS1");
    std::snprintf(c.component, sizeof c.component, "%s", component);
    std::memcpy(c.contract_row, contract_row.data(), RB_CONTRACT_ROW);
    return c;
}

// Gives each test the company "c1" with contract billing switched on and one customer, C1, the
// user code that the contract, section and cover rows carry. The base class is set up first, since
// the company is made on top of it.
class CoveredEquipment : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        put_rows("c1", "sl/slcust.m", {customer("C1")});
    }
};

// The checks of a covered row against a live section from day 100 to day
// 300 (days counted from today, as stored), and of its terms and limits.
TEST_F(CoveredEquipment, DatesTermsAndLimitsAreChecked) {
    // Stored days are absolute numbers, so each date is built from today; fixed dates would slip
    // out of the live window as time passes.
    const int32_t base = static_cast<int32_t>(today());
    struct equip_case {
        const char* name;
        bool section;
        int32_t start, end;
        const char* periods;
        const char* minimum;
        const char* maximum;
        const char* usage_type;
        const char* popup;  // "" valid
    };
    // The contract runs from base + 50 to base + 400 and the section from base + 100 to base +
    // 300. A start at base + 90 is inside the contract but too early for the section, and an end
    // at base + 310 is ten days too late for it. Without a section, base + 60 to base + 360 passes
    // although it reaches past the section's days on both sides, and base + 40 fails against the
    // contract.
    const equip_case cases[] = {
        {"start before the section", true, base + 90, 0, "", "", "", "", "start_too_early"},
        {"end after the section", true, base + 100, base + 310, "", "", "", "", "end_too_late"},
        {"inside the section", true, base + 100, base + 300, "", "", "", "", ""},
        {"no section: the contract's dates", false, base + 60, base + 360, "", "", "", "", ""},
        {"no section: before the contract", false, base + 40, 0, "", "", "", "", "start_too_early"},
        {"minimum above maximum", true, 0, 0, "", "10", "5", "COPIES", "min_greater_max"},
        {"limit without usage type", true, 0, 0, "", "10", "", "", "ut_blank"},
        {"periods without price term", true, 0, 0, "3", "", "", "", "no_guarantee_period"},
    };
    put_rows("c1", "rb/rbutype.m", {row_of(77, pad("COPIES", 10))});
    const std::string header = contract(base + 50, base + 400);
    for (const equip_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                // The company's files outlive each child run, so every case first brings the
                // section into the state it needs. The fourth case erases the one left by the
                // first three, the fifth finds none, and the sixth writes it again. The read
                // before the write keeps a second row with the same key from being added.
                if (k.section) {
                    char row[RB_SECTION_ROW + 1] = {};
                    const std::string s = section(base + 100, base + 300);
                    std::memcpy(row, s.data(), RB_SECTION_ROW);
                    char key[40];
                    std::snprintf(key, sizeof key, "%s", s.substr(0, 33).c_str());
                    if (!FileRead(RB_SECTION, 1, 'D', 1, key, 0, row, 0)) FileWrite(RB_SECTION, 1, row, 0);
                } else {
                    char key[40], row[RB_SECTION_ROW + 1] = {};
                    std::snprintf(key, sizeof key, "%s", section(0, 0).substr(0, 33).c_str());
                    // The erase follows a successful read of the same key, so a case that finds
                    // the section already gone erases nothing.
                    if (FileRead(RB_SECTION, 1, 'D', 1, key, 1, row, 0)) FileErase(RB_SECTION, 1);
                }
                rb_maint_context c = context_of(header, "00001");
                char row[RB_EQUIPMENT_ROW + 1] = {};
                std::string r = covered("00001");
                put_day(r, 54, k.start);
                put_day(r, 58, k.end);
                put_text(r, 221, pad(k.usage_type, 10).c_str());
                std::memcpy(row, r.data(), RB_EQUIPMENT_ROW);
                // The typed numbers go in as text beside the row: slot 6 holds the number of
                // periods, 7 the minimum and 8 the maximum. The other slots stay empty, as if
                // nothing had been typed there.
                char texts[9][79] = {};
                std::snprintf(texts[6], 79, "%s", k.periods);
                std::snprintf(texts[7], 79, "%s", k.minimum);
                std::snprintf(texts[8], 79, "%s", k.maximum);
                // The null pointer stands where ChargesRaisedHoldTheStartAndTheEnd passes the
                // stored row, so these rows are checked as new covers. A result of -1 means valid;
                // any other value points at the field that was refused.
                note("result", RBValidateCoveredEquip(&c, row, nullptr, texts));
            },
            "ENTER\nENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        // A refused case must both return something other than -1 and show the named pop-up;
        // checking the result alone would let a refusal for the wrong reason pass.
        if (*k.popup) {
            EXPECT_NE(child_value(run.out, "result"), "-1");
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.popup), std::string::npos) << run.transcript;
        } else {
            EXPECT_EQ(child_value(run.out, "result"), "-1") << run.transcript;
        }
    }
}

// Covering a component of a model with two metered usage types asks two
// first readings and writes two usage rows of sequence 1, status "S"; the
// live section is made with the cover.
TEST_F(CoveredEquipment, FirstReadingsOfANewCover) {
    const int32_t base = static_cast<int32_t>(today());
    // The contract began ten days ago and has an end far ahead, so it is live today, which the
    // making of the live section relies on.
    const std::string header = contract(base - 10, base + 400);
    put_rows("c1", "rb/rbconth.m", {header});
    put_rows("c1", "rb/rbcontc.m", {row_of(71, pad("K1", 15) + pad("G1", 10))});
    put_rows("c1", "rb/rbinsys.m", {row_of(369, pad("SYS1", 10))});
    std::string comp = row_of(415, pad("SYS1", 10) + pad("00001", 10));
    // The model at 62 links the component to the usage types listed for M1 in rbausm; without it
    // there would be nothing to ask a reading for.
    put_text(comp, 62, pad("M1", 10).c_str());
    put_rows("c1", "rb/rbincom.m", {comp});
    put_rows("c1", "rb/rbmod.m", {row_of(85, pad("M1", 10))});
    auto utype = [](const char* code, const char* against, const char* metered) {
        std::string r = row_of(77, pad(code, 10));
        put_text(r, 61, against);
        put_text(r, 75, metered);
        return r;
    };
    // Four usage types cover the choices. COPIES and HOURS are metered and differ in the letter at
    // 61, which decides the key their reading is filed under. VISITS is not metered, and POWER is
    // metered but carries "S"; neither gets a reading, so only two numbers are typed in the script
    // below.
    put_rows("c1", "rb/rbutype.m",
             {utype("COPIES", "O", "Y"), utype("HOURS", "C", "Y"), utype("VISITS", "O", "N"), utype("POWER", "S", "Y")});
    put_rows("c1", "rb/rbausm.m",
             {row_of(60, pad("M1", 10) + pad("COPIES", 10)), row_of(60, pad("M1", 10) + pad("HOURS", 10)),
              row_of(60, pad("M1", 10) + pad("VISITS", 10)), row_of(60, pad("M1", 10) + pad("POWER", 10))});
    const child_run run = in_process(
        [&] {
            open_company("c1");
            rb_maint_context c = context_of(header, "00001");
            RBEnterCoveredEquip(&c);
            std::string rows;
            char row[RB_USAGE_ROW + 1] = {};
            // The history is walked twice because the two readings are filed under different keys:
            // the "O" type under contract, user and group, the "C" type with all three blank.
            // Looking only under K1 would miss HOURS.
            for (const char* who : {"K1", ""}) {
                // first starts at 1 for each walk and is handed over by address, so the walk under
                // the blank contract begins afresh instead of going on from the end of the one
                // under K1.
                for (int first = 1; RBNextUsageHistory(1, who, who[0] ? "C1" : "", who[0] ? "G1" : "", "SYS1",
                                                        "00001", "", row, &first);) {
                    double value = 0;
                    // The value lies at byte 82 of a character row, where a double need not be
                    // aligned, so its bytes are copied out rather than read through a cast
                    // pointer.
                    std::memcpy(&value, row + 82, sizeof value);
                    rows += std::string(rtrim(std::string(row, 15))) + "/" + std::string(rtrim(std::string(row + 53, 10))) +
                            "/" + std::string(trim(std::string(row + 63, 6))) + "/" + row[123] + "/" +
                            std::to_string(static_cast<int>(value)) + ";";
                }
            }
            note("usage", rows);
            char key[64], section_row[RB_SECTION_ROW + 1] = {};
            std::snprintf(key, sizeof key, "%s", section(0, 0).substr(0, 33).c_str());
            note("section", FileRead(RB_SECTION, 1, 'D', 1, key, 0, section_row, 0) ? "made" : "none");
            std::snprintf(key, sizeof key, "%s", covered("00001").substr(0, 53).c_str());
            char equipment[RB_EQUIPMENT_ROW + 1] = {};
            note("covered", FileRead(RB_EQUIPMENT, 1, 'D', 1, key, 0, equipment, 0) ? "yes" : "no");
        },
        "F9\n=120\nF9\n=7\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    // Each row prints as contract, usage type, sequence, status and reading. The typed 120 comes
    // back as "K1/COPIES/1/S/120;" and the 7 as "/HOURS/1/S/7;", with nothing before the first
    // slash because its contract is blank. An extra row for VISITS or POWER would break the match.
    EXPECT_EQ(child_value(run.out, "usage"), "K1/COPIES/1/S/120;/HOURS/1/S/7;") << run.transcript;
    EXPECT_EQ(child_value(run.out, "section"), "made");
    EXPECT_EQ(child_value(run.out, "covered"), "yes");
}

// The cover of a whole system is not deleted while its components are
// covered beside it.
TEST_F(CoveredEquipment, AWholeSystemCoverWaitsForItsComponents) {
    // The two rows differ only in the component: blank is the cover of the whole system, "00001"
    // the one beside it that has to hold up the deletion.
    put_rows("c1", "rb/rbcoveq.m", {covered(""), covered("00001")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The blank component makes the context name the system's own cover and not that of a
            // component.
            rb_maint_context c = context_of(contract(1, 0), "");
            note("deleted", RBDeleteCoveredEquip(&c));
        },
        "F9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "deleted"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_covered_component"), std::string::npos) << run.transcript;
}

// A limit set alone is held against the charges of the group with the
// same usage type; set together, of another type or against a charge
// without that limit, nothing is compared.
TEST_F(CoveredEquipment, ALimitSetAloneIsHeldAgainstTheGroupsCharges) {
    struct limit_case {
        const char* name;
        const char* group;
        const char* minimum;
        const char* maximum;
        const char* charge_type;
        double charge_min, charge_max;
        const char* popup;  // "" valid
    };
    // In the first case the minimum 10 is above the charge's maximum 5, so the pop-up names the
    // charge and that 5; the second is its mirror, a maximum of 5 under a charge minimum of 10. In
    // the fifth the charge's maximum is 0, which counts as no limit, so the same 10 passes. In the
    // last, 4 is below 5.
    const limit_case cases[] = {
        {"minimum above a charge's maximum", "L1", "10", "", "COPIES", 0, 5, "gt_charge_max (\"CH1\", \"5\")"},
        {"maximum below a charge's minimum", "L2", "", "5", "COPIES", 10, 0, "gt_charge_min (\"CH1\", \"10\")"},
        {"both limits set", "L3", "10", "20", "COPIES", 0, 5, ""},
        {"a charge of another usage type", "L4", "10", "", "HOURS", 0, 5, ""},
        {"a charge without a maximum", "L5", "10", "", "COPIES", 0, 0, ""},
        {"a minimum the charge allows", "L6", "4", "", "COPIES", 0, 5, ""},
    };
    put_rows("c1", "rb/rbutype.m", {row_of(77, pad("COPIES", 10)), row_of(77, pad("HOURS", 10))});
    for (const limit_case& k : cases) {
        // The charge's contract is blank, so it belongs to the coverage group and not to K1. Every
        // case has a group of its own, because all the charges are on file before the first case
        // runs and would otherwise be compared in each other's cases.
        std::string charge = row_of(310, pad("", 15) + pad(k.group, 10) + pad("CH1", 10));
        put_text(charge, 155, pad(k.charge_type, 10).c_str());
        put_double(charge, 139, k.charge_min);
        put_double(charge, 147, k.charge_max);
        put_rows("c1", "rb/rbcharg.m", {charge});
    }
    const std::string header = contract(1, 0);
    for (const limit_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = context_of(header, "00001");
                std::snprintf(c.coverage_group, sizeof c.coverage_group, "%s", k.group);
                char row[RB_EQUIPMENT_ROW + 1] = {};
                std::string r = covered("00001");
                put_text(r, 221, pad("COPIES", 10).c_str());
                std::memcpy(row, r.data(), RB_EQUIPMENT_ROW);
                char texts[9][79] = {};
                std::snprintf(texts[7], 79, "%s", k.minimum);
                std::snprintf(texts[8], 79, "%s", k.maximum);
                note("result", RBValidateCoveredEquip(&c, row, nullptr, texts));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        if (*k.popup) {
            // The result tells which field to go back to: 17 for the minimum, 18 for the maximum.
            // In the refused cases exactly one of them is typed, so an empty minimum means the
            // maximum was at fault.
            EXPECT_EQ(child_value(run.out, "result"), k.minimum[0] ? "17" : "18") << "the limit set";
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.popup), std::string::npos) << run.transcript;
        } else {
            EXPECT_EQ(child_value(run.out, "result"), "-1") << run.transcript;
        }
    }
}

// Equipment pooled with others of its category under a charge whose price
// period differs from its charge period may not start before the
// earliest of them once pooled usage was charged.
TEST_F(CoveredEquipment, PooledEquipmentStartsNoEarlierThanTheOthers) {
    const int32_t base = static_cast<int32_t>(today());
    struct pool_case {
        const char* name;
        int32_t start;
        const char* price_unit;  // of the charge; its charge period is 1 "003"
        bool charged;
        bool popup;
    };
    // The other equipment starts at base + 120. A start at base + 110 is ten days before it and
    // refused; base + 130 is later and passes. The last two cases keep the early start but take
    // away one condition each, the differing price period or the raised charge, to show that both
    // are needed.
    const pool_case cases[] = {
        {"before the earliest", base + 110, "004", true, true},
        {"after the earliest", base + 130, "004", true, false},
        {"price period as the charge period", base + 110, "003", true, false},
        {"nothing charged yet", base + 110, "004", false, false},
    };
    const std::string header = contract(base + 50, base + 400);
    char group[4][4] = {"P1", "P2", "P3", "P4"};
    for (int n = 0; n < 4; ++n) {
        const pool_case& k = cases[n];
        std::string charge = row_of(310, pad("", 15) + pad(group[n], 10) + pad("CH1", 10));
        // The charge period is a number at 111 with its unit at 119, the price period a number at
        // 172 with its unit at 180. Both numbers are 1, so only the unit makes them differ: "004"
        // against "003" in the cases that need it.
        put_double(charge, 111, 1);
        put_text(charge, 119, "003");
        put_text(charge, 168, "Y");
        put_double(charge, 172, 1);
        put_text(charge, 180, k.price_unit);
        put_rows("c1", "rb/rbcharg.m", {charge});
        std::string other = covered("00002", group[n]);
        put_day(other, 54, base + 120);
        put_rows("c1", "rb/rbcoveq.m", {other});
        if (k.charged)
            put_rows("c1", "rb/rbacchg.m",
                     {row_of(369, RBKey15_8_10x5Num("K1", "C1", group[n], "CH1", "", "", "", 1))});
    }
    for (int n = 0; n < 4; ++n) {
        const pool_case& k = cases[n];
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = context_of(header, "00001");
                std::snprintf(c.coverage_group, sizeof c.coverage_group, "%s", group[n]);
                char row[RB_EQUIPMENT_ROW + 1] = {};
                std::string r = covered("00001", group[n]);
                put_day(r, 54, k.start);
                std::memcpy(row, r.data(), RB_EQUIPMENT_ROW);
                char texts[9][79] = {};
                note("result", RBValidateCoveredEquip(&c, row, nullptr, texts));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        // Result 1 is the start date, the field a pooled refusal sends the user back to. The
        // pop-up is checked both ways, so it may not appear in the three valid cases either.
        EXPECT_EQ(child_value(run.out, "result"), k.popup ? "1" : "-1") << run.transcript;
        EXPECT_EQ(run.transcript.find("POPUP pooled_date_early") != std::string::npos, k.popup) << run.transcript;
    }
}

// F4 of the system search enters a new system under the next number of
// the series for the customer searched for, and the search hands its
// number back; F1 on the number form enters none.
TEST_F(CoveredEquipment, TheSystemSearchEntersANewSystem) {
    // The series stands at S00007 and the format gives five digits after the S, so the next number
    // handed out is S00008.
    set_key("c1", "RBLASTSYS", "S00007");
    set_key("c1", "RBFORMSYS", "S#####");
    struct new_case {
        const char* name;
        const char* keys;
        const char* taken;   // "1" the search handed a system back
        const char* system;  // the number it gave
    };
    const new_case cases[] = {
        // In this order: the system F6 enters stays on file.
        {"F1 enters none", "F4\nF1\nF1\n", "0", ""},
        {"F6 takes the next number", "F4\nF6\nF9\nF1\nF1\nF1\n", "1", "S00008"},
    };
    for (const new_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [] {
                open_company("c1");
                // The search calls this function through a pointer, so it must be set in the child
                // before the search opens, or F4 would have no entry form to lead to.
                rb_set_attach_system(RBEnterNewSystemNumber);
                char system[11] = {}, serial[21] = {};
                note("taken", RBSystemSearchBrowse(system, serial, "C1", 1) ? 1 : 0);
                note("system", std::string(rtrim(system)));
                // The key is padded to the ten characters of the system column. Reading S00008
                // back from the file shows what was really stored: "none" after F1, and after F6
                // the customer C1, whom the search was opened for.
                char key[RECORD_KEY_MAX + 1] = "S00008    ", row[RB_SYSTEM_ROW + 1] = {};
                note("owner", FileRead(RB_SYSTEM, 1, 'D', 1, key, 0, row, 0) ? std::string(rtrim(std::string(row + 338, 8)))
                                                                              : std::string("none"));
            },
            k.keys);
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "taken"), k.taken) << run.transcript;
        EXPECT_EQ(child_value(run.out, "system"), k.system);
        EXPECT_EQ(child_value(run.out, "owner"), k.taken[0] == '1' ? "C1" : "none");
    }
}

// Once a charge is raised on the equipment its start stays and its end
// does not move before the last charged day; a reversed charge holds
// nothing.
TEST_F(CoveredEquipment, ChargesRaisedHoldTheStartAndTheEnd) {
    const int32_t base = static_cast<int32_t>(today());
    struct raised_case {
        const char* name;
        const char* group;
        bool reversed;
        int32_t start, end;  // typed; stored: start 0, end base + 300
        const char* popup;   // "" valid
    };
    // The raised charge runs from base + 60 to base + 200. An end at base + 150 would cut into
    // those days and is refused, while base + 250 shortens the cover from base + 300 but leaves
    // them whole. The last case repeats the start change of the first, and passes only because its
    // charge is reversed.
    const raised_case cases[] = {
        {"start changed", "R1", false, base + 120, 0, "charges_raised"},
        {"end before the last charged day", "R2", false, 0, base + 150, "end_before_latest"},
        {"end after the last charged day", "R3", false, 0, base + 250, ""},
        {"start changed under a reversed charge", "R4", true, base + 120, 0, ""},
    };
    const std::string header = contract(base + 50, base + 400);
    for (const raised_case& k : cases) {
        // This key names the system and component, so the charge counts as raised on exactly the
        // equipment being changed. The group differs by case to keep each charge out of the
        // others' checks.
        std::string charge = row_of(369, RBKey15_8_10x5Num("K1", "C1", k.group, "CH1", "SYS1", "00001", "", 1));
        put_day(charge, 192, base + 60);
        put_day(charge, 196, base + 200);
        if (k.reversed) {
            // The four bytes at 315 are filled for the reversed case alone; in the other rows they
            // stay as row_of made them.
            const int32_t reversed = 45000;
            std::memcpy(charge.data() + 315, &reversed, 4);
        }
        put_rows("c1", "rb/rbacchg.m", {charge});
    }
    for (const raised_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = context_of(header, "00001");
                std::snprintf(c.coverage_group, sizeof c.coverage_group, "%s", k.group);
                std::string stored = covered("00001", k.group);
                put_day(stored, 58, base + 300);
                char row[RB_EQUIPMENT_ROW + 1] = {};
                std::string r = stored;
                put_day(r, 54, k.start);
                // An end of 0 in the table means the user left it alone, so the stored base + 300
                // is put back. Writing 0 instead would turn the two start cases into changes of
                // the end as well.
                put_day(r, 58, k.end ? k.end : base + 300);
                std::memcpy(row, r.data(), RB_EQUIPMENT_ROW);
                char texts[9][79] = {};
                // Passing the stored row makes this the change of an existing cover: start and end
                // are compared with it, and an unchanged start of 0 raises no objection in the
                // second and third case.
                note("result", RBValidateCoveredEquip(&c, row, stored.data(), texts));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        if (*k.popup) {
            EXPECT_NE(child_value(run.out, "result"), "-1");
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.popup), std::string::npos) << run.transcript;
        } else {
            EXPECT_EQ(child_value(run.out, "result"), "-1") << run.transcript;
        }
    }
}

// A system covered only under another contract is attached after the
// warning "sys_already_attached" with F9: its cover is entered and the
// covered-system tree follows; F1 at the warning goes back to the system
// and covers nothing.
TEST_F(CoveredEquipment, ASystemCoveredElsewhereIsAttachedAfterAWarning) {
    const int32_t base = static_cast<int32_t>(today());
    put_rows("c1", "rb/rbcontu.m", {row_of(33, pad("K1", 15) + pad("C1", 8))});
    put_rows("c1", "rb/rbcontc.m", {row_of(71, pad("K1", 15) + pad("G1", 10))});
    put_rows("c1", "rb/rbcovgp.m", {row_of(108, pad("", 15) + pad("G1", 10))});
    put_rows("c1", "rb/rbinsys.m", {row_of(369, pad("SYS1", 10))});
    // Built by hand because covered() is fixed to K1. User, group, system and blank component are
    // the same as in the cover to be made; only the contract K2 differs, which is what brings up
    // the warning.
    std::string elsewhere = row_of(241, pad("K2", 15) + pad("C1", 8) + pad("G1", 10) + pad("SYS1", 10) + pad("", 10));
    elsewhere[53] = '\0';
    put_rows("c1", "rb/rbcoveq.m", {elsewhere});
    struct attach_case {
        const char* name;
        const char* keys;
        const char* covered;
        const char* gotkey;
    };
    // "=SYS1" and the first F9 give the system and lead to the warning. F1 there returns to the
    // system field, and the second F1 leaves. F9 there goes on, the next F9 enters the cover and
    // the last F1 leaves the tree. The first case must run first, since the second leaves the
    // cover on file.
    const attach_case cases[] = {
        {"F1 at the warning", "=SYS1\nF9\nF1\nF1\n", "no", "1"},
        {"F9 at the warning", "=SYS1\nF9\nF9\nF9\nF1\n", "yes", "4"},
    };
    const std::string header = contract(base - 10, base + 400);
    for (const attach_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = context_of(header, "");
                // With no system in the context, the number has to come from the keys typed into
                // the form.
                c.system[0] = '\0';
                RBAttachSystem(&c, 1, 1);
                note("gotkey", gotkey);
                char key[RECORD_KEY_MAX + 1], row[RB_EQUIPMENT_ROW + 1] = {};
                std::snprintf(key, sizeof key, "%s", covered("").substr(0, 53).c_str());
                note("covered", FileRead(RB_EQUIPMENT, 1, 'D', 1, key, 0, row, 0) ? "yes" : "no");
            },
            k.keys);
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_NE(run.transcript.find("covered under another contract"), std::string::npos) << run.transcript;
        EXPECT_EQ(child_value(run.out, "covered"), k.covered) << run.transcript;
        // Both scripts end with F1, so the key left in gotkey tells the caller the outcomes apart:
        // 1 when nothing was attached, 4 when the cover was made.
        EXPECT_EQ(child_value(run.out, "gotkey"), k.gotkey) << run.transcript;
    }
}

}  // namespace
