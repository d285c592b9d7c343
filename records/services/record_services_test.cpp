#include "records/services/record_services.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/services/close_all.h"
#include "records/services/services_test_support.h"

namespace {

// Tables these services read whose layouts their own areas define; the
// test home gets a minimal definition of each one not defined yet.
const char* const kTestTables[][2] = {
    {"opcustin.m", "table opcustin.m test_cust_product 128 OPFILESDD\n  col product text 0 20 full\n"
                   "  col customer text 20 8 full\n  col text1 text 29 21\n  col text2 text 50 21\n"
                   "  col text3 text 71 41\n  key 1 unique product customer\nend\n"},
    {"posinf.m", "table posinf.m test_supp_product 153 POFILESDD\n  col supplier text 0 8 full\n"
                 "  col code text 8 2 full\n  col product text 10 20 full\n  col text1 text 34 22\n"
                 "  col text2 text 56 22\n  col text3 text 78 75\n  key 1 unique supplier code product\nend\n"},
};

std::string cust_row(const char* product, const char* customer, const char* t1, const char* t2, const char* t3) {
    std::string row(128, '\0');
    char key[29];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    std::memcpy(row.data(), key, 28);
    std::memcpy(row.data() + 29, t1, std::strlen(t1));
    std::memcpy(row.data() + 50, t2, std::strlen(t2));
    std::memcpy(row.data() + 71, t3, std::strlen(t3));
    return row;
}

class RecordServices : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Read the definitions afresh: the runtime keeps those it loaded.
        const table_defs defined = table_defs_load_dir(data_path("tables"));
        std::string defs;
        for (const auto& t : kTestTables)
            if (!table_defs_by_file(defined, t[0])) defs += t[1];
        use_test_home({{"tables/test_record_services.tbl", defs},
                       {"forms/zz/results_test.frm",
                        "form results\n  field count  N5  1 1\n  field what  S20  2 1\nend\n"}});
        make_company("c1");
        put_rows("c1", "op/opcustin.m",
                 {cust_row("P100", "C1", "Their code", "Their colour", "A description of forty characters")});
        std::string supp(153, '\0');
        char key[31];
        std::snprintf(key, sizeof key, "%8s%2s%20s", "ABC123", "01", "P200");
        std::memcpy(supp.data(), key, 30);
        std::memcpy(supp.data() + 34, "Supplier code", 13);
        std::memcpy(supp.data() + 56, "Second text", 11);
        std::memcpy(supp.data() + 78, "Third text", 10);
        put_rows("c1", "po/posinf.m", {supp});
    }
};

TEST_F(RecordServices, IntphaseSwitch) {
    struct {
        const char* value;  // null: unset
        bool answer;
    } cases[] = {{nullptr, true}, {"4", false}, {"04", false}, {"5", true}, {"4x", false}, {"", true}, {"x4", true}};
    const char* before = std::getenv("INTPHASE");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& c : cases) {
        const child_run run = in_process([&] {
            if (c.value) setenv("INTPHASE", c.value, 1);
            else unsetenv("INTPHASE");
            note("first", intphase_check() ? 1 : 0);
            setenv("INTPHASE", "4", 1);  // worked out once
            note("later", intphase_check() ? 1 : 0);
        });
        EXPECT_EQ(child_value(run.out, "first"), c.answer ? "1" : "0") << (c.value ? c.value : "unset");
        EXPECT_EQ(child_value(run.out, "later"), c.answer ? "1" : "0");
    }
    if (kept) setenv("INTPHASE", kept->c_str(), 1);
    else unsetenv("INTPHASE");
    intphase_forget_kept();
}

int calls = 0;
void handler() { ++calls; }
void other() {}

TEST_F(RecordServices, OnCloseHandlers) {
    child_run run = in_child([] {
        onclose_register(1, handler);
        onclose_register(0, other);  // not registered: nothing happens
        close_all_tables();
        note("calls", calls);
        for (int i = 0; i < ONCLOSE_SLOTS; ++i) onclose_register(1, other);
        note("sixteen", 1);
        onclose_register(1, other);
        note("seventeen", 1);
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(child_value(run.out, "calls"), "1");
    EXPECT_EQ(child_value(run.out, "sixteen"), "1");
    EXPECT_EQ(child_value(run.out, "seventeen"), "");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find(fmsg("onclose_too_many")), std::string::npos) << run.out;
}

TEST_F(RecordServices, DatesAndUnitOfWorkFlag) {
    const child_run run = in_process([] {
        open_company("c1");
        note("ddmmyy", date_yymmdd_to_ddmmyy("240315"));
        note("yymmdd", date_ddmmyy_to_yymmdd("15/03/24"));
        int flag = 0;
        nl_txn_flag(&flag, -1);
        note("flag", flag);
        nl_txn_flag(&flag, 0);
        note("flag_end", flag);
    });
    EXPECT_EQ(child_value(run.out, "ddmmyy"), "15/03/24");
    EXPECT_EQ(child_value(run.out, "yymmdd"), "240315");
    EXPECT_EQ(child_value(run.out, "flag"), "-1");
    EXPECT_EQ(child_value(run.out, "flag_end"), "0");
}

void fill_results(int* value, const void* argument) {
    static char what[21];
    *value = 42;
    std::snprintf(what, sizeof what, "%s", static_cast<const char*>(argument));
    usefield(1, "count", 0, value);
    usefield(2, "what", 0, what);
}

TEST_F(RecordServices, ResultsPopup) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            setapp("zz", "results_test", 0);
            results_popup("rows cleared", fill_results);
            setapp("zz", "no_such_application", 0);
            results_popup("not shown", fill_results);  // no form: nothing
            note("done", 1);
        },
        "F1\n");
    EXPECT_EQ(child_value(run.out, "done"), "1") << run.transcript;
    EXPECT_NE(run.transcript.find("rows cleared"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("42"), std::string::npos);
    EXPECT_EQ(run.transcript.find("not shown"), std::string::npos);
}

TEST_F(RecordServices, ProductInformation) {
    const child_run run = in_process([] {
        open_company("c1");
        char t1[21] = "x", t2[21] = "x", t3[41] = "x";
        note("found", op_cust_prod_info("P100", "C1", t1, t2, t3));
        note("t1", t1);
        note("t2", t2);
        note("t3", t3);
        FileUnlock(68, 2);
        note("missing", op_cust_prod_info("P100", "C2", t1, t2, t3));
        note("empty", std::string(t1) + t2 + t3);
        char s1[22] = "x", s2[22] = "x", s3[75] = "x";
        note("supp", po_supp_prod_info("01", "P200", "ABC123", s1, s2, s3));
        note("s", std::string(s1) + "|" + s2 + "|" + s3);
        note("supp_missing", po_supp_prod_info("02", "P200", "ABC123", s1, s2, s3));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "found"), "1");
    EXPECT_EQ(child_value(run.out, "t1"), "Their code");
    EXPECT_EQ(child_value(run.out, "t2"), "Their colour");
    EXPECT_EQ(child_value(run.out, "t3"), "A description of forty characters");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "empty"), "");
    EXPECT_EQ(child_value(run.out, "supp"), "-1");
    EXPECT_EQ(child_value(run.out, "s"), "Supplier code|Second text|Third text");
    EXPECT_EQ(child_value(run.out, "supp_missing"), "0");
}

// A customer product row held by another process: the found row is read
// again with lock; a run without a user gives up and says so.
TEST_F(RecordServices, CustomerProductHeldElsewhere) {
    dbi_shutdown();
    char key[29];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", "P100", "C1");
    child_run run;
    ASSERT_TRUE(test_with_row_locked("c1", "op/opcustin.m", key, [&] {
        run = in_process([] {
            unsetenv("VESTRA_SCRIPT");  // nobody to answer
            open_company("c1");
            char t1[21] = "x", t2[21] = "x", t3[41] = "x";
            note("found", op_cust_prod_info("P100", "C1", t1, t2, t3));
            note("t1", t1);
            note("status", errcode);
        });
    }));
    EXPECT_EQ(child_value(run.out, "found"), "0");
    EXPECT_EQ(child_value(run.out, "t1"), "");
    EXPECT_EQ(child_value(run.out, "status"), std::to_string(LOCKED));
    EXPECT_EQ(count_lines(run.out, "LOG " + fmsg("record_stayed_locked", key)), 1) << run.out;
}

// ---------------------------------------------------------------- what a child tells its test

// Cases run only by ChildEnds below, each in a test program of its own.
class ChildEnd : public ServicesTest {};

TEST_F(ChildEnd, DISABLED_AnExpectationFails) {
    in_child([] { EXPECT_EQ(1 + 1, 3) << "in the child"; });
}

TEST_F(ChildEnd, DISABLED_AnExpectationFailsBeforeAFatalEnd) {
    const child_run run = in_child(
        [] {
            ADD_FAILURE() << "in the child";
            std::fflush(nullptr);
            _exit(1);
        },
        "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
}

TEST_F(ChildEnd, DISABLED_AStatusNotAskedFor) {
    in_child([] { _exit(2); });
}

TEST_F(ChildEnd, DISABLED_AStatusTheCallerChecks) {
    const child_run run = in_child([] { _exit(2); }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 2);
}

TEST_F(ChildEnd, DISABLED_AnExpectationFailedBeforeTheChild) {
    ADD_FAILURE() << "in the test";
    const child_run run = in_child([] { note("child", 1); });
    EXPECT_EQ(run.status, 0);  // the child's own status: it failed nothing
    EXPECT_EQ(run.out, "child=1\n");
}

// The test program run on one case; its exit status and what it printed.
std::pair<int, std::string> run_self(const std::string& test) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        const std::string filter = "--gtest_filter=ChildEnd." + test;
        const char* argv[] = {"self", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A child's failed expectation, or a status nobody asked for, fails the
// test that started it; a status the caller checks itself does not, nor
// does a failure of the test's own from before the child.
TEST(ChildEnds, AFailureInTheChildFailsItsTest) {
    const struct {
        const char* test;
        bool fails;
        const char* shown;
    } cases[] = {
        {"DISABLED_AnExpectationFails", true, "expectations failed in the child"},
        {"DISABLED_AnExpectationFailsBeforeAFatalEnd", true, "expectations failed in the child"},
        {"DISABLED_AStatusNotAskedFor", true, "the child ended with status 2"},
        {"DISABLED_AStatusTheCallerChecks", false, ""},
        {"DISABLED_AnExpectationFailedBeforeTheChild", true, "in the test"},
    };
    for (const auto& c : cases) {
        const auto [status, out] = run_self(c.test);
        EXPECT_EQ(status != 0, c.fails) << c.test << "\n" << out;
        EXPECT_NE(out.find("[ RUN      ] ChildEnd." + std::string(c.test)), std::string::npos) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.test << "\n" << out;
        if (c.fails) {
            EXPECT_NE(out.find("[  FAILED  ] ChildEnd." + std::string(c.test)), std::string::npos) << out;
        }
    }
    // A failure of the test's own is not taken for the child's.
    const auto [status, out] = run_self("DISABLED_AnExpectationFailedBeforeTheChild");
    EXPECT_EQ(out.find("expectations failed in the child"), std::string::npos) << out;
}

}  // namespace
