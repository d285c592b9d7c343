// vstr_sizcol: the form of a code, the next free numeric code, and the
// list of the table.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "sales/sizcol/sizcol.h"

// Checks the form of a code, works out the next free numeric code and prints the table. The last
// two walk the table through sizcol_scan, whose reads go on with DBI_NEXT after the first one. A
// scan therefore serves for one pass, and the callers make a new one for each walk.
static_assert(DBI_FIRST == 4, "a scan starts with the first row");

bool sizcol_scan::next(sizcol_row& row) {
    const bool found = ARead(handle, mode, key, 1, 0, &row, static_cast<int>(sizeof row)) >= 0;
    mode = DBI_NEXT;
    return found;
}

bool sizcol_code_ok(const char* code, int length) {
    if (length < 1 || std::strlen(code) < static_cast<size_t>(length)) return false;
    for (int i = 0; i < length; ++i)
        if (code[i] == ' ') return false;
    return true;
}

long long sizcol_leading_number(const char* text) {
    long long n = 0;
    // Stopping at ten digits keeps n far inside a long long. "012" gives 12, "7A" gives 7, and
    // "ABC" gives 0.
    for (int i = 0; i < 10 && std::isdigit(static_cast<unsigned char>(text[i])); ++i) n = n * 10 + (text[i] - '0');
    return n;
}

int sizcol_next_code(int handle, int length, char* code, size_t size) {
    long long limit = 1;
    for (int i = 0; i < length && i < SIZCOL_CODE_MAX; ++i) limit *= 10;
    long long n = 1;
    sizcol_row row{};
    for (sizcol_scan scan{handle}; scan.next(row);) {
        const long long v = sizcol_leading_number(row.code);
        if (v >= n) n = v + 1;
    }
    // Gaps are not filled: 001 and 007 give 8. With length 3 the limit is 1000, so a stored 999
    // makes n 1000, and code is left untouched because the number would need a fourth digit.
    if (n >= limit) return 0;
    std::snprintf(code, size, "%0*lld", length, n);
    return -1;
}

void sizcol_print(sizcol_state& s) {
    int job = 0;
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("sizcol_no_spool");
        return;
    }
    useprint("print_form");
    gettime();
    usefield_text(1, "sysdate", 0, sysdate);
    usefield_text(2, "systime", 0, systime);
    printhdx("header", 2);
    int count = 0;
    sizcol_row row{};
    for (sizcol_scan scan{s.reader.get()}; scan.next(row); ++count) {
        printfld("detail", "code", field_text(row.code), "sequence", field_text(row.sequence), "description",
                 field_text(row.description), "long_description", field_text(row.long_description));
    }
    char number[16];
    std::snprintf(number, sizeof number, "%10d", count);
    printfld("tail", "number_records", number);
    endprint("print_form");
    spoolcl(job);
    fpopmsg("sizcol_printed", count, job);
}
