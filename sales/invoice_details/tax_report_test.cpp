// Tax report rows of documents with legal papers on a temporary company:
// the detail and header rows byte for byte, the date forms, the key of a
// credit note not fully posted, and the rows an instant reprint leaves out.
// Each case runs in a child, as a run does: the legal-paper switch is read
// once a process.
#include <gtest/gtest.h>

#include <string>

#include "sales/invoice_details/details_test_support.h"
#include "platform/base/dates.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_tax_report.h"
#include "tables/excise.h"

namespace {

using namespace invoice_details_test;

// Initialised at namespace scope, so the company exists before the first SetUp clears its tables.
const auto* env = temp_company();

// Copies exactly bytes.size() bytes with no bounds check, so the offset and text must fit the row.
// A plain literal ends at its first NUL and leaves no terminator behind; text whose NUL matters is
// passed with an explicit length.
void put_at(void* row, int at, const std::string& bytes) { std::memcpy(static_cast<char*>(row) + at, bytes.data(), bytes.size()); }
// Copied bytewise because offsets such as 91 and 99 are not multiples of 8, where a double could
// not be stored through a pointer.
void put_double_at(void* row, int at, double d) { std::memcpy(static_cast<char*>(row) + at, &d, sizeof d); }

// The parent process sets the switch and writes the legal-paper rows, a child reports the
// document, and the parent then reads the written tables back and compares them.
class TaxReport : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("LEGALPAPER", "INVOICE");
        // The row counts below are exact, so leftovers from an earlier test would break them. The
        // Indian tables are not in this list; their test clears them itself.
        for (const char* t : {"op/opheadl.m", "op/opdetl.m", "ce/cerepdl.m", "ce/cerephl.m"}) clear_table(t);
    }
    void TearDown() override { set_key("LEGALPAPER", nullptr); }

    // The order's legal-paper rows: header and line 1.
    void legal_rows(const char* order, char full_posting, const char* memo_warehouse) {
        // Starts zeroed, because bytes not set here reach the report rows as NULs and the expected
        // rows count on that.
        opheadl_row h{};
        char key[16];
        // Padded to ten characters as order_legal builds its key: "LP1" is followed by seven
        // spaces. Another padding would not match, and the report would be built from a zeroed
        // header.
        std::snprintf(key, sizeof key, "%-10.10s", order);
        put_at(&h, 0, key);
        put_at(&h, 11, std::string("NF\0", 3));
        put_at(&h, 22, std::string("L1\0", 3));
        put_at(&h, 33, std::string("hello\0", 6));
        put_at(&h, 64, "T");
        put_at(&h, 66, std::string("UC\0", 3));
        put_at(&h, 69, std::string("SP\0", 3));
        put_double_at(&h, 84, 12.5);
        put_at(&h, 106, "B1");
        put_at(&h, 108, std::string("ICMS-ACC\0", 9));
        put_double_at(&h, 142, 18);
        put_double_at(&h, 150, 7);
        // Only 'n' on a credit note changes the header's key; other values give the "S" key.
        h.full_posting[0] = full_posting;
        put_row("op/opheadl.m", h);
        opdetl_row l{};
        std::snprintf(key, sizeof key, "%-10.10s%4d", order, 1);
        put_at(&l, 0, key);
        put_at(&l, 19, std::string("8471.30\0", 8));
        put_at(&l, 59, "c1");
        put_at(&l, 65, "c2");
        put_at(&l, 67, "c3");
        put_double_at(&l, 91, 3.3);
        put_double_at(&l, 99, 1.1);
        // Decides the kind byte at 144 of the detail row: blank gives 'S', a warehouse such as
        // "01" gives 'P'.
        field_set(l.memo_warehouse, memo_warehouse);
        put_row("op/opdetl.m", l);
    }

    // The default status '7' is in neither of the status lists that instant_reprint is given, so
    // such a document is reported in full even in instant mode.
    invoice_run_context document(const char* order, const char* invoice_date, char status = '7') {
        ophead_row h = header(order, "CUST1");
        field_set(h.invoice_date, invoice_date);
        h.status[0] = status;
        invoice_run_context ctx = context_for(h, "SI/0000001");
        ctx.order_line = goods(order, 1, "01", "PUMP", 1, 100);
        // With the line's net value of 100 this makes 117.5, the amount each reported line adds to
        // the document's total.
        ctx.order_line.vat_amount = 17.5;
        ctx.order_line.vat_rate = 17.5;
        return ctx;
    }
};

// The detail row as the tax report expects it, from its parts.
std::string expected_detail(const std::string& date, char kind) {
    // The full length of the row, zero-filled. Every replace below must put in as many bytes as it
    // takes out, or all later offsets shift.
    std::string r(146, '\0');
    r.replace(0, 1, "S");
    r.replace(1, 8, "CUST1   ");
    r.replace(9, 10, "LP1       ");
    // The first two characters of the invoice date "05/01/26", that is its day; a test with
    // another date has to replace them.
    r.replace(19, 2, "05");
    r.replace(21, 1, "T");
    // The three bytes are copied raw, NUL included, while the same field at 36 and 51 is formatted
    // to two characters.
    r.replace(22, 3, std::string("UC\0", 3));
    r.replace(25, 10, std::string(10, ' '));
    r.replace(35, 1, "T");
    r.replace(36, 2, "UC");
    r.replace(38, 2, "c1");
    r.replace(40, 10, std::string(10, ' '));
    r.replace(50, 1, "T");
    r.replace(51, 2, "UC");
    r.replace(53, 2, "c2");
    // Only 8 of the field's 36 bytes are set; the others stay NUL, as in the zeroed legal-paper
    // line.
    r.replace(55, 8, std::string("8471.30\0", 8));
    // The date must be exactly 8 characters, whichever form it takes.
    r.replace(91, 8, date);
    put_double_at(r.data(), 100, 3.3);
    put_double_at(r.data(), 108, 1.1);
    put_double_at(r.data(), 116, 12.5);
    put_double_at(r.data(), 124, 17.5);
    r.replace(132, 2, "c3");
    r.replace(134, 2, "B1");
    put_double_at(r.data(), 136, 117.5);
    r[144] = kind;
    return r;
}

std::string expected_header(const std::string& key, double total) {
    std::string r(135, '\0');
    // The longest key, "P" with 8 characters of customer and 10 of order, fills bytes 0 to 18;
    // byte 19 stays NUL.
    r.replace(0, key.size(), key);
    r.replace(20, 3, std::string("SP\0", 3));
    r.replace(23, 9, std::string("ICMS-ACC\0", 9));
    r.replace(40, 3, std::string("NF\0", 3));
    r.replace(51, 3, std::string("L1\0", 3));
    // The header keeps the date as DD/MM/YY, unlike the detail row, which turns it round or writes
    // a day number.
    r.replace(71, 8, "05/01/26");
    r.replace(80, 6, std::string("hello\0", 6));
    put_double_at(r.data(), 111, 18);
    put_double_at(r.data(), 119, 7);
    put_double_at(r.data(), 127, total);
    return r;
}

template <class Row>
std::vector<std::string> raw_rows(const char* path) {
    std::vector<std::string> out;
    // Takes the whole row by its size instead of as C text, so embedded NULs and bytes between
    // named columns are compared too.
    for (const Row& r : rows_of<Row>(path)) out.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
    return out;
}

TEST_F(TaxReport, DetailAndHeaderRowsByteForByte) {
    legal_rows("LP1", ' ', "");
    const child_result run = in_child([&] {
        invoice_run_context ctx = document("LP1", "05/01/26");
        ASSERT_EQ(invp_tax_report_detail(ctx), 0);
        // Reporting the same line again shows that the total accumulates: 2 x 117.5 = 235, which
        // the header then writes before it resets the total.
        ASSERT_EQ(invp_tax_report_detail(ctx), 0);
        EXPECT_DOUBLE_EQ(ctx.tax_report_total, 235);
        ASSERT_EQ(invp_tax_report_header(ctx), 0);
        EXPECT_EQ(ctx.tax_report_total, 0);
    });
    ASSERT_EQ(run.status, 0) << run.transcript;
    const auto details = raw_rows<cerepdl_row>("ce/cerepdl.m");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0], expected_detail("26/01/05", 'S'));
    const auto headers = raw_rows<cerephl_row>("ce/cerephl.m");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0], expected_header("SLP1       ", 235));
}

TEST_F(TaxReport, DateFormsAndLineKinds) {
    legal_rows("LP1", ' ', "01");
    const child_result run = in_child([&] {
        invoice_run_context ctx = document("LP1", "");
        ASSERT_EQ(invp_tax_report_detail(ctx), 0);  // no invoice date
        ctx = document("LP1", "05/01/26");
        // Any value other than 0 selects the day number, written as eight digits with leading
        // zeros.
        ctx.tax_report_flag = -1;
        ASSERT_EQ(invp_tax_report_detail(ctx), 0);  // the day number
        EXPECT_EQ(ctx.tax_report_day, datchk("05/01/26"));
        // Only the kind byte is left at NUL; the row is still written and its amounts are
        // unchanged.
        ctx.order_line.line_type[0] = 'C';
        ASSERT_EQ(invp_tax_report_detail(ctx), 0);  // a comment line has no kind
    });
    ASSERT_EQ(run.status, 0) << run.transcript;
    const auto details = raw_rows<cerepdl_row>("ce/cerepdl.m");
    ASSERT_EQ(details.size(), 3u);
    std::string blank_date = expected_detail("        ", 'P');
    // The day at 19 comes from the same empty date and is padded to two spaces, not left as NULs.
    blank_date.replace(19, 2, "  ");
    EXPECT_EQ(details[0], blank_date);
    char day[16];
    std::snprintf(day, sizeof day, "%08ld", datchk("05/01/26"));
    EXPECT_EQ(details[1], expected_detail(day, 'P'));
    EXPECT_EQ(details[2], expected_detail(day, '\0'));
}

TEST_F(TaxReport, CreditNoteNotFullyPostedIsKeyedByCustomer) {
    for (const char* order : {"CN1", "CN2"}) {
        // CN1 is marked as not fully posted and CN2 as fully posted, so that one run of the test
        // meets both forms of the key.
        legal_rows(order, std::string(order) == "CN1" ? 'n' : 'y', "");
        const child_result run = in_child([&] {
            invoice_run_context ctx = document(order, "05/01/26");
            ASSERT_EQ(invp_tax_report_header(ctx), 0);
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
    }
    const auto headers = raw_rows<cerephl_row>("ce/cerephl.m");
    ASSERT_EQ(headers.size(), 2u);
    // The total is 0 because no detail row was reported before the header.
    EXPECT_EQ(headers[0], expected_header("PCUST1   CN1       ", 0));
    EXPECT_EQ(headers[1], expected_header("SCN2       ", 0));
}

TEST_F(TaxReport, AFailedWriteFailsTheOrder) {
    legal_rows("LP1", ' ', "");
    const child_result run = in_child([&] {
        invoice_run_context ctx = document("LP1", "05/01/26");
        // Changed on the child's context only. The table cannot be opened there, so write_row logs
        // the failure and returns a negative status.
        ctx.common_dir = "/proc/vestra-none";  // a directory that cannot be made
        EXPECT_LT(invp_tax_report_detail(ctx), 0);
        // The line's value joins the total only after its row is written.
        EXPECT_EQ(ctx.tax_report_total, 0) << "nothing counted for a row not written";
        EXPECT_LT(invp_tax_report_header(ctx), 0);
        EXPECT_EQ(ctx.error_count, 2);
    });
    ASSERT_EQ(run.status, 0) << run.transcript;
}

TEST_F(TaxReport, InstantReprintsAndLegalPapersOff) {
    legal_rows("LP1", ' ', "");
    // A row is held back only when the run is instant and the status is listed: 'C' stops both
    // rows, '8' only the header. Status 'C' outside instant mode is therefore reported, and
    // "INDIA" leaves these two tables empty because its rows go elsewhere.
    struct Case {
        int instant;
        char status;
        const char* legal;
        size_t details, headers;
    } cases[] = {
        {0, '7', "INVOICE", 1, 1},    {-1, '7', "COMMERCIAL", 1, 1}, {-1, '8', "INVOICE", 1, 0},
        {-1, 'C', "INVOICE", 0, 0},   {0, 'C', "INVOICE", 1, 1},      {0, '7', "INDIA", 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the counts expected are those of one document.
        clear_table("ce/cerepdl.m");
        clear_table("ce/cerephl.m");
        set_key("LEGALPAPER", c.legal);
        const child_result run = in_child([&] {
            invoice_run_context ctx = document("LP1", "05/01/26", c.status);
            ctx.instant_mode = c.instant;
            EXPECT_EQ(invp_tax_report_detail(ctx), 0);
            EXPECT_EQ(invp_tax_report_header(ctx), 0);
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(rows_of<cerepdl_row>("ce/cerepdl.m").size(), c.details) << c.instant << c.status << c.legal;
        EXPECT_EQ(rows_of<cerephl_row>("ce/cerephl.m").size(), c.headers) << c.instant << c.status << c.legal;
    }
}

// The Indian legal papers report a document under "SINV" and its order
// number: a line row for each valued line (amounts also at the document's
// rate), none for comments, bundles priced through their bundle or an
// invoiced order printed again, and a header row with the customer, the
// invoice account and the lines' value and VAT.
TEST_F(TaxReport, IndianReportingRowsOfTheValuedLines) {
    set_key("LEGALPAPER", "INDIA");
    struct india_case {
        int instant;
        char status;
        size_t lines, headers;
    } cases[] = {{0, '7', 2, 1}, {-1, '8', 0, 0}, {-1, 'C', 0, 0}};
    for (const india_case& c : cases) {
        clear_table("ce/cetaxrpd.m");
        clear_table("ce/cetaxrph.m");
        const child_result run = in_child([&] {
            invoice_run_context ctx = document("IN1", "05/01/26", c.status);
            ctx.instant_mode = c.instant;
            field_set(ctx.order_header.invoice_account, "BILL1");
            ctx.doc_rate_factor = 2;
            // The loop alters the line, so each kind starts again from this unchanged copy.
            const opdet_row product = ctx.order_line;
            // 'B' stands for a bundle link, the others for a line type. Of the five lines only the
            // two 'P' ones are reported.
            const char kinds[] = {'P', 'C', 'b', 'B', 'P'};
            for (char kind : kinds) {
                ctx.order_line = product;
                if (kind == 'B')
                    ctx.order_line.bundle_link[0] = 'B';
                else
                    ctx.order_line.line_type[0] = kind;
                ASSERT_EQ(invp_tax_report_detail(ctx), 0) << kind;
            }
            // The two valued lines give 2 x 117.5 = 235; in the instant cases no line is reported
            // and nothing is added.
            EXPECT_DOUBLE_EQ(ctx.tax_report_total, c.lines ? 235 : 0);
            ASSERT_EQ(invp_tax_report_header(ctx), 0);
            EXPECT_EQ(ctx.tax_report_total, 0);
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
        const auto lines = rows_of<cetaxrpd_row>("ce/cetaxrpd.m");
        ASSERT_EQ(lines.size(), c.lines) << c.instant << c.status;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(std::string(lines[i].prefix, 4), "SINV");
            EXPECT_EQ(std::string(field_text(lines[i].reference, 10)), "IN1       ");
            // The sequence counts reported lines, not positions in the order: the fifth line gets
            // "002" because the three before it were left out.
            EXPECT_EQ(std::string(field_text(lines[i].sequence)), i == 0 ? "001" : "002");
            EXPECT_DOUBLE_EQ(lines[i].line_amount, 100);
            // The amount of 100 divided by the document's rate factor of 2.
            EXPECT_DOUBLE_EQ(lines[i].line_amount_cur, 50) << "at the document's rate";
            EXPECT_DOUBLE_EQ(lines[i].line_amount2, 17.5);
        }
        const auto headers = rows_of<cetaxrph_row>("ce/cetaxrph.m");
        ASSERT_EQ(headers.size(), c.headers) << c.instant << c.status;
        // Cases without a header end here, as the checks below read the first row.
        if (headers.empty()) continue;
        EXPECT_EQ(std::string(trim(field_text(headers[0].reference))), "IN1");
        EXPECT_EQ(std::string(trim(field_text(headers[0].text1))), "CUST1");
        EXPECT_EQ(std::string(trim(field_text(headers[0].text2))), "BILL1");
        EXPECT_DOUBLE_EQ(headers[0].amount, 235);
    }
    EXPECT_TRUE(rows_of<cerepdl_row>("ce/cerepdl.m").empty()) << "the legal-paper rows are not the Indian ones";
}

}  // namespace
