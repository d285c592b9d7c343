/*
 * Stamps each line of a note, joins the lines in memory and appends them to a log file whose path
 * is worked out and opened anew on every write, so a change of company takes effect at the next
 * one.
 */
#include "platform/print/runlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/print/spool.h"

namespace {

void sink(std::string_view line) { printlog(line); }

// Linking the print runtime installs the run log; a bundle calls
// runlog_init again at start, which is harmless.
const bool installed = (runlog_init(), true);

}  // namespace

std::string runlog_path() {
    std::string base = spool_company_dir();
    if (base.empty()) {
        base = vestra_root();
        mkdir(base.c_str(), 0775);
    } else {
        // Parents come first because mkdir makes one level only; its result is ignored since the
        // folder usually exists, and a real failure shows when the log is opened.
        mkdir(vestra_root().c_str(), 0775);
        mkdir(base.c_str(), 0775);
    }
    const std::string dir = base + "/log";
    mkdir(dir.c_str(), 0775);
    return dir + "/system.log";
}

bool runlog_append(std::string_view text) {
    if (text.empty()) return true;
    const std::string path = runlog_path();
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    size_t done = 0;
    // A short write resumes at done; after an error, part of the text may already be in the file
    // though false is returned.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == text.size();
}

void printlog(std::string_view text) {
    gettime();
    char head[96];
    std::snprintf(head, sizeof head, "%s %s %-8s %-12s ", sysdate, systime, ch_getuser().c_str(),
                  getprog().empty() ? "-" : getprog().c_str());
    std::string lines;
    size_t start = 0;
    // Empty text still gives one stamped line, while a final newline adds none: "a\n" leaves start
    // at 2, the size, and ends the loop.
    do {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        lines += head;
        lines.append(text.substr(start, nl - start));
        lines += '\n';
        start = nl + 1;
    } while (start < text.size());
    if (!runlog_append(lines)) std::fputs(lines.c_str(), stderr);
}

// First runs while installed is being initialised, so it must not depend on that value.
void runlog_init() {
    (void)installed;
    set_runlog_sink(sink);
}
