// The list of the expense and revenue codes: every code the type letter
// and level setting offer, or one given code, to the spool.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/using.h"
#include "table_modules/project.h"
#include "tables/project_bom.h"

namespace {

constexpr int PRER_SLOT = 3;

// A code with the include flag kept beside it where journals of work in
// progress are used.
struct prer_record {
    prer_row row;
    // Fills the record up to 111 bytes, so include starts at the byte right after prer_row; a
    // longer prer_row moves it and makes it shorter.
    char include[111 - sizeof(prer_row)];
};

std::string text(const char* field, int width) { return std::string(rtrim(field_text(field, width))); }

std::string type_description() {
    // With set at 0 the blank is ignored and the kept letter comes back; anything but 'E' or 'R'
    // takes the combined description.
    const char letter = project_type_letter(0, ' ');
    return fmsg(letter == 'E' ? "exp_desc" : letter == 'R' ? "rev_desc" : "exp_rev_desc");
}

// Prints one detail line. active_periods holds both periods in one text, four characters each:
// "24012412" splits into "2401" and "2412", and a text of four characters or fewer leaves the end
// period empty. The last column depends on the level: int_analysis for a code with '-', code2
// otherwise.
void print_code(const prer_row& row, const char* include) {
    const std::string code = text(row.code, sizeof row.code);
    const std::string periods(field_text(row.active_periods, sizeof row.active_periods));
    const bool second_level = code.find('-') != std::string::npos;
    std::string flag;
    // toupper needs an unsigned char value; a negative char would be undefined.
    if (using_da0715()) flag = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(include[0]))));
    printfld("detail", "code", code, "description", text(row.description, sizeof row.description), "start_period",
             periods.substr(0, std::min<size_t>(4, periods.size())), "end_period",
             periods.size() > 4 ? periods.substr(4, 4) : std::string(), "chargeable",
             text(row.chargeable, sizeof row.chargeable), "intg_desc", std::string(fmsg("integration")),
             "exprev_include", rtrim(flag), "grp_intg",
             second_level ? text(row.int_analysis, sizeof row.int_analysis) : text(row.code2, 11));
}

}  // namespace

// A given row is printed without asking project_code_level_ok, and no totals line follows it.
int project_exprev_print(const void* one_row) {
    const app_context_scope app("pr", "pa_exprev_maint", 0);
    const errcode_kept kept;
    fkeys(fmsg("printing"));
    flushscr();
    int job = 0;
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_print_spool");
        return -1;
    }
    useprint("report");
    gettime();
    usefield_text(1, "code_desc", 0, type_description());
    usefield_text(2, "date", 0, sysdate);
    usefield_text(3, "time", 0, systime);
    printhdx("header", 3);
    int count = 0;
    prer_record record{};
    if (one_row) {
        std::memcpy(&record.row, one_row, sizeof record.row);
        print_code(record.row, "");
        count = 1;
    } else {
        char key[32] = {};
        // 'F' starts the read and 'N' goes on from there; a zero return or a negative errcode ends
        // it. The continue below still runs the mode change, so a skipped first row does not
        // restart the list.
        for (char mode = 'F'; prer_read(&record, 0, PRER_SLOT, mode, 1, key) && errcode >= 0; mode = 'N') {
            if (!project_code_level_ok(&record.row)) continue;
            print_code(record.row, record.include);
            ++count;
        }
        printfld("totals", "no_of_records", std::to_string(count));
    }
    print_clear_fields();
    endprint("report");
    spoolcl(job);
    return count;
}
