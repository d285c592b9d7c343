/*
 * Builds posting lines, stores them through the writer or straight on disk, reads them back and
 * compares texts, fields and statuses. posting() and text_of() supply the sample lines, and
 * read_all() drains a reader into one result for the tests to inspect. The tests share one
 * temporary company, so its projects and keys carry over from test to test; those that change them
 * put them back at their end. Reading and writing that depend on projects run inside in_process,
 * after the settings are in place.
 */
#include "common/ledgers/posting_file/posting_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ledgers/posting/posting_lists.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string work_path(const char* name) { return (company->root() / "t1" / name).string(); }

// journal_tran is twice the amount, in step with rate 2 and operator *, so 100.5 goes with 201.
// The second analysis code stays empty, which leaves a gap that would show a code written into the
// wrong column. The form decides how much of the line reaches the text.
nl_posting_line posting(const char* code, double amount, const char* origin, int form) {
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, "INV0001");
    field_set(l.journal_date, "01/03/24");
    field_set(l.journal_desc, "Invoice INV0001");
    l.journal_value = amount;
    field_set(l.direct, "N");
    field_set(l.origin, origin);
    field_set(l.period_to, "03");
    field_set(l.period_from, "03");
    l.journal_tran = amount * 2;
    l.journal_rept = 0;
    field_set(l.transaction_date, "02/03/24");
    field_set(l.currency, "USD");
    field_set(l.currency_type, "01");
    l.rate = 2;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    field_set(l.vat_code, "S1");
    field_set(l.analysis[0], "AN1");
    field_set(l.analysis[2], "AN3");
    field_set(l.project, "PROJ-1");
    field_set(l.project2, "PROJ-2");
    field_set(l.journal_text, "00010002");
    l.form = form;
    return l;
}

// A function that returns a value cannot use ASSERT, so a failure here lets the test run on. The
// text ends with its newline, ready for write_file.
std::string text_of(const nl_posting_line& l) {
    std::string t;
    EXPECT_EQ(nlpf_detail_text(l, &t), 0);
    return t;
}

// Adds nothing between the lines, so each string must bring its own newline. An existing file is
// truncated, which lets the extension cases reuse one path.
void write_file(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const std::string& l : lines) out << l;
}

struct read_result {
    int status = 0;  // of the last nlpf_next
    std::string message;
    std::vector<nl_posting_entry> entries;
    nl_posting_header header{};
    bool has_header = false;
};

// nlpf_next returns 1 for an entry, so status keeps the value that ended the loop: 0 at the end of
// the file, -1 at a line that fails. Entries read before a failure are kept, which lets a test see
// how far the reader came. A failed open also gives -1, with no entries.
read_result read_all(const std::string& path) {
    read_result r;
    nl_posting_reader reader;
    if (nlpf_open(&reader, path.c_str(), &r.message) != 0) {
        r.status = -1;
        return r;
    }
    r.header = reader.header;
    r.has_header = reader.has_header;
    nl_posting_entry e;
    while ((r.status = nlpf_next(&reader, &e, &r.message)) == 1) r.entries.push_back(e);
    nlpf_close(&reader, 1);
    return r;
}

TEST(PostingFile, LinesAreWrittenInTheirColumnsAndReadBackUnchanged) {
    nl_posting_header h{};
    field_set(h.reference, "REF1");
    field_set(h.batch_date, "05/03/24");
    field_set(h.description, "Sales invoices");
    field_set(h.consolidate, "Y");
    field_set(h.year_indicator, "A");
    field_set(h.journal_on_failure, "N");
    field_set(h.future_periods, "Y");
    field_set(h.batch_reference, "BATCH00042");
    std::string header;
    ASSERT_EQ(nlpf_header_text(h, &header), 0);
    // After the word HEADER come the reference in 10 columns, the date in 8, the description in
    // 20, four flags of 1 and the batch reference in 10. The flags stand in the order consolidate,
    // year_indicator, journal_on_failure, future_periods, hence YANY.
    EXPECT_EQ(header, "HEADERREF1      05/03/24Sales invoices      YANYBATCH00042\n");

    const nl_posting_line long_line = posting("AB-123-XY", 100.5, "SI", NLPF_LONG);
    const nl_posting_line short_line = posting("SALES", -100.5, "SI", NLPF_SHORT);
    const std::string long_text = text_of(long_line);
    const std::string short_text = text_of(short_line);
    EXPECT_EQ(long_text.size(), 248u);   // 247 columns and the newline
    EXPECT_EQ(short_text.size(), 178u);  // 177 columns and the newline
    EXPECT_EQ(long_text.substr(54, 20), "100.50000           ");  // base amount left-aligned
    EXPECT_EQ(long_text.substr(99, 20), "           201.00000");  // transaction amount right-aligned
    EXPECT_EQ(long_text.substr(152, 20), "            2.000000");
    // Negative amounts keep their sign within the columns; blank text
    // fields are blanks.
    EXPECT_EQ(short_text.substr(54, 20), "-100.50000          ");
    EXPECT_EQ(short_text.substr(99, 20), "          -201.00000");
    EXPECT_EQ(short_text.substr(119, 20), "             0.00000");
    EXPECT_EQ(long_text.substr(74, 18), std::string(18, ' '));
    EXPECT_EQ(long_text.substr(0, 16), "AB-123-XY       ");
    // The long form goes on where the short one stops, at offset 177: three analysis codes of 10,
    // then two projects of 20, which ends it at 247. The empty second code still takes its 10
    // columns, so AN3 starts at 197.
    EXPECT_EQ(long_text.substr(177, 30), "AN1                 AN3       ");
    EXPECT_EQ(long_text.substr(207, 20), "PROJ-1              ");
    EXPECT_EQ(text_of(posting("X", 1, "NJ", NLPF_LONG_TEXT)).substr(247), "00010002\n");

    const std::string path = work_path("nlp-roundtrip.t");
    {
        nl_posting_writer w;
        ASSERT_EQ(nlpf_create(&w, path.c_str()), 0);
        EXPECT_EQ(nlpf_put_header(&w, h), 0);
        EXPECT_EQ(nlpf_put_posting(&w, long_line, nullptr, nullptr), 0);
        EXPECT_EQ(nlpf_put_posting(&w, short_line, nullptr, nullptr), 0);
        EXPECT_EQ(nlpf_put_header(&w, h), -1);  // a header only as the first line
        // The refused header makes nlpf_finish report -1 too, yet the three lines accepted before
        // it are in the file, as the comparison below shows.
        EXPECT_EQ(nlpf_finish(&w), -1);
    }
    std::ifstream in(path);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(whole, header + long_text + short_text);

    const read_result r = read_all(path);
    EXPECT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(r.has_header);
    EXPECT_STREQ(r.header.reference, "REF1");
    EXPECT_STREQ(r.header.description, "Sales invoices");
    EXPECT_STREQ(r.header.year_indicator, "A");
    EXPECT_STREQ(r.header.batch_reference, "BATCH00042");
    ASSERT_EQ(r.entries.size(), 2u);
    // The reader strips the newline from detail_text, so it is added back here.
    EXPECT_EQ(r.entries[0].detail_text + "\n", long_text);
    EXPECT_EQ(r.entries[1].detail_text + "\n", short_text);

    const nl_posting_line& l = r.entries[0].line;
    EXPECT_STREQ(l.nlcode, "AB-123-XY");
    EXPECT_DOUBLE_EQ(l.journal_value, 100.5);
    EXPECT_DOUBLE_EQ(l.journal_tran, 201);
    EXPECT_DOUBLE_EQ(l.rate, 2);
    EXPECT_STREQ(l.origin, "SI");
    EXPECT_STREQ(l.transaction_date, "02/03/24");
    EXPECT_STREQ(l.analysis[0], "AN1");
    EXPECT_STREQ(l.analysis[2], "AN3");
    EXPECT_STREQ(l.project, "PROJ-1");
    EXPECT_EQ(l.form, NLPF_LONG);
    // The short form ends before the analysis codes: they read blank.
    const nl_posting_line& s = r.entries[1].line;
    EXPECT_EQ(s.form, NLPF_SHORT);
    EXPECT_STREQ(s.vat_code, "S1");
    EXPECT_STREQ(s.analysis[0], "");
    EXPECT_STREQ(s.project, "");
    EXPECT_DOUBLE_EQ(s.journal_value, -100.5);
}

TEST(PostingFile, AFileWithoutHeaderPostsWithTheDefaults) {
    const std::string path = work_path("nlp-noheader.t");
    write_file(path, {text_of(posting("AB-123-XY", 10, "SI", NLPF_SHORT)),
                      text_of(posting("AB-123-XZ", -10, "SI", NLPF_SHORT))});
    const read_result r = read_all(path);
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_FALSE(r.has_header);
    gettime();
    // The default batch date is the current one, so it is compared with sysdate and not with a
    // fixed text.
    EXPECT_STREQ(r.header.batch_date, sysdate);
    EXPECT_STREQ(r.header.year_indicator, " ");
    EXPECT_STREQ(r.header.consolidate, "N");
    EXPECT_STREQ(r.header.journal_on_failure, "Y");
    EXPECT_STREQ(r.header.future_periods, "N");
    EXPECT_STREQ(r.header.reference, "");
    // The first line is a posting, not lost to the header.
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_STREQ(r.entries[0].line.nlcode, "AB-123-XY");

    // A second pass reads the same postings again.
    nl_posting_reader reader;
    std::string message;
    ASSERT_EQ(nlpf_open(&reader, path.c_str(), &message), 0);
    nl_posting_entry e;
    EXPECT_EQ(nlpf_next(&reader, &e, &message), 1);
    // The two postings differ in the last letter of their code: without the rewind the next read
    // would give AB-123-XZ.
    nlpf_rewind(&reader);
    EXPECT_EQ(nlpf_next(&reader, &e, &message), 1);
    EXPECT_STREQ(e.line.nlcode, "AB-123-XY");
    nlpf_close(&reader, 1);
}

TEST(PostingFile, FilesThatCannotBeReadFailTheBatch) {
    const std::string detail = text_of(posting("AB-123-XY", 10, "SI", NLPF_SHORT));
    // The limit does not count the newline: 9 characters of code and 261 blanks make 270, one too
    // many, while 260 blanks make 269 and pass.
    const std::string too_long = "AB-123-XY" + std::string(261, ' ') + "\n";  // 270 characters
    const std::string longest = "AB-123-XY" + std::string(260, ' ') + "\n";   // 269 characters
    // The overlong line stands between two good ones, so a count of 1 shows that the posting
    // before it was delivered and that reading stopped there.
    write_file(work_path("nlp-long.t"), {detail, too_long, detail});
    write_file(work_path("nlp-longest.t"), {longest});
    struct {
        std::string path;
        int status;
        const char* message;
        size_t read;
    } cases[] = {
        {"", -1, "posting_file_missing", 0},
        {work_path("nlp-none.t"), -1, "posting_file_missing", 0},
        // A line over 269 characters fails where it stands, never becoming
        // two lines.
        {work_path("nlp-long.t"), -1, "posting_line_too_long", 1},
        {work_path("nlp-longest.t"), 0, "", 1},
    };
    for (const auto& c : cases) {
        const read_result r = read_all(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.message, c.message) << c.path;
        EXPECT_EQ(r.entries.size(), c.read) << c.path;
    }
}

// The company's projects decide what must follow a detail line. With DA0659 each posting needs its
// EMU line; with DA0838 or DA0789 a posting of origin PI needs its 0838 line, and where both apply
// the EMU line comes first. An EMU line is missed at the end of the file as well as before another
// detail line.
TEST(PostingFile, ExtensionLinesFollowTheirDetailLine) {
    const std::string si = text_of(posting("AB-123-XY", 10, "SI", NLPF_SHORT));
    const std::string pi = text_of(posting("AB-123-XY", 10, "PI", NLPF_SHORT));
    nl_posting_emu rates{};
    rates.txn_rate1 = 1.5;
    field_set(rates.txn_op1, "*");
    std::string emu;
    ASSERT_EQ(nlpf_emu_text(rates, &emu), 0);
    // 88 columns and the newline: the mark of 4 with its leading blank, four numbers of 20 and two
    // operator fields of 2.
    EXPECT_EQ(emu.size(), 89u);
    nl_posting_0838 x{};
    field_set(x.second_ref, "SUPPREF");
    field_set(x.account, "SUPP01");
    std::string x0838;
    ASSERT_EQ(nlpf_0838_text(x, &x0838), 0);
    EXPECT_EQ(x0838, "0838SUPPREF   SUPP01  \n");

    struct {
        const char* what;
        std::vector<const char*> projects;
        std::vector<std::string> lines;
        int status;
        const char* message;
    } cases[] = {
        {"rates after each line", {"DA0659"}, {si, emu, si, emu}, 0, ""},
        {"last line without rates", {"DA0659"}, {si, emu, si}, -1, "emu_line_missing"},
        {"rates missing between lines", {"DA0659"}, {si, si, emu}, -1, "emu_line_missing"},
        {"PI followed by a detail line", {"DA0838"}, {pi, si}, -1, "0838_line_missing"},
        {"PI with its line", {"DA0789"}, {pi, x0838, si}, 0, ""},
        {"SI needs none", {"DA0838"}, {si, si}, 0, ""},
        {"0838 after the rates", {"DA0659", "DA0838"}, {pi, emu, x0838}, 0, ""},
        {"no project: no extension lines", {}, {si, si}, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string path = work_path("nlp-ext.t");
        write_file(path, c.lines);
        {
            // The inner block closes the stream, so the project list is complete on disk before
            // read_all runs. A case without projects leaves an empty file.
            std::ofstream out(company->root() / "t1" / "projects");
            for (const char* p : c.projects) out << p << "\n";
        }
        const child_result run = in_process([&] {
            const read_result r = read_all(path);
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.message, c.message) << c.what;
            // Looks at the last entry, so of the two good cases with an 0838 line only the one
            // with rates gets here: in the other an SI posting follows the PI one.
            if (r.status == 0 && !r.entries.empty() && !r.entries.back().x0838_text.empty()) {
                EXPECT_STREQ(r.entries.back().x0838.account, "SUPP01");
            }
            if (r.status == 0 && !r.entries.empty() && !r.entries[0].emu_text.empty()) {
                EXPECT_DOUBLE_EQ(r.entries[0].emu.txn_rate1, 1.5);
                EXPECT_STREQ(r.entries[0].emu.txn_op1, "*");
            }
        });
        EXPECT_EQ(run.status, 0) << c.what;
    }
    set_projects({});
}

// Both extension arguments are null, yet the writer adds the lines itself with zero or blank
// contents. The PI posting takes three lines (detail, EMU, 0838) and the SI posting two, which
// makes the 5 counted below.
TEST(PostingFile, WritersAddTheExtensionLinesTheSiteNeeds) {
    set_projects({"DA0659", "DA0838"});
    const std::string path = work_path("nlp-writer.t");
    const child_result run = in_process([&] {
        nl_posting_writer w;
        ASSERT_EQ(nlpf_create(&w, path.c_str()), 0);
        EXPECT_EQ(nlpf_put_posting(&w, posting("AB-123-XY", 10, "PI", NLPF_SHORT), nullptr, nullptr), 0);
        EXPECT_EQ(nlpf_put_posting(&w, posting("AB-123-XY", -10, "SI", NLPF_SHORT), nullptr, nullptr), 0);
        // An amount wider than its columns is refused, nothing of it written.
        EXPECT_EQ(nlpf_put_posting(&w, posting("AB-123-XY", 1e20, "SI", NLPF_SHORT), nullptr, nullptr), -1);
        // 1e20 with five decimals needs 27 characters against 20 columns. That refusal turns the
        // final result to -1, but the lines written before it still read back as two entries.
        EXPECT_EQ(nlpf_finish(&w), -1);
        EXPECT_EQ(w.lines, 5);
        const read_result r = read_all(path);
        EXPECT_EQ(r.status, 0) << r.message;
        ASSERT_EQ(r.entries.size(), 2u);
        // One number of 20 columns: 9 blanks and the 11 characters of a zero with nine decimals.
        const std::string zero = std::string(9, ' ') + "0.000000000";
        EXPECT_EQ(r.entries[0].emu_text, " EMU" + zero + zero + "  " + zero + zero + "  ");
        EXPECT_EQ(r.entries[0].x0838_text, "0838" + std::string(18, ' '));
        EXPECT_TRUE(r.entries[1].x0838_text.empty());
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
    std::string t;
    nl_posting_line nan_line = posting("AB", 0, "SI", NLPF_SHORT);
    // posting() derives journal_tran from the amount, so the NaN is put in afterwards; this one
    // amount is enough to have the line refused.
    nan_line.journal_tran = std::nan("");
    EXPECT_EQ(nlpf_detail_text(nan_line, &t), -1);
    EXPECT_EQ(nl_is_euro_line(" EMU   1"), 1);
    EXPECT_EQ(nl_is_euro_line("EMU"), 0);
}

// With project DA0651 and CONLINKEDL set to YES the writer keeps its lines in a list in memory,
// and a reader given the same path takes them from there. Both steps need the same memory, so they
// share the body of one in_process call.
TEST(PostingFile, LinesHandedOverInMemoryAreReadInsteadOfTheFile) {
    set_projects({"DA0651"});
    set_key("CONLINKEDL", "YES");
    // The register decides at its first use whether it is on: an earlier
    // test's writer found it off.
    updlist_linked_reset();
    const std::string path = work_path("nlp-mem.t");
    const child_result run = in_process([&] {
        nl_posting_writer w;
        ASSERT_EQ(nlpf_create(&w, path.c_str()), 0);
        EXPECT_TRUE(w.in_memory);
        nl_posting_header h{};
        nlpf_header_defaults(&h);
        field_set(h.reference, "MEM");
        EXPECT_EQ(nlpf_put_header(&w, h), 0);
        EXPECT_EQ(nlpf_put_posting(&w, posting("AB-123-XY", 10, "SI", NLPF_LONG), nullptr, nullptr), 0);
        EXPECT_EQ(nlpf_finish(&w), 0);
        // Nothing is on disk, so what read_all returns next can come only from the list.
        EXPECT_FALSE(std::filesystem::exists(path));
        const read_result r = read_all(path);
        EXPECT_EQ(r.status, 0) << r.message;
        EXPECT_STREQ(r.header.reference, "MEM");
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].detail_text + "\n", text_of(posting("AB-123-XY", 10, "SI", NLPF_LONG)));
        // Read to its end, the list is gone from the register.
        int active = 0;
        EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 0, nullptr, "nlp-mem.t", &active), nullptr);
    });
    EXPECT_EQ(run.status, 0);
    set_key("CONLINKEDL", nullptr);
    set_projects({});
}

}  // namespace
