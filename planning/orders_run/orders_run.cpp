/*
 * Turns MRP recommendations into purchase orders, works orders and purchase requisitions, either
 * for a whole selection or for the one recommendation a caller hands over (a direct run).
 * mr_orders_run starts a fresh run state, reads and checks the company's settings, asks the
 * selection screen and has the chosen kinds raised; a full run first takes the planning lock and
 * the recommendations table. The state is shared with the code that raises the orders, which is
 * handed it by mr_run_state and counts, logs and stops through it. Tags noted on the way in a work
 * table let component requirements of raised works orders be erased at the end. A full run ends
 * the program through finish, while a direct run returns to its caller.
 */
#include "planning/orders_run/orders_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/screens/startup/programs.h"
#include "common/works_orders/alternatives/alternative_screens.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "common/works_orders/orders_print/orders_raised_print.h"
#include "planning/orders_run/orders_run_internal.h"
#include "planning/planning_locks/planning_locks.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "tables/works_bills.h"

namespace {

constexpr const char* MODULE = "mr";
constexpr const char* APPLICATION = "mr_mrp_orders";
// The log form: "sysform2" carries the answers of a run that may raise
// requisitions.
const char* log_form() { return mr_pq_status_wanted() ? "sysform2" : "sysform"; }
// A tag row is "MRP-", six characters of tag number and six blanks, 16 in all and the whole key.
// The two bytes behind it stay null.
constexpr int TAG_ROW = 18;
constexpr int TAG_KEY = 16;

// The one state of the run. mr_orders_run replaces it as a whole at its start, so counts and
// choices of an earlier direct run in the same process do not carry over.
mr_run run;

// The answers of the selection screen.
struct answers {
    // Each answer is a single character and its null; the cutoff date has eight. An empty answer
    // means that nothing was given yet, which is the test for taking the form's initial value.
    char purchase_works[2] = {};
    char purch_req[2] = {};
    char raise_works_orders[2] = {};
    char purchase_type[2] = {};
    char no_due_date[2] = {};
    char load_routes[2] = {};
    char load_bom_supers[2] = {};
    char load_route_supers[2] = {};
    char cutoff_date[9] = {};
    char order_date[2] = {};
    char background[2] = {};
};

// Drops the blanks at the end, so that a padded key value compares equal to a bare word such as
// "YES".
std::string text_of(std::string_view f) { return std::string(rtrim(f)); }

// Right-aligned in four places: 7 gives "   7". A count above 9999 is not cut, it only runs wider.
std::string count_text(int n) {
    char t[16];
    std::snprintf(t, sizeof t, "%4d", n);
    return t;
}

void read_settings() {
    const std::string stat(syskey_value("MRORDSTAT"));
    // Only the first letter counts, as a capital. A blank stands for no status, and mr_rec_skipped
    // compares the letter with 'H'.
    run.order_status = stat.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(stat[0])));
    const std::string buyer(rtrim(syskey_value("POBUYAUTH")));
    run.buyer_auth = buyer == "YES" ? 'Y' : buyer == "AUTO" ? 'A' : 'N';
    const std::string multi(rtrim(syskey_value("POMULTUNIT")));
    // BUY gives -1, MULTIPLE or YES gives 1 and anything else 0. check_settings asks for exactly
    // 1, so -1 and 0 fare the same there.
    run.po_multi_unit = multi == "BUY" ? -1 : (multi == "MULTIPLE" || multi == "YES") ? 1 : 0;
    run.po_pricing = syskey_value("POPRICING")[0] == 'P';
    run.po_print_no = text_of(syskey_value("POPRINTPO")) == "NO";
    run.nl_category = text_of(syskey_value("PONLCAT")) == "YES";
    run.value_decimals = syskey_int("STVALDEC", "00");
    run.qty_decimals = text_of(syskey_value("STQTYDEC"));
    if (run.qty_decimals.empty()) run.qty_decimals = "0";
    run.po_dir = text_of(syskey_value("POFILESDD"));
    // Empty or NEVER gives 0, no supersession; PROMPT gives 1, ask the clerk; any other word gives
    // 2, take the superseding one without asking.
    auto super_mode = [](const char* key) {
        const std::string v(rtrim(syskey_value(key)));
        return v.empty() || v == "NEVER" ? 0 : v == "PROMPT" ? 1 : 2;
    };
    // The setting and the working value are kept apart: selection_take starts from the setting and
    // puts the working value to 0 when the clerk answers n.
    run.bom_super = run.bom_super_setting = super_mode("BMSUPERLD");
    run.route_super = run.route_super_setting =
        text_of(syskey_value("WS_INSTAL")) == "YES" ? super_mode("WSSUPERLD") : 0;
}

// The description of an order type of MRP (narrative type "061"); false
// when the type is not on file.
bool mr_order_type_valid(const std::string& type, std::string& description) {
    char row[80] = {};
    // narr_code_read answers -1 for a type that is on file, so every other answer counts as not
    // valid. Read and description both use the first ten characters of the type.
    if (narr_code_read("061", type.substr(0, 10).c_str(), row) != -1) return false;
    description = std::string(rtrim(narr_code_desc("061", type.substr(0, 10).c_str()))).substr(0, 40);
    return true;
}

// Settings that make the run impossible end it before any screen.
void check_settings() {
    // In a full run this comes before the planning lock and the recommendations table are taken,
    // so the finish calls here leave nothing to release.
    if (using_da0569()) {
        for (const char* key : {"POTYPEMRP", "PQTYPEMRP"}) {
            const std::string type(rtrim(syskey_get(key, "01")));
            std::string description;
            // An empty type is accepted and stored with an empty description; only a type that was
            // given has to be on file.
            if (!type.empty() && !mr_order_type_valid(type, description)) {
                if (run.clerk) {
                    allowkey({1, 0});
                    poplist({fmsg("invalid_po_type", key, type), fmsg("list_1")});
                    allowkey({});
                } else {
                    printlog(fmsg("invalid_po_type", key, type));
                }
                finish(1);
            }
            if (std::strcmp(key, "POTYPEMRP") == 0) {
                run.po_type = type;
                run.po_type_description = description;
            } else {
                run.pq_type = type;
                run.pq_type_description = description;
            }
        }
    }
    if (mr_pq_status_wanted()) {
        const std::string rule(rtrim(syskey_value("POJUMPAUTH")));
        // A rule of "0" needs nothing loaded. For any other, the run cannot go on when
        // po_jump_auth_load answers 0.
        if (rule != "0" && po_jump_auth_load() == 0) {
            if (run.clerk) fpopmsg("invalid_POJUMPAUTH");
            else printlog(fmsg("invalid_POJUMPAUTH"));
            finish(1);
        }
    }
    // STPRODCONV goes only with a po_multi_unit of 1. With POMULTUNIT at BUY the value is -1, and
    // the run ends here.
    if (run.po_multi_unit != 1 && syskey_yes("STPRODCONV", "00")) {
        if (run.clerk) fpopmsg("STPRODCONV_incomp");
        else printlog(fmsg("STPRODCONV_incomp"));
        finish(1);
    }
}

// Opens the log, prints one section and closes it again, so the log is not held between blocks.
// errcode is kept over the printing, because callers may still have to report the error that led
// here.
void log_block(const char* section, const std::vector<print_pair>& fields) {
    errcode_kept kept;
    sysopen();
    useprint(log_form());
    printfld_list(section, fields);
    endprint(log_form());
    sysclose();
}

// Called once the answers have passed, so the log shows what the run goes by, including answers a
// run without a clerk took from the form.
void startlog(const answers& a) {
    gettime();
    log_block("start", {{"sysdate", sysdate},
                        {"start_time", systime},
                        {"purchases_works", a.purchase_works},
                        {"purchase_type", a.purchase_type},
                        {"raise_works_orders", a.raise_works_orders},
                        {"order_date", a.order_date},
                        {"background", a.background},
                        {"cutoff_date", a.cutoff_date},
                        {"load_routes", a.load_routes}});
}

void endlog() {
    gettime();
    std::vector<print_pair> counts = {{"end_time", systime},
                                      {"purchase_orders", count_text(run.po_created)},
                                      {"purchase_details", count_text(run.po_lines)},
                                      {"work_orders", count_text(run.wo_created)},
                                      {"work_details", count_text(run.wo_details)},
                                      {"errors", count_text(run.errors)}};
    // The same test picks the form in log_form, so these two fields are printed only on
    // "sysform2".
    if (mr_pq_status_wanted()) {
        counts.push_back({"requisitions", count_text(run.pq_created)});
        counts.push_back({"requisition_details", count_text(run.pq_lines)});
    }
    log_block("end", counts);
}

// strchr also finds the terminating null of the set. Without the first test an unanswered field
// would pass as one of the letters.
bool one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The four keys are taken to hold 22 characters and a null, hence 23. get_flds calls this before
// each choice, so nothing of a screen left half way stays behind.
void alternatives_clear() {
    run.bill_choice = run.route_choice = 0;
    for (char* k : {run.bill_code, run.alt_bill_key, run.route_code, run.alt_route_key}) std::memset(k, 0, 23);
}

// The bill and route of the works order the clerk raises with F8: a
// superseding bill taken or declined, the alternatives screens. false
// when a screen was left without a choice (the selection is read again).
bool alternatives_choose() {
    const mrmrpr_row& r = *run.given;
    char product[23];
    // Skips the first byte of the row and takes the 22 after it. This rests on the layout of
    // mrmrpr_row: a field moved there would give a wrong product.
    std::snprintf(product, sizeof product, "%-22.22s", reinterpret_cast<const char*>(&r) + 1);
    long day = r.rec_date;
    // The day that decides which supersession applies is the recommended date. With BMSUPERDAT at
    // START it is the start of the order: the release date if recommended dates are used and there
    // is one, otherwise today.
    if (run.bom_super != 0 && text_of(syskey_value("BMSUPERDAT")) == "START")
        day = run.order_date_recommended && r.release_date > 0 ? r.release_date : today();
    bmassh_row header{};
    bmaltx_row xref{};
    if (run.bom_super != 0 && bom_alt_lookup(product, &header, &xref, day)) {
        std::snprintf(run.bill_code, 23, "%-22.22s", xref.alternative);
        // In mode 1 F9 takes the superseding bill, and any other key clears its code so that the
        // alternatives screen below is asked instead. Mode 2 takes it without a question.
        if (run.bom_super == 1) {
            allowkey({1, 9, 0});
            const int key = poplist({fmsg("bom_superseded", text_of(product), text_of(run.bill_code)), fmsg("list_19")});
            allowkey({});
            if (key == 9) run.bill_choice = 'S';
            else std::memset(run.bill_code, 0, 23);
        } else {
            run.bill_choice = 'S';
        }
    }
    // A superseding bill settles the matter. Otherwise the clerk chooses, and 0 means the screen
    // was left: the key is cleared and the selection is asked again.
    if (run.bill_choice != 'S') {
        int is_assembly = 0;
        const int choice = bom_alt_maint(product, run.alt_bill_key, &is_assembly, &header, &xref, run.bill_code, 1);
        if (choice == 0) {
            std::memset(run.alt_bill_key, 0, 23);
            return false;
        }
        run.bill_choice = choice;
    }
    if (text_of(syskey_value("WS_INSTAL")) == "YES") {
        // A master bill brings the master's route with it.
        char given_route[23] = {};
        if (run.bill_choice == 'M') std::snprintf(given_route, sizeof given_route, "%-22.22s", run.alt_bill_key);
        const int choice =
            route_alt_lookup(product, run.alt_route_key, 8, day, run.route_super, run.route_code, given_route);
        // The bill choice may already be set when the route screen is left. It does no harm, since
        // get_flds clears all choices before it comes here again.
        if (choice == 0) {
            std::memset(run.alt_route_key, 0, 23);
            return false;
        }
        run.route_choice = choice;
    }
    return true;
}

// The selection screen while it is answered: what the company has
// installed, the field each refusal sends the clerk back to, and whether a
// run without a clerk has been refused its own answers.
struct selection_screen {
    answers& a;
    const mrmrpr_row* given = nullptr;
    bool po_installed = false;
    bool ws_installed = false;
    bool reqs = false;
    bool clerk = false;
    // Number of the field the cursor starts on, counted from 1. refuse moves it to the field at
    // fault.
    int start = 1;
    bool gave_up = false;
    bool refused_without_clerk = false;
    // Field numbers are handed out anew on each pass, because the fields offered depend on the
    // settings. 0 means not offered, and refuse then falls back to field 1.
    int f_works = 0, f_raise_works = 0, f_purchase_type = 0, f_due = 0, f_routes = 0;
    int f_bom_supers = 0, f_route_supers = 0, f_cutoff = 0, f_order = 0, f_background = 0;
};

// What the run raises: works orders, purchase orders or requisitions, or
// for one given order its kind.
void selection_bind_kind(selection_screen& sel, int& n) {
    // n is the next free field number and is carried on into selection_bind_options. Only a field
    // really offered uses one up, so the numbers have no gaps.
    sel.f_works = sel.f_raise_works = sel.f_purchase_type = 0;
    if (!run.direct && sel.reqs) {
        sel.f_raise_works = n;
        usefield(n++, "raise_works_orders", 0, sel.a.raise_works_orders, "Y1");
        sel.f_purchase_type = n;
        usefield(n++, "purchase_type", 0, sel.a.purchase_type, "L1");
    } else if (!run.direct) {
        if (sel.po_installed) {
            sel.f_works = n;
            usefield(n++, "purchase_works", 0, sel.a.purchase_works, "S1");
        } else {
            // Without purchasing there is nothing to choose: the answer is fixed at w and merely
            // shown, and takes no field number.
            std::snprintf(sel.a.purchase_works, sizeof sel.a.purchase_works, "w");
            if (run.clerk) putfield("", "purchase_works", "w");
        }
    } else {
        // For a given order the kind follows from its record. The one open question is whether a
        // purchase becomes an order or a requisition, and that only where requisitions are in use.
        std::snprintf(sel.a.purchase_works, sizeof sel.a.purchase_works, "%s", sel.given->rec_type == 'P' ? "p" : "w");
        if (sel.given->rec_type == 'P' && sel.reqs) {
            char initial[4] = {};
            // The form's initial value is taken only while there is no answer, so what the clerk
            // chose survives a second pass.
            if (sel.a.purch_req[0] == '\0' && getinitval("purch_req", initial) == 0)
                std::snprintf(sel.a.purch_req, sizeof sel.a.purch_req, "%.1s", initial);
            // purch_req borrows the place of purchase_works in f_works, so that a refusal of the
            // kind finds this field too.
            sel.f_works = n;
            usefield(n++, "purch_req", 0, sel.a.purch_req, "S1");
        } else if (sel.given->rec_type == 'P') {
            std::snprintf(sel.a.purch_req, sizeof sel.a.purch_req, "p");
            if (run.clerk) putfield("", "purch_req", "p");
        }
    }
}

// The run's options: due dates, routes, superseding bills and routes, the
// cutoff, the order date and whether it runs in the background.
void selection_bind_options(selection_screen& sel, int& n) {
    // In a full run with purchasing and routes installed but no requisitions and no supersession,
    // purchase_works is field 1, no_due_date 2, load_routes 3, cutoff_date 4, order_date 5 and
    // background 6.
    sel.f_due = n;
    usefield(n++, "no_due_date", 0, sel.a.no_due_date, "S1");
    sel.f_routes = 0;
    if (sel.ws_installed) {
        sel.f_routes = n;
        usefield(n++, "load_routes", 0, sel.a.load_routes, "S1");
    } else {
        // The fixed n is needed as well as shown: selection_options_pass refuses an empty answer.
        std::snprintf(sel.a.load_routes, sizeof sel.a.load_routes, "n");
        if (run.clerk) putfield("", "load_routes", "n");
    }
    // Superseding bills and routes are offered where works orders are
    // raised and a supersession mode is set.
    const bool works_asked = !run.direct || sel.given->rec_type != 'P';
    sel.f_bom_supers = sel.f_route_supers = 0;
    if (run.bom_super != 0 && works_asked) {
        sel.f_bom_supers = n;
        char initial[4] = {};
        if (sel.a.load_bom_supers[0] == '\0' && getinitval("load_bom_supers", initial) == 0)
            std::snprintf(sel.a.load_bom_supers, sizeof sel.a.load_bom_supers, "%.1s", initial);
        if (run.clerk) putfield("", "bom_supers", fmsg("load_bom_supers"));
        usefield(n++, "load_bom_supers", 0, sel.a.load_bom_supers, "S1");
    } else {
        // The n stands for a question that was not asked. It passes the check under project DA0492
        // and leaves supersession off there.
        std::snprintf(sel.a.load_bom_supers, sizeof sel.a.load_bom_supers, "n");
    }
    if (sel.ws_installed && run.route_super != 0 && works_asked) {
        sel.f_route_supers = n;
        char initial[4] = {};
        if (sel.a.load_route_supers[0] == '\0' && getinitval("load_route_supers", initial) == 0)
            std::snprintf(sel.a.load_route_supers, sizeof sel.a.load_route_supers, "%.1s", initial);
        if (run.clerk) putfield("", "route_supers", fmsg("load_route_supers"));
        usefield(n++, "load_route_supers", 0, sel.a.load_route_supers, "S1");
    } else {
        std::snprintf(sel.a.load_route_supers, sizeof sel.a.load_route_supers, "n");
    }
    sel.f_cutoff = n;
    usefield(n++, "cutoff_date", 0, sel.a.cutoff_date, "D8");
    sel.f_order = n;
    usefield(n++, "order_date", 0, sel.a.order_date, "S1");
    sel.f_background = n;
    usefield(n++, "background", 0, sel.a.background, "S1");
}

// The key that ended the screen: the clerk's, or 9 for a run without one,
// which takes the form's own answers.
int selection_ask(selection_screen& sel) {
    // F8, the choice of alternatives, is offered for a given order only.
    if (run.clerk) {
        if (run.direct) {
            allowkey({1, 8, 9, 0});
            fkeys(fmsg("list_189"));
        } else {
            allowkey({1, 9, 0});
            fkeys(fmsg("list_19"));
        }
    }
    int key = 9;
    sel.clerk = run.clerk;
    if (sel.clerk) {
        key = get(sel.start, 1);
        allowkey({});
    } else {
        // A run without a clerk takes the form's own answers; the start
        // line of the log shows them.
        for (auto [field, value, size] :
             {std::tuple{"purchase_works", sel.a.purchase_works, sizeof sel.a.purchase_works},
              {"purch_req", sel.a.purch_req, sizeof sel.a.purch_req},
              {"raise_works_orders", sel.a.raise_works_orders, sizeof sel.a.raise_works_orders},
              {"purchase_type", sel.a.purchase_type, sizeof sel.a.purchase_type},
              {"no_due_date", sel.a.no_due_date, sizeof sel.a.no_due_date},
              {"load_routes", sel.a.load_routes, sizeof sel.a.load_routes},
              {"cutoff_date", sel.a.cutoff_date, sizeof sel.a.cutoff_date},
              {"order_date", sel.a.order_date, sizeof sel.a.order_date},
              {"background", sel.a.background, sizeof sel.a.background}}) {
            // An answer already set stays, such as the w of a company without purchasing.
            // no_due_date is the exception and takes the form's value whatever it holds.
            if (!trim(value).empty() && std::strcmp(field, "no_due_date") != 0) continue;
            char initial[16] = {};
            // A blank initial value changes nothing. The copy is cut to the field: one character
            // for most, eight for the cutoff date.
            if (getinitval(field, initial) == 0 && !trim(initial).empty()) std::snprintf(value, size, "%s", initial);
        }
    }
    return key;
}

// A refused answer: told to the clerk, the cursor sent to field; a run
// without a clerk writes it to the run log and gives up.
void refuse(selection_screen& sel, const char* message, int field) {
    // Without a clerk nobody can correct the answer, so the flag makes get_flds give up rather
    // than ask again.
    if (!sel.clerk) {
        printlog(fmsg(message));
        sel.refused_without_clerk = true;
        return;
    }
    fpopmsg(message);
    sel.start = field > 0 ? field : 1;
}

// What to raise, from the kind answered. False when refused.
bool selection_kind_passes(selection_screen& sel) {
    // run.selection is a set of bits: 1 works orders, 2 purchase orders, 4 requisitions. Both
    // kinds give 3, from b on the plain screen or from Y and P on the one with requisitions.
    // raise_orders tests the same bits.
    const char pw = sel.a.purchase_works[0];
    if (run.direct && sel.given->rec_type == 'P') {
        const char pr = sel.a.purch_req[0];
        if (one_of(pr, "Pp")) {
            run.selection = 2;
        } else if (one_of(pr, "Rr") && sel.reqs) {
            run.selection = 4;
        } else {
            refuse(sel, "po_or_wo_invalid", sel.f_works);
            return false;
        }
    } else if (run.direct) {
        run.selection = 1;
    } else if (sel.reqs) {
        const char works = sel.a.raise_works_orders[0];
        if (one_of(works, "Yy")) {
            // Bits are added here, which is right only because get_flds sets the selection to 0
            // before each check.
            run.selection |= 1;
        } else if (!one_of(works, "Nn")) {
            refuse(sel, "wo_invalid", sel.f_raise_works);
            return false;
        }
        const char type = sel.a.purchase_type[0];
        if (one_of(type, "Pp")) {
            run.selection |= 2;
        } else if (one_of(type, "Rr")) {
            run.selection |= 4;
        } else if (!one_of(type, "Nn")) {
            refuse(sel, "po_invalid", sel.f_purchase_type);
            return false;
        }
        // N to both questions leaves no bit set, and such a run would have nothing to do.
        if (run.selection == 0) {
            refuse(sel, "must_raise_something", sel.f_raise_works);
            return false;
        }
    } else if (one_of(pw, "Pp")) {
        run.selection = 2;
    } else if (one_of(pw, "Ww")) {
        run.selection = 1;
    } else if (one_of(pw, "Bb")) {
        run.selection = 3;
    } else {
        refuse(sel, "po_or_wo_invalid", sel.f_works);
        return false;
    }
    return true;
}

// The options answered, with the cutoff's day into cutoff_day. False when
// refused.
bool selection_options_pass(selection_screen& sel, long& cutoff_day) {
    if (!one_of(sel.a.load_routes[0], "YyNn")) {
        refuse(sel, "load_routes_invalid", sel.f_routes);
        return false;
    }
    const std::string cutoff(trim(sel.a.cutoff_date));
    // A blank cutoff leaves the caller's 999999 in place, which stands for no cutoff.
    if (!cutoff.empty()) {
        cutoff_day = datchk(cutoff.c_str());
        // One test catches both faults: a date before today, and an invalid one, for which datchk
        // answers a negative number. Today itself is accepted.
        if (cutoff_day < today()) {
            refuse(sel, "cutoff_date_invalid", sel.f_cutoff);
            return false;
        }
    }
    if (!one_of(sel.a.order_date[0], "RrTt")) {
        refuse(sel, "order_date_invalid", sel.f_order);
        return false;
    }
    if (!one_of(sel.a.background[0], "YyNn")) {
        refuse(sel, "background_invalid", sel.f_background);
        return false;
    }
    // A blank answer counts as y; the answer is lower case only.
    if (sel.a.no_due_date[0] != '\0' && sel.a.no_due_date[0] != ' ' && !one_of(sel.a.no_due_date[0], "yn")) {
        refuse(sel, "due_date_invalid", sel.f_due);
        return false;
    }
    // The supersession answers matter with this project only, and are checked only where a mode is
    // set.
    if (using_project("DA0492", 0)) {
        if (run.bom_super != 0 && !one_of(sel.a.load_bom_supers[0], "YyNn")) {
            refuse(sel, "bom_super_invalid", sel.f_bom_supers);
            return false;
        }
        if (run.route_super != 0 && !one_of(sel.a.load_route_supers[0], "YyNn")) {
            refuse(sel, "route_super_invalid", sel.f_route_supers);
            return false;
        }
    }
    return true;
}

// The answers taken into the run.
void selection_take(selection_screen& sel, long cutoff_day) {
    // From here on the letters are compared in lower case only. no_due_date is not in the list,
    // since a capital does not pass its check.
    for (char* c : {sel.a.purchase_works, sel.a.load_routes, sel.a.order_date, sel.a.background})
        c[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(c[0])));
    // Only n lets recommendations without a due date through. The blank that mr_orders_run starts
    // with therefore rejects them, as y does.
    run.reject_zero_due = sel.a.no_due_date[0] != 'n';
    run.cutoff = cutoff_day;
    run.order_date_recommended = sel.a.order_date[0] == 'r';
    run.load_routes = sel.a.load_routes[0] == 'y';
    // Direct runs and runs without a clerk count as background whatever was answered. The tickover
    // form is not opened for them, and the progress functions rely on this flag to keep off it.
    run.background = run.direct || !run.clerk || sel.a.background[0] == 'y';
    // The answers to superseding bills and routes count with their
    // project only; n leaves the bill or route of the product as it is.
    run.bom_super = run.bom_super_setting;
    run.route_super = run.route_super_setting;
    if (using_project("DA0492", 0)) {
        if (one_of(sel.a.load_bom_supers[0], "Nn")) run.bom_super = 0;
        if (one_of(sel.a.load_route_supers[0], "Nn")) run.route_super = 0;
    }
}

// The selection screen: the key that ended it (1 leave, 9 run), with the
// run's selection and options set on 9.
int get_flds(answers& a) {
    // Besides the two keys it answers -1 when a run without a clerk was refused its answers. The
    // loop goes round until a key leaves, the answers pass or the run gives up.
    selection_screen sel{.a = a, .given = run.given};
    sel.po_installed = text_of(syskey_value("PO_INSTAL")) == "YES";
    sel.ws_installed = text_of(syskey_value("WS_INSTAL")) == "YES";
    for (;;) {
        // Tested before the screen is asked again: the same answers would be refused for ever.
        if (sel.gave_up) return -1;
        int n = 1;
        sel.reqs = mr_pq_status_wanted();
        selection_bind_kind(sel, n);
        selection_bind_options(sel, n);
        const int key = selection_ask(sel);
        if (key == 1) return 1;
        if (key != 8 && key != 9) {
            bell();
            continue;
        }
        run.selection = 0;
        sel.refused_without_clerk = false;
        long cutoff_day = 999999;
        // The options are not looked at once the kind is refused, so there is one message per pass
        // and the cursor stays with the first fault.
        const bool passed = selection_kind_passes(sel) && selection_options_pass(sel, cutoff_day);
        // A run without a clerk that was refused its answers gives up.
        sel.gave_up = sel.gave_up || sel.refused_without_clerk;
        if (!passed) continue;
        selection_take(sel, cutoff_day);
        alternatives_clear();
        // F8 runs a given works order like F9, but with the bill and route chosen first. A choice
        // completed answers 9, so the caller need not know of F8.
        if (key == 8 && run.direct && sel.given->rec_type != 'P' && using_project("DA0492", 0)) {
            if (!alternatives_choose()) continue;
            return 9;
        }
        // F8 where there are no alternatives to choose, for a purchase or without the project,
        // simply returns to the screen.
        if (key == 8) continue;
        return 9;
    }
}

// Answers a negative number when the work table cannot be created or opened; raise_orders then
// stops the run.
int open_tags() {
    if (wk_create(run.tags_path, sizeof run.tags_path, TAG_ROW, TAG_KEY) < 0) return -1;
    run.tags = dbi_open(run.tags_path, 1, 0, 1);
    return run.tags;
}

// The tag table lives from open_tags to here, across the run's screens.
void close_tags() {
    // Closed before it is removed. Handle and path are then reset, so a second call does nothing.
    if (run.tags >= 0) {
        dbi_close(run.tags, 0);
        run.tags = -1;
    }
    if (run.tags_path[0]) wk_remove(run.tags_path);
    run.tags_path[0] = '\0';
}

// Asks only whether the tag is there, so no row is read into a buffer. The reference must have the
// form mr_tag_record writes: tag 000123 is "MRP-000123" and six blanks.
bool tag_raised(const char* reference) {
    if (run.tags < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-16.16s", reference);
    return dbi_read(run.tags, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// Component requirements of planned works orders raised in this run go:
// works order creation explodes the bill itself.
void tidy_mrp() {
    const int h = run.recommendations;
    char key[RECORD_KEY_MAX + 1] = {};
    // An R followed by blanks sorts ahead of the keys of type R, so the walk starts at the first
    // of them and ends at the first row of another type.
    std::snprintf(key, sizeof key, "%-35.35s", "R");
    mrmrpr_row r{};
    int status = mr_rec_next(h, key, true, r);
    while (status >= 0 && r.rec_type == 'R') {
        // The key is noted before the row may be erased. mr_rec_next goes on behind it even when
        // the row is gone.
        const std::string at = mr_rec_key(r);
        if (r.action == 'N' && tag_raised(std::string(r.works_ref, 16).c_str())) {
            // Each erase is its own transaction, committed only when the row was locked and
            // erased. One that fails leaves its row in place, and the walk goes on.
            dbi_transaction erase;
            std::snprintf(key, sizeof key, "%s", at.c_str());
            mrmrpr_row locked{};
            if (dbi_read_wait(h, DBI_EQUAL, key, 1, &locked, sizeof locked, 60000) >= 0 && AErase(h) >= 0)
                erase.commit();
            dbi_unlock(h, 0);
        }
        std::snprintf(key, sizeof key, "%s", at.c_str());
        status = mr_rec_next(h, key, false, r);
    }
}

void results_screen() {
    // Matches the open in raise_orders, which happens under the same condition as this screen.
    closform("tickover");
    // Rejected requisition recommendations have their own count and do
    // not make the run one with errors.
    const bool errors = run.po_rejected + run.wo_rejected > 0;
    const bool reqs = mr_pq_status_wanted();
    const char* form = reqs ? "results2" : "results";
    openform(form);
    putfield(form, "message", fmsg(errors ? "errors_on_run" : "no_errors_on_run"), "raised_po",
             count_text(run.po_created), "raised_wo", count_text(run.wo_created), "invalid_po",
             count_text(run.po_rejected), "invalid_wo", count_text(run.wo_rejected));
    if (reqs) putfield(form, "raised_pq", count_text(run.pq_created), "invalid_pq", count_text(run.pq_rejected));
    allowkey({1, 0});
    fkeys(fmsg("list_1"));
    getkey();
    allowkey({});
    closform(form);
}

void release_lock() {
    // A direct run never took the planning lock, so it must not release it.
    if (!run.direct) mr_lock("UNLOCK", MODULE, APPLICATION);
}

int raise_orders(answers& a) {
    // The form of a direct run stays open here; mr_orders_run clears and closes it after the order
    // is raised.
    if (!run.direct) closform(mr_pq_status_wanted() ? "main_requisitions" : "main");
    if (!run.background && !run.direct) {
        openform("tickover");
        flushscr();
    }
    startlog(a);
    // Only a full run prints the orders raised. print_open tells mr_orders_run that there is a
    // print to close.
    if (!run.direct) {
        run.spool_status = mr_orders_print_open(&run.spool, APPLICATION);
        run.print_open = true;
    }
    // This does not leave the function. It sets run.stopped, so the three steps below are passed
    // over while the end of the log is still written.
    if (open_tags() < 0) mr_abort_program(fmsg("tags_not_made", errcode));
    int result = 0;
    // stopped is tested before every step, because the one before may have aborted the run. A
    // direct run has exactly one of the three bits set, so result comes from a single call.
    if (!run.stopped && (run.selection & 2)) {
        if (run.direct) result = mr_direct_purch_ord();
        else mr_purchase_orders();
    }
    if (!run.stopped && (run.selection & 1)) {
        if (run.direct) result = mr_direct_works_ord();
        else mr_works_orders();
    }
    if (!run.stopped && (run.selection & 4)) {
        if (run.direct) result = mr_direct_purch_reqs();
        else mr_purch_reqs();
    }
    // Needs the tag table and so comes before close_tags. Without a tag recorded no requirement
    // can match, and the walk is saved.
    if (run.tags_recorded > 0) tidy_mrp();
    close_tags();
    endlog();
    if (!run.background && !run.direct) results_screen();
    return result;
}

}  // namespace

mr_run& mr_run_state() { return run; }

namespace {

// Whether requisitions are raised is the open company's: a company opened
// anew answers from its own keys.
int wanted = -1;
// The comma expression exists to make the call while the globals are set up; the value true only
// gives it a variable to live in.
[[maybe_unused]] const bool wanted_forgotten_on_open =
    (db_on_company_open("orders run requisitions", [] { wanted = -1; }), true);

}  // namespace

int mr_pq_status_wanted() {
    // Read once and then remembered until a company is opened. Purchasing must be installed,
    // POREQS must be YES and MRREQSTAT must hold a status.
    if (wanted < 0)
        wanted = text_of(syskey_value("PO_INSTAL")) == "YES" && text_of(syskey_value("POREQS")) == "YES" &&
                         !text_of(syskey_value("MRREQSTAT")).empty()
                     ? 1
                     : 0;
    return wanted;
}

// The recommendation's own warehouse comes first, and the order's warehouse stands in when that is
// blank. The answer always has two characters: "1" becomes "1 ".
std::string mr_rec_warehouse(const mrmrpr_row& r) {
    std::string wh(r.warehouse, 2);
    if (trim(wh).empty()) wh = std::string(field_text(r.order_warehouse, 2));
    char t[3];
    std::snprintf(t, sizeof t, "%-2.2s", wh.c_str());
    return t;
}

// The full 20 characters with their blanks; mr_progress trims them for the screen.
std::string mr_rec_product(const mrmrpr_row& r) { return std::string(r.product, 20); }

// A date of 0 is converted as day 1, so the text is that of a date even without one.
std::string mr_rec_due_text(const mrmrpr_row& r) { return datconv(r.rec_date == 0 ? 1 : r.rec_date); }

bool mr_rec_skipped(const mrmrpr_row& r) {
    // The record's own status decides, and the company's MRORDSTAT counts only where that is
    // blank. With MRORDSTAT at "hold", a blank record is skipped and one with another status is
    // not.
    if (r.status_wanted == 'H' || ((r.status_wanted == ' ' || r.status_wanted == '\0') && run.order_status == 'H'))
        return true;
    // A release on the cutoff day itself is already skipped; only earlier ones are raised.
    return r.release_date >= run.cutoff;
}

// The key is the first 35 bytes of the row, so the key fields have to stay at the front of
// mrmrpr_row in their order.
std::string mr_rec_key(const mrmrpr_row& r) { return std::string(reinterpret_cast<const char*>(&r), 35); }

void mr_progress_field(const char* field, const std::string& text) {
    if (run.background) return;
    putfield("tickover", field, text);
    flushscr();
}

void mr_progress(const mrmrpr_row& r) {
    // Counted in the background too, where nothing is shown.
    ++run.read;
    if (run.background) return;
    // The empty error text clears the message of the recommendation before, which would otherwise
    // seem to belong to this one.
    putfield("tickover", "requirement", mr_rec_warehouse(r) + " " + text_of(mr_rec_product(r)), "records",
             count_text(run.read), "error", "");
    flushscr();
}

void mr_syserr(const std::string& text) {
    if (!run.background) mr_progress_field("error", text);
    gettime();
    // The error line of the log takes 133 characters at most; the screen got the whole text.
    std::string t = text.substr(0, 133);
    log_block("errors", {{"error_time", systime}, {"error_message", t}});
    ++run.errors;
}

// A clerk raising one given order sees the refusal at once, and it is not counted. In all other
// runs it goes to the log and into run.errors.
void mr_reject_list(std::string_view key, const std::vector<std::string>& args) {
    if (run.direct && run.clerk) {
        errcode_kept kept;
        fpopmsg_list(key, args);
        return;
    }
    mr_syserr(fmsg_list(key, args));
}

void mr_tell(const std::string& text) {
    errcode_kept kept;
    if (run.clerk) pop_a(text);
    else mr_syserr(text);
}

// Ends nothing by itself: it logs the text, and the run winds down where run.stopped is tested.
// The text is cut after "aborting" is added, so a long one loses its end.
void mr_abort_program(const std::string& text) {
    std::string t = text + " " + fmsg("aborting");
    if (t.size() > 133) t.resize(133);
    mr_syserr(t);
    run.stopped = true;
}

void mr_tag_record(const mrmrpr_row& r) {
    // Records flagged R or X are left out, and so is everything when there is no tag table.
    if (r.no_tag_flag == 'R' || r.no_tag_flag == 'X' || run.tags < 0) return;
    char row[TAG_ROW + 1] = {};
    std::snprintf(row, sizeof row, "MRP-%6.6s%6.6s", std::string(r.tag_number, 6).c_str(), "");
    // A tag that is already there counts as recorded. Any count above zero makes raise_orders call
    // tidy_mrp.
    if (dbi_write(run.tags, row, TAG_ROW, 0) >= 0 || errcode == DUPLICATE) ++run.tags_recorded;
}

// With first set it answers the row at the key itself if there is one, otherwise the row after it.
// Without first it always answers the row after the key.
int mr_rec_next(int handle, char* key, bool first, mrmrpr_row& r) {
    // An equal read positions the handle at the key even when the row is
    // gone (erased as raised), so the next read goes on from there.
    const int at = ARead(handle, DBI_EQUAL, key, 1, 0, &r, sizeof r);
    if (at >= 0 && first) return at;
    return ARead(handle, DBI_NEXT, key, 1, 0, &r, sizeof r);
}

// Carries the note of a recommendation over to the order raised from it: written under the new
// owner's key, then erased at the old place, both or neither. Answers 0 when there was nothing to
// move and a negative code on failure.
int mr_text_move(const mrmrpr_row& r, const char* table, const std::string& owner_key) {
    if (!run.text_version) return 0;
    dbi_transaction t;
    // A level left unended would abort the caller's whole transaction: a
    // recommendation without a note, or a note that cannot be read, leaves
    // the order being raised as it is.
    const auto nothing_moved = [&t](int status) {
        t.commit();
        return status;
    };
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrmrtext.m");
    int from = -1;
    AOpen(path, nullptr, 1, &from, 1, 0);
    const dbi_handle from_held(from);
    if (from < 0) return nothing_moved(errcode);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-35.35s", mr_rec_key(r).c_str());
    mrmrtext_row note{};
    row_lock_policy policy;
    // Giving up writes nothing to the run log; the caller learns of a held note from the status.
    policy.give_up = [] {};
    const int found = wait_for_row_lock(from, DBI_EQUAL, key, 1, &note, sizeof note, policy);
    if (found == MISSING) return nothing_moved(0);
    if (found < 0) return nothing_moved(found);
    buildpath(path, "MRFILESDD", table);
    int to = -1;
    AOpen(path, nullptr, 1, &to, 1, 0);
    const dbi_handle to_held(to);
    if (to < 0) return nothing_moved(errcode);
    mrpotext_row moved{};
    // Blanks first, so that bytes the fields below do not fill are not left as nulls.
    std::memset(&moved, ' ', sizeof moved);
    std::snprintf(moved.text_key, sizeof moved.text_key, "%-35.35s", owner_key.c_str());
    char* lines[] = {moved.comment_1, moved.comment_2, moved.comment_3, moved.comment_4, moved.comment_5};
    const char* given[] = {note.comment_1, note.comment_2, note.comment_3, note.comment_4, note.comment_5};
    for (int i = 0; i < 5; ++i) std::snprintf(lines[i], sizeof moved.comment_1, "%-60.60s", given[i]);
    std::snprintf(moved.author, sizeof moved.author, "%-6.6s", note.author);
    moved.note_date = note.note_date;
    std::snprintf(moved.spare, sizeof moved.spare, "%99s", "");
    int status = AWrite(to, &moved, sizeof moved, 0);
    // The old note is erased only after the new one is written, so a failed write leaves it where
    // it was.
    if (status >= 0) status = AErase(from);
    dbi_unlock(from, 0);
    // Returns without ending the transaction, so a copy whose original could not be erased is not
    // kept. The caller's surrounding transaction is aborted with it.
    if (status < 0) return status;
    return t.commit();
}

// AErase is given only the handle, so the row that goes is the one the handle stands on. The
// caller must have read the recommendation on this handle just before.
int mr_rec_erase(int handle, const mrmrpr_row& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", mr_rec_key(r).c_str());
    return errcode = AErase(handle);
}

int mr_orders_run(const char* mode, void* recommendation, int handle, char* result) {
    run = mr_run{};
    // Mode "C" is a direct run. It needs a recommendation, whose type is read below to choose the
    // form, and a handle that stays the caller's: it is not closed here.
    run.direct = mode && mode[0] == 'C';
    run.clerk = user_present();
    // Without a clerk nothing is shown: the run goes as in the background.
    if (!run.clerk) run.background = true;
    if (run.direct) {
        run.given = static_cast<mrmrpr_row*>(recommendation);
        run.recommendations = handle;
    }
    app_context_scope saved(MODULE, APPLICATION, 10);
    // The requisition checks keep handles of the company they first read.
    if (!run.direct) po_validation_reset();
    read_settings();
    run.text_version = text_of(syskey_value("MRVERSION")) == "1";
    check_settings();
    const char* form = run.direct                ? (run.given->rec_type == 'P' ? "main_purch" : "main_works")
                       : mr_pq_status_wanted() ? "main_requisitions"
                                               : "main";
    if (!run.direct && run.clerk) {
        blkscn();
        header(fmsg("title"), "6.109");
    }
    if (!run.direct) {
        // The lock is taken before the table is opened. When the table cannot be had exclusively,
        // the lock is released again before the program ends, or it would be left behind.
        if (mr_lock("LOCK", MODULE, APPLICATION) < 0) finish(1);
        char path[512] = {};
        buildpath(path, "MRFILESDD", "mrmrpr.m");
        AOpen(path, nullptr, DBI_EXCLUSIVE, &run.recommendations, 1, 0);
        if (run.recommendations < 0) {
            if (run.clerk) {
                openform("exclusive");
                allowkey({1, 0});
                getkey();
            } else {
                printlog(fmsg("exclusive"));
            }
            release_lock();
            finish(1);
        }
    }
    openform(form);
    answers a;
    std::snprintf(a.no_due_date, sizeof a.no_due_date, " ");
    // The selection is asked again while the status of its requisitions is
    // not accepted.
    int key = get_flds(a);
    // Only requisitions need a status. Without a clerk the same answers would be turned down
    // again, so the run gives up instead of looping.
    while (key == 9 && (run.selection & 4) && !mr_pq_status_entry(run.direct ? run.given : nullptr)) {
        if (!run.clerk) {
            key = -1;
            break;
        }
        key = get_flds(a);
    }
    // Given up: a direct run returns 0 as if nothing was asked for, while a full run releases its
    // lock and ends with 1. Leaving with F1 below ends with 0.
    if (key < 0) {
        if (run.direct) {
            closform(form);
            return 0;
        }
        release_lock();
        finish(1);
    }
    if (key == 1) {
        if (run.direct) {
            clearsub(form, "order_date");
            closform(form);
            return 0;
        }
        release_lock();
        finish(0);
    }
    const int raised = raise_orders(a);
    if (run.direct) {
        clearsub(form, "order_date");
        closform(form);
        // The caller's keys come back with its next read; until then the
        // run's legend is not left under the caller's screen.
        if (run.clerk) fkeys("");
        // The reply is copied at its full size, so the caller's buffer must have room for all of
        // it. A null result is allowed and skips the copy.
        if (result) std::memcpy(result, run.reply, sizeof run.reply);
        return raised;
    }
    release_lock();
    if (run.print_open) mr_orders_print_close(run.spool, run.spool_status, APPLICATION);
    // The recommendations served the whole run, held exclusive since its start.
    dbi_close(run.recommendations, 0);
    // Only an aborted run ends with 1. Rejected recommendations are in the log and on the results
    // screen, but leave the status at 0.
    finish(run.stopped ? 1 : 0);
}

// Reads a reply whose first character is the kind of order and whose next ten are its number:
// "P000125" with blanks behind shows 000125. Kind 1 tells of an amended order and 2 of a created
// one; other kinds and letters show nothing.
void mr_order_message(int kind, const char* result) {
    if (!result || (kind != 1 && kind != 2)) return;
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", result + 1);
    const std::string shown(rtrim(number));
    // Called from the caller's own application: the texts are the run's.
    app_context_scope texts(MODULE, APPLICATION, 10);
    switch (result[0]) {
        case 'P':
        case 'W': fpopmsg(kind == 1 ? "order_amended" : "order_created", shown); break;
        case 'Q': fpopmsg(kind == 1 ? "pq_amended" : "pq_created", shown); break;
        default: break;
    }
}

int mr_orders_run_program(program_params) {
    setapp(MODULE, APPLICATION, 10);
    // The company must be open before the run, since all settings are read from its keys.
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    // Any mode but "C" is a full run, which opens the recommendations itself. Hence no record, no
    // handle and no place for a reply.
    return mr_orders_run("B", nullptr, -1, nullptr);
}
