// The purge of finished journals on both back ends, by the set-based road
// and, with an extension table installed, record by record: the same
// records and analysis rows go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/ledgers/journals/journal_purge.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/tables/journal_io.h"
#include "records/testing/backend_company.h"
#include "tables/common_ledger_analysis.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;

TempCompanyEnvironment* const company_env = temp_company();

// The key is cut or blank-padded to the 14 characters that nljrn_purge later collects and reads
// back, so "0000000A1 " gains four blanks. A failed write ends only this helper, not the test that
// called it, though the failure is still recorded.
void put_record(const char* key, const char* hold, const char* expiry) {
    nljrn_record r{};
    std::snprintf(r.key, sizeof r.key, "%-14.14s", key);
    field_set(r.hold, hold);
    field_set(r.expiry_date, expiry);
    field_set(r.journal_date, "01/03/26");
    nljrn_x x{};
    ASSERT_TRUE(nljrn_slot_writex(&r, &x, 1)) << key << " " << errcode;
}

// The row starts with a 24-byte key: ten characters of journal, ten of page part and four of
// right-aligned line number, as in "0000000A1 ", "/001      " and "  11". The block is copied
// whole, without the terminating NUL, which would otherwise land in the bytes after the key.
void put_analysis(const char* journal, const char* part, int line) {
    nlanal_row a{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%4d", journal, part, line);
    std::memcpy(&a, key, 24);
    field_set(a.anal1, "A1");
    put_row("nl/nlanal.m", a);
}

class JournalPurge : public BackendCompanyTest {};

TEST_P(JournalPurge, DiscardedAndExpiredRecordsGoWithTheirAnalysisRows) {
    const std::string cutoff = "15/03/26";
    for (const bool extension : {false, true}) {
        common_test::set_projects(extension ? std::initializer_list<const char*>{"DA0594"}
                                            : std::initializer_list<const char*>{},
                                  company());
        common_test::see_projects();
        for (const char* t : {"nl/nljrn.m", "nl/nljrnauth.m", "nl/nljrnie.m", "nl/nlanal.m"}) clear_table(t);
        // Each journal gets a row for its header page and one for page /001, even where it has no
        // such record. A1 and E1 lose both rows because their last record goes. C1 still has its
        // header record after the erase, so only its /001 row goes.
        for (const char* j : {"0000000A1 ", "0000000H1 ", "0000000E1 ", "0000000E2 ", "0000000C1 "}) {
            put_analysis(j, "", 1);
            put_analysis(j, "/001", 11);
        }
        in_process(
            [&] {
                put_record("0000000A1 ", "A", "");            // abandoned, no expiry: goes
                put_record("0000000H1 ", "H", "");            // held, no expiry: stays
                put_record("0000000E1 ", "", cutoff.c_str());  // expires on the cut-off: goes
                put_record("0000000E2 ", "", "16/03/26");      // expires after it: stays
                put_record("0000000C1 ", "H", "");            // stays, but its continuation
                put_record("0000000C1 /001", "D", "");        // record goes by itself
                FileClosex(NLJRN_FILE, 1);
            },
            "", company(), false);
        const std::string out = (company_env->root() / "purge-out").string();
        const child_result r = in_process(
            [&] {
                common_test::see_projects();
                const int h = FileOpen(NLJRN_FILE, 3);
                ASSERT_GE(h, 0);
                // Once the date is accepted the purge closes h itself. The day number decides
                // which records qualify, while the text has to convert to an SQL date. The answer
                // is also 0 when that conversion fails, so the rows left behind are the real proof
                // that the purge ran.
                EXPECT_GE(nljrn_purge(h, datchk(cutoff), cutoff.c_str()), 0);
                FileCloseAll();
                FILE* f = std::fopen(out.c_str(), "w");
                const int j = dbi_open("nl/nljrn.m", 0, 0, 0);
                nljrn_record rec{};
                char key[64] = {};
                for (nljrn_aread_first(j, key, 0, &rec); errcode >= 0; nljrn_aread_next(j, key, 0, &rec))
                    std::fprintf(f, "J %.14s\n", rec.key);
                dbi_close(j, 0);
                const int a = dbi_open("nl/nlanal.m", 0, 0, 0);
                nlanal_row row{};
                // The journal walk leaves its last key in this buffer, so it is cleared before the
                // analysis walk uses it.
                std::memset(key, 0, sizeof key);
                for (int mode = DBI_FIRST; dbi_read(a, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
                    std::fprintf(f, "A %.20s\n", row.journal);
                dbi_close(a, 0);
                std::fclose(f);
            },
            "", company(), false);
        EXPECT_EQ(r.status, 0);
        const std::string left = common_test::slurp(out);
        std::set<std::string> lines;
        size_t at = 0;
        while (at < left.size()) {
            const size_t end = left.find('\n', at);
            // The printed fields are blank-padded. Trimming turns a header-page row into "A
            // 0000000H1", while a row of page /001 keeps the single blank inside it.
            lines.insert(std::string(rtrim(left.substr(at, end - at))));
            at = end + 1;
        }
        const std::set<std::string> want = {
            "J 0000000H1",     "J 0000000E2",     "J 0000000C1",
            "A 0000000H1",     "A 0000000H1 /001", "A 0000000E2", "A 0000000E2 /001", "A 0000000C1",
        };
        // Comparing sets leaves the order in which a back end returns its rows out of the result.
        EXPECT_EQ(lines, want) << (extension ? "record by record" : "set-based") << "\n" << left;
    }
    // The second pass installed a project, so it is taken out again for the tests that follow.
    common_test::set_projects({}, company());
}

BACKEND_TESTS(JournalPurge);

}  // namespace
