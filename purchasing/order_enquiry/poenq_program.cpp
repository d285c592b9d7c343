// vstr_poenq: the start of the purchase order enquiry, its modes, the
// menu, the key entry of each search and every way out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/archive_sets/archive_sets.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/edition/edition_paths.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_state.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing_stock.h"

namespace {

constexpr const char* VERSION = "Z9/6.75.1.3";
constexpr int POHEAD_FILE = 48;
constexpr int POHDRT_FILE = 569;

// Points at the state on the stack of the running vstr_poenq, or is null when none runs. The
// clean-up reached from finish and poenq_fatal has no parameter, so it finds its work tables
// through this pointer.
poenq_state* live_state = nullptr;

// Leaves value untouched when the setting can't be read, so callers pass a zeroed buffer or test
// the result first. Text longer than the buffer is cut.
bool setting(const char* name, char* value, size_t size) {
    char text[64] = {};
    if (t_rdsys(-1, name, text, 0, 1) != 0) return false;
    std::snprintf(value, size, "%s", text);
    return true;
}
// Only the first three characters count, in capitals: "YES" and "YESX" are both true, "yes" and a
// setting that can't be read are false.
bool setting_yes(const char* name) {
    char v[16] = {};
    return setting(name, v, sizeof v) && std::strncmp(v, "YES", 3) == 0;
}
// Gives a number of decimals from 0 to 9, with 2 for a setting that is absent, empty or out of
// range: "3" gives 3, "12" gives 2. The single digit matters because read_settings builds it into
// a printf format.
int setting_decimals(const char* name) {
    char v[16] = {};
    if (!setting(name, v, sizeof v) || !*v) return 2;
    const int n = std::atoi(v);
    return n < 0 || n > 9 ? 2 : n;
}

// Must run before make_seen_table, which places its table in the work directory of the
// configuration loaded here.
void read_settings(poenq_state& s) {
    char v[32] = {};
    s.stock_installed = setting_yes("ST_INSTAL");
    // Unit mode is -1 for a value starting BUY, 1 for one starting MULTIPLE and 0 for anything
    // else. Without stock installed the setting isn't read and the mode stays 0.
    s.unit_mode = 0;
    if (s.stock_installed && setting("POMULTUNIT", v, sizeof v))
        s.unit_mode = !std::strncmp(v, "BUY", 3) ? -1 : !std::strncmp(v, "MULTIPLE", 8) ? 1 : 0;
    s.qty_decimals = setting_decimals("STQTYDEC");
    s.value_decimals = setting_decimals("STVALDEC");
    // The doubled percent sign survives as one, so 2 decimals give the format "%20.2f". poenq_num
    // later trims off the padding that the width of 20 adds.
    std::snprintf(s.qty_format, sizeof s.qty_format, "%%20.%df", s.qty_decimals);
    std::snprintf(s.cost_format, sizeof s.cost_format, "%%20.%df", s.value_decimals);
    s.projects = syskey_yes("PR_INSTAL", "00") != 0;
    s.mrp = setting_yes("MR_INSTAL");
    // v may still hold the text of POMULTUNIT here; it is compared only after setting has
    // succeeded and overwritten it.
    s.mrp_text = s.mrp && setting("MRVERSION", v, sizeof v) && std::strcmp(v, "1") == 0;
    s.currency_costs = setting_yes("POCURECDEC");
    s.multi_company = syskey_yes("POPLMULTI", "00") != 0;
    s.single_company = syskey_yes("POSINGLECO", "00") != 0;
    s.ship_date = setting_yes("POSHIPDATE");
    s.order_types = using_da0569() != 0;
    // Depends on s.projects, so it has to come after the line that sets it.
    s.project_option = using_da0930() != 0 && s.projects;
    s.nonrecov_vat = using_da0361_da0370() != 0;
    buildpath(s.work_dir, "WORKDD", "");
    buildpath(s.stock_dir, "STFILESDD", "");
    sizecol_load_config(&s.config);
    // Set after the load, so that this name stands whatever the load put in the field.
    std::snprintf(s.config.program_name, sizeof s.config.program_name, "poenq");
}

// The table of the orders a family search has shown: keyed by the order
// number in its first 10 characters.
bool make_seen_table(poenq_state& s) {
    char name[40];
    std::snprintf(name, sizeof name, "X%ld.t", uniqueno());
    edition_path(s.seen_path, sizeof s.seen_path, s.config.work_directory, name);
    // The path is cleared when the create fails, so drop_seen_table won't try to drop a table that
    // was never made.
    if (dbi_create(s.seen_path, 0, 652, -1, 1, {{0, 10}}) < 0) {
        s.seen_path[0] = '\0';
        return false;
    }
    return s.seen.open(s.seen_path, nullptr, true);
}
// Closes before dropping and then clears the path, which makes a second call do nothing. Several
// ways out can each call it without checking whether another already has.
void drop_seen_table(poenq_state& s) {
    s.seen.close();
    if (s.seen_path[0]) dbi_drop(s.seen_path, 0, 0);
    s.seen_path[0] = '\0';
}

// The archive set's table of code, or the company's table name in the
// purchase directory (or in the company of the parameter).
std::string table_path(const poenq_state& s, const char* code, const char* name) {
    // In an archive run name is ignored and code picks the table; in a company run it is the other
    // way round. The two arguments must therefore stand for the same table, as "2" and "pohead.m"
    // do.
    if (s.archive) return archive_table_name(s.archive_dir, s.archive_set, code);
    char path[192] = {};
    buildpath(path, "POFILESDD", name);
    return path;
}

// Opens headers and lines twice each. poenq_read_header reads through header_reads, while the
// browses get headers, so a single read doesn't use the handle a browse was given. A failure part
// way leaves the earlier tables open; poenq_table::open closes them if they are opened again.
bool open_order_tables(poenq_state& s) {
    const std::string head = table_path(s, "2", "pohead.m");
    const std::string det = table_path(s, "b", "podet.m");
    const char* hv = s.archive ? archive_table_label("2") : nullptr;
    const char* dv = s.archive ? archive_table_label("b") : nullptr;
    return s.headers.open(head.c_str(), hv) && s.header_reads.open(head.c_str(), hv) && s.lines.open(det.c_str(), dv) &&
           s.search_lines.open(det.c_str(), dv);
}

// Results of the opens aren't tested: a coding table that can't be opened leaves its handle at -1
// and the enquiry goes on. In an archive run the set must be chosen first, because table_path
// builds the names from it.
void open_coding_tables(poenq_state& s) {
    const std::string nominal = table_path(s, "n", "ponlcode.m");
    s.nominal.open(nominal.c_str(), s.archive ? archive_table_label("n") : nullptr);
    if (s.projects) {
        const std::string ext = table_path(s, "q", "ponlext.m");
        s.nominal_ext.open(ext.c_str(), s.archive ? archive_table_label("q") : nullptr);
    }
    // The order type table is opened for company runs only; in an archive run s.types stays closed
    // even where order types are in use.
    if (s.order_types && !s.archive) {
        char path[192] = {};
        buildpath(path, "POFILESDD", "pohdrt.m");
        s.types.open(path);
    }
}

// Chooses the archive set (flag 1 keeps one chosen) and opens its header
// table; a set without one is told and asked for again. False when the
// clerk gives up.
bool choose_archive_set(poenq_state& s) {
    for (;;) {
        if (!archive_set_choose("po", s.archive_dir, sizeof s.archive_dir, s.archive_set, sizeof s.archive_set, 1))
            return false;
        header(fmsg("title"), VERSION, fmsg("archive_set_name", s.archive_set));
        const std::string head = archive_table_name(s.archive_dir, s.archive_set, "2");
        if (s.headers.open(head.c_str(), archive_table_label("2")) &&
            s.header_reads.open(head.c_str(), archive_table_label("2")))
            return true;
        fpopmsg("no_archive_set", s.archive_set);
        // Blanks the set that failed. Since the choice keeps a set already chosen, leaving the
        // name in place would bring the same set back on the next pass.
        std::snprintf(s.archive_set, sizeof s.archive_set, "%9s", "");
    }
}
bool open_archive_lines(poenq_state& s) {
    const std::string det = archive_table_name(s.archive_dir, s.archive_set, "b");
    return s.lines.open(det.c_str(), archive_table_label("b")) &&
           s.search_lines.open(det.c_str(), archive_table_label("b"));
}

// Drops the work tables while live_state still points at this run. The handler registered with
// onfinish may call the same clean-up again, which then finds the paths empty.
[[noreturn]] void end_program(int status) {
    poenq_drop_work_tables();
    finish(status);
}

// The field of the kind's key, its format, width and key number.
struct kind_entry {
    // Width is the length in the format plus one for the terminator, as in S10 and 11. Two entries
    // are completed by key_entry: the family takes its format from the configuration, and the
    // project takes the option number in place of key number 0.
    char kind;
    const char* prompt;
    const char* field;
    const char* format;
    int width;
    int keyno;
};
const kind_entry* entry_of(char kind) {
    static const kind_entry entries[] = {
        {'o', "order_number", "order_number", "S10", 11, 1}, {'a', "alpha_code", "ord_alpha_code", "S8", 9, 2},
        {'s', "supplier_code", "supplier_code", "S8", 9, 3}, {'p', "item_code", "item", "S20", 21, 4},
        {'t', "order_type", "order_type", "S10", 11, 1},     {'j', "project_code", "item", "S20", 21, 0},
        {'f', "prod_family", "item", "", 21, 0},
    };
    for (const kind_entry& e : entries)
        if (e.kind == kind) return &e;
    // An unknown kind falls back to the order number entry, so the result is never null and
    // key_entry can dereference it at once.
    return &entries[0];
}

// F2 on the key entry.
void browse(poenq_state& s, int option) {
    char code[32] = {};
    std::snprintf(code, sizeof code, "%s", s.key);
    if (s.kind == 'f') {
        if (sizecol_choose_family(code, 0) != 9) s.key[0] = '\0';
        else std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(code)).c_str());
        return;
    }
    if (s.kind == 's') {
        char path[192] = {};
        buildpath(path, "PLFILESDD", "plsupp.m");
        poenq_table suppliers;
        suppliers.open(path);
        plsupp_row row{};
        // The open above isn't tested on its own: a supplier table that didn't open has a negative
        // handle, and the key is then cleared as if nothing had been picked.
        if (suppliers.get() >= 0 &&
            browse_generic(suppliers.get(), code, fmsg("suppliers").c_str(), 1, 0, "", 0, 0, &row) != 0)
            std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(code)).c_str());
        else
            s.key[0] = '\0';
        return;
    }
    pohead_row row{};
    // Starts as "nothing picked", so a kind without a case below ends with an empty key.
    int k = 1;
    switch (s.kind) {
        case 'o':
            k = po_browse_orders_by_number_all(s.headers.get(), code, &row);
            if (k == 9) std::snprintf(s.key, sizeof s.key, "%s", poenq_text(row.order_no).c_str());
            break;
        case 'a':
            k = po_browse_orders_by_alpha_all(s.headers.get(), code, &row);
            if (k == 9) std::snprintf(s.key, sizeof s.key, "%s", poenq_text(row.order_alpha).c_str());
            break;
        case 'p': {
            char product[21] = {};
            // The product buffer holds 20 characters and the terminator, the same length as the
            // S20 entry field, so the key is cut to fit before the browse changes it in place.
            std::snprintf(product, sizeof product, "%.20s", s.key);
            k = po_product_browse(-1, product, nullptr);
            if (k == 9) std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(product)).c_str());
            break;
        }
        case 't': {
            char order[11] = {};
            // This browse picks an order, not a type. The order's header is then read, its type
            // becomes the key, and k is set to 9 so that the shared test at the end keeps it.
            k = po_browse_orders_of_type(order, s.headers.get(), "", "", s.type_key);
            if (k != 1) {
                if (poenq_read_header(s, order)) {
                    std::snprintf(s.type_key, sizeof s.type_key, "%.10s", poenq_text(s.header_x.typenum).c_str());
                    std::snprintf(s.key, sizeof s.key, "%s", rtrim(s.type_key).data());
                    k = 9;
                }
            }
            break;
        }
        case 'j': {
            char out[11] = {};
            k = po_project_choose(s.key, out);
            if (k == 9) std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(out)).c_str());
            break;
        }
        default:
            break;
    }
    (void)option;
    // Any ending other than 9 drops what the clerk had typed as well as any earlier key.
    if (k != 9) s.key[0] = '\0';
}

// Runs the list enquiry of the kind with the tables closed, then opens
// them again.
void list_enquiry(poenq_state& s) {
    s.headers.close();
    s.header_reads.close();
    s.lines.close();
    s.search_lines.close();
    // The seen table goes too, so the orders noted by an earlier family search are forgotten; a
    // new empty one is made below.
    drop_seen_table(s);
    const char* mode = s.archive ? "ARCHIVE" : "";
    const char kind_text[2] = {s.kind, 0};
    switch (s.kind) {
        case 'p':
        case 'f':
            popenq_enquiry(mode, kind_text, s.key, s.archive_dir, s.archive_set);
            break;
        case 's':
            posenq_enquiry(mode, kind_text, s.key, s.archive_dir, s.archive_set);
            break;
        case 'a':
            poaenq_enquiry(mode, s.key, s.archive_dir, s.archive_set);
            break;
        case 'j':
            pojenq_enquiry(mode, s.key);
            break;
        // An order type search has no list of its own, so for it the tables are only closed and
        // opened again.
        default:
            break;
    }
    if (s.archive) {
        // The set is still filled in, so the choice can keep it; this call is also what opens the
        // two header handles again. If the clerk gives up or the lines won't open, the program
        // ends, since no search could run.
        if (!choose_archive_set(s) || !open_archive_lines(s)) end_program(0);
    } else if (!open_order_tables(s)) {
        fpopmsg("enquiry_open_failed", "pohead.m", errcode);
        end_program(1);
    }
    if (!make_seen_table(s)) {
        fpopmsg("work_table_failed", s.seen_path, errcode);
        end_program(1);
    }
    useform("main");
}

// Product and family have searches of their own. Order number, alpha code, supplier, order type
// and project all go to the header search, which can tell them apart by the kind, modes and key
// number set in key_entry.
void run_search(poenq_state& s) {
    if (s.kind == 'p')
        poenq_product_search(s);
    else if (s.kind == 'f')
        poenq_family_search(s);
    else
        poenq_header_search(s);
}

// The key entry of the option (1 to the number of options).
void key_entry(poenq_state& s, int option) {
    closform("po_enquiry_menu");
    closform("main");
    openform("main");
    useform("main");
    s.kind = s.kinds[option - 1];
    s.label = s.labels[option - 1];
    const kind_entry& e = *entry_of(s.kind);
    s.type_key[0] = '\0';
    s.project_mode = s.kind == 'j';
    s.type_mode = s.kind == 't';
    // For a project this holds the menu position, not a key number: 6 when order types are also
    // offered, 5 when they aren't.
    s.keyno = s.kind == 'j' ? option : e.keyno;
    putfield("main", "prompt", fmsg(e.prompt));
    for (;;) {
        char value[32] = {};
        // The order type is kept in type_key and copied to key after each entry. The field is
        // refilled from type_key in that mode and from key in all others.
        std::snprintf(value, sizeof value, "%s", s.type_mode ? s.type_key : s.key);
        const char* format = s.kind == 'f' ? s.config.family_field_format : e.format;
        usefield(1, e.field, 0, field_ref(value, static_cast<size_t>(e.width)), format);
        fkeys(fmsg(s.kind == 'o' ? "list_129" : "list_1279"));
        keys_allow_only({1, 2, 3, 4, 5, 6, 7, 8, 9});
        keys_apply();
        const int k = newget(1, 0);
        // Copied before the key pressed is looked at, so browse, list and search all work on what
        // is in the field now, without trailing spaces.
        std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(value)).c_str());
        if (s.type_mode) std::snprintf(s.type_key, sizeof s.type_key, "%s", s.key);
        // A family code needs at least family_length characters: with a length of 4, "AB" brings
        // the message and the field again. Key 1 is let through so that the clerk can leave with a
        // short or empty code.
        if (k != 1 && s.kind == 'f' && static_cast<int>(std::strlen(s.key)) < s.config.family_length) {
            fpopmsg("enter_family_code", s.config.family_length);
            continue;
        }
        switch (k) {
            case 1:
                return;
            case 2:
                browse(s, option);
                break;
            case 7:
                // An order number has no list enquiry, so key 7 only sounds the bell there, and
                // the prompt line chosen above differs for it.
                if (s.kind == 'o')
                    bell();
                else
                    list_enquiry(s);
                break;
            case 9:
                run_search(s);
                // Makes the entry form current again before the loop defines its field.
                useform("main");
                break;
            default:
                bell();
                break;
        }
    }
}

// Never returns: key 1 ends the whole program through end_program. Coming back from key_entry
// starts the next pass, which closes the entry form and builds the menu afresh.
[[noreturn]] void menu_loop(poenq_state& s) {
    for (;;) {
        // An old key would otherwise appear in the entry field of the next option, even one of
        // another kind.
        s.key[0] = '\0';
        closform("main");
        openform("po_enquiry_menu");
        useform("po_enquiry_menu");
        for (int i = 0; i < s.options; ++i) usefield(i + 1, "option_name", i + 1, s.labels[i].c_str(), "S20");
        newput();
        fkeys(fmsg("list_19s"));
        keys_allow_only({1, 9});
        keys_apply();
        int k = 0;
        do k = menu(s.options, 1, 0);
        while (k != 1 && k != 9);
        // The option chosen is the field the cursor was on, taken from the global before another
        // form changes it.
        const int option = fieldnum;
        if (k == 1) {
            closform("po_enquiry_menu");
            end_program(0);
        }
        // kinds and labels are indexed with this number, so anything outside 1 to s.options just
        // shows the menu again.
        if (option >= 1 && option <= s.options) key_entry(s, option);
    }
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

bool poenq_table::open(const char* path, const char* view, bool writable) {
    // Closing first lets the same object be opened again and again, as list_enquiry and
    // choose_archive_set do, without leaking the old handle.
    close();
    // An open of a missing table under a known description would make it.
    if (dbi_exists(path) != 1) return false;
    if (AOpen(path, view, 0, &handle_, writable ? 1 : 0, 0) < 0 || handle_ < 0) {
        handle_ = -1;
        return false;
    }
    // Whoever closes the handle, handle_ falls back to -1. The callback keeps the address of
    // handle_, so the object has to stay where it is while the table is open.
    onclose(handle_, [](int* handle) { *handle = -1; }, &handle_, 0);
    return true;
}
// Takes over a handle that is already open, and from then on close() is responsible for it. A
// negative handle just leaves the object closed.
void poenq_table::adopt(int handle) {
    close();
    if (handle < 0) return;
    handle_ = handle;
    onclose(handle_, [](int* h) { *h = -1; }, &handle_, 0);
}
void poenq_table::close() {
    if (handle_ >= 0) dbi_close(handle_, 0);
    handle_ = -1;
}

// Valid only while vstr_poenq is running, since it dereferences live_state without a test.
poenq_state& poenq_now() { return *live_state; }

std::string poenq_text(const char* field, size_t width) {
    return std::string(rtrim(field_text(field, width)));
}
std::string poenq_num(const char* format, double value) {
    // NaN is the one value not equal to itself, so the first test catches it; infinities and other
    // huge values fail the range tests. All are shown as zero. With "%20.2f", 12.5 comes out as
    // "12.50".
    if (!(value == value) || value > 1e300 || value < -1e300) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(trim(text));
}

// Reads one header by order number into s.header and s.header_x. Both are filled from local rows
// only after success, so a failed read leaves the previous header in place.
bool poenq_read_header(poenq_state& s, const char* order) {
    char key[16] = {};
    // The key is padded with spaces, or cut, to exactly 10 characters: "123" becomes "123" and
    // seven spaces.
    std::snprintf(key, sizeof key, "%-10.10s", order);
    pohead_row h{};
    pohead_x x{};
    FXMarkColumns(POHEAD_FILE, -1);
    if (!FileReadx(POHEAD_FILE, 1, s.header_reads.get(), 'D', 1, key, 0, &h, &x, 0, sizeof h, sizeof x) || errcode < 0)
        return false;
    s.header = h;
    s.header_x = x;
    return true;
}

// Gives the caller a lines handle of its own, apart from s.lines and s.search_lines, so reading
// through it doesn't use theirs.
bool poenq_open_lines(const poenq_state& s, poenq_table& lines) {
    if (s.archive)
        return lines.open(archive_table_name(s.archive_dir, s.archive_set, "b").c_str(), archive_table_label("b"));
    char path[192] = {};
    buildpath(path, "POFILESDD", "podet.m");
    return lines.open(path);
}

void poenq_drop_work_tables() {
    // The finish handler stays registered after a run has returned to its caller, when there may
    // be no live state left.
    if (!live_state) return;
    drop_seen_table(*live_state);
    live_state->index.close();
    if (live_state->index_path[0]) dbi_drop(live_state->index_path, 0, 0);
    live_state->index_path[0] = '\0';
}

void poenq_fatal(const std::string& text) {
    // Dropped first, because control isn't expected back from aborterr.
    poenq_drop_work_tables();
    aborterr(text);
}

// ---------------------------------------------------------------- the entry

int vstr_poenq(program_params params) {
    // The function can be entered more than once in a process, but the handler must be registered
    // only once.
    static bool registered = false;
    if (!registered) onfinish(0, poenq_drop_work_tables);
    registered = true;

    poenq_state state;
    // Kept so that a run started from inside another can put the outer state back. live_state must
    // not outlast this function, as the state it points at is on this stack.
    poenq_state* const outer = live_state;
    live_state = &state;
    poenq_state& s = state;
    const std::string mode(params[0]);
    s.archive = mode == "ARCHIVE";
    s.external = mode == "EXTERNAL";
    s.param_order = std::string(trim(params[1]));
    s.param_supplier = std::string(trim(params[2]));
    const std::string completed(params[3]), newest(params[4]);
    s.skip_completed = completed == "N" || completed == "n";
    // Newest first applies only to a supplier search: with an order number also given it is off,
    // and only a capital Y turns it on.
    s.newest_first = newest == "Y" && !s.param_supplier.empty() && s.param_order.empty();
    s.company = std::string(trim(params[5]));
    s.started_with_key = !s.param_order.empty() || !s.param_supplier.empty();

    read_settings(s);
    if (!make_seen_table(s)) {
        fpopmsg("work_table_failed", s.seen_path, errcode);
        end_program(1);
    }
    if (s.archive) {
        archive_set_dir("po", s.archive_dir, sizeof s.archive_dir, s.archive_set, sizeof s.archive_set);
    }
    saveapp();
    setapp("po", "po_enquiry", 2);
    // A run with a key gives its caller back on every way out.
    auto give_back = [&]() -> int {
        // Must come before live_state is put back, since the clean-up works on whatever live_state
        // points at; afterwards it would drop the outer run's tables.
        poenq_drop_work_tables();
        // An external caller keeps its own screen, so only the form opened here is closed; other
        // runs clear the whole screen.
        if (s.external)
            closform("main");
        else
            blkscn();
        live_state = outer;
        restapp();
        return 0;
    };
    if (!s.external) blkscn();
    header(fmsg("title"), VERSION);
    if (s.archive) {
        if (!choose_archive_set(s)) end_program(0);
        if (!open_archive_lines(s)) {
            fpopmsg("no_archive_set", s.archive_set);
            end_program(0);
        }
    } else if (s.multi_company && !s.single_company && s.started_with_key) {
        // The four handles stay in local owners until all the opens have succeeded, so a company
        // with only some of the tables never leaves the state half filled.
        dbi_handle h, r, l, w;
        if (co_open_table(s.company.c_str(), nullptr, "pohead.m", 0, h.out(), 0, 0) < 0 || !h.ok() ||
            co_open_table(s.company.c_str(), nullptr, "pohead.m", 0, r.out(), 0, 0) < 0 || !r.ok() ||
            co_open_table(s.company.c_str(), nullptr, "podet.m", 0, l.out(), 0, 0) < 0 || !l.ok() ||
            co_open_table(s.company.c_str(), nullptr, "podet.m", 0, w.out(), 0, 0) < 0 || !w.ok()) {
            for (dbi_handle* opened : {&h, &r, &l, &w}) opened->reset();
            fpopmsg("invalid_comp", s.company);
            return give_back();
        }
        // release gives up the local ownership and adopt takes it, so each handle has exactly one
        // owner that closes it.
        s.headers.adopt(h.release());
        s.header_reads.adopt(r.release());
        s.lines.adopt(l.release());
        s.search_lines.adopt(w.release());
    } else if (!open_order_tables(s)) {
        fpopmsg("enquiry_open_failed", "pohead.m", errcode);
        if (s.started_with_key) return give_back();
        end_program(1);
    }
    // Comes after the archive set is settled, because the archive names of these tables are built
    // from it.
    open_coding_tables(s);

    // The menu: the four searches always, order type and project where
    // configured, the family last.
    const char* keys[] = {"order_number", "order_alpha", "supplier_code", "item_code"};
    // Runs parallel to keys, letter by letter. The start with a key below relies on this order,
    // taking label 0 for the order number and label 2 for the supplier.
    const char kinds[] = "oasp";
    s.options = 0;
    for (int i = 0; i < 4; ++i) {
        // Cut to the 20 characters that the menu's S20 field shows.
        s.labels[s.options] = fmsg(keys[i]).substr(0, 20);
        s.kinds[s.options++] = kinds[i];
    }
    if (s.order_types) {
        s.labels[s.options] = fmsg("order_type").substr(0, 20);
        s.kinds[s.options++] = 't';
    }
    if (s.project_option) {
        s.labels[s.options] = fmsg("project_code").substr(0, 20);
        s.kinds[s.options++] = 'j';
    }
    s.labels[s.options] = fmsg("prod_family").substr(0, 20);
    s.kinds[s.options++] = 'f';

    if (s.started_with_key) {
        // An order number wins when both an order and a supplier are given. The key numbers 1 and
        // 3 are those that entry_of holds for the two kinds.
        const bool by_order = !s.param_order.empty();
        s.kind = by_order ? 'o' : 's';
        s.label = s.labels[by_order ? 0 : 2];
        s.keyno = by_order ? 1 : 3;
        std::snprintf(s.key, sizeof s.key, "%s", (by_order ? s.param_order : s.param_supplier).c_str());
        std::snprintf(s.start_key, sizeof s.start_key, "%s", s.key);
        openform("main");
        useform("main");
        poenq_header_search(s);
        return give_back();
    }
    menu_loop(s);
}
