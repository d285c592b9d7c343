// vestra-spool: lists the spool jobs of the current company and shows one.
//
//   vestra-spool [list]            every job, oldest first
//   vestra-spool show JOB [PAGE]   the job's text, pages marked; or one page
//   vestra-spool path JOB          the job file, for a pager or a printer
//
// JOB is the job number of the listing. The company is VESTRA_COMPANY, under
// the root VESTRA_ROOT; a company that is not there is an error (status 1).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/spool.h"

namespace {

void say(const std::string& text, std::FILE* to = stdout) { std::fprintf(to, "%s\n", text.c_str()); }

int list(const std::string& dir, const std::string& company) {
    const std::vector<spool_info> jobs = spool_list(dir);
    if (jobs.empty()) {
        say(fmsg("spool_none", company));
        return 0;
    }
    say(fmsg("spool_heading"));
    for (const spool_info& j : jobs) {
        std::printf("%06ld %4d %-10s %5d %-10s %-17s %-8s %-12s %s\n", j.job, j.type, j.state.c_str(), j.pages,
                    j.paper.c_str(), j.created.c_str(), j.user.c_str(), j.program.c_str(), j.title.c_str());
    }
    return 0;
}

// The job named by its number as the listing shows it.
bool job_of(const std::string& dir, const char* arg, spool_info& info) {
    char* end = nullptr;
    const long n = std::strtol(arg, &end, 10);
    return end != arg && *end == '\0' && n > 0 && spool_find(dir, n, info);
}

// The job's pages: the text between form feeds.
std::vector<std::string> pages_of(const std::string& text) {
    std::vector<std::string> pages(1);
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
    return pages;
}

// Writes a page to the terminal, ended by a new line even where its text
// is not, so that the next page's mark or the shell's prompt starts a line
// of its own.
void put_page(const std::string& page) {
    std::fputs(page.c_str(), stdout);
    if (!page.empty() && page.back() != '\n') std::fputc('\n', stdout);
}

int show(const std::string& dir, const spool_info& job, const char* page_arg) {
    std::ifstream in(dir + "/" + job.file, std::ios::binary);
    if (!in) {
        say(fmsg("spool_cannot_read", dir + "/" + job.file), stderr);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> pages = pages_of(text.str());
    if (page_arg) {
        const long p = std::strtol(page_arg, nullptr, 10);
        if (p < 1 || static_cast<size_t>(p) > pages.size()) {
            say(fmsg("spool_no_page", job.job, static_cast<long>(pages.size())), stderr);
            return 1;
        }
        put_page(pages[static_cast<size_t>(p - 1)]);
        return 0;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) std::printf("-------- page %zu --------\n", i + 1);
        put_page(pages[i]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string company = spool_company();
    if (company.empty()) {
        say(fmsg("spool_no_company"), stderr);
        return 2;
    }
    // A company that is not under the root has no spool to show: saying
    // "no jobs" would hide a wrong VESTRA_ROOT or company name.
    struct stat sb {};
    if (stat(spool_company_dir().c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
        say(fmsg("spool_no_such_company", company, vestra_root()), stderr);
        return 1;
    }
    const std::string dir = spool_company_dir() + "/spool";
    const std::string verb = argc > 1 ? argv[1] : "list";
    if (verb == "list" && argc <= 2) return list(dir, company);
    if ((verb == "show" && (argc == 3 || argc == 4)) || (verb == "path" && argc == 3)) {
        spool_info job;
        if (!job_of(dir, argv[2], job)) {
            say(fmsg("spool_no_job", argv[2], company), stderr);
            return 1;
        }
        if (verb == "path") {
            say(dir + "/" + job.file);
            return 0;
        }
        return show(dir, job, argc == 4 ? argv[3] : nullptr);
    }
    say(fmsg("spool_usage"), stderr);
    return 2;
}
