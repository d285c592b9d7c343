/*
 * Exercises the pbom_* calls and pbvers_latest against real tables of a temporary company. Before
 * each test the fixture empties five tables and plants the same links and details. A test then
 * adds rows of its own if it needs them, makes its calls, and reads the raw rows back to compare
 * bytes at fixed offsets. The order calls return -1 when they acted and 0 when nothing matched, so
 * stored rows are checked as well as results.
 */
#include "records/lists/project_bom_links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/lists/message_routing.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const pbom_company = temp_company();

// Rows put straight into the company's tables.
void empty(const char* path) {
    // ASSERT_GE leaves only this helper when it fails: the test is marked failed, but the caller
    // carries on with its next statement.
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    std::vector<char> row(1024);
    char key[128] = {};
    // The first read starts from an empty key; each row read is erased before DBI_NEXT asks for
    // the one after it. A negative result ends the loop, at once on an empty table.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, row.data(), 1024) >= 0; mode = DBI_NEXT) dbi_erase(h, 0);
    dbi_close(h, 0);
}

// The whole string is written, embedded zero bytes included, so a caller must build the row at its
// full record width.
void put_row(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// Each row is copied at its full length, so comparing two results compares every byte. Rows come
// in the order of key keyno.
std::vector<std::string> rows_of(const char* path, int length, int keyno = 1) {
    std::vector<std::string> out;
    const int h = dbi_open(path, 0, 0, 0);
    std::vector<char> row(static_cast<size_t>(length));
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, keyno, 0, row.data(), length) >= 0; mode = DBI_NEXT)
        out.emplace_back(row.data(), row.size());
    dbi_close(h, 0);
    return out;
}

// Overwrites in place without a terminator or padding. The text must end within the row, since
// replace would otherwise lengthen it.
void set(std::string& row, size_t at, const std::string& text) { row.replace(at, text.size(), text); }
void set(std::string& row, size_t at, double d) { row.replace(at, sizeof d, reinterpret_cast<const char*>(&d), sizeof d); }
// Copies the bytes out because these offsets need not be aligned for a double: 622, for one, is
// not a multiple of 8.
double number(const std::string& row, size_t at) {
    double d;
    std::memcpy(&d, row.data() + at, sizeof d);
    return d;
}

// The padded detail key (12) and reference (10) fill bytes 0 to 21, which puts the type at 22. The
// line number takes four characters from 24; four blanks link the whole order.
std::string link(const char* detail, const char* reference, char type, const char* line) {
    std::string row(40, '\0');
    char text[32];
    std::snprintf(text, sizeof text, "%-12.12s%-10.10s", detail, reference);
    set(row, 0, text);
    row[22] = type;
    set(row, 24, line);
    return row;
}

// Each detail starts with 100 at 454, the flag 'y' at 327 and a text at 329; the tests measure
// changes against these.
std::string detail(const char* key, char type, const char* item, char cls, const char* order, double committed) {
    std::string row(PB_DETAIL_LENGTH, '\0');
    char text[16];
    std::snprintf(text, sizeof text, "%-12.12s", key);
    set(row, 0, text);
    row[17] = type;
    set(row, 19, item);
    row[40] = cls;
    set(row, 42, order);
    set(row, 454, 100.0);
    set(row, 622, committed);
    set(row, 327, "y");
    set(row, 329, "linked to order");
    return row;
}

// Matches on the start of the row, so a key may be given without its padding. An unknown key gives
// an empty string, which number() must not be handed.
std::string detail_row(const char* key) {
    for (const std::string& r : rows_of("pb/pbldet.m", PB_DETAIL_LENGTH))
        if (r.compare(0, std::strlen(key), key) == 0) return r;
    return {};
}

class ProjectBomLinks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"pb/pborder.m", "pb/pbldet.m", "pb/pbpost.m", "pb/pbvers.m", "pr/prer.m"}) empty(t);
        put_row("pb/pborder.m", link("DET000001", "PO00000001", 'P', "   1"));
        put_row("pb/pborder.m", link("DET000002", "WO00000001", 'W', "   2"));
        put_row("pb/pborder.m", link("DET000003", "WO00000001", 'W', "    "));
        put_row("pb/pborder.m", link("DET000004", "RQ00000001", 'R', "   3"));
        put_row("pb/pbldet.m", detail("DET000001", ' ', "ITEM-A", '4', "PO00000001   1", 0));
        put_row("pb/pbldet.m", detail("DET000002", ' ', "ITEM-B", '4', "WO00000001   2", 0));
        put_row("pb/pbldet.m", detail("DET000003", ' ', "ITEM-B", '4', "WO00000001    ", 0));
    }
};

TEST_F(ProjectBomLinks, OperationsOnTheLinkedDetail) {
    // The key is a writable array because PBOM_DETAIL_KEY below replaces its contents.
    char key[32] = "PO00000001   1";
    double amount = 40;
    EXPECT_EQ(pbom_order_apply('P', key, &amount, PBOM_LINK), -1);
    double open = 0;
    EXPECT_EQ(pbom_order_outstanding('P', "PO00000001   1", &open), -1);
    // 100 on the detail less the 40 just linked leaves 60.
    EXPECT_EQ(open, 60);
    EXPECT_EQ(pbom_po_total_add("PO00000001   1", 12.5), -1);
    std::string line(400, '\0');
    set(line, 24, "PO00000001   1");
    set(line, 106, 3.0);
    set(line, 166, 2.5);
    EXPECT_EQ(pbom_po_line_totals(line.data()), -1);
    const std::string d = detail_row("DET000001");
    EXPECT_EQ(number(d, 614), 40);
    EXPECT_EQ(number(d, 598), 12.5);
    EXPECT_EQ(number(d, 590), 3);
    // The line's 3.0 at 106 times its 2.5 at 166 gives 7.5.
    EXPECT_EQ(number(d, 582), 7.5);
    EXPECT_EQ(pbom_order_apply('P', key, &amount, PBOM_DETAIL_KEY), -1);
    // The order key has been replaced by the detail's key, still padded to 12 characters.
    EXPECT_STREQ(key, "DET000001   ");
}

TEST_F(ProjectBomLinks, AnOrderLineWithoutALinkChangesNothing) {
    // A snapshot of all details, so that a change to any byte of any row shows up at the end.
    const std::vector<std::string> before = rows_of("pb/pbldet.m", PB_DETAIL_LENGTH);
    struct { char type; const char* key; } cases[] = {
        {'P', "PO00000001   2"},  // another line
        {'W', "PO00000001   1"},  // another type
        {'P', "PO00000009   1"},  // another order
    };
    for (const auto& c : cases) {
        char key[32];
        std::snprintf(key, sizeof key, "%s", c.key);
        double amount = 5;
        EXPECT_EQ(pbom_order_apply(c.type, key, &amount, PBOM_LINK), 0) << c.key;
    }
    std::string line(400, '\0');
    set(line, 24, "PO00000001   7");
    EXPECT_EQ(pbom_po_line_totals(line.data()), 0);
    EXPECT_EQ(rows_of("pb/pbldet.m", PB_DETAIL_LENGTH), before);
}

TEST_F(ProjectBomLinks, UnlinkingAWorksOrderLineKeepsTheDetailsAmount) {
    char line_key[32] = "WO00000001   2";
    double amount = 30;
    EXPECT_EQ(pbom_order_apply('W', line_key, &amount, PBOM_LINK), -1);
    EXPECT_EQ(pbom_order_apply('W', line_key, &amount, PBOM_UNLINK), -1);
    // The link row goes, but the 30 stays at 614 and the flag stays 'y'.
    const std::string kept = detail_row("DET000002");
    EXPECT_EQ(number(kept, 614), 30);
    EXPECT_EQ(kept[327], 'y');
    // The whole-order link takes the amount off and marks the detail.
    char order_key[32] = "WO00000001    ";
    EXPECT_EQ(pbom_order_apply('W', order_key, &amount, PBOM_LINK), -1);
    EXPECT_EQ(pbom_order_apply('W', order_key, &amount, PBOM_UNLINK), -1);
    const std::string changed = detail_row("DET000003");
    // Here unlinking takes the 30 off again, sets the flag to 'n' and empties the text at 329.
    EXPECT_EQ(number(changed, 614), 0);
    EXPECT_EQ(changed[327], 'n');
    EXPECT_EQ(changed[329], '\0');
    const std::vector<std::string> links = rows_of("pb/pborder.m", 40);
    // Of the four planted links, both works order ones are gone.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].substr(0, 9), "DET000001");
    EXPECT_EQ(links[1].substr(0, 9), "DET000004");
}

TEST_F(ProjectBomLinks, CommittedQuantitiesAreTakenDownInOrder) {
    put_row("pb/pbldet.m", detail("DET000010", 'C', "ITEM-C", '4', "PO00000002   1", 5));
    put_row("pb/pbldet.m", detail("DET000011", 'C', "ITEM-C", '4', "PO00000002   1", 3));
    put_row("pb/pbldet.m", detail("DET000012", 'C', "ITEM-C", '4', "PO00000002   1", 4));
    put_row("pb/pbldet.m", detail("DET000013", 'C', "ITEM-C", '4', "PO00000003   1", 9));
    EXPECT_EQ(pbom_committed_qty("PO00000002   1", "ITEM-C"), 12);
    // Taking 6 down uses up the 5 of DET000010 and then 1 of the 3 on DET000011, leaving 2.
    // DET000012 is not reached, and DET000013 is on another order.
    pbom_detail_reduce("PO00000002   1", "ITEM-C", 6);
    EXPECT_EQ(number(detail_row("DET000010"), 622), 0);
    EXPECT_EQ(number(detail_row("DET000011"), 622), 2);
    EXPECT_EQ(number(detail_row("DET000012"), 622), 4);
    EXPECT_EQ(number(detail_row("DET000013"), 622), 9);
    EXPECT_EQ(pbom_committed_qty("PO00000002   1", "ITEM-C"), 6);
    char reference[16];
    EXPECT_EQ(pbom_detail_ref("ITEM-C", "PO00000002   1", reference), -1);
    // The first matching detail is returned even though its committed quantity is now 0, and its
    // key comes without padding.
    EXPECT_STREQ(reference, "DET000010");
    EXPECT_EQ(pbom_detail_ref("ITEM-Z", "PO00000002   1", reference), 0);
}

TEST_F(ProjectBomLinks, ARequisitionLinkMovesToItsPurchaseOrder) {
    EXPECT_EQ(pbom_order_relink("RQ00000001", "PO00000042"), -1);
    const std::vector<std::string> links = rows_of("pb/pborder.m", 40);
    // Without this flag a vanished link would pass unnoticed, as the checks in the loop would
    // never run.
    bool moved = false;
    for (const std::string& l : links) {
        if (l.compare(0, 9, "DET000004") != 0) continue;
        EXPECT_EQ(l.substr(12, 10), "PO00000042");
        EXPECT_EQ(l[22], 'P');
        EXPECT_EQ(l.substr(24, 4), "   3");
        moved = true;
    }
    EXPECT_TRUE(moved);
    // No link carries the requisition's number after the move, so a second relink finds nothing.
    EXPECT_EQ(pbom_order_relink("RQ00000001", "PO00000043"), 0);
}

TEST_F(ProjectBomLinks, DocumentReferencesOfPostingLinks) {
    std::string post(PB_POSTING_LENGTH, '\0');
    set(post, 0, "PIREF1");
    put_row("pb/pbpost.m", post);
    // Numbers are grouped by 30 on the native store and by 10 on the SQL back end.
    struct { int n; const char* native; const char* sql; } cases[] = {
        {31, "INV0000001/0010031", "INV0000001/0030031"},
        {30, "INV0000001    0030", "INV0000001/0020030"},
        {61, "INV0000001/0020061", "INV0000001/0060061"},
        {10, "INV0000001    0010", "INV0000001    0010"},
    };
    for (const auto& c : cases) {
        // The result is 0 whether or not the posting exists, so only the stored row tells the two
        // apart. The group is (n - 1) / 30 or / 10 in whole numbers: 31 gives 1 natively and 3 on
        // SQL, while group 0 is left as four blanks.
        EXPECT_EQ(pbom_post_docref("PIREF1", "INV0000001", c.n), 0);
        const std::vector<std::string> rows = rows_of("pb/pbpost.m", PB_POSTING_LENGTH);
        // Each case rewrites the same posting instead of adding one.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(std::string(rows[0].c_str() + 54), Ansisql() ? c.sql : c.native) << c.n;
    }
    EXPECT_EQ(pbom_post_docref("PIMISSING", "INV0000001", 1), 0);
    EXPECT_EQ(rows_of("pb/pbpost.m", PB_POSTING_LENGTH).size(), 1u);
}

TEST_F(ProjectBomLinks, PostingLinksOfInvoiceLines) {
    std::string version(120, '\0');
    set(version, 0, "PROJ1               002");
    put_row("pb/pbvers.m", version);
    for (const char* code : {"EXP1", "REV1"}) {
        std::string row(109, '\0');
        set(row, 0, code);
        // Byte 32 holds the type that decides whether a code may be posted: 'E' is accepted, 'R'
        // is not.
        row[32] = code[0] == 'R' ? 'R' : 'E';
        put_row("pr/prer.m", row);
    }
    // The buffer is reused for all four calls. Each new code or project is as long as the one it
    // replaces, so nothing of the old text remains.
    std::string line(400, '\0');
    set(line, 152, "PROJ1");
    set(line, 174, "EXP1");
    set(line, 204, "PO00000001   1");
    set(line, 220, 99.5);
    EXPECT_GE(pbom_invoice_ref("AB", "SUPPINV1", 1, 2, line.data()), 0);
    // An expense code of type R, a missing code and a project without a
    // version write nothing.
    set(line, 174, "REV1");
    EXPECT_EQ(pbom_invoice_ref("AB", "SUPPINV2", 1, 2, line.data()), 0);
    set(line, 174, "NONE");
    EXPECT_EQ(pbom_invoice_ref("AB", "SUPPINV3", 1, 2, line.data()), 0);
    set(line, 152, "PROJ2");
    set(line, 174, "EXP1");
    EXPECT_EQ(pbom_invoice_ref("AB", "SUPPINV4", 1, 2, line.data()), 0);
    const std::vector<std::string> rows = rows_of("pb/pbpost.m", PB_POSTING_LENGTH);
    ASSERT_EQ(rows.size(), 1u);
    // The arguments 1 and 2 end the key as /001 and 0002.
    EXPECT_EQ(std::string(rows[0].c_str()), "PIAB  SUPPINV1          /0010002");
    // The detail was found through the order key at 204 of the invoice line.
    EXPECT_EQ(std::string(rows[0].c_str() + 34), "DET000001");
    EXPECT_EQ(number(rows[0], 76), 99.5);
    char v[4];
    EXPECT_EQ(pbvers_latest(v, "PROJ1", nullptr), -1);
    EXPECT_STREQ(v, "002");
    // The order matters: this call precedes the failing lookup, and the last call collects the
    // error that lookup left.
    pr_gen_flag(1, 0);
    EXPECT_EQ(pbvers_latest(v, "PROJ2", nullptr), 0);
    // Even when it returns 0 for a project without versions, the lookup fills in "001".
    EXPECT_STREQ(v, "001");
    EXPECT_EQ(pr_gen_flag(0, 0), 13);  // the project error "no version"
}

}  // namespace
