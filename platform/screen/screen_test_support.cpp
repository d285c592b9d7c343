/*
 * Builds a throwaway data folder for the screen tests and starts the test bundle in it as a
 * separate process. The constructor lays out home/data and root under one temporary folder, from
 * the installed data plus the texts held below. make_company() is optional: it points this process
 * at that folder and opens a company there, after which run() also names the company to the
 * program it starts. run() hands over an environment built for that start and returns the status,
 * transcript and error output. The destructor undoes the company, the folder and the environment.
 */
#include "platform/screen/screen_test_support.h"
#include "platform/screen/test_programs.h"

#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <sstream>
#include "platform/base/build_paths.h"

// POSIX leaves this declaration to the program; run() walks the list up to its null end.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* forms_text = R"(# Forms of the screen runtime's test bundle.
form main title="Test order"
  text  1 2 "Test order entry"
  field order_number   S10    3 20 label="Order number"
  field customer       U8     4 20 label="Customer"
  field customer_name  -S30   4 30
  field date_required  D8     5 20 label="Date required"
  field quantity       N10.2  6 20 label="Quantity"
  field confirm        Y1     7 20 label="Confirm" init="Y"
end

form menu
  field type  -S23  2 5  array=3
end
)";

const char* texts = R"(# Texts of the screen runtime's test bundle.
ts_title        Test order entry
ts_keys         F1 Leave  F2 Customers  F9 Accept
ts_customers    Customers
ts_code         Code
ts_name         Name
ts_balance      Balance
ts_chosen       Chosen %s
ts_row          Row %s
ts_left         Left without saving
ts_order_blank  Enter an order number
ts_save_q       Save order %s?
ts_save_keys    F1 No   F9 Yes
ts_saved        Saved order %s for %s on %s, %s, confirmed %s
ts_not_saved    Order %s not saved
ts_no_form      The form main is missing
ts_by_code      By code
ts_by_name      By name
ts_sure         Are you sure?
ts_password     Password:
ts_hello        Hello
ts_misc         choice %s menu %s sure %s password %s marked %s language %s group %s
ts_about_to_fail  About to fail
ts_unlisted     Unlisted program with %s
ts_no_table     No table: %s
ts_table_chosen key %s: %s %s
ts_access       %s
ts_notice       Order %s was saved, but its lines wait for the picking run of the main warehouse: print the picking list before six so that the goods leave tomorrow (see Sales-orders/picking-lists/printing-before-the-end-of-the-day)
)";

// In both tables a column starts where the one before it ends, and the last ends at the number on
// the table line: 17 + 23 = 40 and 22 + 18 = 40. Changing one width moves the columns after it.
const char* tables = R"(# Tables of the screen runtime's tests.
table tsbrowse.m ts_browse 40 -
  col k1    text 0 11
  col k2    text 11 6
  col name  text 17 23
  key 1 unique k1
  key 2 dups k2
end

table tsproj.m ts_projects 40 -
  col project      text 0 11
  col access_code  text 11 11
  col name         text 22 18
  key 1 unique project
end
)";

}  // namespace

std::string test_bundle_path() { return SCREEN_TEST_BUNDLE; }

screen_test_home::screen_test_home() {
    dir_ = temp_folder_make("vestra-screen");
    const fs::path data = dir_ / "home" / "data";
    fs::create_directories(data / "messages" / "xx");
    fs::create_directories(data / "forms" / "ts");
    fs::create_directories(dir_ / "root");
    // Read here, before make_company() points VESTRA_HOME at the test's own folder; without the
    // variable the source tree supplies the data.
    const char* real = std::getenv("VESTRA_HOME");
    const fs::path real_messages = fs::path(real ? real : build_source_dir()) / "data" / "messages";
    // Takes just the .msg files directly in the folder. Subfolders stay behind, so messages/xx
    // holds nothing but the one text written below.
    for (const auto& e : fs::directory_iterator(real_messages))
        if (e.path().extension() == ".msg") fs::copy_file(e.path(), data / "messages" / e.path().filename());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a run can read it.
    std::ofstream(data / "messages" / "ts.msg") << texts;
    std::ofstream(data / "messages" / "xx" / "ts.msg") << "ts_hello  Bonjour\n";
    std::ofstream(data / "forms" / "ts" / "screen_test.frm") << forms_text;
    // Every other data folder as installed (table definitions, catalogue,
    // ...), with the test's own tables beside them.
    for (const auto& e : fs::directory_iterator(real_messages.parent_path())) {
        const std::string n = e.path().filename().string();
        // messages was filled above and forms holds the test's own form alone, so both are left
        // out of the copy.
        if (n != "messages" && n != "forms") fs::copy(e.path(), data / n, fs::copy_options::recursive);
    }
    // Does nothing when the copy above already brought a tables folder.
    fs::create_directories(data / "tables");
    std::ofstream(data / "tables" / "ts.tbl") << tables;
}

// The old values are noted before the first setenv, so the destructor can put them back even when
// an assertion below ends this method early. company_ turns true only after both database calls
// succeed, and run() and the destructor go by it.
void screen_test_home::make_company() {
    for (const char* name : {"VESTRA_HOME", "VESTRA_ROOT", "VESTRA_COMPANY"}) {
        const char* value = std::getenv(name);
        kept_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("VESTRA_HOME", home().c_str(), 1);
    setenv("VESTRA_ROOT", (dir_ / "root").c_str(), 1);
    unsetenv("VESTRA_COMPANY");
    ASSERT_EQ(db_company_create("co1", "Screen tests"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co1"), 0) << dbi_errmsg();
    company_ = true;
}

// The order matters: the database layer is shut down first, then the schemas under root are
// dropped, then the folder goes. The environment comes last, so VESTRA_ROOT still names the test's
// root during the clean-up.
screen_test_home::~screen_test_home() {
    if (company_) {
        dbi_shutdown();
        // The company's schemas on a PostgreSQL server outlive its folder.
        pg_stores_drop_under((dir_ / "root").string());
    }
    temp_folder_remove(dir_.string());
    for (const auto& [name, value] : kept_environment_) {
        // No value means the variable was unset, which differs from one set to an empty text: that
        // one is set again.
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

bundle_run screen_test_home::run(const std::vector<std::string>& args, const std::string& script,
                                 const std::vector<std::string>& extra) const {
    const fs::path script_path = dir_ / "script.txt";
    const fs::path transcript = dir_ / "transcript.txt";
    const fs::path err = dir_ / "stderr.txt";
    // Every run uses the same file names, so the last transcript is removed lest a run that writes
    // none appear to have written it.
    fs::remove(transcript);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // Matches at position 0 only, so settings of the caller's shell that start with VESTRA_
        // never reach the bundle; those it needs are added below.
        if (v.rfind("VESTRA_", 0) == 0) continue;
        env.push_back(v);
    }
    env.push_back("VESTRA_HOME=" + home());
    env.push_back("VESTRA_ROOT=" + (dir_ / "root").string());
    env.push_back("VESTRA_TODAY=20240115");
    // An empty script sets neither variable, and a script.txt left by an earlier run is then not
    // named to the program.
    if (!script.empty()) {
        std::ofstream(script_path) << script;
        env.push_back("VESTRA_SCRIPT=" + script_path.string());
        env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    }
    if (company_) env.push_back("VESTRA_COMPANY=co1");
    for (const std::string& x : extra) env.push_back(x);
    std::vector<std::string> argv{test_bundle_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    bundle_run r;
    r.status = run_program(argv, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}
