// The main component of an installed system on a temporary company: the
// free temporary number, the invoice run's termination and hand-over of
// the main role, with every row that carries a component number following
// its component in one transaction.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/main_component.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/change_faults.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// Fills or cuts text to a fixed key field, so that joined fields land on their offsets. The width
// has to stay below 80.
std::string pad(const char* text, int width) {
    char out[80];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
    return out;
}
// A component with a marker in its asset number, so that a row can be
// told by its content after it moved.
std::string component(const char* number, const char* status, const char* marker) {
    // System and component make the 20-byte key. Status goes to 133 and the marker to 94, where
    // marker_of reads them back.
    std::string r = row_of(415, pad("SYS1", 10) + pad(number, 10));
    put_text(r, 133, status);
    put_text(r, 94, marker);
    return r;
}
// Equipment of contract K1 on SYS1. The key ends at byte 53 and the values set after it lie
// outside, so the tests cut the row at 53 to get the key for a lookup.
std::string covered(const char* number) {
    std::string r = row_of(241, pad("K1", 15) + pad("C1", 8) + pad("G1", 10) + pad("SYS1", 10) + pad(number, 10));
    r[53] = '\0';
    put_day(r, 54, 100);
    return r;
}
// The sequence number is right-aligned in 6 bytes, which gives a key of 53 + 10 + 6 = 69 bytes. It
// keeps rows of one usage type apart.
std::string usage(const char* number, const char* type, int seq) {
    char s[8];
    std::snprintf(s, sizeof s, "%6d", seq);
    return row_of(240, pad("K1", 15) + pad("C1", 8) + pad("G1", 10) + pad("SYS1", 10) + pad(number, 10) +
                           pad(type, 10) + s);
}
// The key is 10 + 10 + 6 + 10 = 36 bytes, with the same start "000100" for each row, so the usage
// type alone separates the meters of a component.
std::string meter(const char* number, const char* type) {
    return row_of(529, pad("SYS1", 10) + pad(number, 10) + "000100" + pad(type, 10));
}
// The component stands twice, in the 78-byte key and again at 122, so a test can see whether both
// places follow a move.
std::string charge(const char* number) {
    std::string r = row_of(369, pad("K1", 15) + pad("C1", 8) + pad("G1", 10) + pad("CH", 10) + pad("SYS1", 10) +
                                    pad(number, 10) + pad("", 10) + pad("1", 5));
    put_text(r, 122, pad(number, 10).c_str());
    return r;
}

// Each test works on its own company c1 with contract billing switched on by RB_INSTAL. The bodies
// run through in_process and report with note(); the checks are made afterwards on the collected
// output.
class MainComponent : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
    }
    // Main component 00001 and live 00002, with 00003 terminated. The numbers of rows differ on
    // purpose-made lines: 00001 has one usage row and 00002 has three over two types, so that a
    // count tells whose rows stand under a number after a move.
    void two_live_components() {
        put_rows("c1", "rb/rbincom.m",
                 {component("00001", "A", "MAIN"), component("00002", "A", "SECOND"), component("00003", "T", "OLD")});
        put_rows("c1", "rb/rbcoveq.m", {covered("00001"), covered("00002")});
        put_rows("c1", "rb/rbuhist.m", {usage("00001", "COPIES", 1), usage("00002", "COPIES", 1),
                                        usage("00002", "HOURS", 1), usage("00002", "HOURS", 2)});
        // Only 00002 has meters, a charge and a payment, so whatever of these is later found under
        // 00001 has come from it.
        put_rows("c1", "rb/rbmeter.m", {meter("00002", "COPIES"), meter("00002", "HOURS")});
        put_rows("c1", "rb/rbacchg.m", {charge("00002")});
        put_rows("c1", "rb/rbconp.m", {row_of(126, covered("00002").substr(0, 53) + "   1")});
        // The log text names 00002 inside its wording, which lets a test see that a move leaves it
        // alone.
        put_rows("c1", "rb/rbwlog.m", {row_of(145, pad("RUN1", 10) + "     1" + " K1 SYS1 00002")});
    }
};

// Gives the row with one extra byte at its end, or an empty string when there is none. It reads
// through slot 1 without lock, apart from slots 2 to 4 that the code under test works in.
std::string read(int file, const std::string& key, int length) {
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}
// Marker and status in one text, such as "SECOND/A", or "missing". The marker tells which
// component it is, whatever number it stands under now.
std::string marker_of(const char* number) {
    const std::string r = read(RB_COMPONENT, pad("SYS1", 10) + pad(number, 10), 415);
    return r.empty() ? "missing" : std::string(rtrim(field_text(r.data() + 94, 15))) + "/" + std::string(1, r[133]);
}
// The blank usage type at the end counts the rows of every type: 00002 starts with 3, one COPIES
// and two HOURS.
int usage_rows(const char* number) { return RBCountUsageRecords('A', "K1", "C1", "G1", "SYS1", number, ""); }
bool has(int file, const std::string& key, int length) { return !read(file, key, length).empty(); }

// With 99999 and 99998 taken the free number is 99997.
TEST_F(MainComponent, TheFreeNumberIsTheHighestNotTaken) {
    // Both rows are terminated, yet they still occupy their numbers; the same two rows show that
    // terminated ones do not count as live.
    put_rows("c1", "rb/rbincom.m", {component("99999", "T", ""), component("99998", "T", "")});
    const child_run run = in_process([] {
        open_company("c1");
        char number[11] = {};
        note("found", RBFreeComponentNumber(number, "SYS1"));
        // The brackets make the padding visible: five digits and five blanks, the width of the
        // component field.
        note("number", "[" + std::string(number) + "]");
        note("live", RBCountLiveComponents("SYS1"));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "found"), "1");
    EXPECT_EQ(child_value(run.out, "number"), "[99997     ]");
    EXPECT_EQ(child_value(run.out, "live"), "0");
}

// The invoice run's termination sets status "T"; a missing component is
// refused with its code.
TEST_F(MainComponent, TheInvoiceRunTerminatesAComponent) {
    two_live_components();
    const child_run run = in_process(
        [] {
            open_company("c1");
            char code[4] = {};
            note("done", RBReadComponentLocked("00002", "SYS1", code));
            note("second", marker_of("00002"));
            // 00009 is not on file, so this call brings a pop-up, which the ENTER of the script
            // closes.
            note("missing", RBReadComponentLocked("00009", "SYS1", code));
            note("key", RBComponentFailureKey());
            // The code is the first three letters of the message text for component_not_found.
            note("code", "[" + std::string(code) + "]");
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "done"), "-1");
    // The marker is unchanged beside the new status, so the row was rewritten under its own number
    // and not replaced.
    EXPECT_EQ(child_value(run.out, "second"), "SECOND/T");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "key"), "component_not_found");
    EXPECT_EQ(child_value(run.out, "code"), "[Com]");
}

// A terminated component does not take the main role: nothing changes.
TEST_F(MainComponent, ATerminatedComponentCannotBecomeMain) {
    two_live_components();
    const child_run run = in_process(
        [] {
            open_company("c1");
            char code[4] = {};
            // 00003 exists but has status "T", so the refusal comes after its row was locked and
            // before any change.
            note("result", RBCheckComponentLive("00003", "SYS1", code));
            note("key", RBComponentFailureKey());
            note("main", marker_of("00001"));
            // Its locks were let go: the row can be locked again at once.
            note("again", RBReadComponentLocked("00003", "SYS1", code));
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "key"), "component_terminated");
    EXPECT_EQ(child_value(run.out, "main"), "MAIN/A");
    // A lock left behind would make this second call fail. It also shows that terminating a
    // component twice is accepted.
    EXPECT_EQ(child_value(run.out, "again"), "-1");
}

// The hand-over swaps the rows through a free number, and the covered
// rows, the usage history of both usage types, the meter rows and the
// actual charges follow their components; the warning log keeps its text.
TEST_F(MainComponent, TheMainRoleMovesWithEveryRow) {
    two_live_components();
    // The same text as the fixture's log row, built again here for a comparison byte by byte.
    const std::string log_before = row_of(145, pad("RUN1", 10) + "     1" + " K1 SYS1 00002");
    const child_run run = in_process([&] {
        open_company("c1");
        char code[4] = {};
        // No component has a number near the top of the range, so the free number is 99999: 00001
        // moves there and 00002 takes 00001.
        note("result", RBCheckComponentLive("00002", "SYS1", code));
        note("main", marker_of("00001"));
        note("temporary", marker_of("99999"));
        note("second", marker_of("00002"));
        note("usage_main", usage_rows("00001"));
        note("usage_temporary", usage_rows("99999"));
        note("usage_second", usage_rows("00002"));
        // The first 53 bytes of a covered row are its key, so a row built for the number in
        // question serves to look for the moved one.
        note("covered_main", has(RB_EQUIPMENT, covered("00001").substr(0, 53), 241));
        note("covered_temporary", has(RB_EQUIPMENT, covered("99999").substr(0, 53), 241));
        note("covered_second", has(RB_EQUIPMENT, covered("00002").substr(0, 53), 241));
        // Both usage types have to arrive, which shows that the move does not stop at the first
        // meter.
        note("meters_main", has(RB_METER, meter("00001", "COPIES").substr(0, 36), 529) &&
                                has(RB_METER, meter("00001", "HOURS").substr(0, 36), 529));
        note("meters_second", has(RB_METER, meter("00002", "HOURS").substr(0, 36), 529));
        // Finding the row under the key with 00001 proves the first component field; the value
        // noted from 122 proves the second.
        const std::string moved = read(RB_ACTUAL_CHARGE, charge("00001").substr(0, 78), 369);
        // The payment is looked for under all three numbers: it belongs to 00002, so its key has
        // to start with the covered row now under 00001.
        note("payment", has(538, covered("00001").substr(0, 53) + "   1", 126));
        note("payment_old", has(538, covered("00002").substr(0, 53) + "   1", 126));
        note("payment_tmp", has(538, covered("99999").substr(0, 53) + "   1", 126));
        note("charge", moved.empty() ? "missing" : std::string(rtrim(field_text(moved.data() + 122, 10))));
        const std::string log = read(RB_WARNING_LOG, pad("RUN1", 10) + "     1", 145);
        // Compared over 145 bytes only, because read() returns one byte more than the row.
        note("log", log.compare(0, 145, log_before) == 0 ? "same" : "changed");
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "result"), "-1");
    EXPECT_EQ(child_value(run.out, "main"), "SECOND/A");
    EXPECT_EQ(child_value(run.out, "temporary"), "MAIN/A");
    EXPECT_EQ(child_value(run.out, "second"), "missing");
    // The three rows of 00002 stand under 00001 and the single one of the former main component
    // under 99999. Had the two moves run in the opposite order, the rows would have mixed and
    // these counts would differ.
    EXPECT_EQ(child_value(run.out, "usage_main"), "3");
    EXPECT_EQ(child_value(run.out, "usage_temporary"), "1");
    EXPECT_EQ(child_value(run.out, "usage_second"), "0");
    EXPECT_EQ(child_value(run.out, "covered_main"), "1");
    EXPECT_EQ(child_value(run.out, "covered_temporary"), "1");
    EXPECT_EQ(child_value(run.out, "covered_second"), "0");
    EXPECT_EQ(child_value(run.out, "meters_main"), "1");
    EXPECT_EQ(child_value(run.out, "meters_second"), "0");
    EXPECT_EQ(child_value(run.out, "charge"), "00001");
    EXPECT_EQ(child_value(run.out, "payment"), "1") << run.out;
    EXPECT_EQ(child_value(run.out, "log"), "same");
}

// A write that fails half way through the moves leaves both components
// and every dependent row as they were.
TEST_F(MainComponent, AFailedMoveChangesNothing) {
    two_live_components();
    const child_run run = in_process([] {
        open_company("c1");
        // The fault is set on the usage file. By the time usage rows are moved, both component
        // rows have been erased and written under their new numbers, so the abort has real changes
        // to take back.
        FileFailChange(RB_USAGE, 3, -1);
        char code[4] = {};
        note("result", RBCheckComponentLive("00002", "SYS1", code));
        // Cleared before the state is read, so the fault cannot touch what follows.
        FileFailChangesClear();
        note("main", marker_of("00001"));
        note("second", marker_of("00002"));
        // The free number must be unused again, otherwise the former main component would exist
        // twice.
        note("temporary", marker_of("99999"));
        note("usage_main", usage_rows("00001"));
        note("usage_second", usage_rows("00002"));
        note("covered_second", has(RB_EQUIPMENT, covered("00002").substr(0, 53), 241));
        note("meters_second", has(RB_METER, meter("00002", "HOURS").substr(0, 36), 529));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "main"), "MAIN/A");
    EXPECT_EQ(child_value(run.out, "second"), "SECOND/A");
    EXPECT_EQ(child_value(run.out, "temporary"), "missing");
    EXPECT_EQ(child_value(run.out, "usage_main"), "1");
    // The counts are those of the fixture, 1 and 3, so rows moved before the fault are back under
    // their old number too.
    EXPECT_EQ(child_value(run.out, "usage_second"), "3");
    EXPECT_EQ(child_value(run.out, "covered_second"), "1");
    EXPECT_EQ(child_value(run.out, "meters_second"), "1");
}

}  // namespace
