/*
 * Gives the end-to-end tests a demonstration company in a temporary folder, and runs scripted
 * programs against it. make must succeed first: it fills the folder, sets the environment and
 * opens the company's database in the test process. start then launches a program in a child
 * process with a script of keys, wait collects its exit, and transcript and errors read the files
 * it left under the same name. The remaining functions change settings through a separate program
 * or read the tables directly.
 */
#include "tests/e2e/clerks.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tests/e2e/invariants.h"

namespace fs = std::filesystem;

std::vector<std::string> clerk_backends() {
    std::vector<std::string> backends{"sqlite"};
    std::string why;
    if (std::getenv("VESTRA_PG") && pg_server_reachable(why)) backends.push_back("pg");
    return backends;
}

// The database connection is shut before the stores and the folder under it are removed. An empty
// root_ means make never got a folder, so there is nothing to remove.
clerk_company::~clerk_company() {
    dbi_shutdown();
    if (root_.empty()) return;
    pg_stores_drop_under(root_.string());
    temp_folder_remove(root_.string());
}

namespace {

// The demonstration company on the embedded back end as this process made
// it first, its whole root: a run that makes a fresh company for every
// crash point copies it instead of making it again through the programs
// (the same rows, numbers and log; nothing in it names its folder). A
// company on the server is made each time: its tables are not in the
// folder.
fs::path& demo_kept() {
    static fs::path kept;
    return kept;
}
// The settings of the programs that made it, without its folder: a company
// made under other settings (another day) is made anew.
std::string& demo_kept_settings() {
    static std::string settings;
    return settings;
}
// Erasing the root's path lets two companies in different temporary folders compare equal: with
// root /tmp/a, an entry X=/tmp/a/log becomes X=/log. The root must not be empty, as an empty
// string is found at every position and the loop would not end; make returns before calling this
// in that case.
std::string demo_settings(const std::vector<std::string>& env, const fs::path& root) {
    std::string out;
    for (std::string e : env) {
        for (size_t at; (at = e.find(root.string())) != std::string::npos;) e.erase(at, root.string().size());
        out += e + "\n";
    }
    return out;
}

// Copies the root of a company just made, and closed, as the one kept.
void demo_keep(const fs::path& root, const std::string& settings) {
    const std::string folder = temp_folder_make("vestra-clerks-kept");
    if (folder.empty()) return;
    std::error_code ec;
    fs::copy(root, fs::path(folder) / "root", fs::copy_options::recursive, ec);
    if (ec) {
        temp_folder_remove(folder);
        return;
    }
    // Set only after the whole copy has succeeded, so a half-copied folder is never offered by
    // demo_copy.
    demo_kept() = fs::path(folder) / "root";
    demo_kept_settings() = settings;
}

// Copies the company kept into root: true when it is there.
bool demo_copy(const fs::path& root, const std::string& settings) {
    // The settings must match exactly, order included, since they are compared as one joined
    // string.
    if (demo_kept().empty() || settings != demo_kept_settings()) return false;
    std::error_code ec;
    fs::copy(demo_kept(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

std::string clerk_company::make(const std::string& backend) {
    root_ = temp_folder_make("vestra-clerks");
    if (root_.empty()) return "no temporary folder";
    // These set the test process's own environment; env_ is the separate one handed to the
    // programs it starts.
    setenv("VESTRA_ROOT", root_.c_str(), 1);
    setenv("VESTRA_COMPANY", "demo", 1);
    setenv("VESTRA_BACKEND", backend.c_str(), 1);
    env_ = program_environment(root_, "demo");
    if (const char* path = std::getenv("PATH")) env_.push_back(std::string("PATH=") + path);
    const bool embedded = backend == "sqlite";
    const std::string settings = demo_settings(env_, root_);
    // On the server back end the copy is not even tried. A copy that fails falls through to making
    // the company with the tool.
    if (!embedded || !demo_copy(root_, settings)) {
        const char* home = std::getenv("VESTRA_HOME");
        const fs::path source = home ? home : build_source_dir();
        // Two steps up from the program's path: /b/bin/tool gives /b.
        const fs::path build = fs::path(VESTRA_COMPANY_BIN).parent_path().parent_path();
        const int made = run_program(
            {"/bin/bash", (source / "tools" / "demo-company").string(), build.string(), "demo"}, env_,
            root_ / "demo.err");
        if (made != 0) return "the demo company was not made: " + read_file(root_ / "demo.err");
        // Kept before this process opens the company below. Only the first company is kept; one
        // made later under other settings does not replace it.
        if (embedded && demo_kept().empty()) demo_keep(root_, settings);
    }
    if (db_company_open("demo") != 0) return std::string("the demo company does not open: ") + dbi_errmsg();
    company_invariants_printed_before();
    return "";
}

// Returns without waiting for the program; its result goes to wait. The name picks the script,
// transcript and error files, so a name used again overwrites the earlier script.
int clerk_company::start(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                         const std::string& keys, const std::string& name,
                         const std::vector<std::string>& settings) const {
    const fs::path script = root_ / (name + ".script");
    // The temporary stream closes at the end of this statement, so the keys are on disk before the
    // program starts.
    std::ofstream(script) << keys;
    std::vector<std::string> args{bundle, "--script", script.string(), "--transcript",
                                  (root_ / (name + ".transcript")).string(), program};
    args.insert(args.end(), parameters.begin(), parameters.end());
    std::vector<std::string> env = env_;
    env.insert(env.end(), settings.begin(), settings.end());
    return start_program(args, env, root_ / (name + ".err"));
}

// Returns the exit status, -1 when the program was ended by a signal or waitpid failed, and -2
// when the bound ran out and it was killed here.
int clerk_company::wait(int pid, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int st = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so it does not linger as a zombie.
    waitpid(pid, &st, 0);
    return -2;
}

std::string clerk_company::transcript(const std::string& name) const {
    return read_file(root_ / (name + ".transcript"));
}

std::string clerk_company::errors(const std::string& name) const { return read_file(root_ / (name + ".err")); }

bool clerk_company::set_key(const std::string& key, const std::string& value) const {
    return run_program({VESTRA_COMPANY_BIN, "set-key", "demo", key, value}, env_, root_ / "set-key.err") == 0;
}

bool clerk_company::add_key(const std::string& key, const std::string& value, const std::string& description) const {
    return run_program({VESTRA_COMPANY_BIN, "put", "demo", "sysdir.m", "key_name=" + key, "key_value=" + value,
                        "description=" + description},
                       env_, root_ / "add-key.err") == 0;
}

// An absent key and a key with a blank value both give an empty string.
std::string clerk_company::key_value(const std::string& key) {
    for (const sysdir_rec& row : clerk_rows<sysdir_rec>("sysdir.m"))
        if (clerk_text(row.key, sizeof row.key) == key) return clerk_text(row.value, sizeof row.value);
    return "";
}

// Gives the first non-blank value shown for the field, trailing spaces removed. The quote and
// equals sign in the searched text keep "value" from matching a "value_gross" line.
std::string transcript_value(const std::string& transcript, const std::string& field) {
    const std::string lead = "  " + field + " = \"";
    for (size_t at = transcript.find(lead); at != std::string::npos; at = transcript.find(lead, at + 1)) {
        // Counts only at the start of a line, not inside other text.
        if (at > 0 && transcript[at - 1] != '\n') continue;
        const size_t from = at + lead.size();
        const size_t to = transcript.find('"', from);
        if (to == std::string::npos) break;
        std::string v = transcript.substr(from, to - from);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        // A field shown blank is passed over for a later showing.
        if (!v.empty()) return v;
    }
    return "";
}

// The customer's ledger balance less the net totals of all their orders, whatever the status: a
// balance of 500 with orders of 60 and 40 gives 400. A customer with no rows gives 0.
double balance_beyond_orders(const char* customer) {
    double beyond = 0;
    for (const slcust_row& c : clerk_rows<slcust_row>("sl/slcust.m"))
        if (clerk_text(c.customer, sizeof c.customer) == customer) beyond += c.balance;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        if (clerk_text(h.customer, sizeof h.customer) == customer) beyond -= h.net_total;
    return beyond;
}
