// The CSV export of a transport-plan batch on a temporary company: the
// file name, the header and the lines of a batch with a removed and a live
// member, the order reference against OPMAXORDLN, rounding, priority,
// the comma replacement, closed days from forbidden dates, and a file that
// cannot be written.
#include "common/orders/transport_planning/transport_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/transport_planning.h"

namespace {

using namespace common_test;

// Created when the test program starts, before any test runs. SetUpTestSuite stops the suite when
// it is null, because SetUp calls temp_company() again and uses the result without a check.
const auto* env = temp_company();

// Splits text at each separator and keeps empty parts, so column numbers stay right when values
// are empty. An empty text gives no parts at all, not one empty part.
std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    // getline returns nothing after a final separator, so the last empty part is added by hand:
    // "a\n" gives "a" and "". This is why a file's line count in these tests is one higher than
    // its written lines.
    if (!text.empty() && text.back() == at) parts.push_back("");
    return parts;
}

// Fills a text field by byte offset. The width counts the closing zero: a width of 9 holds the 8
// characters of "01/01/24". Longer values are cut, and the memset leaves zeros behind shorter
// ones.
void set_raw(void* row, int offset, const std::string& value, int width) {
    char* at = static_cast<char*>(row) + offset;
    std::memset(at, 0, static_cast<size_t>(width));
    std::memcpy(at, value.data(), std::min(value.size(), static_cast<size_t>(width - 1)));
}

// Stores an order of customer C001, for whom SetUp writes the customer and transport records.
// Level '0' plans the order as a whole, '1' line by line. The number is padded to 10 characters,
// as in the order part of a detail key.
void add_order(const char* number, char level, char status, const char* address1 = "Main St, 1") {
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    field_set(h.customer, "C001");
    field_set(h.status, "5");
    field_set(h.date_required, "12/01/24");
    field_set(h.address1, address1);
    hx.planning_level[0] = level;
    hx.planning_status[0] = status;
    ASSERT_TRUE(ophead_write(-1, h, hx));
}

// Stores the transport requirements under the same 14-character padded key that put_detail uses,
// so that requirement and detail belong together.
void add_requirement(const std::string& key, int priority) {
    opordtp_row r{};
    std::snprintf(r.trans_key, sizeof r.trans_key, "%-14.14s", key.c_str());
    r.priority = priority;
    field_set(r.bookin_time, "09:30");
    field_set(r.vehicle_type, "V1");
    // Copied as 12 raw bytes because the value has zeros inside it: a text copy would stop after
    // "A1" and lose "B2" at byte 6.
    std::memcpy(r.vehicle_bans, "A1\0\0\0\0B2\0\0\0\0", 12);
    put_row("op/opordtp.m", r);
}

// Adds a member to a batch: action 'D' is a removed member, 'A' a live one. q0 and q1 go into the
// first two of the detail's quantities; the others stay zero.
void put_detail(const std::string& key, const char* batch, char action, double q0 = 0, double q1 = 0) {
    optrnsd_row r{};
    std::snprintf(r.trans_key, sizeof r.trans_key, "%-14.14s", key.c_str());
    char b[20];
    std::snprintf(b, sizeof b, "%-19.19s", batch);
    // The batch number is blank-padded to 19 characters and copied without its closing zero; b has
    // the twentieth byte only because snprintf writes one.
    std::memcpy(r.batch_number, b, 19);
    r.action[0] = action;
    tplan_detail_set_quantity(r, 0, q0);
    tplan_detail_set_quantity(r, 1, q1);
    put_row("op/optrnsd.m", r);
}

// Builds the row in memory only. A test that checks the stored status must also put it into
// op/tpexpb.m.
tpexpb_row batch_of(const char* number, char status, const char* plan_date = "10/01/24") {
    tpexpb_row b{};
    field_set(b.batch_number, number);
    b.plan_date = static_cast<int32_t>(datchk(plan_date));
    b.status[0] = status;
    return b;
}

// Reads the status back from the table instead of from the row given to the export. A missing
// batch gives '?', which matches no status the tests expect.
char stored_batch_status(const char* number) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", number);
    tpexpb_row r{};
    if (!FileRead(TPBATCH_FILE, 1, 'D', 1, k, 0, &r, 0)) return '?';
    return r.status[0];
}

char order_status(const char* order) {
    ophead_row h{};
    ophead_x hx{};
    if (!ophead_read(-1, order, 0, h, hx)) return '?';
    return hx.planning_status[0];
}

// Runs body with 20 ENTER keys ready, so that a pop-up such as the one for a failed write is
// answered and does not hold up the test. The returned transcript lets a test look for the
// message.
std::string run(const std::function<void()>& body) {
    std::string script;
    for (int i = 0; i < 20; ++i) script += "ENTER\n";
    const child_result r = in_process(body, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

class TransportExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(env, nullptr);
        install_projects({"DA0746", "DA0820"});
    }
    void SetUp() override {
        // The record layer's handles of an earlier test go with the tables
        // cleared here: the company is opened afresh.
        dbi_shutdown();
        db_company_open("t1");
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/ophdtp.m", "op/ophdrpc.m", "op/opdttp.m", "op/optrnsd.m", "op/opordtp.m",
                              "op/tpexpb.m", "op/opforbid.m", "sl/slcust.m", "sl/slcsttp.m"})
            clear_table(t);
        set_key("OPTPLTYP01", "WEIGHT");
        set_key("OPTPLTYP02", "VOLUME");
        set_key("OPTPLLOGWD", "7");
        // With 10 the whole order part of a key goes into the reference. The order reference test
        // lowers it to 9, and the priority test blanks OPTPLCOMMA; SetUp restores both for the
        // next test.
        set_key("OPMAXORDLN", "10");
        set_key("OPTPLCOMMA", ";");
        set_key("POSTCODE", "");
        // Comes after the OPTPLTYP keys are set, so that product types remembered from an earlier
        // test are not used with the new keys.
        tplan_prodtype_forget();
        slcust_row c{};
        field_set(c.customer, "C001");
        put_row("sl/slcust.m", c);
        // Written by offset: customer at 0, seven day characters at 10, times at 18 and 30 in the
        // two accepted forms HH:MM and HHMM, and the code "FD" at 150. As op/opforbid.m was just
        // cleared, FD closes no day until a test stores periods.
        slcsttp_row tp{};
        set_raw(&tp, 0, "C001", 10);
        set_raw(&tp, 10, "NNNNNNN", 8);
        set_raw(&tp, 18, "08:00", 6);
        set_raw(&tp, 30, "1230", 6);
        set_raw(&tp, 150, "FD", 4);
        put_row("sl/slcsttp.m", tp);
        // Removes log lines of earlier tests, so that a text found in the log comes from the test
        // that looks for it.
        std::filesystem::remove(runlog_path());
        dir_ = temp_company()->root() / "exports";
        std::filesystem::create_directories(dir_);
    }
    // Exports the batch into a file of the test's directory and returns
    // the file's lines.
    std::vector<std::string> exported(tpexpb_row batch) {
        // Each export of a test uses the same file; mode "w" empties it, so a second export does
        // not add to the first.
        const std::string path = (dir_ / "batch.csv").string();
        run([&] {
            FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            // The export closes the file itself, so there is no fclose here, and slurp reads the
            // complete text afterwards.
            EXPECT_EQ(tplan_export_write(batch, f, path), 1);
        });
        return split(slurp(path), '\n');
    }
    std::filesystem::path dir_;
};

TEST_F(TransportExport, FileNamesArePathAndBatchNumber) {
    struct name_case {
        const char* path;
        const char* name;
        const char* full;
    };
    const name_case cases[] = {{"/exp", "00000012", "/exp/00000012.csv"},
                               {"/exp/", "00000012", "/exp/00000012.csv"},
                               {"", "00000012", "00000012.csv"},
                               {"  ", "00000012", "00000012.csv"}};
    for (const name_case& c : cases) {
        std::string out;
        EXPECT_TRUE(tplan_export_file_name(c.path, c.name, out)) << c.path;
        EXPECT_EQ(out, c.full) << c.path;
    }
    // 32 characters of path, "/", 8 of name and ".csv": 45, refused whole.
    std::string out = "x";
    EXPECT_FALSE(tplan_export_file_name(std::string(32, 'p'), "00000012", out));
    EXPECT_EQ(out, "");
    // 31 + 1 + 8 + 4 = 44 characters, exactly TPLAN_EXPORT_NAME_MAX, is still accepted.
    EXPECT_TRUE(tplan_export_file_name(std::string(31, 'p'), "00000012", out));
}

TEST_F(TransportExport, ARemovedAndALiveMemberGiveThreeLines) {
    add_order("X1", '0', '1', "Main St, 1");
    add_requirement("X1", 5);
    put_row("op/tpexpb.m", batch_of("00000012", '0'));
    // The quantities lie on both sides of a half: 12.5 is expected as 13 in column 18, and 12.4 as
    // 12 in column 19.
    put_detail("X1", "00000012", 'A', 12.5, 12.4);
    // Z9 has neither an order nor requirements: a deletion line needs only the key of the detail.
    put_detail("Z9", "00000012", 'D');
    const std::vector<std::string> lines = exported(batch_of("00000012", '0'));
    ASSERT_EQ(lines.size(), 4u);  // three lines and the end of the file
    const std::vector<std::string> header = split(lines[0], ',');
    ASSERT_EQ(header.size(), 51u);
    EXPECT_EQ(header[0], "TYPE");
    EXPECT_EQ(header[43], "PRIORITY");
    EXPECT_EQ(header[50], "PHONE");
    // Both members have the same batch, load and drop: either may come first.
    std::string deletion;
    std::string planning;
    // rfind at position 0 tests for the start of the line, and the conditional picks the string to
    // assign. If both lines were of one kind, the other string would stay empty, split into no
    // parts and fail its count of 51.
    for (size_t i = 1; i < 3; ++i) (lines[i].rfind("T,D,", 0) == 0 ? deletion : planning) = lines[i];
    const std::vector<std::string> d = split(deletion, ',');
    ASSERT_EQ(d.size(), 51u) << deletion;
    EXPECT_EQ(d[3], "Z9        ");  // the order part keeps its blanks
    const std::vector<std::string> p = split(planning, ',');
    ASSERT_EQ(p.size(), 51u) << planning;
    EXPECT_EQ(p[0], "");
    EXPECT_EQ(p[1], "A");
    EXPECT_EQ(p[2], "C001");
    EXPECT_EQ(p[3], "X1        ");
    EXPECT_EQ(p[4], "Main St; 1");  // the comma replaced by OPTPLCOMMA
    EXPECT_EQ(p[5], "AB");
    // The seven day characters of the customer's transport record behind a leading P.
    EXPECT_EQ(p[6], "PNNNNNNN");
    EXPECT_EQ(p[7], "0800");
    EXPECT_EQ(p[8], "1230");
    EXPECT_EQ(p[9], "");
    EXPECT_EQ(p[16], "D");
    EXPECT_EQ(p[17], "0930");
    EXPECT_EQ(p[18], "13");
    EXPECT_EQ(p[19], "12");
    EXPECT_EQ(p[43], "5");
    EXPECT_EQ(p[44], "V");
    // The stored batch has moved from '0' to '1'; the order was stored in '1' and is still there.
    EXPECT_EQ(stored_batch_status("00000012"), '1');
    EXPECT_EQ(order_status("X1"), '1');
}

// The missing transport record drops only the member: exported() still expects result 1, and the
// header is written.
TEST_F(TransportExport, AnOrderWhoseCustomerHasNoTransportRecordIsLeftOut) {
    clear_table("sl/slcsttp.m");
    add_order("X2", '0', '1', "Main St");
    add_requirement("X2", 5);
    put_row("op/tpexpb.m", batch_of("00000015", '0'));
    put_detail("X2", "00000015", 'A');
    EXPECT_EQ(exported(batch_of("00000015", '0')).size(), 2u);  // the header alone
    // The log names the customer whose record is missing and the record
    // left out of the file.
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Customer C001"), std::string::npos) << log;
    EXPECT_NE(log.find("X2"), std::string::npos) << log;
    EXPECT_EQ(order_status("X2"), '1');
}

TEST_F(TransportExport, PriorityOutsideOneToNineIsEmptyAndABlankCommaKeyGivesABlank) {
    set_key("OPTPLCOMMA", "");
    // 0 and 10 are the nearest values outside the range 1 to 9. Both orders share one batch, and
    // as either line may come first, the loop below checks the same values on both.
    for (const auto& [order, priority] : {std::pair{"P0", 0}, std::pair{"P10", 10}}) {
        add_order(order, '0', '1', "a,b");
        add_requirement(order, priority);
        put_detail(order, "00000013", 'A');
    }
    put_row("op/tpexpb.m", batch_of("00000013", '0'));
    const std::vector<std::string> lines = exported(batch_of("00000013", '0'));
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 1; i < 3; ++i) {
        const std::vector<std::string> p = split(lines[i], ',');
        ASSERT_EQ(p.size(), 51u) << lines[i];
        EXPECT_EQ(p[43], "") << lines[i];
        EXPECT_EQ(p[4], "a b") << lines[i];
    }
}

TEST_F(TransportExport, OrderReferencesFollowTheLengthLimit) {
    // A key is 10 characters of order and 4 of line. With 6, "SO1234" is joined to "12"; with 10,
    // the four blanks that pad the order part stay in between.
    EXPECT_EQ(tplan_export_order_ref("SO1234      12", 6), "SO123412");
    EXPECT_EQ(tplan_export_order_ref("SO1234      12", 10), "SO1234    12");
    EXPECT_EQ(tplan_export_order_ref("ABCDEFGHIJ 123", 9), "ABCDEFGHI123");
    EXPECT_EQ(tplan_export_order_ref("W1            ", 10), "W1        ");

    // Planned line by line: the reference of 13 characters is left out.
    add_order("ABCDEFGHIJ", '1', '1');
    opdet_row l{};
    opdet_x lx{};
    // Gives "ABCDEFGHIJ 123", the same 14 characters as the keys of the requirement and the detail
    // below.
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "ABCDEFGHIJ", 123);
    field_set(l.line_type, "P");
    field_set(lx.planning_required, "Y");
    field_set(lx.planning_status, "1");
    ASSERT_TRUE(opdet_write(-1, l, lx));
    add_requirement("ABCDEFGHIJ 123", 5);
    put_detail("ABCDEFGHIJ 123", "00000014", 'A');
    put_row("op/tpexpb.m", batch_of("00000014", '0'));
    EXPECT_EQ(exported(batch_of("00000014", '0')).size(), 2u);  // the header alone
    EXPECT_NE(slurp(runlog_path()).find("order reference longer"), std::string::npos);

    set_key("OPMAXORDLN", "9");
    // Stored again in '0' because the first export moved the batch to '1'. With the limit at 9 the
    // reference has 12 characters and is written.
    put_row("op/tpexpb.m", batch_of("00000014", '0'));
    const std::vector<std::string> lines = exported(batch_of("00000014", '0'));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(split(lines[1], ',')[3], "ABCDEFGHI123");
}

TEST_F(TransportExport, ForbiddenPeriodsCloseTheirDaysInTheWindow) {
    const long plan = datchk("15/01/24");
    const long end = plan + 10;  // 25/01/24
    // The key is the code followed by the two-digit year. Start dates begin at offset 35 and end
    // dates at 125, 9 bytes apart, so 44 and 134 form the second period.
    opforbid_row f{};
    set_raw(&f, 0, "FD24", 35);
    // Wholly outside the window: nothing.
    set_raw(&f, 35, "01/01/24", 9);
    set_raw(&f, 125, "05/01/24", 9);
    // 10th to 16th: the 15th (Monday) and 16th (Tuesday) are marked.
    set_raw(&f, 44, "10/01/24", 9);
    set_raw(&f, 134, "16/01/24", 9);
    put_row("op/opforbid.m", f);
    // Position 0 is Sunday, so Monday and Tuesday are positions 1 and 2. Without clipping to the
    // window, the 10th to the 16th would cover all seven weekdays.
    EXPECT_EQ(tplan_closed_days("FD", "NNNNNNN", plan, end), "N33NNNN");
    EXPECT_EQ(tplan_closed_days("", "NNNNNNN", plan, end), "NNNNNNN");

    // A period over the whole window closes every day of it.
    opforbid_row all{};
    set_raw(&all, 0, "AW24", 35);
    set_raw(&all, 35, "01/01/24", 9);
    set_raw(&all, 125, "31/01/24", 9);
    put_row("op/opforbid.m", all);
    // The window runs from Monday the 15th to Wednesday the 17th, so positions 1 to 3 are closed
    // although the period covers the whole month.
    EXPECT_EQ(tplan_closed_days("AW", "NNNNNNN", plan, plan + 2), "N333NNN");

    // Over a year end the forbidden dates of both years are read.
    opforbid_row y23{};
    set_raw(&y23, 0, "YE23", 35);
    set_raw(&y23, 35, "30/12/23", 9);  // Saturday
    set_raw(&y23, 125, "30/12/23", 9);
    put_row("op/opforbid.m", y23);
    opforbid_row y24{};
    set_raw(&y24, 0, "YE24", 35);
    set_raw(&y24, 35, "02/01/24", 9);  // Tuesday
    set_raw(&y24, 125, "02/01/24", 9);
    put_row("op/opforbid.m", y24);
    // Saturday 30/12/23 comes from the YE23 row and closes position 6; Tuesday 02/01/24 comes from
    // YE24 and closes position 2.
    EXPECT_EQ(tplan_closed_days("YE", "NNNNNNN", datchk("28/12/23"), datchk("04/01/24")), "NN3NNN3");
}

TEST_F(TransportExport, AFailedWriteLeavesTheBatchUnexported) {
    add_order("F1", '0', '1');
    add_requirement("F1", 5);
    put_detail("F1", "00000015", 'A');
    put_row("op/tpexpb.m", batch_of("00000015", '0'));
    const std::string shown = run([] {
        // /dev/full opens normally but refuses written data for lack of space. As stdio buffers
        // output, the failure may first appear when the file is flushed or closed, so the export
        // must check the close too.
        FILE* f = std::fopen("/dev/full", "w");
        ASSERT_NE(f, nullptr);
        tpexpb_row batch = batch_of("00000015", '0');
        EXPECT_EQ(tplan_export_write(batch, f, "/dev/full"), 0);
    });
    EXPECT_NE(shown.find("/dev/full could not be written"), std::string::npos) << shown;
    EXPECT_EQ(stored_batch_status("00000015"), '0');
    char k[RECORD_KEY_MAX + 1] = "F1";
    opordtp_row tp{};
    ASSERT_TRUE(FileRead(OPORDTP_FILE, 1, 'D', 1, k, 0, &tp, 0));
    // add_requirement left the batch number empty, so an empty value here shows that no number of
    // the failed export stayed in the transport record.
    EXPECT_EQ(tp.batch_number[0], '\0');
}

}  // namespace
