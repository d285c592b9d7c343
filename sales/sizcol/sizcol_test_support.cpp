/*
 * Gives tests a throwaway company in a temporary directory and drives size and colour maintenance
 * on it. The constructor points this process's environment at the directory before it creates and
 * opens the company, so seeding and reading back go through the database layer inside the test
 * process. A run writes its script into the directory, starts the bundle as a child with an
 * environment built for the same company, and returns exit status, transcript and error output.
 * Tests seed the tables, run, then read tables or spool.
 */
#include "sales/sizcol/sizcol_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/base/build_paths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int ROW = static_cast<int>(sizeof(sizcol_row));

std::string table_path(char kind) {
    char path[256];
    buildpath(path, "OPFILESDD", kind == 'S' ? "opprdsiz.m" : "opprdcol.m");
    return path;
}

}  // namespace

std::string sizcol_bundle_path() { return VESTRAD_BIN; }

std::string sizcol_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

sizcol_company::sizcol_company(int size_length, int colour_length, bool generate) {
    std::string pattern = (fs::temp_directory_path() / "vestra-sizcol-XXXXXX").string();
    // mkdtemp rewrites the X's of its argument in place, so the pattern is copied to a writable
    // buffer with its own NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    setenv("VESTRA_ROOT", dir_.c_str(), 1);
    setenv("VESTRA_COMPANY", "sz", 1);
    EXPECT_EQ(db_company_create("sz", "Size and colour tests"), 0) << dbi_errmsg();
    EXPECT_EQ(db_company_open("sz"), 0) << dbi_errmsg();
    // With lengths 3 and 3 the keys become 6, 3 and 3: a product code of 12 characters, family
    // first, then size, then colour.
    if (size_length > 0) {
        set_key("VXFAMCODE", "6");
        set_key("VXSIZCODE", std::to_string(size_length).c_str());
        set_key("VXCOLCODE", std::to_string(colour_length).c_str());
    }
    set_key("VXGENCODE", generate ? "YES" : "NO");
}

sizcol_company::~sizcol_company() {
    dbi_shutdown();
    // The company's schemas on a PostgreSQL server outlive its folder.
    pg_stores_drop_under(dir_.string());
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void sizcol_company::set_key(const char* name, const char* value) {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    // On a failed open ASSERT_GE returns from the function at once, which GoogleTest allows only
    // where the return type is void.
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    sysdir_rec row{};
    field_set(row.key, name);
    field_set(row.value, value);
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    // The read takes no row out: it tells whether the key exists, and so whether to rewrite or to
    // add.
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) == 0)
        EXPECT_EQ(dbi_rewrt(h.get(), &row, sizeof row, 0), 0) << name;
    else
        EXPECT_EQ(dbi_write(h.get(), &row, sizeof row, 0), 0) << name;
}

void sizcol_company::add(char kind, const char* code, const char* sequence, const char* description,
                         const char* long_description) {
    const dbi_handle h(dbi_open(table_path(kind).c_str(), 1, 0, 1));
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    sizcol_row row{};
    char padded[12];
    // Codes are stored blank-padded to ten characters: "M" goes in as "M" and nine blanks, and
    // longer codes are cut.
    std::snprintf(padded, sizeof padded, "%-10.10s", code);
    field_set(row.code, padded);
    field_set(row.sequence, sequence);
    field_set(row.description, description);
    field_set(row.long_description, long_description);
    EXPECT_EQ(dbi_write(h.get(), &row, ROW, 0), 0) << code;
}

std::vector<sizcol_row> sizcol_company::rows(char kind) const {
    std::vector<sizcol_row> out;
    const dbi_handle h(dbi_open(table_path(kind).c_str(), 0, 0, 0));
    // A table that cannot be opened gives the same empty result as a table without rows.
    if (!h.ok()) return out;
    sizcol_row row{};
    char key[16] = {};
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &row, ROW) >= 0; mode = DBI_NEXT) out.push_back(row);
    return out;
}

std::optional<sizcol_row> sizcol_company::row(char kind, const char* code) const {
    for (const sizcol_row& r : rows(kind))
        if (sizcol_text(r.code) == code) return r;
    return std::nullopt;
}

std::vector<std::string> sizcol_company::environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // rfind from position 0 is a prefix test. Settings of the caller's shell are left out so
        // that they cannot change a run.
        if (v.rfind("VESTRA_", 0) != 0) env.push_back(v);
    }
    const char* home = std::getenv("VESTRA_HOME");
    env.push_back(std::string("VESTRA_HOME=") + (home ? home : build_source_dir()));
    env.push_back("VESTRA_ROOT=" + dir_.string());
    env.push_back("VESTRA_COMPANY=sz");
    env.push_back("VESTRA_TODAY=20240115");
    env.push_back("VESTRA_TIME=10:00:00");
    env.push_back("VESTRA_USER=clerk");
    return env;
}

sizcol_run sizcol_company::run(const std::string& parameter, const std::string& script) const {
    return run_in(parameter, script, "");
}

sizcol_run sizcol_company::run_in(const std::string& parameter, const std::string& script,
                                  const std::string& name) const {
    const fs::path script_path = dir_ / (name + "script.txt");
    const fs::path transcript = dir_ / (name + "transcript.txt");
    const fs::path err = dir_ / (name + "stderr.txt");
    // A transcript left by an earlier run of the same name must not be read as this run's.
    fs::remove(transcript);
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    sizcol_run r;
    r.status = run_program({sizcol_bundle_path(), "vstr_sizcol", parameter}, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// atol stops at the dash, so "12-x.txt" counts as 12 and beats "9-x.txt", which a text comparison
// would put last. A missing spool folder sets ec and yields "".
std::string sizcol_company::last_spool_job() const {
    fs::path newest;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "sz" / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        // Job files are "<number>-<program>.txt": the highest number is the newest.
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : read_file(newest);
}
