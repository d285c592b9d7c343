// The capital-allowance switch, the asset and category browses of its
// enquiries and the totals and header lines of its reports.
#include "common/postings/fixed_assets/capital_allowances.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/fixed_assets.h"

namespace {

// The field's size is deduced from the array, so a longer value is cut to N-1 characters and still
// ends in NUL. A null value empties the field.
template <size_t N>
void put(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value ? value : "");
}

// A browse of famast.m by key (1 number, 2 short name) starting at start.
bool asset_browse(int handle, char* asset, int keyno) {
    if (handle < 0) return false;
    const app_context_scope app("ca", "asset_enquiry", 10);
    famast_row a{};
    // The columns are described to the browse as byte offsets into famast_row, and the same row is
    // its record buffer. A column moved in the struct is therefore followed here without further
    // change.
    const int number = static_cast<int>(offsetof(famast_row, asset_no));
    const int alpha = static_cast<int>(offsetof(famast_row, short_name));
    const int desc = static_cast<int>(offsetof(famast_row, description));
    if (keyno == 1) {
        brformat(1, fmsg("key"), BR_TEXT, 15, number);
        brformat(2, fmsg("alpha"), BR_TEXT, 9, alpha);
    } else {
        brformat(1, fmsg("alpha"), BR_TEXT, 9, alpha);
        brformat(2, fmsg("key"), BR_TEXT, 15, number);
    }
    brformat(3, fmsg("desc"), BR_TEXT, 21, desc);
    char key[RECORD_KEY_MAX + 1] = {};
    // By number the start key is the caller's code itself. By short name the code must first be
    // turned into the short name of its asset, because key 2 knows nothing of asset numbers.
    if (keyno == 1) {
        std::snprintf(key, sizeof key, "%s", std::string(rtrim(field_text(asset, 15))).c_str());
    } else {
        // The short name of the caller's asset is where the browse starts.
        famast_row current{};
        char k[RECORD_KEY_MAX + 1] = {};
        // Key 1 is looked up with the code padded to fourteen characters, so a short code gets its
        // trailing blanks back first.
        std::snprintf(k, sizeof k, "%-14.14s", asset);
        const errcode_kept kept;
        // When the asset is not found, key stays empty and the browse starts from the empty key
        // instead of failing.
        if (dbi_read(handle, DBI_EQUAL, k, 1, 0, &current, static_cast<int>(sizeof current)) >= 0)
            std::snprintf(key, sizeof key, "%s", std::string(rtrim(field_text(current.short_name, 9))).c_str());
    }
    browse(3, handle, key, keyno == 1 ? 16 : 10, keyno, &a, static_cast<int>(sizeof a));
    // Only F9 chooses. After another key the caller's code must stay as it was, so asset is
    // written only below this test.
    if (gotkey != 9) return false;
    // The chosen number goes back blank-padded to fourteen characters and a NUL, filling exactly
    // the 15 bytes the caller has to provide.
    std::snprintf(asset, 15, "%-14.14s", a.asset_no);
    return true;
}

}  // namespace

namespace {

// The open company's answer, read once while it stays open (-1 before).
int cca_switch = -1;

// The comma expression exists to run the registration while static objects are set up; the bool
// itself is not needed afterwards. Each opening of a company then puts the switch back to -1, so
// that one company's answer is not given for the next.
[[maybe_unused]] const bool forgotten_on_open =
    (db_on_company_open("capital allowances switch", [] { cca_switch = -1; }), true);

}  // namespace

int cca_installed() {
    // A "no" is remembered as 0 just as a "yes" is as 1, since only a negative value asks for a
    // read. A change to the system key is therefore not seen until a company is opened again.
    if (cca_switch < 0) cca_switch = syskey_yes("CCA_INSTAL", "00") ? 1 : 0;
    return cca_switch;
}

// Rewrites the code in place. With "42        3   " the first ten characters give 42 and the next
// four give 3, which makes "0000000042" followed by "0003".
void cca_asset_number_form(char* asset) {
    if (!syskey_yes("FANUMBERS", "00")) return;
    const std::string code(field_text(asset, 15));
    if (rtrim(code).empty()) return;
    // Ten digits can reach 9999999999, more than a 32-bit int holds, while a double carries such
    // whole numbers exactly.
    const double number = std::atof(code.substr(0, 10).c_str());
    // The length test matters for a code such as "42": substr from position 10 would throw on a
    // text of two characters. Such a code has suffix 0.
    const int suffix = code.size() > 10 ? std::atoi(code.substr(10, 4).c_str()) : 0;
    // Written as a negation so that a NaN from atof is turned away together with zero and negative
    // numbers.
    if (!(number > 0)) return;
    char formed[64];
    if (suffix >= 1 && suffix <= 9999)
        std::snprintf(formed, sizeof formed, "%010.0f%04d", number, suffix);
    else
        std::snprintf(formed, sizeof formed, "%010.0f%-4s", number, "");
    // The cut at fourteen characters keeps the result and its NUL within the caller's 15 bytes.
    std::snprintf(asset, 15, "%.14s", formed);
}

bool cca_browse_by_number(int handle, char* asset) {
    // The code is formed before the browse because asset_browse takes its start key straight from
    // this buffer. A typed "42" would not sort beside the stored "0000000042".
    cca_asset_number_form(asset);
    return asset_browse(handle, asset, 1);
}

bool cca_browse_by_alpha(int handle, char* asset) { return asset_browse(handle, asset, 2); }

int cca_asset_enquiry(int handle, char* asset) {
    const app_context_scope app("ca", "asset_enquiry", 10);
    const int choice = pcselbrw({"browse_assetno", "browse_alpha"});
    // The menu answers 2 for its first entry and 3 for its second, which become the results 1 and
    // 2. Leaving the menu or the chosen browse without F9 gives 0 in either case.
    if (choice == 2) return cca_browse_by_number(handle, asset) ? 1 : 0;
    if (choice == 3) return cca_browse_by_alpha(handle, asset) ? 2 : 0;
    return 0;
}

bool cca_category_browse(int handle, char* category) {
    if (handle < 0) return false;
    const app_context_scope app("ca", "cat_entry", 10);
    // The row is read as plain bytes: category at 0 for 3, description at 3 for 21, type at 24.
    // The offsets below must move together if one width changes.
    char row[66] = {};
    brformat(1, fmsg("key"), BR_TEXT, 3, 0);
    brformat(2, fmsg("desc"), BR_TEXT, 21, 3);
    brformat(3, fmsg("type"), BR_TEXT, 3, 24);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.3s", category);
    browse(3, handle, key, 4, 1, row, static_cast<int>(sizeof row));
    if (gotkey != 9) return false;
    // No NUL separates the category from the description in the row, so the precision of 3 is what
    // ends the copy.
    std::snprintf(category, 4, "%.3s", row);
    return true;
}

void cca_totals_clear(cca_totals_record& r) { r = cca_totals_record{}; }

void cca_totals_new(cca_totals_record& r, char mark, const char* format, int last_level, int layout) {
    // Clearing comes first, so this must be called before cca_totals_fill; called afterwards it
    // would wipe the amounts. The clear also supplies the NUL behind the one-character mark.
    cca_totals_clear(r);
    r.mark[0] = mark;
    put(r.format, format);
    r.last_level = last_level;
    r.layout = layout;
}

void cca_totals_fill(cca_totals_record& r, const char* code, const char* sort_text, const char* analysis_key,
                     double period_count, const double (&amounts)[7], int level) {
    // Format, mark, layout and last_level are left alone, so a record set up once by
    // cca_totals_new can be filled again for line after line.
    put(r.analysis_code, code);
    put(r.sort_text, sort_text);
    // The grand totals name no analysis key.
    if (level != 11) put(r.analysis_key, analysis_key);
    r.period_count = period_count;
    for (int i = 0; i < 7; ++i) r.amounts[i] = amounts[i];
    r.level = level;
}

void cca_print_totals(const cca_totals_record& r) {
    if (rtrim(field_text(r.analysis_code, sizeof r.analysis_code)).empty()) {
        printtxt("blank_line");
        return;
    }
    // No layout fills more than seven columns. The others stay empty strings and are still passed
    // to the form, so each of its eight amount fields gets a value.
    std::string columns[8];
    // The record's amount format gives the decimals ("%20.2f"); it is
    // never itself the format of the print.
    int decimals = 2;
    const std::string format(rtrim(field_text(r.format, sizeof r.format)));
    // Needs at least one character behind the dot. For "%20.2f" atoi starts at "2f" and gives 2; a
    // format without a dot or with decimals above 9 keeps the default of 2.
    if (const size_t dot = format.find('.'); dot != std::string::npos && dot + 2 < format.size() + 1) {
        const int d = std::atoi(format.c_str() + dot + 1);
        if (d >= 0 && d <= 9) decimals = d;
    }
    const auto amount = [&](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%14.*f", decimals, v);
        return std::string(buf).substr(0, 14);
    };
    char period[16];
    std::snprintf(period, sizeof period, "%5.0f", r.period_count);
    std::string period_text;
    int count = 0;
    // The layout decides how many amounts are taken from the front of the array and whether the
    // period count is shown. Layout 3, for instance, prints amounts 1 to 3 with the period count;
    // an unknown layout prints the line without amounts.
    switch (r.layout) {
    case 1: count = 4; break;
    case 2: count = 4; period_text = period; break;
    case 3: count = 3; period_text = period; break;
    case 4: count = 6; break;
    case 5: count = 7; break;
    default: count = 0;
    }
    for (int i = 0; i < count; ++i) columns[i] = amount(r.amounts[i]);
    if (r.level == 11) {
        printtxt("blank_line");
        printtxt("blank_line");
        std::vector<print_pair> fields = {{"grand_totals_period", period_text}};
        for (int i = 0; i < 8; ++i) fields.push_back({"grand_total" + std::to_string(i + 1), columns[i]});
        printfld_list("grand_total", fields);
    } else {
        std::vector<print_pair> fields = {{"anal_key", std::string(field_text(r.analysis_key, sizeof r.analysis_key))},
                                          {"sort_tot", std::string(field_text(r.sort_text, sizeof r.sort_text))},
                                          {"totals_period", period_text}};
        for (int i = 0; i < 8; ++i) fields.push_back({"total" + std::to_string(i + 1), columns[i]});
        // The line whose level equals last_level is set off by one more blank line before it.
        if (r.level == r.last_level) printtxt("blank_line");
        printfld_list("sort_seq_total", fields);
    }
    printtxt("blank_line");
    printtxt("blank_line");
}

void cca_header_clear(cca_header_record& r) { r = cca_header_record{}; }

void cca_header_new(cca_header_record& r, int new_page) {
    cca_header_clear(r);
    r.new_page = new_page;
}

void cca_header_fill(cca_header_record& r, const char* code, const char* text, const char* name, int count,
                     int level) {
    // The arguments come as code, text, name while the record declares name before text. Both are
    // plain strings of different field sizes, so a swap would compile and cut the texts at the
    // wrong width.
    put(r.code, code);
    put(r.text, text);
    put(r.name, name);
    r.count = count;
    r.level = level;
}

void cca_print_header(const cca_header_record& r) {
    // A header without a code prints nothing at all, whereas a totals record without one prints a
    // blank line.
    if (rtrim(field_text(r.code, sizeof r.code)).empty()) return;
    // Level 2 gives ten blanks. Level 0 and levels from 8 upwards start at the margin.
    const int indent = r.level > 0 && r.level < 8 ? 5 * r.level : 0;
    const std::string text = std::string(static_cast<size_t>(indent), ' ') +
                             std::string(rtrim(field_text(r.text, sizeof r.text))) + " " +
                             std::string(rtrim(field_text(r.name, sizeof r.name)));
    const std::vector<print_pair> fields = {{"header_text", text.substr(0, 35)}};
    // The new page and its sub-header must come before the header line, which then stands first
    // beneath them. With a count of 0 the header stays on the current page.
    if (r.level == 0 && r.new_page == -1 && r.count != 0) {
        printpg();
        printtxt("blank_line");
        printtxt("sub_header");
    }
    printfld_list("sort_header", fields);
}

void cca_tick_show(int& opened, const char* message) {
    const app_context_scope app("ca", "cca_dep_calc", 10);
    if (!opened) {
        // opened stays 0 when the form cannot be had, so the next call tries again and the
        // calculation goes on without a display.
        if (openform("tick_form") < 0) return;
        putfield("tick_form", "tick_msg", fmsg("tick_msg"));
        opened = 1;
    }
    putfield("tick_form", "mess", message ? message : "");
    flushscr();
}

void cca_tick_close(int& opened) {
    if (!opened) return;
    const app_context_scope app("ca", "cca_dep_calc", 10);
    closform("tick_form");
    // Setting the flag back makes a second close do nothing and lets a later cca_tick_show open
    // the form anew.
    opened = 0;
}

void cca_run_log(int stage, const char* title, int report_type, const char* sort_sequence, const char* summary,
                 const char* background, const char* print_zeroes, const char* consolidate,
                 const char* selection_start, const char* selection_end) {
    const app_context_scope app("ca", "cca_dep_calc", 10);
    const auto given = [](const char* v) { return v && !rtrim(std::string_view(v)).empty(); };
    // Building a std::string from a null pointer is undefined, so null options become empty text
    // here.
    const auto text = [](const char* v) { return std::string(v ? v : ""); };
    // Each call opens the system log and closes it again, so nothing stays open between the two
    // stages while the report runs.
    sysopen();
    useprint("system_log", SYSTEM_LOG);
    if (stage == 1) {
        std::vector<print_pair> fields = {{"date", std::string(sysdate, 8)},
                                          {"time", std::string(systime, 8)},
                                          {"title", text(title).substr(0, 20)}};
        // A report_type other than -1 or 0 leaves the type out of the entry.
        if (report_type == -1 || report_type == 0) {
            fields.push_back({"report_type_text", fmsg("report_type_text")});
            fields.push_back({report_type == -1 ? "ytd_report" : "period_report",
                              fmsg(report_type == -1 ? "ytd_report" : "period_report")});
        }
        const struct {
            const char* label;
            const char* field;
            const char* value;
        } options[] = {{"print_zeroes_text", "print_zeroes", print_zeroes},
                       {"consolidate_text", "consolidate", consolidate},
                       {"sort_seq_text", "sort_sequence", sort_sequence},
                       {"summary_text", "summary", summary}};
        // A caption is printed only together with its value, so a blank option leaves no lone
        // caption behind.
        for (const auto& o : options)
            if (given(o.value)) {
                fields.push_back({o.label, fmsg(o.label)});
                fields.push_back({o.field, text(o.value).substr(0, 50)});
            }
        fields.push_back({"background_text", fmsg("background_text")});
        fields.push_back({"background", text(background).substr(0, 1)});
        // One bound is enough to print the selection; the other then appears as an empty text.
        if (given(selection_start) || given(selection_end)) {
            fields.push_back({"selection_text", fmsg("selection_text")});
            fields.push_back({"from", fmsg("from")});
            fields.push_back({"selection_start", text(selection_start)});
            fields.push_back({"to", fmsg("to")});
            fields.push_back({"selection_end", text(selection_end)});
        }
        printfld_list("sys_log_body", fields);
    } else if (stage == 2) {
        printfld("sys_log_end", "end_date", std::string(sysdate, 8), "end_time", std::string(systime, 8), "title2",
                 text(title).substr(0, 20));
    }
    endprint("system_log");
    sysclose();
}

int cca_progress(const char* m1, const char* m2, const char* m3, const char* m4, const char* m5, const char* m6) {
    const app_context_scope app("ca", "cca_dep_calc", 10);
    // Without the form the answer is the same as F1, so a caller need not tell the two apart.
    if (openform("progress") < 0) return 1;
    putfield("progress", "fkeys", fmsg("f1_continue") + "  " + fmsg("f9_continue"));
    const char* lines[6] = {m1, m2, m3, m4, m5, m6};
    // The form's lines count from 1, the array from 0. A null line is written as empty text.
    for (int i = 0; i < 6; ++i) putarray("progress", "progress_msg", i + 1, lines[i] ? lines[i] : "");
    allowkey({1, 9});
    int key = 0;
    do key = getkey();
    while (key != 1 && key != 9);
    putfield("progress", "fkeys", "");
    closform("progress");
    return key;
}

// Unlike the tick, no flag records that the form is open, so the caller pairs this with
// cca_report_notice_close.
void cca_report_notice(const char* text) {
    const app_context_scope app("ca", "cca_dep_calc", 10);
    if (openform("creating_report") < 0) return;
    putfield("creating_report", "notice", fmsg("creating_report", text ? text : ""));
    flushscr();
}

void cca_report_notice_close() {
    const app_context_scope app("ca", "cca_dep_calc", 10);
    closform("creating_report");
}
