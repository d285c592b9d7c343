// Installed systems and components on a temporary company with contract
// billing installed, their screens under the script driver: the next
// component number, the warranty end of a system, a terminated system,
// the component history and the serial lock, and the choice of a new
// main component when the main one is terminated.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/installed_components.h"
#include "common/contracts/billing/installed_systems.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "common/contracts/billing/explosion_tree.h"
#include "common/contracts/billing/main_component.h"
#include "records/access/change_faults.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// Cuts or blank-fills the text to exactly width characters, since record keys are built from
// fixed-width parts: pad("SYS1", 10) is SYS1 and six blanks. The buffer takes widths up to 79.
std::string pad(const char* text, int width) {
    char out[80];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
    return out;
}
// A customer row for file 1302 whose key is the code at eight characters; the tests that need no
// currency pass blank text for it.
std::string customer_row(const char* code, const char* currency) {
    char key[10];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    std::string r = row_of(1302, key);
    put_text(r, 20, "Customer");
    put_text(r, 234, currency);
    return r;
}
// Reads a day stored as a four-byte binary number. The copy is needed because offsets such as 233
// and 241 are not aligned for an int32_t, so the bytes must not be read through a cast pointer.
long rb_day_of(const char* row, int offset) {
    int32_t value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}
// A system row with only its status and its customer set, the customer in both places that hold
// one. CUST1 must match the customer that fresh_company stores. Days are left unset; a test that
// needs one adds it with put_day.
std::string system_row(const char* number, const char* status = "A") {
    std::string r = row_of(369, pad(number, 10));
    put_text(r, 52, status);
    put_text(r, 65, "CUST1");
    put_text(r, 338, "CUST1");
    return r;
}
// The key is system and number, ten characters each. Description (21 to 60), model (62 to 71) and
// serial number (73 to 92) are padded to their full widths, and each stops one byte before the
// next begins, so a wider pad would run into the neighbouring field.
std::string component(const char* system, const char* number, const char* status, const char* model = "",
                      const char* serial = "") {
    std::string r = row_of(415, pad(system, 10) + pad(number, 10));
    put_text(r, 133, status);
    put_text(r, 62, pad(model, 10).c_str());
    put_text(r, 73, pad(serial, 20).c_str());
    put_text(r, 21, pad("Copier", 40).c_str());
    put_text(r, 402, "N");
    return r;
}
// A history row whose key is system, number, a zero-filled day and a blank-filled sequence: day
// 100 and sequence 1 give "000100     1" after the first twenty characters. A day above 999999
// would widen the key and shift the sequence.
std::string history(const char* system, const char* number, long date, int seq, const char* model,
                    const char* serial) {
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%06ld%6d", system, number, date, seq);
    std::string r = row_of(74, key);
    // Model and serial number lie side by side here, unlike in the component row, so one text of
    // thirty characters fills both; the serial number then starts at 43, where history_of reads
    // it.
    put_text(r, 33, (pad(model, 10) + pad(serial, 20)).c_str());
    put_text(r, 64, "A");
    return r;
}

// Reads one row by its full key and gives an empty string when there is none, which the tests use
// as their sign that a row is missing. Check for empty before using an offset into the result.
std::string read(int file, const std::string& key, int length) {
    // One byte more than the row, left zero, so that the last field is still followed by a
    // terminator.
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}
// The history rows of the component as "date/seq/serial/end" lines.
std::string history_of(const char* system, const char* number) {
    std::string out;
    char row[RB_COMPONENT_HISTORY_ROW + 1] = {};
    // The loop has no step of its own: RBNextComponentHistory gets first and row by address, and
    // row must keep its content between calls. The loop ends when the function returns false.
    for (int first = 1; RBNextComponentHistory(1, system, number, row, &first);) {
        // The day keeps its leading zeros while the sequence loses its blanks, and the end day is
        // binary at 70. An open row of day 100 therefore reads "000100/1/MAIN/0;", where the final
        // 0 means no end day.
        out += std::string(row + 20, 6) + "/" + std::string(trim(std::string(row + 26, 6))) + "/" +
               std::string(rtrim(field_text(row + 43, 20))) + "/" + std::to_string(rb_day_of(row, 70)) + ";";
    }
    return out;
}

// The context is cleared before the two codes go in, because a local struct starts with undefined
// content. A blank component suits the calls that choose the component themselves, such as the key
// screen and the tree.
rb_maint_context system_context(const char* system, const char* component = "") {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.system, sizeof c.system, "%s", system);
    std::snprintf(c.component, sizeof c.component, "%s", component);
    return c;
}

// Gives each test a ready company "c1". Tests that run a table of cases over different rows call
// fresh_company with a new name per case, so that rows of one case cannot affect the next.
class InstalledComponents : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        fresh_company("c1");
    }
    // A company with contract billing and the customer CUST1; products
    // and fixed assets not in use.
    void fresh_company(const std::string& name) {
        // SetUp has already made "c1" by the time it calls this, so only other names are made
        // here.
        if (name != "c1") make_company(name);
        set_key(name, "RB_INSTAL", "YES");
        set_key(name, "ST_INSTAL", "NO");
        set_key(name, "FA_INSTAL", "NO");
        put_rows(name, "sl/slcust.m", {customer_row("CUST1", "")});
    }
};

// The next number follows the highest; a highest number that is not five
// digits, or 99999, gives none.
TEST_F(InstalledComponents, TheNextNumberFollowsTheHighest) {
    // One case of the table. next also decides the expected result: 1 when it has a number, 0 when
    // it is blank.
    struct number_case {
        const char* name;
        const char* highest;  // "" no component
        const char* next;     // "" none
        const char* popup;
    };
    const number_case cases[] = {
        {"after 00007", "00007", "00008", ""},
        {"a system without components", "", "00001", ""},
        {"after 99999", "99999", "", "last_comp_too_big"},
        {"after a code that is no number", "A1", "", "last_comp_invalid"},
        {"after four digits", "0007", "", "last_comp_invalid"},
    };
    int n = 0;
    for (const number_case& k : cases) {
        SCOPED_TRACE(k.name);
        // The companies are n1, n2 and so on, one for each case.
        const std::string company = "n" + std::to_string(++n);
        fresh_company(company);
        // 00003 shows that the highest number counts and not the first one found; 00100 belongs to
        // SYS2 and must be ignored, or the answer would be 00101. "A1" and "0007" both sort after
        // "00003" as text, so they become the highest number in their cases.
        std::vector<std::string> rows{component("SYS1", "00003", "A"), component("SYS2", "00100", "A")};
        if (*k.highest) rows.push_back(component("SYS1", k.highest, "A"));
        // Replaces the whole list, because 00003 would otherwise still be a component of SYS1. The
        // row of SYS2 stays, so the file is not empty although the system is.
        if (!*k.highest) rows = {component("SYS2", "00100", "A")};
        put_rows(company, "rb/rbincom.m", rows);
        const child_run run = in_process(
            [&] {
                open_company(company);
                // Eleven bytes as the function requires, zeroed so that a refused case notes blank
                // text.
                char number[11] = {};
                // Mode -1 lets the pop-ups appear, and the ENTER of the script answers them.
                note("result", RBCheckComponentNo("SYS1", number, -1));
                note("number", number);
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "number"), k.next);
        EXPECT_EQ(child_value(run.out, "result"), *k.next ? "1" : "0");
        if (*k.popup) {
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.popup), std::string::npos) << run.transcript;
        }
    }
}

// F6 on the key screen takes the next number and opens its screen at once.
TEST_F(InstalledComponents, FSixOpensTheNextComponent) {
    put_rows("c1", "rb/rbinsys.m", {system_row("SYS1")});
    put_rows("c1", "rb/rbincom.m", {component("SYS1", "00007", "A")});
    // Lines of the script beginning with "=" type text and the others press keys: F6 takes 00008
    // and opens its screen, the description is typed, and F9 saves.
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = system_context("SYS1");
            RBEnterComponentKey(&c);
            // Noted first, before the file read below, so that the value is the one the key screen
            // left behind.
            note("key", gotkey);
            note("component", std::string(rtrim(c.component)));
            note("stored", read(RB_COMPONENT, pad("SYS1", 10) + pad("00008", 10), 415).empty() ? "no" : "yes");
        },
        "F6\n=New part\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "component"), "00008");
    EXPECT_EQ(child_value(run.out, "key"), "4");
    EXPECT_EQ(child_value(run.out, "stored"), "yes");
}

// The history: a new component installed on day 2000 with a serial gets
// a row of that day without a question; a description change writes
// none; a serial change dated before the latest row is refused.
TEST_F(InstalledComponents, HistoryFollowsModelSerialAndStatus) {
    // Days near today, which a two-digit year reads back as they are.
    const long installed = today() - 100;
    // The history key writes six digits, so the expected texts put one "0" before this one. That
    // holds while day numbers have five digits.
    const std::string day = std::to_string(installed);
    // The three blocks below share this company and must stay in order: the second expects the
    // history row stored by the first, and the third changes the serial number it holds.
    put_rows("c1", "rb/rbmod.m", {row_of(85, pad("M1", 10))});
    {
        // New, with serial and an installation day.
        std::string fresh = system_row("SYS1");
        // The script types no day, so the day expected in the history row can only come from this
        // installation day of the system.
        put_day(fresh, 233, static_cast<int32_t>(installed));
        put_rows("c1", "rb/rbinsys.m", {fresh});
        const child_run run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c = system_context("SYS1", "00001");
                RBEnterComponent("", &c);
                note("history", history_of("SYS1", "00001"));
            },
            "=Copier\nENTER\n=M1\nENTER\nENTER\nENTER\nENTER\n=SN1\nF9\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "history"), "0" + day + "/1/SN1/0;") << run.transcript;
        EXPECT_EQ(run.transcript.find("effective_date"), std::string::npos) << run.transcript;
    }
    {
        // Only the description changes: no history, no date asked.
        const child_run run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c = system_context("SYS1", "00001");
                RBEnterComponent("", &c);
                note("history", history_of("SYS1", "00001"));
                // Reads the stored row to prove that the change was saved; an unchanged history
                // alone would also fit a screen that stored nothing.
                const std::string row = read(RB_COMPONENT, pad("SYS1", 10) + pad("00001", 10), 415);
                note("description", std::string(rtrim(field_text(row.data() + 21, 40))));
            },
            "=Colour copier\nF9\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "history"), "0" + day + "/1/SN1/0;");
        EXPECT_EQ(child_value(run.out, "description"), "Colour copier");
    }
    {
        // A new serial dated before the latest change: refused; a later
        // day is taken and the old row ends there.
        const child_run run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c = system_context("SYS1", "00001");
                // Five ENTERs pass from the description to the serial number. After SN2 and F9 a
                // date is asked for: installed - 50 is refused, ENTER closes the pop-up, and
                // installed + 50 is accepted.
                RBEnterComponent("", &c);
                note("history", history_of("SYS1", "00001"));
            },
            "ENTER\nENTER\nENTER\nENTER\nENTER\n=SN2\nF9\n=" + datconv(installed - 50) + "\nF9\nENTER\n=" +
                datconv(installed + 50) + "\nF9\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_NE(run.transcript.find("POPUP effective_previous"), std::string::npos) << run.transcript;
        const std::string later = std::to_string(installed + 50);
        // The old row ends on the very day the new one starts, not on the day before. Both have
        // sequence 1, because the sequence counts within a day.
        EXPECT_EQ(child_value(run.out, "history"), "0" + day + "/1/SN1/" + later + ";0" + later + "/1/SN2/0;");
    }
}

// A serial number of a model is on one live component only; a component
// of status "R" does not hold it.
TEST_F(InstalledComponents, ASerialNumberIsInstalledOnce) {
    // saved settles two checks at once: whether the component is stored, and whether the pop-up
    // stays away.
    struct serial_case {
        const char* name;
        const char* other_status;
        bool saved;
    };
    const serial_case cases[] = {{"held by a live component", "A", false}, {"held by a returned one", "R", true}};
    int n = 0;
    for (const serial_case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string company = "s" + std::to_string(++n);
        fresh_company(company);
        std::string sys = system_row("SYS1");
        // With an installation day on the system the new component's history has its date, so the
        // script needs no answer to a date question.
        put_day(sys, 233, 2000);
        put_rows(company, "rb/rbinsys.m", {sys, system_row("SYS9")});
        put_rows(company, "rb/rbmod.m", {row_of(85, pad("M1", 10))});
        // The serial number is held in another system, so the test also shows that the lock
        // reaches across systems.
        put_rows(company, "rb/rbincom.m", {component("SYS9", "00001", k.other_status, "M1", "SN1")});
        const child_run run = in_process(
            [&] {
                open_company(company);
                rb_maint_context c = system_context("SYS1", "00001");
                RBEnterComponent("", &c);
                // One script serves both cases. When the serial number is refused, ENTER closes
                // the pop-up and F1 leaves with nothing stored; when it is accepted, F9 has
                // already saved the component.
                note("stored", read(RB_COMPONENT, pad("SYS1", 10) + pad("00001", 10), 415).empty() ? "no" : "yes");
            },
            "=Copier\nENTER\n=M1\nENTER\nENTER\nENTER\nENTER\n=SN1\nF9\nENTER\nF1\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "stored"), k.saved ? "yes" : "no");
        EXPECT_EQ(run.transcript.find("POPUP serial_installed") != std::string::npos, !k.saved) << run.transcript;
    }
}

// Warranty units: unlimited is refused for a component and taken for a
// system; a term with no unit is refused.
TEST_F(InstalledComponents, WarrantyUnitsOfComponentsAndSystems) {
    put_rows("c1", "rb/rbinsys.m", {system_row("SYS1")});
    put_rows("c1", "rb/rbincom.m", {component("SYS1", "00001", "A")});
    const child_run component_run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = system_context("SYS1", "00001");
            RBEnterComponent("", &c);
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=1\nENTER\n=Unlimited\n"
        "F9\nENTER\nF1\n");
    ASSERT_EQ(component_run.status, 0) << component_run.out << component_run.transcript;
    EXPECT_NE(component_run.transcript.find("POPUP unlim_unit"), std::string::npos) << component_run.transcript;
    const child_run system_run = in_process(
        [] {
            open_company("c1");
            char row[RB_SYSTEM_ROW + 1] = {};
            const std::string r = system_row("SYS1");
            // Copied by length, because a row holds binary days whose zero bytes would end a text
            // copy early.
            std::memcpy(row, r.data(), RB_SYSTEM_ROW);
            char term[21] = "", unit[79] = "Unlimited";
            note("unlimited", RBValidateSystem(row, term, unit, ""));
            // Fresh buffers for the second call, as the first one received its term and unit as
            // writable text.
            char term2[21] = "3", unit2[79] = "Unlimited";
            note("quantity", RBValidateSystem(row, term2, unit2, ""));
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(system_run.status, 0) << system_run.out << system_run.transcript;
    // -1 is the result for a system without errors. For the refused one the test asks only for
    // some other value and leaves open which.
    EXPECT_EQ(child_value(system_run.out, "unlimited"), "-1") << system_run.transcript;
    EXPECT_NE(child_value(system_run.out, "quantity"), "-1");
    EXPECT_NE(system_run.transcript.find("POPUP unit_qty_not_blank"), std::string::npos) << system_run.transcript;
}

// A warranty of 365 days from a start ends the day before start + 365:
// an end 300 days on brings "wrong_end_date" and F7 takes the day before.
TEST_F(InstalledComponents, TheWarrantyEndOfASystem) {
    const long start = today() - 10;
    std::string sys = system_row("SYS1");
    put_day(sys, 237, static_cast<int32_t>(start));
    // Deliberately wrong: 365 days from the start would end at start + 364, so saving has to raise
    // the question that F7 answers.
    put_day(sys, 241, static_cast<int32_t>(start + 300));
    put_text(sys, 245, std::string(8, '\0').c_str());
    put_rows("c1", "rb/rbinsys.m", {sys});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = system_context("SYS1");
            RBEnterSystem(&c, 1);
            const std::string row = read(RB_SYSTEM, pad("SYS1", 10), 369);
            note("end", rb_day_of(row.data(), 241));
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=365\nENTER\n"
        "=Days\nF9\nF7\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    // Looks for words of the message itself, not for the name of the pop-up.
    EXPECT_NE(run.transcript.find("does not match the period"), std::string::npos) << run.transcript;
    // The start day counts as the first day of the warranty: from day 1000, 365 days run through
    // day 1364.
    EXPECT_EQ(child_value(run.out, "end"), std::to_string(start + 364));
}

// With fixed-asset integration a terminated system stays terminated.
TEST_F(InstalledComponents, ATerminatedSystemCannotBeActivated) {
    // Having this project is what switches the fixed-asset integration on for the company.
    set_projects("c1", {"DA0476"});
    put_rows("c1", "rb/rbinsys.m", {system_row("SYS1", "T")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = system_context("SYS1");
            RBEnterSystem(&c, 1);
            // The status is read back from the file and not from the context, so it shows that
            // leaving with F1 stored nothing of the typed "A".
            const std::string row = read(RB_SYSTEM, pad("SYS1", 10), 369);
            note("status", std::string(1, row[52]));
        },
        "ENTER\n=A\nF9\nENTER\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP cannot_activate"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "status"), "T");
}

// Terminating the main component while others are live: only the live
// others are offered; the chosen one becomes 00001 "A", the former main
// one the highest free number with status "T", its history with it.
TEST_F(InstalledComponents, TerminatingTheMainComponentHandsOverItsRole) {
    set_projects("c1", {"DA0476"});
    put_rows("c1", "rb/rbinsys.m", {system_row("SYS1")});
    // Each component has its own serial number, so the checks can tell which one sits under a
    // number after the renumbering. 00003 is already terminated and must not be offered.
    put_rows("c1", "rb/rbincom.m",
             {component("SYS1", "00001", "A", "", "MAIN"), component("SYS1", "00002", "A", "", "SECOND"),
              component("SYS1", "00003", "T", "", "OLD")});
    put_rows("c1", "rb/rbcomph.m", {history("SYS1", "00001", 100, 1, "", "MAIN")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = system_context("SYS1", "00001");
            RBEnterComponent("", &c);
            // Notes serial number and status for the main number, the old number of the chosen
            // component and the highest free number. SECOND moves from 00002 to 00001, which
            // leaves 00002 without a row, and MAIN goes to 99999.
            for (const char* n : {"00001", "00002", "99999"}) {
                const std::string row = read(RB_COMPONENT, pad("SYS1", 10) + pad(n, 10), 415);
                note(n, row.empty() ? std::string("missing")
                                    : std::string(rtrim(field_text(row.data() + 73, 20))) + "/" + row[133]);
            }
            note("history", history_of("SYS1", "99999"));
        },
        "ENTER\nENTER\nENTER\n=T\nF9\nF9\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "00001"), "SECOND/A") << run.transcript;
    EXPECT_EQ(child_value(run.out, "00002"), "missing");
    EXPECT_EQ(child_value(run.out, "99999"), "MAIN/T");
    EXPECT_EQ(child_value(run.out, "history"), "000100/1/MAIN/0;");
    // The serial number of the terminated component would show up in the transcript if it were
    // offered as a choice.
    EXPECT_EQ(run.transcript.find("OLD"), std::string::npos) << run.transcript;
}

// Making a component the main one from the tree: each keeps its status
// and its history follows it; a change that fails half-way (the second
// history move) leaves every row as it was; the main one itself is
// refused.
TEST_F(InstalledComponents, AssigningTheMainComponentMovesItsRowsOrNothing) {
    set_projects("c1", {"DA0476"});
    // The second component has status "S" so that a kept status can be told from one reset to "A".
    put_rows("c1", "rb/rbincom.m",
             {component("SYS1", "00001", "A", "", "MAIN"), component("SYS1", "00002", "S", "", "SECOND")});
    put_rows("c1", "rb/rbcomph.m",
             {history("SYS1", "00001", 100, 1, "", "MAIN"), history("SYS1", "00002", 100, 1, "", "SECOND")});
    // Expected state after one assignment: main is what 00001 holds as serial number and status,
    // moved is what 99999 holds. A blank popup means that pop-ups are not checked.
    struct assign_case {
        const char* name;
        const char* line;
        bool fail;
        const char* main;
        const char* moved;
        const char* popup;
    };
    // All cases run on the same rows, so the order matters: the first two must leave everything
    // unchanged, and the one that really moves the rows comes last.
    const assign_case cases[] = {
        {"the main component itself", "00001", false, "MAIN/A", "missing", "is_main_component"},
        {"a failed history move", "00002", true, "MAIN/A", "missing", ""},
        {"a live component", "00002", false, "SECOND/S", "MAIN/A", ""},
    };
    for (const assign_case& k : cases) {
        SCOPED_TRACE(k.name);
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = system_context("SYS1");
                // The tree is zeroed and only its first line gets a component number; the 0 passed
                // to RBAssignMainComponent below picks that line.
                explosion_tree tree{};
                std::snprintf(tree.codes[0][0], sizeof tree.codes[0][0], "%s", k.line);
                // The fault strikes after other rows have already been changed, so the case passes
                // only if those changes are undone as well.
                if (k.fail) FileFailChange(RB_COMPONENT_HISTORY, 3, -1);
                RBAssignMainComponent(&c, &tree, 0);
                // Lifted before the rows are read back, and called in every case, whether or not a
                // fault was set.
                FileFailChangesClear();
                for (const char* n : {"00001", "99999"}) {
                    const std::string row = read(RB_COMPONENT, pad("SYS1", 10) + pad(n, 10), 415);
                    note(n, row.empty() ? std::string("missing")
                                        : std::string(rtrim(field_text(row.data() + 73, 20))) + "/" + row[133]);
                }
                note("history", history_of("SYS1", "00001"));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "00001"), k.main) << run.transcript;
        EXPECT_EQ(child_value(run.out, "99999"), k.moved);
        // Both histories have day 100 and sequence 1, so only the serial number shows whose
        // history lies under 00001. The first letter of main tells which to expect: "SECOND/S"
        // gives SECOND, "MAIN/A" gives MAIN.
        EXPECT_EQ(child_value(run.out, "history"), std::string("000100/1/") + (k.main[0] == 'S' ? "SECOND" : "MAIN") + "/0;");
        if (*k.popup) {
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.popup), std::string::npos) << run.transcript;
        }
    }
}

}  // namespace
