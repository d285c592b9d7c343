// Every program of the three bundles started by a clerk from a folder that
// is not the company's: what its start-up reads (the installed projects,
// the system keys, the paths of its tables) is the company's, and the
// folder it was started from is left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "tests/e2e/clerks.h"

namespace {

namespace fs = std::filesystem;

// One program as a clerk starts it: its parameters, the keys to its first
// screen and out again, a project of the company its start-up reads (or
// none) and what the screen shows once that project was read.
struct start_case {
    const char* bundle;
    const char* program;
    std::vector<std::string> parameters;
    std::string keys;
    const char* project;
    std::string shows;
};

// What a run left: its exit status, its transcript and its error output.
struct start_run {
    int status = -1;
    std::string transcript;
    std::string err;
};

// Runs the case from folder (its current directory) on the company of co.
start_run run_from(const clerk_company& co, const fs::path& folder, const start_case& c, const std::string& name) {
    std::vector<std::string> env = program_environment(co.root(), "demo");
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    const fs::path script = co.root() / (name + ".script");
    const fs::path transcript = co.root() / (name + ".transcript");
    std::ofstream(script) << c.keys;
    std::vector<std::string> args{"/usr/bin/env", "-C", folder.string(), c.bundle, "--script", script.string(),
                                  "--transcript", transcript.string(), c.program};
    args.insert(args.end(), c.parameters.begin(), c.parameters.end());
    start_run r;
    r.status = run_program(args, env, co.root() / (name + ".err"));
    r.transcript = read_file(transcript);
    r.err = read_file(co.root() / (name + ".err"));
    return r;
}

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

TEST(StartFolder, EveryProgramReadsItsCompanyFromAnotherFolder) {
    const std::vector<start_case> cases = {
        // Purchase orders.
        {VESTRAP_BIN, "vstr_poord", {"-"}, "F1\n", nullptr, "HEADER"},
        {VESTRAP_BIN, "vstr_poprint", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAP_BIN, "vstr_porecp", {}, "F1\n", nullptr, "HEADER"},
        // Sales orders.
        {VESTRAD_BIN, "vstr_opord", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_opdent", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_opdesp", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_opfmenq", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_opinv", {""}, "F1\n", nullptr, "HEADER"},
        // The back orders' pick quantity is asked where DA0609 is installed.
        {VESTRAD_BIN, "vstr_oppickle", {}, "=C\nF9\nF1\nF1\n", "DA0609", "Include back orders"},
        {VESTRAD_BIN, "vstr_opquote", {}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_opshippr", {"P"}, "F1\n", nullptr, "HEADER"},
        {VESTRAD_BIN, "vstr_sizcol", {"S"}, "F1\n", nullptr, "HEADER"},
        // Stock: option EIGHT is refused unless DA0618 is installed.
        {VESTRAS_BIN, "vstr_stkcr", {"EIGHT"}, "F1\n", "DA0618", "HEADER"},
        {VESTRAS_BIN, "vstr_stkgrn", {"G"}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "vstr_stkwhcpy", {}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "stnl_program", {}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "st_transaction_rep", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "sc_transaction_rep", {""}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "st_take_card_maint", {}, "F1\n", nullptr, "HEADER"},
        {VESTRAS_BIN, "st_take_card_print", {}, "F1\n", nullptr, "HEADER"},
    };
    for (const std::string& backend : clerk_backends()) {
        clerk_company co;
        const std::string made = co.make(backend);
        ASSERT_EQ(made, "") << backend;
        // The company's own projects, beside the project of despatch files
        // the demo installs.
        {
            std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
            for (const start_case& c : cases)
                if (c.project) projects << c.project << "\n";
        }
        const fs::path elsewhere = co.root() / "elsewhere";
        fs::create_directories(elsewhere);
        int n = 0;
        for (const start_case& c : cases) {
            const std::string what = backend + " " + c.program;
            const start_run r = run_from(co, elsewhere, c, "start-" + std::to_string(++n));
            EXPECT_EQ(r.status, 0) << what << "\n" << r.transcript << r.err;
            EXPECT_NE(r.transcript.find(c.shows), std::string::npos) << what << "\n" << r.transcript;
            EXPECT_EQ(r.transcript.find("POPUP no_proj"), std::string::npos) << what << "\n" << r.transcript;
            EXPECT_EQ(entries_of(elsewhere), std::vector<std::string>{}) << what << ": the folder was written to";
        }
    }
}

}  // namespace
