// The allocation and on-order trace files.
#include "common/stock_traces/stock_traces.h"

#include <cstdio>
#include <string>

#include "common/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"

namespace {

// 1 when the variable is "YES"; asked once per switch.
int switch_on(int& kept, const char* variable) {
    // Below 0 means not asked yet. The comparison is exact, so "yes" in small letters counts as
    // off, and a later change of the variable has no effect in this run.
    if (kept < 0) kept = env_text(variable) == "YES" ? 1 : 0;
    return kept;
}

int alloc_switch = -1;
int ono_switch = -1;

// Appends one line to the trace file of the work directory.
void trace_write(const char* file, const stock_row& record, const char* routine, const char* application,
                 int quantity, int assignment, double old_quantity, double second) {
    // Saved before the calls below, which may change errcode, so that a trace can stand between a
    // caller's file call and its test of the status.
    const int saved = errcode;
    gettime();
    // An old quantity of 5 modified by -7 gives -2 and the sign "E"; an assignment of 0 gives 0
    // and "=", whatever the old quantity was.
    const double result = assignment ? second : old_quantity + second;
    char line[200];
    // The widths of the quantities are minimums, so a huge value makes the line longer; snprintf
    // then cuts it at 199 characters instead of overrunning the buffer.
    std::snprintf(line, sizeof line, "%s %-22.22s %-8.8s %-5.5s %25.18f %25.18f %s %-10.10s %-20.20s %2d",
                  result < 0 ? "E" : "=", std::string(stock_row_key(record)).c_str(), sysdate, systime,
                  old_quantity, second, assignment ? "Ass" : "Mod", routine ? routine : "",
                  application ? application : "", quantity);
    char path[512];
    buildpath(path, "WORKDD", file);
    // When buildpath leaves the path empty, the bare file name is resolved instead.
    const std::string where = db_resolve_path(*path ? path : file);
    // Appending creates a missing file.
    if (std::FILE* out = std::fopen(where.c_str(), "a")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
    }
    errcode = saved;
}

}  // namespace

int alloc_diag_on() { return switch_on(alloc_switch, "ALLOC_DIAG"); }
int ono_diag_on() { return switch_on(ono_switch, "ONO_DIAG"); }

void alloc_diag_write(const stock_row& record, const char* routine, const char* application, int quantity,
                      int assignment, double old_quantity, double second) {
    trace_write("diagnost", record, routine, application, quantity, assignment, old_quantity, second);
}

void ono_diag_write(const stock_row& record, const char* routine, const char* application, int quantity,
                    int assignment, double old_quantity, double second) {
    trace_write("onodiag", record, routine, application, quantity, assignment, old_quantity, second);
}
