/*
 * Checks three program bundles in two ways. The first tests look at the program tables, identities
 * and version records linked into this process. The later ones start each bundle's executable
 * through run_bundle and judge it by its exit status, its stderr and the screen transcript. Each
 * run has its own scratch directory, which is read back and removed before the result is returned.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/startup/startup.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"

// POSIX leaves this declaration to the program; run_bundle builds the child's environment from it.
extern char** environ;

namespace {

// Walks the table up to its null name, so a table without that end entry would be read past its
// last element. The expectations do not stop the walk, so one null entry still lets the remaining
// names be compared.
std::vector<std::string> names_of(const program_table_entry* t) {
    std::vector<std::string> n;
    for (; t->name; ++t) {
        EXPECT_NE(t->entry, nullptr) << t->name;
        n.push_back(t->name);
    }
    EXPECT_EQ(t->entry, nullptr);  // the end: a pair of nulls
    return n;
}

TEST(ProgramTables, ListExactlyTheBundlesProgramsInByteOrder) {
    const struct {
        const program_table_entry* table;
        std::vector<std::string> programs;
    } bundles[] = {
        {vestrap_programs, {"vstr_poenq", "vstr_poord", "vstr_poprint"}},
        {vestrad_programs,
         {"vstr_opack", "vstr_opdent", "vstr_opdesp", "vstr_opdord", "vstr_openq", "vstr_opfmenq", "vstr_opinv",
          "vstr_opord", "vstr_oppickle", "vstr_opquote", "vstr_opshippr", "vstr_sizcol"}},
        {vestras_programs, {"vstr_stkcr", "vstr_stkgrn", "vstr_stkwhcpy"}},
    };
    for (const auto& b : bundles) {
        const std::vector<std::string> names = names_of(b.table);
        EXPECT_EQ(names, b.programs);
        // Strictly less, so a repeated name fails as well as a misplaced one. For example
        // vstr_opdent comes before vstr_opdesp because 'n' is below 's' at the first differing
        // byte.
        for (size_t i = 1; i < names.size(); ++i)
            EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
    }
}

TEST(ProgramTables, IdentitiesAndVersionRecordsAreTheBundles) {
    // The parts are separated by tabs here, while the version line a bundle prints shows them with
    // blanks.
    EXPECT_STREQ(vestrap_identity, "vestrap\tVQ5\tVQ");
    EXPECT_STREQ(vestrad_identity, "vestrad\tVQ5\tVQ");
    EXPECT_STREQ(vestras_identity, "vestras\tVQ5\tVQ");
    const struct {
        const version_record& v;
        const char* code;
        const char* date;
    } records[] = {
        {vestrap_version, "VESTRAP", "11/02/18"},
        {vestrad_version, "VESTRAD", "11/02/18"},
        {vestras_version, "VESTRAS", "09/09/09"},
    };
    for (const auto& r : records) {
        EXPECT_STREQ(r.v.module_code, r.code);
        EXPECT_STREQ(r.v.version_text, "No Master Version file");
        EXPECT_EQ(r.v.number, 0);
        EXPECT_STREQ(r.v.date, r.date);
    }
}

// Runs a bundle; the exit status, with stderr and the transcript.
struct run_result {
    // Stays -1 when the bundle could not be started or was ended by a signal; a normal exit gives
    // 0 to 255.
    int status = -1;
    std::string err, transcript;
};

// A file that cannot be opened gives "", which is how a run without a script ends up with an empty
// transcript.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

run_result run_bundle(const char* bin, const std::vector<std::string>& args, const std::string& script) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vestra-startup-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> env;
    // The caller's own settings of these three are dropped, so that a script or root set for the
    // whole test run cannot reach the bundle. The '=' is part of the comparison, so a longer
    // variable name with the same start is kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VESTRA_SCRIPT=", 14) != 0 && std::strncmp(*e, "VESTRA_TRANSCRIPT=", 18) != 0 &&
            std::strncmp(*e, "VESTRA_ROOT=", 12) != 0)
            env.push_back(*e);
    env.push_back("VESTRA_ROOT=" + (dir / "root").string());
    if (!script.empty()) {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the bundle starts.
        std::ofstream(dir / "script") << script;
        env.push_back("VESTRA_SCRIPT=" + (dir / "script").string());
        env.push_back("VESTRA_TRANSCRIPT=" + (dir / "transcript").string());
    }
    std::vector<std::string> a{bin};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // The pointers lead into the strings of a and env, so neither vector may change from here
    // until the spawn.
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Input is at its end from the start, so a bundle that reads stdin cannot wait for a terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    run_result r;
    // No PATH search is made: bin has to be a path to the executable.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    // Both files have to be read before the directory goes.
    r.err = slurp(dir / "err");
    r.transcript = slurp(dir / "transcript");
    std::filesystem::remove_all(dir);
    return r;
}

TEST(Bundles, WithoutAProgramNameListTheirPrograms) {
    const struct {
        const char* bin;
        const char* programs;
        const char* version;
    } bundles[] = {
        {VESTRAP_BIN, "programs: vstr_poenq vstr_poord vstr_poprint", "Version: vestrap VQ5 VQ, module VESTRAP of 11/02/18"},
        {VESTRAD_BIN,
         "programs: vstr_opack vstr_opdent vstr_opdesp vstr_opdord vstr_openq vstr_opfmenq vstr_opinv vstr_opord "
         "vstr_oppickle vstr_opquote vstr_opshippr vstr_sizcol",
         "Version: vestrad VQ5 VQ, module VESTRAD of 11/02/18"},
        {VESTRAS_BIN, "programs: vstr_stkcr vstr_stkgrn vstr_stkwhcpy", "Version: vestras VQ5 VQ, module VESTRAS of 09/09/09"},
    };
    for (const auto& b : bundles) {
        // No arguments at all, and a name that is in none of the tables, must give the same
        // answer.
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"vstr_nothing", "x"}}) {
            const run_result r = run_bundle(b.bin, args, "");
            EXPECT_EQ(r.status, 2) << b.bin;
            EXPECT_NE(r.err.find(b.programs), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(b.version), std::string::npos) << r.err;
            // The version record does hold this text, but the bundle must not show it.
            EXPECT_EQ(r.err.find("No Master Version"), std::string::npos) << r.err;
        }
    }
}

TEST(Bundles, AProgramNotBuiltSaysSoAndFails) {
    // Whichever programs are still pending must say so and fail; a built
    // program is its own area's business.
    const struct {
        const char* bin;
        const char* bundle;
        const program_table_entry* table;
    } bundles[] = {{VESTRAP_BIN, "vestrap", vestrap_programs},
                   {VESTRAD_BIN, "vestrad", vestrad_programs},
                   {VESTRAS_BIN, "vestras", vestras_programs}};
    for (const auto& b : bundles) {
        for (const program_table_entry* p = b.table; p->name; ++p) {
            // The script is not empty because only then does run_bundle ask for a transcript.
            const run_result r = run_bundle(b.bin, {p->name, ""}, "ENTER\n");
            if (r.transcript.find("POPUP program_not_built") == std::string::npos) continue;
            EXPECT_EQ(r.status, 1) << p->name;
            const std::string name = p->name;
            // The empty argument shows as a pair of quotes, as in START vestrap vstr_poenq "".
            EXPECT_NE(r.transcript.find("START " + std::string(b.bundle) + " " + name + " \"\""), std::string::npos)
                << r.transcript;
            EXPECT_NE(r.transcript.find("POPUP program_not_built (\"" + name + "\")\n  | The program " + name +
                                        " is not built yet"),
                      std::string::npos)
                << r.transcript;
        }
    }
}

}  // namespace
