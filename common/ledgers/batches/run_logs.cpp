/*
 * Prints to the system log for batch runs and turns cheque amounts into words. Both log functions
 * open the system log, print through named print forms and close it again; the header also
 * switches the application context and puts it back. The cheque function does not touch the log:
 * it looks up the currency's language and passes it on to lang_load.
 */
#include "common/ledgers/batches/run_logs.h"

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

// Characters from (1-based) of the text, as many as it holds.
std::string part(const char* text, size_t from, size_t count) {
    const size_t n = text ? std::strlen(text) : 0;
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the end. From a text of 27 characters, part(text, 26, 3) gives the last two.
    if (from > n) return "";
    return std::string(text + from - 1, std::min(count, n - from + 1));
}

}  // namespace

int log_header(const char* first, std::initializer_list<const char*> more) {
    // Taken as strings before setapp moves to sy/system, so that the header carries the caller's
    // values.
    const std::string module = _module;
    const std::string program = getprog();
    saveapp();
    setapp("sy", "system", 10);
    sysopen();
    useprint("log_header_lines");
    useprint("log_header");
    gettime();
    printfld("header", "module", module, "program", program, "date", sysdate, "time", systime, "user", ch_getuser(),
             "device", getdev(0));
    if (first) printfld("line", "text", first);
    for (const char* text : more) {
        // A null ends the list: texts after it are not printed.
        if (!text) break;
        printfld("line", "text", text);
    }
    printtxt("blank");
    endprint("log_header");
    endprint("log_header_lines");
    sysclose();
    restapp();
    return 0;
}

void effdate_log_line(const char* reference, const char* effective_date) {
    if (part(reference, 26, 3) != "001") return;
    sysopen();
    useprint("sys_form");
    printfld("effdate", "eff_date", effective_date ? effective_date : "", "item", part(reference, 15, 10), "batch",
             part(reference, 1, 6));
    endprint("sys_form");
    sysclose();
}

void cheque_amount_words(lang_lines& lines, const char* currency, const char* directory, char* amount,
                         const char* form) {
    // Cleared before the switch is tested, so that the early return leaves empty lines and not the
    // caller's old content.
    for (lang_line& l : lines) l.fill('\0');
    if (!syskey_yes("CHEQLANG", "00")) return;
    std::string language = "LOC";
    char path[512] = {};
    if (directory && directory[0]) evalpath(path, directory, "cencur.m");
    else buildpath(path, "CEFILESDD", "cencur.m");
    dbi_handle cencur;
    AOpen(path, nullptr, 0, cencur.out(), 0, 0);
    const int handle = cencur.get();
    // When the table cannot be opened or has no such currency, the language stays "LOC".
    if (handle >= 0) {
        currency_rec row{};
        char code[4] = {};
        std::snprintf(code, sizeof code, "%s", currency ? currency : "");
        if (currency_read(handle, code, &row)) {
            const std::string_view l = rtrim(field_text(row.cheque_language, sizeof row.cheque_language));
            if (!l.empty()) language = std::string(l);
        }
        cencur.reset();
    }
    lang_load(lines, language, amount, form ? form : "", 1);
}
