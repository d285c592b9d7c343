// vstr_opshippr: the range screen of the ship-note run, its checks, the
// ship-number check and the page-definition prompt before the run.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/shipping/ship_details.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/picking/order_ranges.h"
#include "sales/ship_note_run/ship_note_run.h"

namespace {

// Takes a clerk from the range screen through its checks to one print run. vstr_opshippr holds a
// single range_answers record for the whole loop: bind_fields ties the form to it, the checks read
// it, and a refusal sends the loop round with the answers still in place. Once the ranges pass,
// opshippr_shipno_check and then page_definition_prompt fill the print settings, and both must
// succeed before opshippr_print_run gets them. The department goes into those settings, while the
// other answers travel as ranges.
constexpr const char* FORM = "batch";
constexpr const char* VERSION = "Z9/1.1";

bool blank(const char* text) { return !text || trim(text).empty(); }

// A lower bound above a non-blank upper bound.
bool reversed(const char* from, const char* to) { return !blank(to) && _scomp(from, to) > 0; }

// What the range screen collected.
struct range_answers {
    // Two characters and the terminator. The form writes straight into these arrays, so an array
    // and its picture in bind_fields must change together: "S10", for instance, goes with the 11
    // bytes of order_from.
    char department[3] = "";
    opshippr_ranges ranges;
    tplan_ranges tplan;
};

// Binds the fields of the range form in the order of the form's table:
// department, site, order numbers, alpha and status ranges (when in use),
// the transport-planning ranges and the load sort (when installed).
void bind_fields(range_answers& a, bool tplan_on) {
    opshippr_ranges& r = a.ranges;
    // Numbers are handed out consecutively, so they shift with the optional groups:
    // carrier_range_from is field 9 when the alpha and status fields are bound and field 5 when
    // they are not. Code that restarts the form therefore looks a field up by name with
    // getfieldno.
    int n = 0;
    usefield(++n, "ship_dept", 0, a.department, "U2");
    usefield(++n, "ship_site", 0, r.site, "U2");
    usefield(++n, "from_no", 0, r.order_from, "S10");
    usefield(++n, "to_no", 0, r.order_to, "S10");
    if (r.alpha_status) {
        usefield(++n, "from_alpha", 0, r.alpha_from, "S8");
        usefield(++n, "to_alpha", 0, r.alpha_to, "S8");
        usefield(++n, "from_status", 0, r.status_from, "N1");
        usefield(++n, "to_status", 0, r.status_to, "N1");
    }
    if (tplan_on) {
        usefield(++n, "carrier_range_from", 0, r.carrier_from, "S3");
        usefield(++n, "carrier_range_to", 0, r.carrier_to, "S3");
        usefield(++n, "del_range_from", 0, r.delivery_from, "S3");
        usefield(++n, "del_range_to", 0, r.delivery_to, "S3");
        usefield(++n, "batch_range_from", 0, a.tplan.batch_from, "S8");
        usefield(++n, "batch_range_to", 0, a.tplan.batch_to, "S8");
        usefield(++n, "load_range_from", 0, a.tplan.load_from, "S8");
        usefield(++n, "load_range_to", 0, a.tplan.load_to, "S8");
        usefield(++n, "sort_by_load", 0, r.sort_by_load, "Y1");
    }
}

// The prompt texts of the optional ranges.
void show_prompts(const range_answers& a, bool tplan_on, char option) {
    if (option == 'R') putfield(FORM, "reprint_msg", fmsg("ship_reprint"));
    if (a.ranges.alpha_status) {
        putfield(FORM, "alpha_range_prompt", fmsg("shippr_alpha_prompt"));
        putfield(FORM, "status_range_prompt", fmsg("shippr_status_prompt"));
    }
    if (tplan_on) {
        putfield(FORM, "sort_by_load_prompt", fmsg("tp_sort_by_load"));
        putfield(FORM, "load_range_prompt", fmsg("tp_load_rnge_prpt"));
        putfield(FORM, "batch_range_prompt", fmsg("tp_batch_rnge_prpt"));
        putfield(FORM, "del_range_prompt", fmsg("tp_del_meth_prpt"));
        putfield(FORM, "carrier_range_prompt", fmsg("tp_carrier_rnge_prpt"));
    }
}

// The checks of the transport-planning ranges on F9: the carrier and
// delivery-method codes, then each range's order. 0 when they pass, else
// the field number from which the form is read again (after the pop-up).
int transport_refusal(const range_answers& a) {
    const opshippr_ranges& r = a.ranges;
    const struct {
        const char* type;
        const char* code;
        const char* field;
    } codes[] = {{"003", r.carrier_from, "carrier_range_from"},
                 {"003", r.carrier_to, "carrier_range_to"},
                 {"002", r.delivery_from, "del_range_from"},
                 {"002", r.delivery_to, "del_range_to"}};
    // The first code refused ends the check, so the table order decides which field the clerk
    // returns to. Blank answers are passed to narr_code_check as well.
    for (const auto& c : codes)
        if (!narr_code_check(c.type, c.code, 1, 1)) return getfieldno(c.field);
    const struct {
        const char* from;
        const char* to;
        const char* field;
    } ranges[] = {{r.carrier_from, r.carrier_to, "carrier_range_from"},
                  {r.delivery_from, r.delivery_to, "del_range_from"},
                  {a.tplan.batch_from, a.tplan.batch_to, "batch_range_from"},
                  {a.tplan.load_from, a.tplan.load_to, "load_range_from"}};
    for (const auto& range : ranges) {
        // A blank upper bound leaves the range open and passes. Carriers ZZ to AA are refused, and
        // the clerk goes back to the lower bound of that pair.
        if (!reversed(range.from, range.to)) continue;
        fpopmsg("tp_start_before_end_range");
        return getfieldno(range.field);
    }
    // Field numbers start at 1, so 0 cannot be mistaken for a field.
    return 0;
}

// The page-definition prompt of a ship note with the settings of the run:
// true when the clerk accepted it.
bool page_definition_prompt(ship_print_settings& s, const char* multi_company) {
    // Company and page definition are edited in local copies and reach the settings only on
    // acceptance. The next ship form is passed by address instead, so a change to it is not undone
    // here when the prompt is left.
    char company[9] = {};
    std::snprintf(company, sizeof company, "%.1s", s.company);
    char pages[31] = {};
    std::snprintf(pages, sizeof pages, "%.30s", s.page_definition);
    // The -1 set at the start of the program, labels in use but not yet answered, enters the
    // prompt as true.
    bool address = s.address_labels != 0;
    const int key = ship_pagedef_prompt(1, multi_company, company, pages, s.product_labels, s.consignment_labels,
                                        &address, &s.next_ship_form, OPDPRINT_SHIP_NOTE);
    // Key 0 counts as acceptance just as F9 does; any other key leaves the copied-back settings as
    // they were.
    if (key != 9 && key != 0) return false;
    std::snprintf(s.company, sizeof s.company, "%.1s", company);
    std::snprintf(s.page_definition, sizeof s.page_definition, "%s", pages);
    // Turns -1 into the clerk's 1 or 0. A setting of 0, labels not in use, stays 0 whatever the
    // prompt left in address.
    if (s.address_labels) s.address_labels = address ? 1 : 0;
    return true;
}

}  // namespace

bool opshippr_shipno_check(char* page_definition, const char* department, double* next_form) {
    const char* pages = syskey_get("OPTECHPAGE", "");
    // Written before the ship-number check, so the caller's page definition is replaced even when
    // the answer is false. The buffer must hold 32 bytes.
    std::snprintf(page_definition, 32, "%s", pages ? std::string(rtrim(pages)).c_str() : "");
    char name[16] = {};
    // Department "01" gives LASTSHNO01; a blank one gives plain LASTSHNO.
    std::snprintf(name, sizeof name, "LASTSHNO%.2s", department ? department : "");
    if (!syskey_exists(name)) {
        fpopmsg("shipno_missing", department ? department : "");
        return false;
    }
    if (syskey_yes("ST_INSTAL", "")) return shipform_read(department ? department : "", next_form);
    *next_form = -1;
    return true;
}

int vstr_opshippr(program_params params) {
    setapp("op", "op_pick_list", 0);
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    // Only the first character counts and case matters: "p" and an empty parameter are both
    // refused, before the form is opened.
    const char option = params[0][0];
    if (option != 'P' && option != 'R') aborterr(fmsg("invalid_option", params[0]));
    const char* multi = syskey_get("SLMULTCOMP", "00");
    char multi_company[5] = {};
    std::snprintf(multi_company, sizeof multi_company, "%.4s", multi ? multi : "");
    const bool labels = syskey_yes("OPLABELS", "") != 0;
    blkscn();
    openform(FORM);
    header(fmsg("shippr_title"), VERSION);
    const bool tplan_on = using_da0746_da0820() != 0;
    range_answers a;
    // bind_fields binds these four fields as a group, so one missing from the form turns off both
    // the alpha and the status range.
    a.ranges.alpha_status = using_da0614() && field_enquiry_ok(FORM, "from_alpha") &&
                            field_enquiry_ok(FORM, "to_alpha") && field_enquiry_ok(FORM, "from_status") &&
                            field_enquiry_ok(FORM, "to_status");
    ship_print_settings settings{};
    settings.address_labels = labels ? -1 : 0;
    settings.next_ship_form = -1;
    int start = 1;
    for (;;) {
        show_prompts(a, tplan_on, option);
        bind_fields(a, tplan_on);
        setkeys({{1, 1}, {9, 2}});
        fkeys(fnkey_prompt({"1", "f9_accept"}));
        int key = enewget(start, 0);
        // A restart field holds for one read only; the checks below set it again when they refuse.
        start = 1;
        if (key == 1) break;
        opshippr_ranges& r = a.ranges;
        // Runs on every key except F1, not just on F9. Clearing key stops an F9 from going on to
        // print, but the alpha check below still runs: with orders B to A and alpha M to C both
        // pop-ups appear, and the form restarts at from_alpha.
        if (reversed(r.order_from, r.order_to)) {
            fpopmsg("invalid_range");
            key = 0;
            start = getfieldno("from_no");
        }
        // Waits for F9, and is skipped when the order check has cleared it. A refusal goes round
        // at once, before the alpha check.
        if (key == 9 && tplan_on) {
            const int refused = transport_refusal(a);
            if (refused) {
                start = refused;
                continue;
            }
        }
        if (r.alpha_status && !blank(r.alpha_from) && reversed(r.alpha_from, r.alpha_to)) {
            fpopmsg("invalid_alpha_range");
            key = 0;
            start = getfieldno("from_alpha");
        }
        if (key != 9) continue;
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "%s", a.department);
        // Repeated on each accepted pass, so the next ship form is set afresh after a
        // page-definition prompt that was left. Either refusal here returns to the first field of
        // the range screen.
        if (!opshippr_shipno_check(settings.page_definition, a.department, &settings.next_ship_form)) continue;
        if (!page_definition_prompt(settings, multi_company)) continue;
        const int printed = opshippr_print_run(a.ranges, &settings, option, a.tplan);
        // The run's end stays until the clerk has read what it did.
        putfield(FORM, "run_end",
                 printed > 0 ? fmsg("ship_notes_printed", std::to_string(printed)) : fmsg("ship_notes_none"));
        flushscr();
        run_end_read(fmsg("ship_f9_continue"));
        break;
    }
    // Reached both by F1 and after a run, so leaving without printing also ends with status 0.
    close_all_tables();
    finish(0);
}
