// The control lines of inter-entity journals on both back ends (30 lines a
// page natively, 10 under SQL): summaries per control account, currency,
// rate and sign, the '?' of control codes, the pages they take, the
// removal before each rebuild, and a failing line that leaves the journal
// as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/inter_entity/ie_control_journal.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/tables/journal_io.h"
#include "table_modules/project.h"
#include "tables/common_journals.h"
#include "records/testing/backend_company.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

TempCompanyEnvironment* const company_env = temp_company();

constexpr const char* kJournal = "000000050 ";

struct line {
    const char* code;
    double amount;
};

struct slot_line {
    int page, slot;
    std::string code;
    double base;
    char type;
    bool operator==(const slot_line& o) const {
        return page == o.page && slot == o.slot && code == o.code && base == o.base && type == o.type;
    }
};

// The record key of a page, and the key it is read by.
std::string page_key(int page) {
    char key[32];
    if (page == 0)
        std::snprintf(key, sizeof key, "%-14.14s", kJournal);
    else
        std::snprintf(key, sizeof key, "%-10.10s/%03d", kJournal, page);
    return key;
}
std::string read_key(int page) {
    char key[32];
    if (page == 0)
        std::snprintf(key, sizeof key, "%-14.14s", kJournal);
    else
        std::snprintf(key, sizeof key, "%-10.10s%03d ", kJournal, page);
    return key;
}

// Writes the journal: its live lines from line 1 on, over as many pages as
// they take.
void write_journal(const std::vector<line>& lines) {
    const int per_page = nljrn_max_lines();
    const int first = nljrn_native_layout() ? 1 : 0;
    const int pages = lines.empty() ? 1 : (static_cast<int>(lines.size()) + per_page - 1) / per_page;
    double debit = 0, credit = 0;
    for (const line& l : lines) (l.amount > 0 ? debit : credit) += l.amount > 0 ? l.amount : -l.amount;
    for (int p = 0; p < pages; ++p) {
        nljrn_record r{};
        const std::string key = page_key(p);
        std::memcpy(r.key, key.c_str(), 14);
        field_set(r.journal_date, "01/03/26");
        field_set(r.posting_period, "03");
        int on_page = 0;
        for (int n = p * per_page; n < static_cast<int>(lines.size()) && n < (p + 1) * per_page; ++n) {
            const int slot = n % per_page + first;
            field_set(r.code[slot], lines[n].code);
            r.base_amount[slot] = r.line_amount[slot] = r.currency_amount[slot] = lines[n].amount;
            field_set(r.narrative[slot], "Line");
            field_set(r.currency[slot], "GBP");
            field_set(r.account_currency[slot], "GBP");
            field_set(r.line_kind[slot], "B");
            field_set(r.rate_operator[slot], "*");
            r.rate[slot] = 1;
            ++on_page;
        }
        char count[16];
        std::snprintf(count, sizeof count, "%3d", on_page);
        field_set(r.record_lines, count);
        if (p == 0) {
            std::snprintf(count, sizeof count, "%4d", static_cast<int>(lines.size()));
            field_set(r.journal_lines, count);
            r.debit_total = debit;
            r.credit_total = credit;
        }
        nljrn_x x{};
        field_set(x.account_type, "AT1");
        field_set(x.short_name, "SN1");
        field_set(x.orig_target_co, "BBB");
        ASSERT_TRUE(nljrn_slot_writex(&r, &x, 1)) << key << " " << errcode;
    }
    FileClosex(NLJRN_FILE, 1);
}

struct journal_state {
    std::vector<slot_line> lines;  // every slot with a code
    std::vector<int> pages;
    double debit = 0, credit = 0;
    int journal_lines = 0;
};

journal_state read_journal() {
    journal_state s;
    const int slots = nljrn_line_slots();
    for (int p = 0; p < 1000; ++p) {
        nljrn_record r{};
        nljrn_x x{};
        char key[32];
        std::snprintf(key, sizeof key, "%s", read_key(p).c_str());
        if (!nljrn_slot_readx(&r, &x, 0, 1, 'D', 1, key) || errcode < 0) {
            if (p > 0) break;
            continue;
        }
        s.pages.push_back(p);
        if (p == 0) {
            s.debit = r.debit_total;
            s.credit = r.credit_total;
            s.journal_lines = std::atoi(std::string(field_text(r.journal_lines)).c_str());
        }
        for (int slot = 0; slot < slots; ++slot) {
            const std::string code(rtrim(field_text(r.code[slot])));
            if (code.empty()) continue;
            s.lines.push_back({p, slot, code, r.base_amount[slot], x.ie_indicator[2 * slot]});
        }
    }
    FileClosex(NLJRN_FILE, 1);
    return s;
}

nlmast_row posting_code(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    return r;
}

class ControlJournal : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        set_key("IE_INSTAL", "YES");
        set_key("IECONTMETH", "1");
        set_key("NLFORCEIEC", "YES");
        set_key("LOCALDEC", "2");
        set_key("NLCODESTR", "4-3-2");
        set_key("NLCCSTR", nullptr);
        set_key("NLACSTR", nullptr);
        for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nlcost.m", "nl/nlacc.m", "nl/nljrn.m", "nl/nljrnie.m",
                              "nl/nljrnauth.m", "nl/nljrng.m", "nl/nljrne.m", "nl/nljrngv.m", "ce/cecont.m"})
            clear_table(t);
        for (const char* code : {"1234-100-AA", "5678-100-AA", "1278-100-AA", "CTRL-200-AA"})
            put_row("nl/nlmast.m", posting_code(code));
        cecont_row contra{};
        field_set(contra.contra_key, "IAT1SN1GBP");
        field_set(contra.control_account, "12?" "?-100-AA");
        field_set(contra.allowed_discount, "CTRL-200-AA");
        put_row("ce/cecont.m", contra);
    }
    // ie_control_confirm in batch in a run of the company.
    int confirm(const char* script = "", int batch = 1) {
        int result = -9;
        const child_result r = in_process(
            [&] {
                nl_valid_context context{};
                ASSERT_EQ(nl_open_files(-1, &context, 0), 0);
                result = ie_control_confirm(kJournal, &context, "26", "03", batch);
                nl_close_files(&context);
            },
            script, company(), script[0] != '\0');
        EXPECT_EQ(r.status, 0) << r.transcript;
        transcript_ = r.transcript;
        return result;
    }
    std::string transcript_;
};

// The journal's state read in a child and handed back through a file.
journal_state journal_of(const char* company) {
    const std::string path = (company_env->root() / "journal-state").string();
    const child_result r = in_process(
        [&] {
            const journal_state s = read_journal();
            FILE* f = std::fopen(path.c_str(), "w");
            std::fprintf(f, "%.2f %.2f %d %zu %zu\n", s.debit, s.credit, s.journal_lines, s.pages.size(),
                         s.lines.size());
            for (int p : s.pages) std::fprintf(f, "%d\n", p);
            for (const slot_line& l : s.lines)
                std::fprintf(f, "%d %d %s %.2f %c\n", l.page, l.slot, l.code.c_str(), l.base, l.type ? l.type : '.');
            std::fclose(f);
        },
        "", company, false);
    journal_state s;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return s;
    size_t pages = 0, lines = 0;
    if (std::fscanf(f, "%lf %lf %d %zu %zu", &s.debit, &s.credit, &s.journal_lines, &pages, &lines) != 5) return s;
    for (size_t i = 0; i < pages; ++i) {
        int p = 0;
        if (std::fscanf(f, "%d", &p) == 1) s.pages.push_back(p);
    }
    for (size_t i = 0; i < lines; ++i) {
        slot_line l{};
        char code[32] = {};
        char type = 0;
        if (std::fscanf(f, "%d %d %31s %lf %c", &l.page, &l.slot, code, &l.base, &type) != 5) break;
        l.code = code;
        l.type = type == '.' ? '\0' : type;
        s.lines.push_back(l);
    }
    std::fclose(f);
    return s;
}

std::string dump(const journal_state& s) {
    std::string out;
    for (const slot_line& l : s.lines)
        out += std::to_string(l.page) + "/" + std::to_string(l.slot) + " " + l.code + " " + std::to_string(l.base) +
               " " + (l.type ? std::string(1, l.type) : std::string(".")) + "\n";
    return out;
}

std::vector<slot_line> control_lines(const journal_state& s) {
    std::vector<slot_line> out;
    for (const slot_line& l : s.lines)
        if (l.type) out.push_back(l);
    return out;
}

TEST_P(ControlJournal, LinesAreSummarisedPerAccountCurrencyRateAndSign) {
    in_process([] { write_journal({{"1234-100-AA", 100}, {"1234-100-AA", 50}, {"5678-100-AA", -150}}); }, "",
               company(), false);
    ASSERT_EQ(confirm(), 1) << transcript_;
    const journal_state s = journal_of(company());
    const int f = Ansisql() ? 0 : 1;  // the SQL row of a journal line is laid out apart
    // Two lines of one contra row, currency, rate and sign give one line
    // per control type; the credit gives lines of its own; "12??" takes
    // the 3rd and 4th characters of the line's code.
    const std::vector<slot_line> want = {
        {0, f + 3, "1234-100-AA", -150, 'B'},
        {0, f + 4, "1278-100-AA", 150, 'B'},
        {0, f + 5, "CTRL-200-AA", 150, 'C'},
        {0, f + 6, "CTRL-200-AA", -150, 'C'},
    };
    EXPECT_EQ(control_lines(s), want);
    EXPECT_EQ(s.journal_lines, 7);
    EXPECT_DOUBLE_EQ(s.debit, 450);
    EXPECT_DOUBLE_EQ(s.credit, 450);

    // Authorising again gives the same lines in the same slots.
    ASSERT_EQ(confirm(), 1) << transcript_;
    const journal_state again = journal_of(company());
    EXPECT_EQ(again.lines, s.lines);
    EXPECT_EQ(again.journal_lines, 7);
    EXPECT_DOUBLE_EQ(again.debit, 450);
}

TEST_P(ControlJournal, APageOfControlLinesAloneGoesWithTheRemoval) {
    const int per_page = Ansisql() ? 10 : 30;
    std::vector<line> lines(per_page - 2, line{"1234-100-AA", 10});
    lines.push_back({"5678-100-AA", -10.0 * (per_page - 2)});
    in_process([&] { write_journal(lines); }, "", company(), false);
    ASSERT_EQ(confirm("ENTER\nENTER\nENTER\n"), 1) << transcript_;
    const journal_state made = journal_of(company());
    EXPECT_EQ(made.pages, (std::vector<int>{0, 1}));
    EXPECT_EQ(made.journal_lines, per_page + 3);
    // The first control line takes the last slot of page 000, the rest go
    // on page 001.
    const std::vector<slot_line> controls = control_lines(made);
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].page, 0);
    EXPECT_EQ(controls[1].page, 1);
    EXPECT_EQ(controls[3].page, 1);

    int removed = -1;
    EXPECT_EQ(in_process([&] { removed = ie_control_remove(kJournal, 2); }, "", company(), false).status, 0);
    EXPECT_EQ(removed, 1);
    const journal_state after = journal_of(company());
    EXPECT_EQ(after.pages, (std::vector<int>{0}));
    EXPECT_EQ(after.journal_lines, per_page - 1);
    const double sum = 10.0 * (per_page - 2);
    EXPECT_DOUBLE_EQ(after.debit, sum) << dump(made) << "----\n" << dump(after);
    EXPECT_DOUBLE_EQ(after.credit, sum);
    EXPECT_TRUE(control_lines(after).empty());
    // The control slot of page 000 is a deleted slot now.
    EXPECT_EQ(after.lines.back().code, "*DELETED*");

    ASSERT_EQ(confirm(), 1) << transcript_;
    EXPECT_EQ(journal_of(company()).lines, made.lines);
}

TEST_P(ControlJournal, AFailingLineLeavesTheJournalAsItWas) {
    in_process([] { write_journal({{"1234-100-AA", 100}, {"5678-100-AA", -100}}); }, "", company(), false);
    ASSERT_EQ(confirm(), 1) << transcript_;
    const journal_state before = journal_of(company());
    // A line whose control code "12??" gives a code the ledger lacks.
    in_process(
        [] {
            nljrn_record r{};
            nljrn_x x{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", page_key(0).c_str());
            ASSERT_TRUE(nljrn_slot_readx(&r, &x, 1, 1, 'D', 1, key));
            const int slot = nljrn_native_layout() ? 2 : 1;
            field_set(r.code[slot], "5699-100-AA");
            ASSERT_TRUE(nljrn_slot_rewritex(&r, &x, 1));
        },
        "", company(), false);
    put_row("nl/nlmast.m", posting_code("5699-100-AA"));
    const journal_state changed = journal_of(company());
    EXPECT_EQ(confirm(), 0);
    EXPECT_EQ(journal_of(company()).lines, changed.lines);
    EXPECT_EQ(journal_of(company()).journal_lines, before.journal_lines);

    // Asked first unless NLFORCEIEC is YES: F9 leaves the journal.
    set_key("NLFORCEIEC", "NO");
    EXPECT_EQ(confirm("F9\n", 0), 1);
    EXPECT_NE(transcript_.find("F4 Make the inter-entity control lines"), std::string::npos) << transcript_;
    EXPECT_EQ(journal_of(company()).lines, changed.lines);
    set_key("NLFORCEIEC", "YES");
}

// Under DA0659 a control line carries the transaction rates of the first
// line it sums up; with projects on inter-entity journals the project
// codes of a removed control line go with it and a live line keeps its own.
TEST_P(ControlJournal, ControlLinesCarryTheEuroRatesAndLoseTheirProjectCodes) {
    // The company of the back end has the projects (a child sees them once
    // the runtime looks at the list again).
    common_test::set_projects({"DA0659", "DA0582"}, company());
    common_test::see_projects();
    set_key("PR_INSTAL", "YES");
    clear_table("nl/prjx.m");
    const int f = Ansisql() ? 0 : 1;  // the SQL row of a journal line is laid out apart
    in_process(
        [f] {
            write_journal({{"1234-100-AA", 100}, {"5678-100-AA", -100}});
            nljrn_record r{};
            nljrn_x x{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", read_key(0).c_str());
            ASSERT_TRUE(nljrn_slot_readx(&r, &x, 1, 1, 'D', 1, key));
            field_put_double(x.txn_rate1 + 8 * f, 1.25);
            x.txn_op1[2 * f] = '/';
            ASSERT_TRUE(nljrn_slot_rewritex(&r, &x, 1));
            FileClosex(NLJRN_FILE, 1);
        },
        "", company(), false);
    ASSERT_EQ(confirm(), 1) << transcript_;
    // The control lines follow the two live lines: the first a 'B' line of
    // 1234. It is given a project code, as a clerk might have.
    in_process(
        [f] {
            prjx_row codes{};
            nl_jrn_ext_create(kJournal, 0, &codes);
            std::memcpy(codes.projects + 21 * f, "PRJ-LIVE", 8);
            std::memcpy(codes.projects + 21 * (f + 2), "PRJ-CTRL", 8);
            ASSERT_TRUE(nl_jrn_ext_get(&codes));
        },
        "", company(), false);
    ASSERT_EQ(confirm(), 1) << transcript_;
    const child_result r = in_process(
        [f] {
            nljrn_record page{};
            nljrn_x x{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", read_key(0).c_str());
            ASSERT_TRUE(nljrn_slot_readx(&page, &x, 0, 1, 'D', 1, key));
            const int c = f + 2;  // the first control line
            EXPECT_EQ(x.ie_indicator[2 * c], 'B');
            EXPECT_EQ(std::string(rtrim(field_text(page.code[c]))), "1234-100-AA");
            EXPECT_DOUBLE_EQ(field_double(x.txn_rate1 + 8 * c), 1.25);
            EXPECT_EQ(x.txn_op1[2 * c], '/');
            prjx_row codes{};
            nl_jrn_ext_create(kJournal, 0, &codes);
            EXPECT_EQ(std::string(rtrim(field_text(codes.projects + 21 * f, 20))), "PRJ-LIVE");
            EXPECT_EQ(std::string(rtrim(field_text(codes.projects + 21 * c, 20))), "");
        },
        "", company(), false);
    EXPECT_EQ(r.status, 0);
    set_key("PR_INSTAL", nullptr);
    common_test::set_projects({}, company());
    common_test::see_projects();
}

BACKEND_TESTS(ControlJournal);

}  // namespace
