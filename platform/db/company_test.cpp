// Companies: creation, system keys, company details, paths, periods,
// projects and text files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_settings.h"
#include "platform/db/pg_store.h"
#include "platform/db/table_defs.h"

namespace {

using Company = DbTest;

bool is_dir(const std::string& p) {
    struct stat sb {};
    return stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

TEST_P(Company, CreationMakesTheDirectoriesAndOpensAsCurrent) {
    EXPECT_STREQ(_wdname, "co1");
    EXPECT_EQ(std::string(_mdpath), root + "/master/");
    for (const char* d : {"spool", "work", "op", "st", "dict", "ce"}) EXPECT_TRUE(is_dir(root + "/co1/" + d)) << d;
    EXPECT_EQ(db_company_dir("co1"), root + "/co1/");
}

TEST_P(Company, SystemKeysOfTheNewCompany) {
    int missing = -1;
    EXPECT_STREQ(syskey("OP_INSTAL", 1, nullptr, &missing), "YES");
    EXPECT_EQ(missing, 0);
    EXPECT_STREQ(syskey("WORKDD", SYSKEY_TRIM, nullptr, nullptr), "work");
    EXPECT_STREQ(syskey("NO_SUCH_KEY", 1, nullptr, &missing), "");
    EXPECT_EQ(missing, 1);
    char value[32];
    EXPECT_EQ(t_rdsys(-1, "BASECURR", value, 0, 1), 0);
    EXPECT_STREQ(value, "GBP");
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    EXPECT_EQ(t_rdsys(h, "STLIFOFIFO", value, 0, 1), 0);
    EXPECT_STREQ(value, "FIFO");
    EXPECT_EQ(t_rdsys(h, "NOPE", value, 0, 1), MISSING);
    EXPECT_STREQ(value, "");
}

// Sets the system key name to value through a handle of its own.
void key_set(const char* name, const char* value) {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    sysdir_rec r{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", name);
    ASSERT_EQ(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &r, sizeof r), 0);
    field_set(r.value, value);
    ASSERT_EQ(dbi_rewrt(h.get(), &r, sizeof r, 0), 0);
}

std::string currency() { return syskey("BASECURR", SYSKEY_TRIM, nullptr, nullptr); }

// The keys a process has read are served again without a read, but never
// after a change: its own (in or outside a transaction, and a transaction
// taken back) at once, another process's once that has committed.
TEST_P(Company, SystemKeysAreSeenAsTheyChange) {
    EXPECT_EQ(currency(), "GBP");
    key_set("BASECURR", "USD");
    EXPECT_EQ(currency(), "USD");
    make_table("op/keys.t");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("op/keys.t", "A", "x"), 0);  // the store is this process's now
    EXPECT_EQ(currency(), "USD");
    key_set("BASECURR", "EUR");
    EXPECT_EQ(currency(), "EUR");
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(currency(), "USD");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("op/keys.t", "B", "x"), 0);
    EXPECT_EQ(currency(), "USD");
    key_set("BASECURR", "JPY");
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(currency(), "JPY");
    helper_process other;
    ASSERT_EQ(other.ask("key BASECURR CHF"), "0");
    EXPECT_TRUE(soon([] { return currency() == "CHF"; }));
    int missing = 0;
    EXPECT_STREQ(syskey("NO_SUCH_KEY", 0, nullptr, &missing), "");
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(errcode, MISSING);
    EXPECT_STREQ(syskey("NO_SUCH_KEY", 0, nullptr, &missing), "");
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(errcode, MISSING);
}

// A key read inside one transaction is served again inside the next one
// only while no other process committed between the two: the commit of
// another process is seen by the very next transaction, whatever was read
// before it.
TEST_P(Company, SystemKeysAreReadAgainAfterAnotherProcessCommitted) {
    if (on_pg()) GTEST_SKIP() << "others commit beside a transaction on the server: keys are seen within their window";
    make_table("op/keys.t");
    helper_process other;
    const char* const values[] = {"CHF", "SEK", "NOK"};
    for (const char* value : values) {
        ASSERT_EQ(dbi_beginx(), 0);
        ASSERT_EQ(put("op/keys.t", value, "x"), 0);  // the store is this process's now
        const std::string before = currency();
        ASSERT_EQ(dbi_commitx(), 0);
        ASSERT_EQ(dbi_beginx(), 0);
        ASSERT_EQ(put("op/keys.t", (std::string(value) + "1").c_str(), "x"), 0);
        EXPECT_EQ(currency(), before) << "no other process committed";
        ASSERT_EQ(dbi_commitx(), 0);
        ASSERT_EQ(other.ask(std::string("key BASECURR ") + value), "0");
        ASSERT_EQ(dbi_beginx(), 0);
        ASSERT_EQ(put("op/keys.t", (std::string(value) + "2").c_str(), "x"), 0);
        EXPECT_EQ(currency(), value);
        ASSERT_EQ(dbi_commitx(), 0);
    }
    // A transaction taken back ends what its reads promised.
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("op/keys.t", "R", "x"), 0);
    EXPECT_EQ(currency(), "NOK");
    ASSERT_EQ(dbi_abortx(), 0);
    ASSERT_EQ(other.ask("key BASECURR DKK"), "0");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("op/keys.t", "R", "x"), 0);
    EXPECT_EQ(currency(), "DKK");
    ASSERT_EQ(dbi_commitx(), 0);
}

TEST_P(Company, CreationRefusesAnExistingCompanyAndBadNames) {
    EXPECT_EQ(db_company_create("co1", "again"), DUPLICATE);
    for (const char* bad : {"", "../x", "a/b", "a b", "master"})
        EXPECT_EQ(db_company_create(bad, "x"), DBI_ERROR) << bad;
    EXPECT_EQ(db_company_open("nobody"), MISSING);
    EXPECT_EQ(db_company_open("../co1"), DBI_ERROR);
}

TEST_P(Company, TwoCompaniesStayApart) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0);
    make_table("op/apart.t");
    ASSERT_EQ(put("op/apart.t", "A", "x"), 0);
    ASSERT_EQ(db_company_open("co2"), 0);
    EXPECT_EQ(dbi_open("op/apart.t", 0, 0, 0), DBI_ERROR);
    make_table("op/apart.t");
    EXPECT_EQ(count("op/apart.t"), 0);
    ASSERT_EQ(db_company_open("co1"), 0);
    EXPECT_EQ(count("op/apart.t"), 1);
    // The other company's table is reached by its full path.
    EXPECT_EQ(count((root + "/co2/op/apart.t").c_str()), 0);
}

TEST_P(Company, CompanyDetailsFromTheMasterList) {
    char record[WORKDIR_ROW];
    ASSERT_EQ(ReadComp("co1", record), 0);
    EXPECT_STREQ(record, "co1");
    EXPECT_STREQ(record + 54, "Test company");
    char path[256], found[9];
    ASSERT_EQ(CompanyDetails("", path, 0, found, record), 0);  // blank: the current one
    EXPECT_EQ(std::string(path), root + "/co1");
    EXPECT_STREQ(found, "co1");
    char list[160];
    EXPECT_EQ(GetModules(record, list, sizeof list), 7);
    EXPECT_EQ(std::string(list).substr(0, 4), "ceop");
    EXPECT_EQ(ReadComp("zz", record), MISSING);
    EXPECT_EQ(ismasterdb(), 0);
    EXPECT_EQ(getco("OE", 0, 1), 0);
}

TEST_P(Company, PathsAreTakenFromTheCompany) {
    char out[64];
    EXPECT_STREQ(evalpath(out, "/a/b", "c"), "/a/b/c");
    EXPECT_STREQ(evalpath(out, "/a/b/", "/abs"), "/abs");
    EXPECT_STREQ(evalpath(out, "/a/b", ""), "/a/b");
    char small[6];
    EXPECT_STREQ(evalpath(small, "/a/b", "cdefg"), "/a/b/");
    char path[300];
    EXPECT_EQ(std::string(buildpath(path, "STFILESDD", "stock.m")), root + "/co1/st/stock.m");
    EXPECT_STREQ(buildpath(path, "NOKEYDD", "x"), "");
    EXPECT_EQ(db_resolve_path("op/../st/x.m"), root + "/co1/st/x.m");
}

TEST_P(Company, PeriodsWithoutACalendarAreMonths) {
    int h = dbi_open("sysdir.m", 1, 0, 1);
    char key[16] = "SLPERIOD";
    sysdir_rec row{};
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, 96), 0);
    std::strcpy(row.value, "02");
    ASSERT_EQ(dbi_rewrt(h, &row, 96, 1), 0);
    std::strcpy(key, "SLYEAR");
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, 96), 0);
    std::strcpy(row.value, "24");
    ASSERT_EQ(dbi_rewrt(h, &row, 96, 1), 0);
    char period[3], start[9], end[9];
    long sd = 0, ed = 0;
    ASSERT_EQ(getper(h, "sl", period, start, end, &sd, &ed), 0);
    EXPECT_STREQ(period, "02");
    EXPECT_STREQ(start, "01/02/24");
    EXPECT_STREQ(end, "29/02/24");
    EXPECT_EQ(ed - sd, 28);
    EXPECT_EQ(getper(-1, "ZZ", period, start, end, &sd, &ed), MISSING);
    EXPECT_STREQ(start, "");
}

TEST_P(Company, ProjectsComeFromTheCompanyList) {
    errcode = 17;
    EXPECT_EQ(IsProjectInstalled(388), 0);
    EXPECT_EQ(errcode, 17);
    {
        std::ofstream f(root + "/co1/projects");
        f << "# projects of this site\nDA0388\nDA0514\n";
    }
    usleep(20 * 1000);  // the list is looked at again within a hundredth of a second
    EXPECT_NE(IsProjectInstalled(388), 0);
    EXPECT_NE(IsProjectInstalled(514), 0);
    EXPECT_EQ(IsProjectInstalled(999), 0);
}

// A list changed after this process read it is read again within a
// hundredth of a second: rewritten in place by this process, by another
// one, with as many bytes as before, replaced by another file, or gone.
TEST_P(Company, AChangedProjectListIsSeenWithinAHundredthOfASecond) {
    const std::string file = root + "/co1/projects";
    const auto by_another_process = [&](const char* text) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            std::ofstream(file) << text;
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    };
    const auto in_place = [&](const char* text) { std::ofstream(file) << text; };
    const auto replaced = [&](const char* text) {
        std::ofstream(file + ".new") << text;
        std::rename((file + ".new").c_str(), file.c_str());
    };
    struct step {
        const char* how;
        std::function<void(const char*)> write;
        const char* text;  // null: the list is removed
        int asked;
        int installed;
    };
    const step steps[] = {
        {"written", in_place, "DA0388\n", 388, 1},
        {"same size", in_place, "DA0389\n", 388, 0},
        {"same size", in_place, "DA0388\n", 388, 1},
        {"another process", by_another_process, "DA0514\n", 514, 1},
        {"another process, same size", by_another_process, "DA0515\n", 514, 0},
        {"replaced", replaced, "DA0611\n", 611, 1},
        {"removed", nullptr, nullptr, 611, 0},
        {"written again", in_place, "DA0611\n", 611, 1},
    };
    ASSERT_EQ(IsProjectInstalled(388), 0);
    for (const step& s : steps) {
        if (s.text) s.write(s.text);
        else std::remove(file.c_str());
        usleep(20 * 1000);
        EXPECT_EQ(IsProjectInstalled(s.asked), s.installed) << s.how << ": " << (s.text ? s.text : "(none)");
    }
}

// A process forked after its parent changed the list answers from the new
// one at its first question, however soon after its parent's last.
TEST_P(Company, AForkedProcessAnswersFromTheListAsItIsNow) {
    const std::string file = root + "/co1/projects";
    std::ofstream(file) << "DA0388\n";
    usleep(20 * 1000);
    ASSERT_EQ(IsProjectInstalled(388), 1);
    std::ofstream(file) << "DA0514\n";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(IsProjectInstalled(514) == 1 && IsProjectInstalled(388) == 0 ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_P(Company, TextFilesAreTakenFromTheCompanyDirectory) {
    FILE* f = topen("work/note.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("hello\n", f);
    EXPECT_EQ(tclose(f), 0);
    std::ifstream in(root + "/co1/work/note.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "hello");
    EXPECT_EQ(topen("no/such/dir/x", "r"), nullptr);
    EXPECT_EQ(tclose(nullptr), -1);
}

TEST_P(Company, AMissingStoreIsNamedInTheMessage) {
    // The store's file, or its settings when it lies on PostgreSQL.
    ASSERT_EQ(unlink((root + (on_pg() ? "/co1/vestra.pg" : "/co1/vestra.db")).c_str()), 0);
    dbi_shutdown();
    EXPECT_EQ(dbi_open("sysdir.m", 0, 0, 0), DBI_ERROR);
    EXPECT_NE(std::string(dbi_errmsg()).find(root + "/co1/vestra.db"), std::string::npos) << dbi_errmsg();
}

// Opening or reading a table in a folder without a store (outside the
// companies, or a company not made) makes no store there.
TEST_P(Company, ATableOpenedWhereNoStoreIsMakesNone) {
    const std::string outside = root + "-outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/co9").c_str(), 0700), 0);
    for (const std::string& dir : {outside, root + "/co9", root + "/co1/../co9"}) {
        const std::string path = dir + "/stock.m";
        EXPECT_LT(dbi_open(path.c_str(), 0, 0, 0), 0) << path;
        EXPECT_NE(dbi_exists(path.c_str()), 1) << path;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << dir;  // no store, no lock files
    }
    std::filesystem::remove_all(outside);
}

TEST_P(Company, ADamagedStoreIsNamedInTheMessage) {
    make_table("work/w.t");
    dbi_shutdown();
    {
        std::ofstream f(root + (on_pg() ? "/co1/work/vestra.pg" : "/co1/work/vestra.db"), std::ios::trunc);
        f << std::string(8192, 'x');
    }
    for (const char* s : {"-wal", "-shm"}) unlink((root + "/co1/work/vestra.db" + s).c_str());
    EXPECT_EQ(dbi_open("work/w.t", 0, 0, 0), DBI_ERROR);
    EXPECT_NE(std::string(dbi_errmsg()).find("damaged"), std::string::npos) << dbi_errmsg();
}

// A store file of no bytes is not a new store: opening it is refused with
// its name, and nothing is written into it.
TEST_P(Company, AStoreOfNoBytesIsRefusedAndLeftEmpty) {
    if (on_pg()) GTEST_SKIP() << "the company's tables lie on the server, not in a store file";
    make_table("work/w.t");
    dbi_shutdown();
    const std::string store = root + "/co1/vestra.db";
    for (const char* s : {"-wal", "-shm"}) unlink((store + s).c_str());
    ASSERT_EQ(truncate(store.c_str(), 0), 0);
    EXPECT_NE(db_company_open("co1"), 0);
    EXPECT_NE(std::string(dbi_errmsg()).find("The store " + store + " is empty"), std::string::npos) << dbi_errmsg();
    EXPECT_EQ(dbi_open("sysdir.m", 0, 0, 0), DBI_ERROR);
    struct stat sb {};
    ASSERT_EQ(stat(store.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 0);
    EXPECT_NE(access((store + "-wal").c_str(), F_OK), 0);
}

DB_ON_BOTH_BACKENDS(Company);

// Companies on PostgreSQL are made from templates of their server: the
// first company of a kind saves them, every later one starts from them.
using CompanyTemplate = DbTest;

// The rows of every table of the company (the master's aside), as read
// through the runtime: a table each, its path and its rows in key order.
std::vector<std::pair<std::string, std::vector<std::string>>> company_rows() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& d : table_defs_home().all().tables) {
        // A table of another row length on the SQL back end is compared by
        // the record layer's tests.
        if (d.directory == "@master" || d.sql_reclen != 0) continue;
        std::string path = d.file;
        if (!d.directory.empty()) {
            int missing = 0;
            const std::string dir = syskey(d.directory.c_str(), SYSKEY_TRIM, nullptr, &missing);
            if (missing) continue;
            path = dir + "/" + d.file;
        }
        const dbi_handle h(dbi_open(path.c_str(), 0, 0, 0));
        EXPECT_TRUE(h.ok()) << path << ": " << dbi_errmsg();
        std::vector<std::string> rows;
        std::string row(static_cast<size_t>(d.reclen), '\0');
        while (h.ok() && dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, row.data(), d.reclen) == 0) rows.push_back(row);
        out.emplace_back(path, rows);
    }
    return out;
}

TEST_P(CompanyTemplate, ACompanyFromTheTemplateHoldsWhatOneMadeTableByTableHolds) {
    // co1 made the templates (or found them); co2 is made from them, co3
    // table by table in the runtime's own store.
    ASSERT_EQ(db_company_create_on("co2", "From the template", db_backend::postgres, ""), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_create_on("co3", "Table by table", db_backend::native, ""), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co3"), 0);
    const auto made = company_rows();
    ASSERT_EQ(db_company_open("co2"), 0);
    const auto copied = company_rows();
    ASSERT_EQ(copied.size(), made.size());
    size_t seeded = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(copied[i].first, made[i].first);
        EXPECT_TRUE(copied[i].second == made[i].second) << made[i].first << ": " << copied[i].second.size()
                                                        << " rows against " << made[i].second.size();
        seeded += made[i].second.empty() ? 0 : 1;
    }
    EXPECT_GE(seeded, 3u);  // the system keys, the dictionary, the seed rows
    char record[WORKDIR_ROW];
    ASSERT_EQ(ReadComp("co2", record), 0);
    EXPECT_STREQ(record + 54, "From the template");
}

TEST_P(CompanyTemplate, CompaniesFromOneTemplateStayApart) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co2"), 0);
    const char* seeded = "ce/cgpfldx.m";
    const int seeds = count(seeded);
    ASSERT_GT(seeds, 0);
    {
        const dbi_handle h(dbi_open(seeded, 1, 0, 1));
        std::string row(50, ' ');
        row.replace(0, 8, "ZZZZTEST");
        ASSERT_EQ(dbi_write(h.get(), row.data(), 50, 0), 0) << dbi_errmsg();
    }
    EXPECT_EQ(count(seeded), seeds + 1);
    // A company made afterwards starts from the template, not from co2.
    ASSERT_EQ(db_company_create("co3", "Third"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co3"), 0);
    EXPECT_EQ(count(seeded), seeds);
    ASSERT_EQ(db_company_open("co1"), 0);
    EXPECT_EQ(count(seeded), seeds);
}

// A picture of every row of a company leaves a table not made yet unmade
// (a picture of every table would otherwise make hundreds of them).
TEST_P(CompanyTemplate, AllRowsOfATableNotYetMadeAreReadWithoutMakingIt) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co2"), 0);
    int st = 0;
    const std::unique_ptr<db_store> store = pg_store_open(root + "/co2/", false, "", "", &st);
    ASSERT_TRUE(store) << dbi_errmsg();
    std::vector<std::string> rows;
    const char* seeded = "ce/cgpfldx.m";
    ASSERT_EQ(dbi_all_rows(seeded, rows), 0) << dbi_errmsg();
    EXPECT_GT(rows.size(), 0u);
    EXPECT_EQ(static_cast<int>(rows.size()), count(seeded));
    std::string path;
    int reclen = 0;
    for (const auto& d : table_defs_home().all().tables) {
        if (d.directory.empty() || d.directory == "@master" || d.sql_reclen != 0) continue;
        int missing = 0;
        const std::string dir = syskey(d.directory.c_str(), SYSKEY_TRIM, nullptr, &missing);
        if (missing || store->made(file_nodot(dir + "/" + d.file)) != 0) continue;
        path = dir + "/" + d.file;
        reclen = d.reclen;
        break;
    }
    ASSERT_FALSE(path.empty()) << "every table is made";
    const std::string name = file_nodot(path);
    ASSERT_EQ(dbi_all_rows(path.c_str(), rows), 0) << dbi_errmsg();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(store->made(name), 0) << path;
    {
        const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
        const std::string row(static_cast<size_t>(reclen), 'Z');
        ASSERT_EQ(dbi_write(h.get(), row.data(), reclen, 0), 0) << path << ": " << dbi_errmsg();
    }
    EXPECT_EQ(store->made(name), 1);
    ASSERT_EQ(dbi_all_rows(path.c_str(), rows), 0) << dbi_errmsg();
    EXPECT_EQ(rows, std::vector<std::string>{std::string(static_cast<size_t>(reclen), 'Z')}) << path;
    EXPECT_EQ(dbi_all_rows("nosuch.m", rows), MISSING);
    ASSERT_EQ(db_company_open("co1"), 0);
}

// A table is made on its first opening for every process, whatever becomes
// of the transaction that opened it.
TEST_P(CompanyTemplate, ATableFirstOpenedInAnAbortedTransactionStays) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co2"), 0);
    const char* seeded = "ce/cgpfldx.m";
    ASSERT_EQ(dbi_beginx(), 0);
    int seeds = 0;
    {
        const dbi_handle h(dbi_open(seeded, 1, 0, 1));
        ASSERT_TRUE(h.ok()) << dbi_errmsg();
        while (dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, nullptr, 0) == 0) ++seeds;
        std::string row(50, ' ');
        row.replace(0, 8, "ZZZZTEST");
        ASSERT_EQ(dbi_write(h.get(), row.data(), 50, 0), 0) << dbi_errmsg();
    }
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_GT(seeds, 0);
    EXPECT_EQ(count(seeded), seeds);
    setenv("VESTRA_COMPANY", "co2", 1);
    helper_process other;
    EXPECT_EQ(other.ask("count " + std::string(seeded)), std::to_string(seeds));
    // A table the other process makes first is there for this one.
    const char* tokens = "ce/cgtoken.m";
    const std::string theirs = other.ask("count " + std::string(tokens));
    EXPECT_NE(theirs, "0");
    EXPECT_EQ(std::to_string(count(tokens)), theirs);
    setenv("VESTRA_COMPANY", "co1", 1);
}

// Processes that open a new company's tables at the same moment each make
// them or find them made: none is refused the table.
TEST_P(CompanyTemplate, ProcessesFirstOpeningATableAtOnceAllGetIt) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co2"), 0);
    std::vector<std::string> paths;
    for (const auto& d : table_defs_home().all().tables) {
        if (d.directory == "@master") continue;
        int missing = 0;
        const std::string dir = d.directory.empty() ? "" : syskey(d.directory.c_str(), SYSKEY_TRIM, nullptr, &missing);
        if (!missing) paths.push_back(dir.empty() ? d.file : dir + "/" + d.file);
    }
    EXPECT_GT(paths.size(), 100u);
    setenv("VESTRA_COMPANY", "co2", 1);
    std::vector<std::unique_ptr<helper_process>> others;
    for (int i = 0; i < 6; ++i) others.push_back(std::make_unique<helper_process>());
    for (const auto& path : paths) {
        for (auto& o : others) o->send("count " + path);
        for (auto& o : others) {
            const std::string answer = o->answer();
            EXPECT_FALSE(answer.empty() || answer[0] == '-') << path << ": " << answer;
        }
    }
    others.clear();
    setenv("VESTRA_COMPANY", "co1", 1);
    ASSERT_EQ(db_company_open("co1"), 0);
}

// The system keys hold the year and month the company was made in; a
// company made in another month is made from the same templates, with
// periods of its own.
TEST_P(CompanyTemplate, ACompanyOfAnotherMonthSharesTheTemplatesWithPeriodsOfItsOwn) {
    const auto templates = [] {
        const pg_result r = pg_lock_session(env_text("VESTRA_PG"))
                                ->exec("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'vx\\_template\\_%'");
        return r.ok() && r.rows() == 1 ? std::string(r.value(0, 0)) : std::string("?");
    };
    setenv("VESTRA_TODAY", "20240115", 1);
    ASSERT_EQ(db_company_create("co2", "January"), 0) << dbi_errmsg();
    const std::string after_january = templates();
    setenv("VESTRA_TODAY", "20250315", 1);
    ASSERT_EQ(db_company_create("co3", "March"), 0) << dbi_errmsg();
    EXPECT_EQ(templates(), after_january);
    unsetenv("VESTRA_TODAY");
    const auto key = [](const char* name) { return std::string(syskey(name, SYSKEY_TRIM, nullptr, nullptr)); };
    ASSERT_EQ(db_company_open("co3"), 0);
    EXPECT_EQ(key("NLYEAR"), "25");
    EXPECT_EQ(key("NLPERIOD"), "03");
    EXPECT_EQ(key("CBYEAR"), "2025");
    EXPECT_EQ(key("FAPERIOD"), "03/25");
    ASSERT_EQ(db_company_open("co2"), 0);
    EXPECT_EQ(key("STYEAR"), "24");
    EXPECT_EQ(key("STPERIOD"), "01");
    ASSERT_EQ(db_company_open("co1"), 0);
}

// Companies made at the same moment on a server that has no templates of
// their kind yet: one process makes the templates, the others wait for it
// and copy them, rather than each making every table one by one. The
// server is a database of the test's own, dropped again.
TEST_P(CompanyTemplate, CompaniesMadeAtOnceOnANewServerMakeTheTemplatesOnce) {
    const std::string database = "vx_new_server_" + std::to_string(getpid());
    const std::string shared = env_text("VESTRA_PG");
    const std::shared_ptr<pg_conn> admin = pg_lock_session(shared);
    ASSERT_EQ(admin->ensure("test"), 0);
    ASSERT_TRUE(admin->exec("CREATE DATABASE " + pg_quote_ident(database)).ok());
    const std::string server = shared + " dbname=" + database;
    constexpr int makers = 4;
    // The makers' folders go with the database: nothing is left to drop
    // on a server that is gone.
    struct database_dropped {
        std::shared_ptr<pg_conn> admin;
        std::string name, root;
        ~database_dropped() {
            for (int i = 0; i < makers; ++i) std::filesystem::remove_all(root + "/m" + std::to_string(i));
            admin->exec("DROP DATABASE IF EXISTS " + pg_quote_ident(name) + " WITH (FORCE)");
        }
    } dropped{admin, database, root};
    int go[2], told[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(told), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < makers; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            close(go[1]);
            close(told[0]);
            dbi_shutdown();
            const std::string own = root + "/m" + std::to_string(i);
            std::filesystem::create_directories(own);
            setenv("VESTRA_ROOT", own.c_str(), 1);
            setenv("VESTRA_PG", server.c_str(), 1);
            char c;
            if (read(go[0], &c, 1) != 1) _exit(2);
            const uint64_t before = pg_round_trips();
            const int st = db_company_create_on("cm", "At once", db_backend::postgres, "");
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%d %llu\n", st,
                                        static_cast<unsigned long long>(pg_round_trips() - before));
            _exit(write(told[1], line, static_cast<size_t>(n)) == n ? 0 : 3);
        }
        children.push_back(child);
    }
    close(go[0]);
    close(told[1]);
    ASSERT_EQ(write(go[1], "gggg", makers), makers);
    close(go[1]);
    std::string answers;
    char buf[256];
    for (ssize_t n; (n = read(told[0], buf, sizeof buf)) > 0;) answers.append(buf, static_cast<size_t>(n));
    close(told[0]);
    for (pid_t c : children) {
        int status = -1;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // One made every table, the others a copy in a few dozen round trips.
    std::istringstream in(answers);
    int status = 0, table_by_table = 0, copies = 0;
    unsigned long long trips = 0;
    while (in >> status >> trips) {
        EXPECT_EQ(status, 0);
        if (trips > 300) ++table_by_table;
        else ++copies;
    }
    EXPECT_EQ(table_by_table, 1) << answers;
    EXPECT_EQ(copies, makers - 1) << answers;
}

// A company made from the templates is saved as templates of its own, one
// per store (as the manual's walk-throughs copy the demonstration company),
// and a copy of its folder is made from them: the copy holds what the
// company held when saved, its changes with it, and no change made after.
// Most of its tables were never opened in the company; they come from the
// templates it was made from.
TEST_P(CompanyTemplate, ACopyMadeThroughTemplatesOfItsStoresHoldsWhatTheCompanyHeld) {
    ASSERT_EQ(db_company_create("co2", "Second"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co2"), 0);
    const char* seeded = "ce/cgpfldx.m";
    const int seeds = count(seeded);
    ASSERT_GT(seeds, 0);
    const auto add_seed = [&](const char* code) {
        const dbi_handle h(dbi_open(seeded, 1, 0, 1));
        std::string row(50, ' ');
        row.replace(0, 8, code);
        return dbi_write(h.get(), row.data(), 50, 0);
    };
    ASSERT_EQ(add_seed("ZZZZTEST"), 0) << dbi_errmsg();
    make_table("work/w.t");
    ASSERT_EQ(put("work/w.t", "A", "x"), 0) << dbi_errmsg();
    // Tables never opened in co2 before it is saved.
    std::vector<std::string> unopened;
    for (const auto& d : table_defs_home().all().tables) {
        if (d.directory == "@master" || unopened.size() == 20) continue;
        int missing = 0;
        const std::string dir = d.directory.empty() ? "" : syskey(d.directory.c_str(), SYSKEY_TRIM, nullptr, &missing);
        if (!missing && d.file != "cgpfldx.m") unopened.push_back(dir.empty() ? d.file : dir + "/" + d.file);
    }
    std::vector<std::string> saved;
    for (const std::string& dir : {root + "/co2/", root + "/co2/work/"}) {
        int st = 0;
        const std::unique_ptr<db_store> store = pg_store_open(dir, false, "", "", &st);
        ASSERT_TRUE(store) << dbi_errmsg();
        saved.push_back("vx_copy_" + std::to_string(getpid()) + "_" + std::to_string(saved.size()));
        ASSERT_EQ(pg_template_save(store.get(), saved.back()), 0) << dbi_errmsg();
    }
    ASSERT_EQ(add_seed("ZZZZLATE"), 0) << dbi_errmsg();
    std::filesystem::copy(root + "/co2", root + "/co4", std::filesystem::copy_options::recursive);
    size_t n = 0;
    for (const std::string& dir : {root + "/co4/", root + "/co4/work/"}) {
        ASSERT_TRUE(std::filesystem::remove(dir + pg_settings_name));
        int st = 0;
        EXPECT_TRUE(pg_store_open(dir, true, "", saved[n++], &st)) << dbi_errmsg();
    }
    ASSERT_EQ(db_company_open("co4"), 0) << dbi_errmsg();
    EXPECT_EQ(count(seeded), seeds + 1);
    EXPECT_EQ(count("work/w.t"), 1);
    std::vector<int> copied;
    for (const std::string& path : unopened) copied.push_back(count(path.c_str()));
    ASSERT_EQ(db_company_open("co2"), 0);
    EXPECT_EQ(count(seeded), seeds + 2);
    for (size_t i = 0; i < unopened.size(); ++i) {
        EXPECT_GE(copied[i], 0) << unopened[i] << ": " << dbi_errmsg();
        EXPECT_EQ(copied[i], count(unopened[i].c_str())) << unopened[i];
    }
    ASSERT_EQ(db_company_open("co1"), 0);
    const std::shared_ptr<pg_conn> side = pg_lock_session(env_text("VESTRA_PG"));
    for (const std::string& t : saved) side->exec("DROP SCHEMA IF EXISTS " + pg_quote_ident(t) + " CASCADE");
}

DB_ON_POSTGRES(CompanyTemplate);

}  // namespace
