#include "common/stock/stock_traces/stock_traces.h"

#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

// 1 when the variable is set to YES.
int env_yes(const char* name) { return env_set(name) && env_text(name) == "YES" ? 1 : 0; }

// The switches as read at their first call, -1 until then.
int alloc_switch = -1;
int ono_switch = -1;

int kept_switch(int* kept, const char* name) {
    if (*kept < 0) *kept = env_yes(name);
    return *kept;
}

// The path of the trace file in the work directory (the company's
// directory when the company names none).
std::string trace_path(const char* name) {
    char path[512];
    buildpath(path, "WORKDD", rmc(name));
    if (path[0]) return path;
    return db_resolve_path(rmc(name));
}

void trace_write(const char* file, const void* stock, const char* routine, const char* application,
                 int quantity_number, int assignment, double old_qty, double second) {
    const double result = assignment ? second : old_qty + second;
    gettime();
    char line[256];
    std::snprintf(line, sizeof line, "%c %-22.22s %-8.8s %-5.5s %25.18f %25.18f %-3.3s %-10.10s %-20.20s %2d",
                  result < 0 ? 'E' : '=', static_cast<const char*>(stock), sysdate, systime, old_qty, second,
                  assignment ? "Ass" : "Mod", routine ? routine : "", application ? application : "",
                  quantity_number);
    const std::string path = trace_path(file);
    // Appending creates a missing file; the line goes out in one write.
    std::FILE* out = file_open(path, "a");
    if (!out) return;
    std::fprintf(out, "%s\n", line);
    std::fclose(out);
}

}  // namespace

int alloc_diag_on() { return kept_switch(&alloc_switch, "ALLOC_DIAG"); }

int ono_diag_on() { return kept_switch(&ono_switch, "ONO_DIAG"); }

void diag_switches_forget() {
    alloc_switch = -1;
    ono_switch = -1;
}

void alloc_diag_write(const stock_row& stock, const char* routine, const char* application, int quantity_number,
                      int assignment, double old_qty, double second) {
    trace_write("diagnost", &stock, routine, application, quantity_number, assignment, old_qty, second);
}

void ono_diag_write(const stock_row& stock, const char* routine, const char* application, int quantity_number,
                    int assignment, double old_qty, double second) {
    trace_write("onodiag", &stock, routine, application, quantity_number, assignment, old_qty, second);
}
