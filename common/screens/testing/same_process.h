// Runs of a test's body in the test's own process, on the company opened
// afresh as a program starts it, where a child process was needed only to
// start without what the services kept of the company.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/testing/process_start.h"

namespace common_test {

// Runs body in this process as in_child runs it in a child: the company
// (t1 unless named) opened afresh first, as a program starts (what the
// services kept of the company open before is read anew, and what the
// process keeps for its life, the switches' answers among it, is
// forgotten, and the screen starts with no form open and every key
// allowed) and, when screen is true, the screen under the script driver;
// the company is opened again afterwards, with every handle of the body
// closed and its transaction aborted. For a body that neither ends the
// process nor needs its finish handlers (a print job closed, locks let go
// by the end of a process). The status is 1 when an expectation inside the
// body failed.
inline child_result in_process(const std::function<void()>& body, const std::string& script = "",
                               const char* company = "t1", bool screen = true) {
    static int runs = 0;
    ++runs;
    const auto dir = temp_company()->root();
    const std::string tag = std::to_string(getpid()) + "-here-" + std::to_string(runs);
    const std::string script_path = (dir / ("script-" + tag)).string();
    const std::string transcript_path = (dir / ("transcript-" + tag)).string();
    std::ofstream(script_path) << script;
    const int testing_before = _testing;
    const bool failed_before = ::testing::Test::HasFailure();
    dbi_shutdown();
    forget_process_kept();
    screen_state_forget();
    EXPECT_EQ(db_company_open(company), 0) << dbi_errmsg();
    if (screen) screen_configure(script_path, transcript_path);
    else screen_configure_forget();
    body();
    screen_configure_forget();
    _testing = testing_before;
    child_result r;
    r.status = ::testing::Test::HasFailure() && !failed_before ? 1 : 0;
    r.transcript = slurp(transcript_path);
    dbi_shutdown();
    db_company_open(company);
    return r;
}

}  // namespace common_test
