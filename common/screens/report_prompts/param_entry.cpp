// The prompt screens of report parameters: the report's own form or the
// default form "parameter_entry", the pick list of valid values, and the
// test of all values before they are accepted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/report_prompts/param_internal.h"
#include "common/screens/report_prompts/report_prompts.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"

using namespace qmx_detail;

namespace {

// What one pass over the fields led to. The form loops end with 0 on accepted and with 1 on left;
// on again they set up the fields once more and read from the field that read_pass chose.
enum class outcome { accepted, left, again };

// The field name of a parameter on a report's own form.
std::string user_field_name(const char* name) {
    // "_param_from" becomes "from". At most one prefix is dropped, and a null name gives an empty
    // one.
    std::string n = name ? name : "";
    for (const char* prefix : {"_param_", "_hci_"})
        if (n.rfind(prefix, 0) == 0) return n.substr(std::strlen(prefix));
    return n;
}

// Each format is 80 wide, as value holds 80 characters and a terminator. Dates, times and
// durations are typed as plain text here.
const char* user_format(char type) {
    switch (type) {
        case 'F': return "N80.";
        case 'I': return "N80";
        case 'M': return "M80.";
        default: return "S80";
    }
}

// The test of a value by its type: on the default form every type with a
// test, on a report's form the time and the duration only. -1 passes;
// 0 after the pop-up of the fault.
int value_test(qmx_param& p, bool default_form) {
    // Only trailing blanks are dropped, so a leading blank makes the time fail. An empty time
    // fails too, since it has neither 5 nor 8 characters.
    if (p.type == 'T') return qmx_check_time(std::string(rtrim(field_text(p.value))).c_str());
    if (p.type == 'E') return qmx_check_duration(p.value);
    if (!default_form) return -1;
    const msg_section_scope section;
    const std::string value(trim(field_text(p.value)));
    double number = 0;
    switch (p.type) {
        case 'D':
            // A result of 0 passes. qmx_date_normalise later writes a date only for results above
            // 0, and the blank it leaves becomes "1/1/1800".
            if (valdat(value) < 0) {
                fpopmsg("invalid_date", value);
                return 0;
            }
            return -1;
        case 'F':
        case 'M':
            if (numchk(value, 9, &number) != 0) {
                fpopmsg("invalid_float", value);
                return 0;
            }
            return -1;
        case 'I': {
            std::string whole = value;
            // "12." is taken as 12. The shortened text goes back into the parameter before the
            // number test, so the field shows it even when that test then fails.
            if (!whole.empty() && whole.back() == '.') {
                whole.pop_back();
                field_set(p.value, whole);
            }
            if (numchk(whole, 0, &number) != 0) {
                fpopmsg("invalid_integer", value);
                return 0;
            }
            return -1;
        }
        default:
            return -1;
    }
}

// Tests every value in order; the index of the first that fails, or -1.
int check_all(int count, qmx_param* params, bool default_form) {
    for (int i = 0; i < count; ++i) {
        qmx_param& p = params[i];
        // A pass is -1 and counts as true; only 0 is a failure, and its pop-up has been shown by
        // then.
        if (!value_test(p, default_form)) return i;
        if (p.valid_count <= 0 || !p.valid_values) continue;
        // Trailing blanks are ignored on both sides, while leading blanks and case count. An empty
        // value passes only if the list has a blank entry; null entries match nothing.
        const std::string value(rtrim(field_text(p.value)));
        bool found = false;
        for (int v = 0; v < p.valid_count && !found; ++v)
            found = p.valid_values[v] && value == rtrim(p.valid_values[v]);
        if (!found) {
            const msg_section_scope section;
            fpopmsg("bad_value", value);
            return i;
        }
    }
    return -1;
}

// The pick list of the valid values of p: F6 pages on (after the last
// page the first), F9 takes the value under the bar, F1 leaves p as it was.
void valids_menu(qmx_param& p) {
    if (p.valid_count <= 0 || !p.valid_values) return;
    app_context_scope app("rw", "rw_parameters", 10);
    if (openform("default_help") < 0) return;
    const std::string array = fmsg("help_array").substr(0, 20);
    int first = 1, last = 1;
    arraylim(array, &first, &last);
    // At least one row, so that the divisions by rows below cannot divide by zero.
    const int rows = last >= first ? last - first + 1 : 1;
    // Rounded up: 25 values on 10 rows give 24 / 10 + 1 = 3 pages, and 20 values give 2.
    const int pages = (p.valid_count - 1) / rows + 1;
    std::vector<std::string> shown(static_cast<size_t>(rows));
    for (int page = 0;;) {
        int on_page = 0;
        for (int r = 0; r < rows; ++r) {
            const int v = page * rows + r;
            // Rows past the last value are blanked, or the texts of the page before would stay on
            // them. With 25 values on 10 rows the third page has on_page 5, which also limits the
            // menu to the filled rows.
            shown[static_cast<size_t>(r)] = v < p.valid_count && p.valid_values[v] ? p.valid_values[v] : "";
            if (v < p.valid_count) ++on_page;
            usefield(r + 1, array, first + r, shown[static_cast<size_t>(r)].c_str(), "S80");
            putarray("default_help", array, first + r, shown[static_cast<size_t>(r)]);
        }
        fkeys(fmsg("fkeys_valids"));
        allowkey({1, 6, 9, 0});
        WRecordSourceLocation("MENU", "report_prompts", __LINE__);
        const int key = menu(on_page, 1, 0);
        if (key == 6) {
            page = (page + 1) % pages;
            continue;
        }
        // fieldnum counts from 1 and shown from 0. The text is cut to the 80 characters that value
        // can hold; a fieldnum outside the page leaves the parameter unchanged.
        if (key == 9 && fieldnum >= 1 && fieldnum <= on_page)
            field_set(p.value, std::string_view(shown[static_cast<size_t>(fieldnum - 1)]).substr(0, 80));
        break;
    }
    closform("default_help");
}

void show_numbers(const char* report_number, const char* batch_number) {
    const msg_section_scope section;
    if (report_number) putfield("", fmsg("param_report_no"), report_number);
    if (batch_number) putfield("", fmsg("param_batch_no"), batch_number);
}

// One pass of reading the fields from field start: the outcome, and in
// start the field to read from on the next pass.
outcome read_pass(int count, qmx_param* params, bool default_form, int& start) {
    allowkey({1, 2, 9, 0});
    WRecordSourceLocation("GETFIELD", "report_prompts", __LINE__);
    const int key = newget(start, 0);
    // F1 leaves before check_all, so nothing is tested and no fault pops up on the way out.
    if (key == 1) return outcome::left;
    // A fieldnum outside the parameters falls back to 1, which keeps params[at - 1] within the
    // array.
    const int at = fieldnum >= 1 && fieldnum <= count ? fieldnum : 1;
    if (key == 2) {
        valids_menu(params[at - 1]);
        start = at;
        return outcome::again;
    }
    // Every value is tested, not just the field the cursor was in. A failure at index 2 makes the
    // next pass start at field 3.
    const int failed = check_all(count, params, default_form);
    if (failed < 0) return outcome::accepted;
    start = failed + 1;
    return outcome::again;
}

int user_form(const char* form, int count, qmx_param* params, const char* report_number, const char* batch_number) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(user_field_name(params[i].name));
    if (openform(form) < 0) {
        // Under _testing the pop-up is left out, but the result is 1 either way, the same as
        // leaving with F1.
        if (!_testing) {
            const msg_section_scope section;
            fpopmsg("no_user_form", form);
        }
        return 1;
    }
    int start = 1;
    for (;;) {
        // The form and its fields are set up again on each pass, because the pick list behind F2
        // opens a form of its own and gives the same field numbers to its rows.
        useform(form);
        for (int i = 0; i < count; ++i)
            usefield(i + 1, names[static_cast<size_t>(i)], 0, field_ref(params[i].value), user_format(params[i].type));
        show_numbers(report_number, batch_number);
        {
            const msg_section_scope section;
            fkeys(fmsg("f1") + "  " + fmsg("f2") + "  " + fmsg("f9"));
        }
        // With false only times and durations are tested by type here; the lists of valid values
        // apply on both kinds of form. The fields start with what value already holds, as this
        // function does not load the defaults.
        const outcome o = read_pass(count, params, false, start);
        if (o == outcome::left) {
            closform(form);
            return 1;
        }
        if (o == outcome::accepted) break;
    }
    closform(form);
    return 0;
}

int default_form(int count, qmx_param* params, const char* report_number, const char* batch_number) {
    for (int i = 0; i < count; ++i) {
        qmx_param& p = params[i];
        // A default of "1d2h30m" is shown as "1d 2h 30m". An open upper bound, such as thirty 9s
        // for type 'I', is shown as a blank, and qmx_param_normalise turns a value still blank
        // into the bound.
        if (p.type == 'E' && p.default_value) qmx_duration_display(p.default_value, p.value, sizeof p.value);
        else if (open_bound(p.type, p.default_value)) field_set(p.value, "");
        else field_set(p.value, std::string_view(p.default_value ? p.default_value : "").substr(0, 80));
    }
    if (openform("parameter_entry") < 0) {
        if (!_testing) fpopmsg("no_default_form");
        return 1;
    }
    const std::string prompts = fmsg("prompt_array").substr(0, 20);
    const std::string values = fmsg("value_array").substr(0, 20);
    int first = 1, last = 1;
    arraylim(values, &first, &last);
    // The smaller of the parameter count and the rows of the form's array. With 12 parameters and
    // 10 rows the last two are neither shown nor tested; they keep the default set above and are
    // normalised with the others.
    const int shown = count < last - first + 1 ? count : last - first + 1;
    int start = 1;
    for (;;) {
        useform("parameter_entry");
        for (int i = 0; i < shown; ++i) {
            putarray("parameter_entry", prompts, first + i, params[i].prompt ? params[i].prompt : "");
            usefield(i + 1, values, first + i, field_ref(params[i].value), "S80");
        }
        show_numbers(report_number, batch_number);
        fkeys(fmsg("fkeys_parameters"));
        const outcome o = read_pass(shown, params, true, start);
        if (o == outcome::left) {
            closform("parameter_entry");
            return 1;
        }
        if (o == outcome::accepted) break;
    }
    closform("parameter_entry");
    return 0;
}

}  // namespace

int qmx_param_entry(const char* module, const char* application, int count, const char* form, qmx_param* params,
                    const char* report_number, const char* batch_number) {
    if (count <= 0 || !params) return 0;
    // An empty form name counts as none. Only a report's own form is looked up in the caller's
    // module and application; "parameter_entry" belongs to "rw"/"rw_parameters".
    const bool own = form && *form;
    app_context_scope app(own ? (module ? module : "") : "rw", own ? (application ? application : "") : "rw_parameters",
                          10);
    const int result = own ? user_form(form, count, params, report_number, batch_number)
                           : default_form(count, params, report_number, batch_number);
    // Only accepted values are normalised. After F1, or when the form did not open, they stay in
    // their typed or shown form.
    if (result == 0) qmx_param_normalise(count, params);
    return result;
}
