#include "common/screens/testing/same_process.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/screens/testing/common_test_support.h"
#include "records/services/using.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

// The installed projects of t1 written straight to its list, so that this
// process goes on with what it kept, as a program already running does.
void write_projects(std::initializer_list<const char*> codes) {
    std::ofstream out(temp_company()->root() / "t1" / "projects");
    for (const char* c : codes) out << c << "\n";
}

struct kept_switch {
    const char* name;
    const char* code;
    int (*ask)();
};

// A switch of each class that keeps an answer: the process keeps "off" after
// the project is installed, a body run by in_process starts as a program
// started now and sees it on.
TEST(InProcess, StartsWithoutTheSwitchesKeptAnswers) {
    const kept_switch switches[] = {
        {"kept unless positive", "DA0167", using_da0167},
        {"kept after the first call from -1", "DA0536", using_da0536},
        {"kept after the first call from -3", "DA0235", using_da0235},
        {"kept after the first call from -99", "DA0326", using_da0326},
    };
    for (const kept_switch& s : switches) {
        SCOPED_TRACE(s.name);
        common_test::set_projects({});
        EXPECT_EQ(s.ask(), 0);
        write_projects({s.code});
        EXPECT_EQ(s.ask(), 0) << "a running process keeps its answer";
        int inside = -1;
        const auto r = common_test::in_process([&] { inside = s.ask(); }, "", "t1", false);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(inside, 0);
    }
    common_test::set_projects({});
}

}  // namespace
