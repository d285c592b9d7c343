// The trial kit enquiry: an assembly's level with its shortages and the
// most that can be made, the walk down into sub-assemblies, alternatives,
// the path of a component, its details, its stock roll and the print of
// the level; embedded in sales order line entry or a program of its own.
#include "planning/trial_kit/trial_kit_enquiry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/alternatives/alternatives.h"
#include "planning/stock_roll/roll_select.h"
#include "planning/trial_kit/trial_kit.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/stock.h"
#include "tables/works_bills.h"

namespace {

// Lets a clerk walk an assembly's bill level by level on one screen form. trial_kit_enquiry enters
// with a given assembly and trial_kit_program_run asks for one; both call start to load the
// settings, then level_screen at level 1. level_screen explodes its assembly into the kit's work
// table, lists the rows and calls itself one level deeper for a picked component, passing down the
// quantity to make. The enquiry struct carries the kit and the path through these calls. The rows
// of a level stay in the table until its level_screen returns, so upper levels remain while lower
// ones come and go.
constexpr const char* HEAD = "short_head";
constexpr int MOST_LEVELS = 22;   // levels of the path
constexpr int PATH_LEVELS = 20;   // the path is shown from levels up to here

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A missing setting comes back as an empty string and trailing blanks are cut off, so callers can
// test for empty without checking for null.
std::string key_value(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// State shared by the nested level_screen calls. path[n] is the assembly shown at level n, and
// path_qty[n] the quantity of the component walked into from it, per unit of that assembly. Levels
// count from 1, so index 0 is unused and the arrays have one extra element.
struct enquiry {
    trial_kit kit;
    int advisory_levels = 99;  // BMLEVELS
    std::string path[MOST_LEVELS + 1];
    double path_qty[MOST_LEVELS + 1] = {};
};

// Pads the key to 22 characters and restores errcode, so a missing header shows in the return
// value alone.
bool read_header(const enquiry& e, const std::string& key, bmassh_row& h) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-22.22s", key.c_str());
    const int kept = errcode;
    const bool found = dbi_read(e.kit.header_handle(), DBI_EQUAL, k, 1, 0, &h, sizeof h) >= 0;
    errcode = kept;
    return found;
}

// A decimals field that holds no digit, such as a blank, counts as 0 decimals.
int header_decimals(const bmassh_row& h) {
    return std::isdigit(static_cast<unsigned char>(h.quantity_decimals[0])) ? h.quantity_decimals[0] - '0' : 0;
}

std::string number(double v, int dp) { return encnum(v, dp); }

void show_header(const enquiry& e, int level, const bmassh_row& h) {
    putfield(HEAD, "warehouse", std::string(h.assembly, 2), "assembly", text(h.assembly + 2, 20), "description",
             text(h.description, sizeof h.description));
    char lv[16];
    // The BMLEVELS limit does not stop the walk: deeper levels are shown but marked. With a limit
    // of 3, level 4 appears as *4*.
    if (level > e.advisory_levels) std::snprintf(lv, sizeof lv, "*%d*", level);
    else std::snprintf(lv, sizeof lv, "%d", level);
    putfield(HEAD, "level", lv);
}

// The run options of the setup window; false when the clerk left with F1.
bool setup_window(enquiry& e, const bmassh_row& h, double& quantity) {
    openform("setup_window");
    const int dp = header_decimals(h);
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", dp);
    // The answers stay in local variables until they pass the checks and key 9, or key 0 taken as
    // 9, accepts them. Leaving with F1 therefore changes neither the quantity nor the kit's
    // options.
    double qty = quantity;
    long date = today();
    char shortages[2] = "n", bulk[2] = "n", uninspected[2] = "n";
    int start = 1;
    bool go = false;
    for (;;) {
        fkeys(fmsg("fkeys_4"));
        allowkey({1, 8, 9, 0});
        usefield(1, "assy_quantity", 0, field_ref(&qty), format);
        usefield(2, "runtime_date", 0, field_ref(&date));
        usefield(3, "shortages_only", 0, field_ref(shortages, sizeof shortages));
        usefield(4, "no_bulk_issues", 0, field_ref(bulk, sizeof bulk));
        usefield(5, "exclude_uninspect", 0, field_ref(uninspected, sizeof uninspected));
        int key = newget(start, 0);
        allowkey({0});
        start = 1;
        if (key == 1) break;
        if (key == 0) key = 9;
        auto yn = [](const char* v) { return v[0] == 'y' || v[0] == 'n'; };
        // Written as "not greater than 0", the first test also refuses a NaN. The second refuses
        // more decimals than the assembly has: with 0 decimals, 2.5 is changed by the rounding and
        // turned down.
        if (!(qty > 0) || pellround(qty, dp) != qty) {
            fpopmsg("quantity_invalid");
            // The next pass of the loop begins at the field in error.
            start = 1;
        } else if (date <= 0 || date < today()) {
            // Today is the earliest date accepted. explode compares the date with the expiry day
            // of the bill lines, so a later date can bring in later versions of them.
            fpopmsg("date_invalid");
            start = 2;
        } else if (!yn(shortages)) {
            fpopmsg("shortage_invalid");
            start = 3;
        } else if (!yn(bulk)) {
            fpopmsg("bulk_invalid");
            start = 4;
        } else if (!(yn(uninspected) || uninspected[0] == 0 || uninspected[0] == ' ')) {
            fpopmsg("uninspect_invalid");
            start = 5;
        } else if (key == 9) {
            go = true;
            break;
        }
    }
    closform("setup_window");
    if (!go) return false;
    quantity = qty;
    e.kit.options.run_day = date;
    e.kit.options.shortages_only = shortages[0] == 'y';
    e.kit.options.no_bulk_issues = bulk[0] == 'y';
    // A blank answer passes the check above and counts as no here.
    e.kit.options.exclude_uninspected = uninspected[0] == 'y';
    return true;
}

std::string mark_of(const enquiry& e, const trial_kit_row& r) {
    stock_row s{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, r.component, 22);
    const int kept = errcode;
    const bool stocked = dbi_read(e.kit.stock_handle(), DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    bmassh_row h{};
    const bool assembly = read_header(e, std::string(r.component, 22), h);
    errcode = kept;
    // A bulk-issue product that is also an assembly shows the bulk mark, because this test comes
    // first.
    if (stocked && s.bulk_issue[0] == 'y') return fmsg("bulk_issue");
    if (assembly) return fmsg("sub_assembly");
    return "";
}

void show_rows(const enquiry& e, const std::vector<trial_kit_row>& rows, int page, int per_page, double quantity,
               int dp) {
    // Rounds up to whole pages: at 12 a page, 24 rows give 23 / 12 + 1 = 2 and 25 rows give 3. An
    // empty list still counts as one page.
    const int pages = rows.empty() ? 1 : (static_cast<int>(rows.size()) - 1) / per_page + 1;
    putfield(HEAD, "page_no", fmsg("page_no", page, pages));
    for (int i = 0; i < per_page; ++i) {
        const size_t n = static_cast<size_t>((page - 1) * per_page + i);
        const int r = i + 1;
        if (n >= rows.size()) {
            // Screen lines past the end of the list are blanked; otherwise rows of the page shown
            // before would stay visible.
            for (const char* f : {"row_number", "seq_number", "warehouse_code", "product_code", "quantity", "reqd_qty",
                                  "free_qty", "short_qty", "line_mark"})
                putarray(HEAD, f, r, "");
            continue;
        }
        const trial_kit_row& row = rows[n];
        const trial_kit_figures f = e.kit.figures(row, quantity);
        // The numbers run on over the pages, so page 2 at 12 a page begins with 13. This is the
        // number the clerk types to pick a row in level_screen.
        putarray(HEAD, "row_number", r, std::to_string(n + 1));
        putarray(HEAD, "seq_number", r, "");
        putarray(HEAD, "warehouse_code", r, std::string(row.component, 2));
        putarray(HEAD, "product_code", r, text(row.component + 2, 20));
        putarray(HEAD, "quantity", r, number(row.requirement, dp));
        putarray(HEAD, "reqd_qty", r, number(f.required, dp));
        putarray(HEAD, "free_qty", r, number(f.available, dp));
        putarray(HEAD, "short_qty", r, number(f.shortage, dp));
        putarray(HEAD, "line_mark", r, mark_of(e, row).substr(0, 3));
    }
}

// Physical and allocated come from the work table as they stood at the explosion, while the order
// quantity and date come from the stock record read here.
void show_details(const enquiry& e, const trial_kit_row& row, double quantity, int dp) {
    stock_row s{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, row.component, 22);
    const int kept = errcode;
    const bool found = dbi_read(e.kit.stock_handle(), DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    errcode = kept;
    if (!found) {
        fpopmsg("record_vanished", std::string(row.component, 22));
        return;
    }
    const trial_kit_figures f = e.kit.figures(row, quantity);
    openform("details");
    putfield("details", "warehouse_code", std::string(row.component, 2), "product_code", text(row.component + 2, 20),
             "quantity", number(row.requirement, dp), "reqd_qty", number(f.required, dp), "phy_qty",
             number(row.physical, dp), "all_qty", number(row.allocated, dp), "free_qty", number(f.available, dp),
             "short_qty", number(f.shortage, dp), "order_qty", number(s.on_order_qty, dp), "order_date",
             text(s.delivery_date, sizeof s.delivery_date));
    fkeys(fmsg("press_return"));
    allowkey({});
    getkey();
    closform("details");
}

void show_path(enquiry& e, int level, const trial_kit_row& row) {
    std::vector<std::string> lines;
    std::string current;
    // Starts from the quantity per unit of the lowest assembly and multiplies by the steps above
    // to reach the quantity per top assembly. At level 3 with a requirement of 2, path_qty[1] of 4
    // and path_qty[2] of 3, the result is 2 * 4 * 3 = 24.
    double per_top = row.requirement;
    for (int l = 1; l <= level; ++l) {
        const std::string part = std::string(rtrim(e.path[l])) + " > ";
        if (l > 1 && l <= level) per_top *= e.path_qty[l - 1];
        current += part;
        // A line is closed once it passes 50 characters. With 22-character keys a part adds up to
        // 25, arrow included, so a line reaches 75 at most and the cut to 80 below loses nothing.
        if (current.size() > 50) {
            lines.push_back(current);
            current.clear();
        }
    }
    current += std::string(rtrim(std::string(row.component, 22)));
    lines.push_back(current);
    if (lines.size() > 4) return;  // too long a path to show
    std::vector<std::string> shown{fmsg("path_list")};
    for (std::string& l : lines) shown.push_back(l.substr(0, 80));
    shown.push_back(fmsg("component_per", "", encnum(per_top, 5), std::string(rtrim(e.path[1]))));
    shown.push_back(fmsg("press_return"));
    allowkey({});
    poplist(shown);
}

void print_level(const enquiry& e, int level, const bmassh_row& h, const std::vector<trial_kit_row>& rows,
                 double quantity, int dp, double most) {
    // On a negative result nothing is printed and the closing message does not appear.
    if (spoolopn(4, getprog()) < 0) return;
    useprint("print_form");
    printfld("header", "warehouse", std::string(h.assembly, 2), "assembly", text(h.assembly + 2, 20), "description",
             text(h.description, sizeof h.description), "level", level, "quantity", number(quantity, dp), "prod_no",
             fmsg("max_production", number(most, dp)));
    for (const trial_kit_row& r : rows) {
        const trial_kit_figures f = e.kit.figures(r, quantity);
        if (e.kit.options.shortages_only && !(f.required > f.available)) continue;
        printfld("detail", "warehouse_code", std::string(r.component, 2), "product_code", text(r.component + 2, 20),
                 "reqd_qty", number(f.required, dp), "free_qty", number(f.available, dp), "short_qty",
                 number(f.shortage, dp));
    }
    endprint();
    spoolcl();
    fpopmsg("print_done");
}

// One level of the walk; true when the clerk asked for the top (F5).
bool level_screen(enquiry& e, int level, const std::string& key, double quantity, bool ask_options) {
    // The function calls itself for lower levels. After the explode below, each return erases this
    // level's rows first: rows left behind would be added to if the level were entered again.
    // Upper levels must stay until their own screens end, because explode reads them.
    useform(HEAD);
    bmassh_row h{};
    if (!read_header(e, key, h)) {
        fpopmsg("ass_not_on_file", std::string(rtrim(key)));
        return false;
    }
    show_header(e, level, h);
    if (level == 1 && ask_options) {
        if (!setup_window(e, h, quantity)) return false;
        // The setup window has made its own form current, so the main form is selected again.
        useform(HEAD);
    } else if (!(quantity > 0)) {
        // A lower level is entered with the quantity still to be made. Zero or less means the
        // stock covers it, so there is nothing to explode.
        fpopmsg("no_shortages");
        return false;
    }
    const int dp = header_decimals(h);
    e.path[level] = key;
    putfield(HEAD, "prod_no", fmsg("checking_components"));
    // With through false the quantity has no effect inside explode: the rows hold requirements per
    // single assembly, and figures multiplies the quantity in later.
    e.kit.explode(level, key, quantity, false);
    // Taken from the level's full set of rows, before the filter below, so components hidden by
    // the shortages-only option still limit it.
    const double most = e.kit.max_production(level, dp);
    putfield(HEAD, "prod_no", fmsg("max_production", number(most, dp)));
    std::vector<trial_kit_row> rows;
    for (const trial_kit_row& r : e.kit.rows(level))
        if (e.kit.counts(r, quantity)) rows.push_back(r);
    if (rows.empty()) {
        fpopmsg(e.kit.options.shortages_only ? "no_shortages" : "no_components");
        e.kit.erase_level(level);
        return false;
    }
    int first = 0, last = 0;
    arraylim("product_code", &first, &last);
    // Falls back to 12 lines when the form gives no array size.
    const int per_page = last > 0 ? last : 12;
    const int pages = (static_cast<int>(rows.size()) - 1) / per_page + 1;
    int page = 1;
    int pick = 1;
    for (;;) {
        useform(HEAD);
        show_header(e, level, h);
        putfield(HEAD, "prod_no", fmsg("max_production", number(most, dp)));
        show_rows(e, rows, page, per_page, quantity, dp);
        fkeys(fmsg("fkeys_2"), fmsg("fkeys_3"));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
        usefield(1, "pick", 0, field_ref(&pick));
        int fk = newget(1, 0);
        allowkey({0});
        // Key 0 is taken as 9, so it shows the details of the picked row.
        if (fk == 0) fk = 9;
        if (fk == 1) break;
        if (fk == 3) {
            page = 1;
            continue;
        }
        if (fk == 6) {
            if (page < pages) ++page;
            else bell();
            continue;
        }
        if (fk == 10) {
            print_level(e, level, h, rows, quantity, dp, most);
            continue;
        }
        if (fk == 5) {
            // The top level has nothing above it to return to. From level 3, returning true makes
            // level 2 erase its rows and return true as well, and level 1 then carries on with its
            // own list.
            if (level == 1) {
                bell();
                continue;
            }
            e.kit.erase_level(level);
            return true;
        }
        // The keys handled above work on the level as a whole; those below need a picked row. The
        // number counts from 1 over the full list, so a row on another page can be picked too.
        if (pick < 1 || pick > static_cast<int>(rows.size())) {
            fpopmsg("no_row");
            continue;
        }
        trial_kit_row row = rows[static_cast<size_t>(pick - 1)];
        const std::string component(row.component, 22);
        switch (fk) {
        case 2: {
            // The path arrays end at index 22, so a walk down from level 22 would write past them.
            if (level >= MOST_LEVELS) {
                bell();  // the levels above stay as they are
                break;
            }
            const trial_kit_figures f = e.kit.figures(row, quantity);
            e.path_qty[level] = row.requirement;
            // Mode R passes down the full requirement, other modes what the stock does not cover:
            // required 10 and available 4 give 10 or 6. With 12 available the second rule gives
            // -2, and the lower screen reports no shortages and returns here.
            const double below = e.kit.short_mode == 'R' ? f.required : f.required - f.available;
            const bool top = level_screen(e, level + 1, component, below, false);
            if (top && level > 1) {
                e.kit.erase_level(level);
                return true;
            }
            // The header is read afresh after the walk below. If it has gone in the meantime the
            // level ends, with its rows erased as on the other ways out.
            if (!read_header(e, key, h)) {
                fpopmsg("record_vanished", std::string(rtrim(key)));
                e.kit.erase_level(level);
                return false;
            }
            break;
        }
        case 4: {
            char stock_key[23] = {};
            std::snprintf(stock_key, sizeof stock_key, "%s", component.c_str());
            char assembly[ALT_ASSEMBLY_KEY + 1] = {};
            std::snprintf(assembly, sizeof assembly, "%.33s", row.line_key);
            const int chosen =
                alt_stock_search("bm", "trial_kit_enquiry", stock_key, assembly, e.kit.stock_handle(), -1);
            // On 9 or 2 the walk goes down into the product now held in stock_key; other results
            // lead back to the list. A product without a bill header is reported by the lower
            // level_screen, which then returns false.
            if (chosen == 9 || chosen == 2) {
                trial_kit_row alt = row;
                std::memcpy(alt.component, stock_key, 22);
                const trial_kit_figures f = e.kit.figures(alt, quantity);
                e.path_qty[level] = alt.requirement;
                if (level < MOST_LEVELS) {
                    const double below = e.kit.short_mode == 'R' ? f.required : f.required - f.available;
                    if (level_screen(e, level + 1, std::string(stock_key, 22), below, false) && level > 1) {
                        e.kit.erase_level(level);
                        return true;
                    }
                }
            }
            break;
        }
        case 7:
            // Deeper than 20 levels the key only sounds the bell, although the walk itself goes
            // down to 22.
            if (level > PATH_LEVELS) bell();
            else show_path(e, level, row);
            break;
        case 8:
            putfield(HEAD, "prod_no", fmsg("searching"));
            mr_stock_roll_select("bm", "trial_kit_enquiry", component.c_str());
            // The form is opened again after the stock roll, and the loop then redraws it, which
            // also replaces the searching text.
            openform(HEAD);
            break;
        case 9:
            show_details(e, row, quantity, dp);
            break;
        default:
            break;
        }
    }
    e.kit.erase_level(level);
    return false;
}

bmassh_row browse_row;
// Kept at file scope because alpha_matches receives nothing but the row and has no other way to
// reach the typed text.
std::string alpha_typed;  // the alpha code's first characters of an "a/" browse

int alpha_matches(const char* row) {
    const auto& h = *reinterpret_cast<const bmassh_row*>(row);
    // Compares as many characters as were typed: "BO" accepts "BOLT" and "BOX". With nothing typed
    // the length is 0 and each row matches.
    return std::strncmp(h.alpha_code, alpha_typed.c_str(), alpha_typed.size()) == 0 ? 1 : 0;
}

// The browse of the assemblies from the selection: by assembly, or with
// warehouse "a/" those whose alpha code begins with the text typed as the
// assembly, alpha code first. A chosen row fills the two fields.
void assembly_browse(const enquiry& e, char (&warehouse)[3], char (&assembly)[21]) {
    const bool by_alpha = upper(text(warehouse, sizeof warehouse)) == "A/";
    bmassh_row& row = browse_row;
    row = bmassh_row{};
    char k[RECORD_KEY_MAX + 1] = {};
    if (by_alpha) {
        alpha_typed = text(assembly, sizeof assembly).substr(0, 10);
        brformat(1, fmsg("alpha_code"), BR_TEXT, 10, offsetof(bmassh_row, alpha_code));
        brformat(2, fmsg("assembly_code"), BR_TEXT, 22, offsetof(bmassh_row, assembly));
        BrSelrec(alpha_matches);
    } else {
        std::snprintf(k, sizeof k, "%s", trial_kit_key(warehouse, assembly).c_str());
        brformat(1, fmsg("assembly_code"), BR_TEXT, 22, offsetof(bmassh_row, assembly));
        brformat(2, fmsg("alpha_code"), BR_TEXT, 10, offsetof(bmassh_row, alpha_code));
    }
    brformat(3, fmsg("description"), BR_TEXT, 40, offsetof(bmassh_row, description));
    BrTitle(fmsg("assembly_browse"));
    const int kept = errcode;
    browse(3, e.kit.header_handle(), k, 22, 1, &row, sizeof row);
    errcode = kept;
    // After leaving with a key other than 9 the two fields keep what the clerk had typed.
    if (gotkey != 9) return;
    field_set(warehouse, std::string(row.assembly, 2));
    field_set(assembly, text(row.assembly + 2, 20));
}

// Loads the settings into the kit and returns -1, after a message, when stock is not installed or
// a table could not be opened; callers must stop then, as the handles may be unusable. A blank
// BMSHORT gives mode S. BMLEVELS is held between 1 and 99, so an unset value becomes 1. The run
// date set at the end serves enquiries that skip the setup window.
int start(enquiry& e) {
    e.kit.short_mode = static_cast<char>(std::toupper(static_cast<unsigned char>(key_value("BMSHORT").empty() ? 'S' : key_value("BMSHORT")[0])));
    e.kit.multi_unit = upper(key_value("BMMULTUNIT")) == "YES";
    int levels = std::atoi(key_value("BMLEVELS").c_str());
    if (levels > 99) levels = 99;
    if (levels <= 0) levels = 1;
    e.advisory_levels = levels;
    if (upper(key_value("ST_INSTAL")) != "YES") {
        fpopmsg("no_stock");
        return -1;
    }
    if (!e.kit.ok()) {
        fpopmsg("open_error");
        return -1;
    }
    e.kit.options.run_day = today();
    return 0;
}

}  // namespace

void trial_kit_enquiry(const char* module, const char* application, const char* stock_key, const char* quantity) {
    // Without a module name the call runs the stand-alone program, and the other arguments are
    // ignored.
    if (!module || rtrim(module).empty()) {
        trial_kit_program_run();
        return;
    }
    if (!application || rtrim(application).empty() || !stock_key || rtrim(stock_key).empty()) {
        fpopmsg("illegal_param");
        return;
    }
    app_context_scope app("bm", "trial_kit_enquiry", 10);
    enquiry e;
    if (start(e) < 0) return;
    openform("main_details");
    putfield("main_details", "kitting", fmsg("kitting"));
    openform(HEAD);
    // A quantity of "12" goes straight to the level with 12 to make. Null, "0" or text without a
    // leading number gives 0, and the setup window then asks for it.
    const double qty = quantity ? std::atof(quantity) : 0;
    char init[4] = {};
    getinitval("exclude_uninspect", init);
    // This initial value counts when the setup window is skipped; if the window is accepted, the
    // clerk's answer replaces it.
    e.kit.options.exclude_uninspected = init[0] == 'y';
    level_screen(e, 1, stock_key, qty, !(qty > 0));
    closform(HEAD);
    closform("main_details");
}

void trial_kit_program_run() {
    app_context_scope app("bm", "trial_kit_enquiry", 10);
    enquiry e;
    blkscn();
    header(fmsg("title"), "6.23");
    if (start(e) < 0) return;
    openform("main");
    char warehouse[3] = {}, assembly[21] = {};
    // The last assembly reached by entering blank fields. Typed or browsed assemblies do not
    // change it, so stepping resumes where it left off.
    std::string walked;
    for (;;) {
        useform("main");
        fkeys(fmsg("fkeys_1"));
        allowkey({1, 2, 4, 9, 0});
        usefield(1, "warehouse", 0, field_ref(warehouse, sizeof warehouse));
        usefield(2, "assembly", 0, field_ref(assembly, sizeof assembly));
        int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            assembly_browse(e, warehouse, assembly);
            useform("main");
            putfield("main", "warehouse", warehouse, "assembly", assembly);
            continue;
        }
        if (key == 0) key = 9;
        std::string k = trial_kit_key(warehouse, assembly);
        if (rtrim(k).empty()) {
            // The next assembly after the last one shown; from the start after the end.
            bmassh_row next{};
            char pos[RECORD_KEY_MAX + 1] = {};
            std::snprintf(pos, sizeof pos, "%s", walked.c_str());
            const int kept = errcode;
            int status;
            if (walked.empty()) {
                status = dbi_read(e.kit.header_handle(), DBI_FIRST, nullptr, 1, 0, &next, sizeof next);
            } else {
                // Returns to the last assembly stepped to, so that the read after it gives the one
                // that follows in key order.
                dbi_read(e.kit.header_handle(), DBI_EQUAL, pos, 1, 0, nullptr, 0);
                status = dbi_read(e.kit.header_handle(), DBI_NEXT, nullptr, 1, 0, &next, sizeof next);
            }
            errcode = kept;
            if (status < 0) {
                // At the end of the file the position is forgotten, and the next blank entry
                // starts again from the first assembly.
                walked.clear();
                continue;
            }
            // The fields are filled and the loop goes round again, so the clerk sees the assembly
            // found and must confirm it before its level is opened.
            walked = std::string(next.assembly, 22);
            field_set(warehouse, std::string(next.assembly, 2));
            field_set(assembly, text(next.assembly + 2, 20));
            putfield("main", "warehouse", warehouse, "assembly", assembly);
            continue;
        }
        bmassh_row h{};
        if (!read_header(e, k, h)) {
            fpopmsg("ass_not_on_file", std::string(rtrim(k)));
            continue;
        }
        if (key == 4) {
            char stock_key[23] = {};
            std::snprintf(stock_key, sizeof stock_key, "%s", k.c_str());
            char none[ALT_ASSEMBLY_KEY + 1] = {};
            // Both calls work on stock_key, and the key is taken back from it afterwards. The
            // header read above was for the assembly as typed; level_screen reads the one for the
            // resulting key itself.
            alt_stock_search("bm", "trial_kit_enquiry", stock_key, none, e.kit.stock_handle(), -1);
            supersession_find(stock_key, e.kit.stock_handle());
            k = std::string(stock_key, 22);
            field_set(warehouse, k.substr(0, 2));
            field_set(assembly, rtrim(k.substr(2)));
            putfield("main", "warehouse", warehouse, "assembly", assembly);
        }
        openform(HEAD);
        // Quantity 0 with ask_options true means the setup window has to supply the quantity
        // before the level is exploded.
        level_screen(e, 1, k, 0, true);
        closform(HEAD);
    }
    closform("main");
}

int trial_kit_enquiry_program(program_params) {
    trial_kit_program_run();
    finish(0);
    return 0;
}
