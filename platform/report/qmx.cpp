// qmx: the report runtime's stand-in. It takes a report's command line,
//
//   qmx [-n] [-x] [-i DEFINITION] [-m MODULE] [-a APPLICATION] REPORT [name=value ...]
//
// checks it, and writes a listing of the report and its parameters into a
// spool job of the current company (VESTRA_COMPANY), on the print form
// "qmx_listing". The report definitions of the outside report language are
// not read: the listing says so when the definition is missing.
//
// Exit status: 0 listed, 1 no spool job could be opened, 2 a bad command
// line (nothing is listed).
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"

namespace {

struct command {
    std::string definition, module, application, report;
    std::vector<std::pair<std::string, std::string>> parameters;
};

bool parameter_name(std::string_view s) {
    if (s.empty() || s.size() > 40 || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// 0 when the command line is good; else prints why and returns 2.
int read_command(int argc, char** argv, command& cmd) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string opt = argv[i];
        if (opt == "-n" || opt == "-x") continue;
        std::string* into = opt == "-i" ? &cmd.definition : opt == "-m" ? &cmd.module
                            : opt == "-a"                 ? &cmd.application
                                                          : nullptr;
        if (!into || i + 1 >= argc) {
            std::fprintf(stderr, "%s\n", fmsg("qmx_usage").c_str());
            return 2;
        }
        *into = argv[++i];
    }
    if (i >= argc) {
        std::fprintf(stderr, "%s\n", fmsg("qmx_usage").c_str());
        return 2;
    }
    cmd.report = argv[i++];
    for (; i < argc; ++i) {
        const std::string_view p = argv[i];
        const size_t eq = p.find('=');
        if (eq == std::string_view::npos || !parameter_name(p.substr(0, eq))) {
            std::fprintf(stderr, "%s\n", fmsg("qmx_bad_parameter", p).c_str());
            return 2;
        }
        cmd.parameters.emplace_back(std::string(p.substr(0, eq)), std::string(p.substr(eq + 1)));
    }
    return 0;
}

bool readable_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    command cmd;
    if (const int bad = read_command(argc, argv, cmd)) return bad;
    setprog("qmx");
    runlog_init();
    if (spoolopn(2, fmsg("qmx_title", cmd.report)) <= 0) {
        std::fprintf(stderr, "%s\n", fmsg("qmx_no_spool", cmd.report).c_str());
        return 1;
    }
    useprint("qmx_listing");
    gettime();
    const std::vector<std::pair<const char*, std::string>> head = {
        {"report", cmd.report}, {"module", cmd.module},  {"application", cmd.application},
        {"date", sysdate},      {"time", systime},       {"definition", cmd.definition}};
    int n = 0;
    for (const auto& [name, value] : head) usefield_text(++n, name, 0, value);
    printhdx("heading", n);
    for (const auto& [name, value] : cmd.parameters) printfld("parameter", "name", name, "value", value);
    if (!readable_file(cmd.definition))
        printfld("no_definition", "note", fmsg("qmx_definition_missing", cmd.definition));
    printfld("tail", "count", static_cast<long>(cmd.parameters.size()), "user", ch_getuser());
    endprint("qmx_listing");
    spoolcl();
    return 0;
}
