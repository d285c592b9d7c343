// The company command run as a process, as an administrator runs it, on a
// root of its own: company names and codes, a relative root, an empty store,
// and showing and setting system keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/audit/audit_tables.h"

namespace {

namespace fs = std::filesystem;

// What one run gave: its output and its exit code, with -1 as the status when the shell could not
// be started or did not end by an exit.
struct result {
    std::string out;
    int status;
};

// Runs the command with the words given (each quoted) in folder dir ("" for
// the test's own), the error stream with the output.
result run_in(const std::string& dir, const std::vector<std::string>& words) {
    // The folder change is joined with &&, so when dir cannot be entered the command does not run
    // at all and the status is that of the failed cd.
    std::string line = dir.empty() ? "" : "cd '" + dir + "' && ";
    line += VESTRA_COMPANY_BIN;
    for (const std::string& w : words) {
        std::string q;
        // Inside single quotes the shell takes everything as it stands except the quote itself, so
        // a quote closes the string, adds an escaped one and opens it again: it's goes out as
        // 'it'\''s'. An empty word still arrives as an argument, because the outer quotes are
        // added around nothing.
        for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " '" + q + "'";
    }
    // popen hands back the standard output alone, so without this the tests could not find error
    // messages in out.
    line += " 2>&1";
    result r{"", -1};
    FILE* p = popen(line.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) r.out += buf;
    if (p) {
        // pclose waits for the process and returns a wait status, not the exit code, so it has to
        // be taken apart before tests can compare it with 0, 1 or 2.
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}
result run(const std::vector<std::string>& words) { return run_in("", words); }

// Gives each test a root folder of its own and names it in the environment, which the commands
// started through popen inherit. The tests check results in two ways: through the command's
// output, and by opening the same stores in this process with the dbi calls.
class CompanyCommand : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_folder_make("vestra-tool");
        // A fatal failure here keeps the test body from running, so no command is started with an
        // empty root.
        ASSERT_FALSE(root_.empty());
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_USER", "admin", 1);
        // Several tests set this variable in the test process itself, where it would otherwise
        // last into the next test.
        unsetenv("VESTRA_COMPANY");
    }
    void TearDown() override {
        // This process lets go of its stores first. The pg stores are looked up by root_, so they
        // are dropped before the folder itself is removed.
        dbi_shutdown();
        pg_stores_drop_under(root_);
        temp_folder_remove(root_);
    }

    // The value the command lists for the key of the company.
    std::string listed(const std::string& company, const std::string& key) {
        // The value comes from a new process each time, so it is what the store holds and not
        // something kept in this one.
        const result r = run({"keys", company});
        EXPECT_EQ(r.status, 0) << r.out;
        size_t at = 0;
        while (at < r.out.size()) {
            const size_t end = r.out.find('\n', at);
            // On a last line without a newline end is npos; the count is then far too large and
            // substr cuts it to what is left.
            const std::string line = r.out.substr(at, end - at);
            // The blank after the key is part of the comparison, so that FAPERIOD does not match
            // the line of FAPERIODS.
            if (line.compare(0, key.size() + 1, key + " ") == 0) {
                // The value starts at column 13 and is at most 31 wide. The length check is needed
                // because substr throws when its start lies beyond the end of the line. Only
                // blanks at the end are taken off, so FULL CREATE keeps the one in the middle.
                std::string value = line.size() > 13 ? line.substr(13, 31) : "";
                while (!value.empty() && value.back() == ' ') value.pop_back();
                return value;
            }
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        // A text of its own, so that a missing key differs from a key with an empty value, which
        // gives "".
        return "<no such key>";
    }

    // The directory the master list holds for code ("" when no row).
    std::string master_path(const std::string& code) {
        char row[WORKDIR_ROW];
        // A row begins with the code and holds the directory from byte 10. The lookup runs in this
        // process and so depends on its VESTRA_ROOT.
        return ReadComp(code.c_str(), row) == 0 ? std::string(row + 10) : std::string();
    }

    std::string root_;
};

TEST_F(CompanyCommand, ANameThatDoesNotFitTheMasterKeyOrWhoseKeyIsTakenIsRefused) {
    // Both names are chosen to collide with the longer ones below: abcdefghik cut to eight
    // characters is abcdefgh.
    ASSERT_EQ(run({"create", "abcdefgh"}).status, 0);
    ASSERT_EQ(run({"create", "shop1"}).status, 0);
    // A row in the master list without its folder (a company moved away).
    {
        char row[WORKDIR_ROW] = {};
        // The code has nine bytes, eight characters and the closing null. The directory from byte
        // 10 has 44 with its null.
        std::snprintf(row, 9, "%s", "ghost");
        std::snprintf(row + 10, 44, "%s", "/elsewhere/ghost");
        // No company is open in this process, so the master list is named by its full path.
        const int h = dbi_open((root_ + "/master/workdir.m").c_str(), 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        ASSERT_EQ(dbi_write(h, row, WORKDIR_ROW, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"abcdefghik", "abcdefghik is too long for a company name: at most 8 characters"},
        {"shop1-archive", "shop1-archive is too long"},
        {"abcdefgh", "The company abcdefgh exists already in " },
        {"ghost", "The company code ghost is taken already"},
    };
    for (const auto& c : cases) {
        const result r = run({"create", c.name, "Other"});
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ": " << r.out;
        // Only the names that are too long are checked here: abcdefgh has its folder from the
        // first create, and ghost is checked after the loop.
        if (std::strlen(c.name) > 8) { EXPECT_FALSE(fs::exists(root_ + "/" + c.name)) << c.name; }
    }
    EXPECT_FALSE(fs::exists(root_ + "/ghost"));
    // The list was opened in this process to add the ghost row; closing everything makes the
    // lookups below open it again, after the commands have run.
    dbi_shutdown();
    EXPECT_EQ(master_path("abcdefgh"), "abcdefgh");
    EXPECT_EQ(master_path("shop1"), "shop1");
    // shop1-archive cut to eight characters would be shop1-ar, a key that is still free. No row
    // under it shows that the name was refused rather than shortened.
    EXPECT_EQ(master_path("shop1-ar"), "");
    EXPECT_EQ(master_path("ghost"), "/elsewhere/ghost");
}

TEST_F(CompanyCommand, ARelativeRootIsTakenFromTheCurrentFolder) {
    // Only the folder here is made; demo is left for the command to create.
    fs::create_directories(root_ + "/here");
    setenv("VESTRA_ROOT", "demo", 1);
    result r = run_in(root_ + "/here", {"create", "rel1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("created in " + root_ + "/here/demo/rel1/"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(root_ + "/here/demo/rel1"));
    EXPECT_TRUE(fs::is_directory(root_ + "/here/demo/master"));
    // This is where the company would land if the relative root were taken from the top of the
    // file system.
    EXPECT_FALSE(fs::exists("/demo/rel1"));
    r = run_in(root_ + "/here", {"keys", "rel1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("VXSIZCODE"), std::string::npos) << r.out;
    // The test process has not moved to that folder, so demo would mean another place to it; the
    // lookup needs the full path.
    setenv("VESTRA_ROOT", (root_ + "/here/demo").c_str(), 1);
    dbi_shutdown();
    EXPECT_EQ(master_path("rel1"), "rel1");
}

// A company's folders and files are for their owner and the group of the
// companies' folder alone, whatever umask the administrator or clerk has:
// nothing for others, the group may write, new folders keep the group.
TEST_F(CompanyCommand, ACompanysFilesAreForItsOwnerAndGroupWhateverTheUmask) {
    std::vector<std::string> backends = {"sqlite"};
    if (std::getenv("VESTRA_PG")) backends.push_back("pg");
    // The set-group-ID bit on the root makes new entries below it take the root's group, which the
    // comparison of st_gid relies on.
    ASSERT_EQ(chmod(root_.c_str(), 02770), 0);
    struct stat root_sb {};
    ASSERT_EQ(stat(root_.c_str(), &root_sb), 0);
    // umask returns the old mask only when it sets a new one, so it is set here just to learn the
    // value put back at the end.
    const mode_t before = umask(0);
    int n = 0;
    for (const std::string& backend : backends) {
        for (const mode_t mask : {mode_t(0), mode_t(077)}) {
            // The counter runs on over both loops, giving perm1 and perm2 for sqlite and perm3 and
            // perm4 for pg, so no name is used twice.
            const std::string name = "perm" + std::to_string(++n);
            // The mask is inherited by the command. Under 077 a folder asked for with 0777 would
            // come out as 0700, and under 0 it would stay 0777; neither is the 0770 wanted, so
            // both sides are tested.
            umask(mask);
            result r = run({"create", "--backend=" + backend, name});
            EXPECT_EQ(r.status, 0) << r.out;
            r = run({"put", name, "st/stkwh.m", "warehouse=01"});
            EXPECT_EQ(r.status, 0) << r.out;
            for (const auto& e : fs::recursive_directory_iterator(root_ + "/" + name)) {
                struct stat sb {};
                ASSERT_EQ(lstat(e.path().c_str(), &sb), 0);
                // The mask is printed in decimal, so 077 shows as 63 in a failure message.
                const std::string what = backend + " umask " + std::to_string(mask) + " " + e.path().string();
                if (S_ISDIR(sb.st_mode)) {
                    // Folders are compared with the special bits included, as the set-group-ID bit
                    // must have been passed on; files are compared on the permission bits alone.
                    EXPECT_EQ(sb.st_mode & 07777, 02770u) << what;
                } else {
                    EXPECT_EQ(sb.st_mode & 0777, 0660u) << what;
                }
                EXPECT_EQ(sb.st_gid, root_sb.st_gid) << what;
            }
        }
    }
    umask(before);
}

TEST_F(CompanyCommand, AStoreOfNoBytesIsReportedAndLeftAsItIs) {
    ASSERT_EQ(run({"create", "--backend=sqlite", "z1"}).status, 0);
    const std::string store = root_ + "/z1/vestra.db";
    ASSERT_TRUE(fs::exists(store));
    // The side files go as well, so that no pages are left beside the emptied store. fs::remove
    // does not fail when a file is not there.
    for (const char* extra : {"-wal", "-shm"}) fs::remove(store + extra);
    fs::resize_file(store, 0);
    // One call that reads and two that write, since each must stop before it touches the store.
    const std::vector<std::vector<std::string>> calls = {
        {"keys", "z1"},
        {"set-key", "z1", "VXGENCODE", "NO"},
        {"put", "z1", "st/stkwh.m", "warehouse=01"},
    };
    for (const auto& call : calls) {
        const result r = run(call);
        EXPECT_EQ(r.status, 1) << call[0] << ": " << r.out;
        EXPECT_NE(r.out.find("The store " + store + " is empty"), std::string::npos) << call[0] << ": " << r.out;
        // SQLite opens a file of no bytes as a valid database without tables, so a command that
        // did not look at the size would fail later with this message instead.
        EXPECT_EQ(r.out.find("no such table"), std::string::npos) << r.out;
        EXPECT_EQ(fs::file_size(store), 0u) << call[0];
        EXPECT_FALSE(fs::exists(store + "-wal")) << call[0];
    }
}

TEST_F(CompanyCommand, SystemKeysAreShownAndSetWithTheChecksOfTheirReaders) {
    ASSERT_EQ(run({"create", "k1"}).status, 0);
    // The values a new company starts with; the refusals below are judged against them.
    EXPECT_EQ(listed("k1", "VXSIZCODE"), "4");
    EXPECT_EQ(listed("k1", "VXGENCODE"), "YES");
    EXPECT_EQ(listed("k1", "OPFILESDD"), "op");
    EXPECT_EQ(listed("k1", "FA_INSTAL"), "NO");
    EXPECT_EQ(listed("k1", "FAPERIODS"), "12");
    EXPECT_EQ(listed("k1", "FALASTNO"), "0000000000");

    // The values are wrong in different ways: out of range, not a number, wrong case, wrong length
    // or unprintable. VXSIZCODE 5 is within 1 to 10 but brings a total to 21; with the 4 the
    // company starts with, that total is 20, just at the limit.
    const struct {
        const char* key;
        const char* value;
        const char* says;
    } refused[] = {
        {"VXSIZCODE", "0", "VXSIZCODE takes a whole number from 1 to 10"},
        {"VXSIZCODE", "11", "from 1 to 10"},
        {"VXSIZCODE", "4a", "from 1 to 10"},
        {"VXSIZCODE", "5", "would be 21 characters long: at most 20"},
        {"VXFAMCODE", "17", "from 1 to 16"},
        {"VXGENCODE", "yes", "VXGENCODE takes YES or NO"},
        {"NL_INSTAL", "Y", "NL_INSTAL takes YES or NO"},
        {"NLPERIOD", "13", "NLPERIOD takes a period of two digits"},
        {"NLPERIOD", "3", "two digits"},
        {"NLYEAR", "2026", "NLYEAR takes a year of two digits"},
        {"STCOSTTYPE", "AVERAGE", "STCOSTTYPE takes one of: STANDARD, CURRENT, EXPECTED"},
        {"OPFILESDD", "", "OPFILESDD names a directory"},
        {"BASECURR", "GBP\x1b[2J", "at most 31 printable characters"},
        {"BASECURR", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "at most 31 printable characters"},
        {"FAPERIODS", "0", "FAPERIODS takes a whole number from 1 to 99"},
        {"FAPERIOD", "13/5", "FAPERIOD takes a period and a year as PP/YY"},
        {"FAPERIOD", "00/05", "as PP/YY"},
        {"FALASTNO", "42", "FALASTNO takes an asset number of ten digits"},
        {"FAISLINV", "Y", "FAISLINV takes YES or NO"},
        {"NOSUCHKEY", "1", "Company k1 has no system key NOSUCHKEY"},
        {"TOOLONGKEYNAME", "1", "has no system key TOOLONGKEYNAME"},
    };
    for (const auto& c : refused) {
        // Read again for each case, so that a refusal that still changed the value shows. For a
        // key that does not exist both readings give the "no such key" text and so agree.
        const std::string before = listed("k1", c.key);
        const result r = run({"set-key", "k1", c.key, c.value});
        EXPECT_EQ(r.status, 1) << c.key << "=" << c.value << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.key << "=" << c.value << ": " << r.out;
        EXPECT_EQ(listed("k1", c.key), before) << c.key;
    }

    // These run in order on the one company, each on top of what the earlier ones left.
    const struct {
        const char* key;
        const char* value;
    } taken[] = {
        {"VXSIZCODE", "3"}, {"VXCOLCODE", "5"},        {"VXGENCODE", "NO"},  {"NLPERIOD", "03"},
        {"NLYEAR", "27"},   {"STBINCTRL", "FULL CREATE"}, {"STBATMAN", ""}, {"BASECURR", "EUR"},
        {"FA_INSTAL", "YES"}, {"FAPERIOD", "11/05"},     {"FAPERIODS", "13"}, {"FALASTNO", "0000000041"},
    };
    for (const auto& c : taken) {
        const result r = run({"set-key", "k1", c.key, c.value});
        EXPECT_EQ(r.status, 0) << c.key << "=" << c.value << ": " << r.out;
        EXPECT_NE(r.out.find(std::string(c.key) + " of company k1 is now \"" + c.value + "\""), std::string::npos)
            << r.out;
        EXPECT_EQ(listed("k1", c.key), c.value) << c.key;
    }
    // A call with a word missing ends with 2, unlike a value that is refused, which ends with 1.
    EXPECT_EQ(run({"set-key", "k1", "VXGENCODE"}).status, 2);
    const result missing = run({"keys", "nosuch"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Company nosuch cannot be opened"), std::string::npos) << missing.out;
}

// Where the company audits sysdir.m, a key set by the command is in the
// audit trail under the command's name and the user; a refused one is not.
TEST_F(CompanyCommand, ASetKeyGoesIntoTheAuditTrailWhereSystemKeysAreAudited) {
    ASSERT_EQ(run({"create", "a1"}).status, 0);
    setenv("VESTRA_COMPANY", "a1", 1);
    // The company is opened in this process so that the tables below can be named without a path.
    ASSERT_EQ(db_company_open("a1"), 0) << dbi_errmsg();
    {
        sysdir_rec key{};
        std::snprintf(key.key, sizeof key.key, "%s", "AU_ON");
        std::snprintf(key.value, sizeof key.value, "%s", "YES");
        int h = dbi_open("sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        ASSERT_EQ(dbi_write(h, &key, sizeof key, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
        audit_control_row control{};
        // The first 40 bytes of the row are its key, here for system_directory and ALL; the flags
        // are filled in after it.
        std::memcpy(&control, AuditControlKey("system_directory", "ALL"), 40);
        control.add[0] = 'E';
        control.change[0] = 'E';
        control.erase[0] = 'E';
        control.clear[0] = 'N';
        h = dbi_open("au/ceauctl.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        // The length written is that of the stored row, which is given by its own constant and not
        // by the size of the struct.
        ASSERT_EQ(dbi_write(h, &control, AUDIT_CONTROL_STORED, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    // Closes the company here before the command opens it in a process of its own.
    dbi_shutdown();
    // Opens the company afresh on each call, to see what a command has written since, and closes
    // it again before the next one runs. It checks with EXPECT because ASSERT can be used only in
    // functions that return nothing. A trail that cannot be opened counts as empty.
    auto events = [] {
        std::vector<audit_event_row> out;
        setenv("VESTRA_COMPANY", "a1", 1);
        EXPECT_EQ(db_company_open("a1"), 0) << dbi_errmsg();
        const int h = dbi_open("au/ceaueve.m", 0, 0, 0);
        audit_event_row e{};
        for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &e, sizeof e) >= 0; mode = DBI_NEXT)
            out.push_back(e);
        if (h >= 0) dbi_close(h, 0);
        dbi_shutdown();
        return out;
    };
    // The trail must be empty at the start, or the single event counted below could have come from
    // the setup.
    ASSERT_TRUE(events().empty());
    EXPECT_EQ(run({"set-key", "a1", "VXGENCODE", "maybe"}).status, 1);
    EXPECT_TRUE(events().empty());
    const result r = run({"set-key", "a1", "VXGENCODE", "NO"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<audit_event_row> after = events();
    // Fatal, because the lines below read the first element.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].action, 'C');
    // The name comes from VESTRA_USER, which SetUp sets to admin.
    EXPECT_EQ(std::string(after[0].user), "admin");
    EXPECT_NE(std::string(after[0].program).find("vestra-company"), std::string::npos) << after[0].program;
}

}  // namespace

namespace {

// Rows given on the standard input go in together, each with its values;
// a row that cannot be built stops the command before anything is
// written, and one that cannot be written stops it there.
TEST_F(CompanyCommand, ANewCompanyHasTheChargeEnginesTokensAndJoins) {
    ASSERT_EQ(run({"create", "s1"}).status, 0);
    setenv("VESTRA_COMPANY", "s1", 1);
    ASSERT_EQ(db_company_open("s1"), 0) << dbi_errmsg();
    // Each row is found by its full key, and offset is the byte where the value begins. The blanks
    // in the keys fill fields of fixed width and must stay: sop_order_header is 16 characters and
    // four blanks make it 20.
    const struct {
        const char* table;
        const char* key;
        int offset;
        const char* value;
    } rows[] = {
        {"ce/cgtoken.m", "SALESQTY", 21, "UNITVAL"},
        {"ce/cgtoken.m", "CGHIERSUMORDVAL", 21, "SPECIAL"},
        {"ce/cgtkxref.m", "    op_order_entry      LINEVALUE           0001", 70, "net_value"},
        {"ce/cgejdet.m", "sop_order_header    sop_order_detail    0010001", 68, "order_number"},
    };
    for (const auto& r : rows) {
        const int h = dbi_open(r.table, 0, 0, 0);
        ASSERT_GE(h, 0) << r.table;
        // Zeroed beyond the text, so that the bytes after the key are defined whatever length the
        // read takes.
        char key[128] = {};
        std::snprintf(key, sizeof key, "%s", r.key);
        char row[128] = {};
        EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row), 0) << r.table << " " << r.key;
        EXPECT_STREQ(row + r.offset, r.value) << r.table;
        dbi_close(h, 0);
    }
    dbi_shutdown();
}

TEST_F(CompanyCommand, RowsFromTheStandardInputGoInTogether) {
    ASSERT_EQ(run({"create", "p1"}).status, 0);
    const auto put_rows = [](const std::string& rows) {
        // The shell's printf turns \n and \t into line ends and tabs, so rows must hold no single
        // quote and no percent sign. The status of a pipe is that of its last command, here the
        // company command, which reads its rows from the input because of the "-".
        const std::string line = "printf '" + rows + "' | " + VESTRA_COMPANY_BIN + " put p1 - 2>&1";
        result r{"", -1};
        FILE* p = popen(line.c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) r.out += buf;
        if (p) {
            const int st = pclose(p);
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        return r;
    };
    const auto warehouses = [] {
        // Lists the warehouses as "code|description": the code is the first two bytes and the
        // description the 21 bytes from byte 4, without the blanks at its end.
        std::vector<std::string> out;
        setenv("VESTRA_COMPANY", "p1", 1);
        EXPECT_EQ(db_company_open("p1"), 0) << dbi_errmsg();
        const int h = dbi_open("st/stkwh.m", 0, 0, 0);
        char row[1024] = {};
        for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, row, sizeof row) >= 0; mode = DBI_NEXT)
            out.push_back(std::string(row, 2) + "|" + std::string(rtrim(field_text(row + 4, 21))));
        if (h >= 0) dbi_close(h, 0);
        dbi_shutdown();
        return out;
    };
    // The line starting with # and the empty line must be passed over without counting as rows.
    const result made = put_rows("# two warehouses\\n\\nst/stkwh.m\\twarehouse=01\\tdescription=Main warehouse\\n"
                                 "st/stkwh.m\\twarehouse=02\\tdescription=North warehouse\\n");
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(warehouses(), (std::vector<std::string>{"01|Main warehouse", "02|North warehouse"}));

    // The first row is good and only the second names an unknown column, so a command that wrote
    // each row as soon as it was read would leave 03 behind.
    const result unknown = put_rows("st/stkwh.m\\twarehouse=03\\nst/stkwh.m\\twarehouse=04\\tcolour=red\\n");
    EXPECT_EQ(unknown.status, 2) << unknown.out;
    EXPECT_NE(unknown.out.find("st/stkwh.m has no column colour"), std::string::npos) << unknown.out;
    EXPECT_EQ(warehouses().size(), 2u) << "nothing written";

    // Here all three rows can be built, and the second fails only when it is written. 05 joins the
    // two already there, which makes three.
    const result taken = put_rows("st/stkwh.m\\twarehouse=05\\nst/stkwh.m\\twarehouse=01\\nst/stkwh.m\\twarehouse=06\\n");
    EXPECT_EQ(taken.status, 1) << taken.out;
    EXPECT_NE(taken.out.find("the row was not written to st/stkwh.m"), std::string::npos) << taken.out;
    EXPECT_NE(taken.out.find("a row with that key is there already"), std::string::npos) << taken.out;
    EXPECT_EQ(warehouses().size(), 3u) << "05 written, 06 not";
}

// A column named twice in one row keeps the last value alone, on either
// back end: nothing of a longer value before it stays behind.
TEST_F(CompanyCommand, AColumnWrittenTwiceKeepsOnlyTheLastValue) {
    std::vector<std::string> backends = {"sqlite"};
    const char* pg = std::getenv("VESTRA_PG");
    if (pg && *pg) backends.push_back("pg");
    for (const std::string& backend : backends) {
        SCOPED_TRACE(backend);
        // Two letters of the back end give each its own company: twsq and twpg.
        const std::string company = "tw" + backend.substr(0, 2);
        ASSERT_EQ(run({"create", "--backend=" + backend, company}).status, 0);
        // The first value is the longer one on purpose: X1 laid over LAMP without clearing the
        // field could read back as X1MP.
        const result put = run({"put", company, "st/stkwh.m", "warehouse=01", "description=LAMP", "description=X1"});
        ASSERT_EQ(put.status, 0) << put.out;
        setenv("VESTRA_COMPANY", company.c_str(), 1);
        ASSERT_EQ(db_company_open(company.c_str()), 0) << dbi_errmsg();
        const int h = dbi_open("st/stkwh.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        char row[1024] = {};
        // A new company has no warehouses, so the first row is the one just put.
        ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0);
        dbi_close(h, 0);
        dbi_shutdown();
        EXPECT_EQ(std::string(rtrim(field_text(row + 4, 21))), "X1");
    }
}

// A one-character flag keeps its character, and a table that the SQL back
// end stores in a narrower row (sales cash) takes the row there as the
// record layer would: both read back whole on each back end.
TEST_F(CompanyCommand, FlagsAndNarrowerSqlRowsAreWrittenWhole) {
    std::vector<std::string> backends = {"sqlite"};
    const char* pg = std::getenv("VESTRA_PG");
    if (pg && *pg) backends.push_back("pg");
    for (const std::string& backend : backends) {
        SCOPED_TRACE(backend);
        const std::string company = "fl" + backend.substr(0, 2);
        ASSERT_EQ(run({"create", "--backend=" + backend, company}).status, 0);
        const result flag = run({"put", company, "po/pouserx2.m", "base_key=clerk", "allow_contract=Y"});
        ASSERT_EQ(flag.status, 0) << flag.out;
        const result cash = run({"put", company, "sl/slcash.m", "batch_ref=SC0001", "account=C001",
                                 "cash_ref=REC0001", "suffix=/001", "amount=150", "posted_flag=N"});
        ASSERT_EQ(cash.status, 0) << cash.out;
        setenv("VESTRA_COMPANY", company.c_str(), 1);
        ASSERT_EQ(db_company_open(company.c_str()), 0) << dbi_errmsg();
        int h = dbi_open("po/pouserx2.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        char row[4096] = {};
        ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0);
        dbi_close(h, 0);
        EXPECT_EQ(row[9], 'Y');
        h = dbi_open("sl/slcash.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        // The buffer still holds the row of the other table; without clearing it, old bytes could
        // pass for part of the cash row.
        std::memset(row, 0, sizeof row);
        // The length is kept and checked only after the handle and the store are closed, since a
        // failing ASSERT leaves the test at once.
        const int length = dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, sizeof row);
        dbi_close(h, 0);
        dbi_shutdown();
        ASSERT_GE(length, 0);
        EXPECT_EQ(std::string(row, 6), "SC0001");
        double amount = 0;
        // The amount starts at byte 106, which is not a multiple of eight, so it is copied out
        // rather than read through a double pointer.
        std::memcpy(&amount, row + 106, sizeof amount);
        EXPECT_DOUBLE_EQ(amount, 150);
    }
}

// A number or date column takes only what reads whole as one: a date as
// the programs show it goes in as its day number, and a value that is not
// a number (or a date) is refused with the column named, writing nothing.
TEST_F(CompanyCommand, NumberAndDateColumnsTakeOnlyNumbersAndDates) {
    ASSERT_EQ(run({"create", "nd"}).status, 0);
    // One value for the date column, with the exit code expected; day counts only where status is
    // 0.
    struct put_case {
        const char* value;
        int status;
        int32_t day;  // the start date read back when written
    };
    // Two-digit and four-digit years are both taken, a plain day number goes in unchanged, and an
    // empty value is stored as 0. 31/02/26 has the form of a date but names no real day, and 12.5
    // is a number but not a whole one.
    const put_case cases[] = {
        {"01/12/26", 0, static_cast<int32_t>(daynum(2026, 12, 1))},
        {"15/06/2027", 0, static_cast<int32_t>(daynum(2027, 6, 15))},
        {"82546", 0, 82546},
        {"", 0, 0},
        {"31/02/26", 2, 0},
        {"1st of May", 2, 0},
        {"12.5", 2, 0},
    };
    int line = 0;
    for (const put_case& c : cases) {
        SCOPED_TRACE(c.value);
        char key[32];
        // Each case has a key of its own, K0001 to K0007, so a refused row can be looked up and
        // found missing whatever the earlier cases wrote.
        std::snprintf(key, sizeof key, "base_key=K%04d", ++line);
        const result put = run({"put", "nd", "po/poschddc.m", key, std::string("line_start_date=") + c.value});
        EXPECT_EQ(put.status, c.status) << put.out;
        if (c.status != 0) {
            EXPECT_NE(put.out.find("line_start_date"), std::string::npos) << put.out;
        }
        setenv("VESTRA_COMPANY", "nd", 1);
        ASSERT_EQ(db_company_open("nd"), 0) << dbi_errmsg();
        const int h = dbi_open("po/poschddc.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        char row[512] = {};
        char k[32] = {};
        // Skips the nine characters of "base_key=" and fills the rest with blanks to 20, the width
        // of the key in the table.
        std::snprintf(k, sizeof k, "%-20.20s", key + 9);
        const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, row, sizeof row);
        dbi_close(h, 0);
        dbi_shutdown();
        if (c.status != 0) {
            EXPECT_LT(st, 0) << "a refused row was written";
            continue;
        }
        ASSERT_GE(st, 0);
        int32_t day = -1;
        // The date lies at byte 21, after the 20 of the key and one more, and is copied because
        // that is no aligned place for an int32_t.
        std::memcpy(&day, row + 21, sizeof day);
        EXPECT_EQ(day, c.day);
    }
    // 12abc starts as a number, so a conversion that stopped at the first letter would store 12
    // instead of refusing it.
    const result money = run({"put", "nd", "po/pouserx2.m", "base_key=clerk", "contract_limit=12abc"});
    EXPECT_EQ(money.status, 2) << money.out;
    EXPECT_NE(money.out.find("contract_limit"), std::string::npos) << money.out;
}

}  // namespace
