// vstr_openq: the start of the order enquiry, its modes, the menu, the
// search form and every way out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/edition/edition_paths.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/tax/tax.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "sales/order_enquiry/order_enquiry.h"

namespace {

constexpr const char* VERSION = "Z9/6.165.1.7";

// Points at the state on the stack of the vstr_openq now running, and is null outside a run. The
// clean-up and openq_now work through it, so it must be set back before that state goes out of
// scope.
openq_state* live_state = nullptr;

// The work table goes with every end of the program, the fatal ones too.
// The sales-tax library connected at the start (DA0263), disconnected on
// every way out with the work table.
bool tax_connected = false;

// Called directly on the ways out and also registered with onfinish, so it may run twice for one
// run. Each step therefore clears its own mark (tax_connected, work_path), and a second call finds
// nothing left to do.
void drop_work_table() {
    if (tax_connected) DisconnectTAXHandles();
    tax_connected = false;
    if (!live_state) return;
    live_state->work.close();
    // The handle is closed before the table is dropped. An empty work_path means there is no
    // table: nothing is dropped here, and openq_work_clear and openq_tables_reopen skip it too.
    if (live_state->work_path[0]) dbi_drop(live_state->work_path, 0, 0);
    live_state->work_path[0] = '\0';
}

openq_archive_services archive_services;
openq_later_services later_services;

bool setting(const char* name, char* value, size_t size) {
    char text[64] = {};
    // A setting that cannot be read leaves value untouched, so callers test the result before they
    // look at it.
    if (t_rdsys(-1, name, text, 0, 1) != 0) return false;
    std::snprintf(value, size, "%s", text);
    return true;
}
bool setting_yes(const char* name) {
    char v[16] = {};
    // Only the first three characters count, and a missing setting means no.
    return setting(name, v, sizeof v) && std::strncmp(v, "YES", 3) == 0;
}
int setting_int(const char* name, int fallback, int low, int high) {
    char v[16] = {};
    // Missing, empty and out-of-range settings all give the fallback: with limits 0 to 9 and
    // fallback 2, "7" gives 7 and "12" gives 2.
    if (!setting(name, v, sizeof v) || !*v) return fallback;
    const int n = std::atoi(v);
    return n < low || n > high ? fallback : n;
}

void read_settings(openq_state& s) {
    sizecol_load_config(&s.config);
    std::snprintf(s.config.program_name, sizeof s.config.program_name, "openq");
    char v[32] = {};
    // Stock counts as installed unless the setting is there and begins with NO; a missing setting
    // leaves it on.
    s.stock_installed = !(setting("ST_INSTAL", v, sizeof v) && std::strncmp(v, "NO", 2) == 0);
    // Without stock multi_unit keeps its default of false, whatever OPMULTUNIT says.
    if (s.stock_installed && setting("OPMULTUNIT", v, sizeof v))
        s.multi_unit = !std::strncmp(v, "SELL", 4) || !std::strncmp(v, "MULTIPLE", 8) || !std::strncmp(v, "YES", 3);
    s.margin_shown = setting_yes("OPORDMARG");
    // Needs multi_unit, so it must stay after the lines that settle it.
    s.pl_price = s.multi_unit && setting_yes("OPPLPRICE");
    s.consolidation = setting_yes("OPCONINV");
    s.price_currency_decs = setting_yes("OPCURECDEC");
    s.ship_date = setting_yes("OPSHIPDATE");
    s.qty_decimals = setting_int("STQTYDEC", 2, 0, 9);
    s.value_decimals = setting_int("STVALDEC", 2, 0, 9);
    s.local_decimals = setting_int("LOCALDEC", 2, 0, 9);
    // The doubled percent sign leaves one in the result: 2 decimals give "%20.2f". The limit of 9
    // from setting_int keeps the text well within the field.
    std::snprintf(s.value_format, sizeof s.value_format, "%%20.%df", s.value_decimals);
    s.line_pages_431 = using_da0431() != 0;
    // The two line-page layouts exclude each other; with both in use the four-page one wins.
    s.line_pages_730 = !s.line_pages_431 && using_da0730() != 0;
    s.legal_papers = using_legal_paper_doc() != 0;
    s.excise = using_legal_paper_india() != 0;
    s.discount_project = using_project("DA0514", 0) != 0;
    s.discount_schemes = using_da0514_da0864() != 0;
    buildpath(s.op_dir, "OPFILESDD", "");
}

// The family work table: rows of an order number and its family's
// quantity, value and gross, keyed by the order number.
bool make_work_table(openq_state& s) {
    char name[40];
    // A fresh number in the name gives each run a table of its own, also when one enquiry is
    // called while another is live.
    std::snprintf(name, sizeof name, "GA%ld.t", uniqueno());
    edition_path(s.work_path, sizeof s.work_path, s.config.work_directory, name);
    if (dbi_create(s.work_path, 0, 36, -1, 1, {{0, 12}}) < 0) {
        // Emptied so that the clean-up does not try to drop a table this run never made.
        s.work_path[0] = '\0';
        return false;
    }
    // If only the open fails, work_path stays set, and the caller's way out still drops the table
    // just created.
    return s.work.open(s.work_path, true);
}

// Opens the company's order tables that are not open: at the start, and
// again after the instant invoice, whose ledger posting closes every
// table of the process.
bool open_tables(openq_state& s) {
    char path[160];
    buildpath(path, "SLFILESDD", "slcust.m");
    // A failure here is not fatal: openq_take_currency tests the handle and then goes on with no
    // customer and the local decimals.
    if (s.customers.get() < 0) s.customers.open(path);
    const std::string head = openq_order_table("ophead.m");
    const std::string det = openq_order_table("opdet.m");
    s.header_path = head;
    // Handles that are still open are left alone, which is what lets this run again in
    // mid-enquiry. The line table is opened three times, so that the lines of an order, the walk
    // by product and the extension reads each have their own handle. The first failure stops the
    // chain.
    if ((s.headers.get() < 0 && !s.headers.open(head.c_str())) || (s.lines.get() < 0 && !s.lines.open(det.c_str())) ||
        (s.walk_lines.get() < 0 && !s.walk_lines.open(det.c_str())) ||
        (s.line_extensions.get() < 0 && !s.line_extensions.open(det.c_str()))) {
        fpopmsg("enquiry_open_failed", head, errcode);
        return false;
    }
    // The price audit belongs to the company's own orders and is left closed for an archive set.
    // Like the tables below it is optional: a failed open leaves its handle at -1 and the result
    // is still true.
    if (!s.archive && s.price_audit.get() < 0) {
        buildpath(path, "OPFILESDD", "oppaud.m");
        s.price_audit.open(path);
    }
    // Opening a missing table would make it: the enquiry makes none.
    buildpath(path, "OPFILESDD", "opxtxt.m");
    if (s.line_texts.get() < 0 && dbi_exists(path) == 1) s.line_texts.open(path);
    if (s.discount_project && s.line_links.get() < 0) {
        buildpath(path, "OPFILESDD", "opdeth.m");
        if (dbi_exists(path) == 1) s.line_links.open(path);
    }
    if (using_da0277() && s.origins.get() < 0) {
        buildpath(path, "OPFILESDD", "oporigx.m");
        if (dbi_exists(path) == 1) s.origins.open(path);
    }
    return true;
}

// The end of a run of its own (a called run gives its caller back
// instead): the work table goes first.
[[noreturn]] void end_program(int status) {
    drop_work_table();
    finish(status);
}

// The search form for option n (1 to 5); the key kept between searches.
void search_form(openq_state& s, int option) {
    static const char letters[] = "oacpf";
    static const char* const prompts[] = {"order_number", "order_alpha", "customer_number", "product_code",
                                          "prod_family"};
    static const char* const fields[] = {"order_number", "order_alpha", "customer_number", "product", "product"};
    // option indexes the three tables above from 1, so it must be 1 to 5; menu_loop checks this
    // before calling.
    const char letter = letters[option - 1];
    // A key typed for one kind of search means nothing in another, so it is kept only when the
    // same option is chosen again.
    if (letter != s.letter) s.key[0] = '\0';
    s.letter = letter;
    for (;;) {
        openform("newmain");
        putfield("newmain", "prompt", fmsg(prompts[option - 1]));
        const char* format = option == 1   ? "S10"
                             : option == 4 ? "S20"
                             : option == 5 ? s.config.family_field_format
                                           : "S8";
        char value[24] = {};
        std::snprintf(value, sizeof value, "%s", s.key);
        // The sizes are the field widths plus one for the terminator: 10 gives 11, 20 gives 21, 8
        // gives 9. All fit in the 24 bytes of value.
        usefield(1, fields[option - 1], 0, field_ref(value, option == 1 ? 11 : option == 4 ? 21 : option == 5 ? 21 : 9),
                 format);
        fkeys(fmsg(option == 1 ? "list_129" : "list_1279"));
        // F7, the summary, is not offered for a search by order number, which can only be walked
        // with F9.
        keys_allow_only(option == 1 ? std::initializer_list<int>{1, 2, 9} : std::initializer_list<int>{1, 2, 7, 9});
        keys_apply();
        const int k = newget(1, 0);
        // Taken over before the key pressed is looked at, so the text typed is still there after
        // F1 when the same search is opened again.
        std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(value)).c_str());
        if (k == 1) {
            closform("newmain");
            return;
        }
        // F2 browses on a copy of the key. A choice replaces s.key and the form opens again with
        // it filled in; the search itself still waits for F7 or F9. Leaving a browse without a
        // choice keeps the typed key, except in the customer browse, which clears it.
        if (k == 2) {
            char record[ORDER_BROWSE_ROW] = {};
            char code[32] = {};
            std::snprintf(code, sizeof code, "%s", s.key);
            switch (letter) {
                case 'o': {
                    const int which = pcselbrw({"order_number", "customer_order"});
                    // The answers 2 and 3 stand for the first and second entry of the list given
                    // to pcselbrw; with another answer the key stays as typed.
                    if (which == 2 && order_browse_by_number(s.headers.get(), code, record) == 9) field_set(s.key, rtrim(code));
                    if (which == 3 && order_browse_by_customer_order(s.headers.get(), code, record) == 9)
                        field_set(s.key, rtrim(code));
                    break;
                }
                case 'a':
                    if (order_browse_by_alpha(s.headers.get(), code, record) == 9) {
                        ophead_row h{};
                        // The browse hands the header row back as raw bytes, so it is copied into
                        // a typed row before its fields are read. The alpha becomes the key, and
                        // the order picked is kept beside it in chosen_order, as many orders can
                        // share one alpha.
                        std::memcpy(&h, record, sizeof h);
                        field_set(s.key, rtrim(field_text(h.cust_alpha)));
                        field_set(s.chosen_order, rtrim(field_text(h.order_number)));
                    }
                    break;
                case 'c':
                    if (cust_browse(s.customers.get(), code, fmsg("customers").c_str(), 2, 0, "", 0, 0, 0, nullptr))
                        field_set(s.key, rtrim(code));
                    else
                        s.key[0] = '\0';
                    break;
                case 'p':
                    if (product_browse_menu("", code) == 9) field_set(s.key, rtrim(code));
                    break;
                default:
                    if (sizecol_choose_family(code, 0) == 9) field_set(s.key, rtrim(code));
                    break;
            }
            closform("newmain");
            continue;
        }
        // An empty customer code is let through to the search. A typed one must exist; the read
        // passes no buffer because only its status matters.
        if (letter == 'c' && s.key[0]) {
            char ckey[16] = {};
            std::snprintf(ckey, sizeof ckey, "%s", s.key);
            if (ARead(s.customers.get(), DBI_EQUAL, ckey, 1, 0, nullptr, 0) < 0) {
                fpopmsg("invalid_cust_code", s.key);
                closform("newmain");
                continue;
            }
        }
        // A family code must be given in full, so an empty one is refused as well: with a
        // family_length of 5, "ABC" brings the message and the form again.
        if (letter == 'f' && static_cast<int>(std::strlen(s.key)) < s.config.family_length) {
            fpopmsg("enter_family_code", s.config.family_length);
            closform("newmain");
            continue;
        }
        if (k == 7 && letter == 'o') {
            closform("newmain");
            continue;
        }
        bool found = false;
        if (k == 7) {
            fkeys(fmsg("searching"));
            // Brings the "searching" text to the screen before the summary starts to read.
            flushscr();
            found = letter == 'f' ? openq_family_summary(s) : openq_summary(s);
        } else if (k == 9) {
            found = letter == 'f' ? openq_family_walk(s) : openq_walk(s);
        }
        closform("newmain");
        // After a search that showed something the loop opens the form again with its key; one
        // that showed nothing goes back to the menu.
        if (!found) return;
    }
}

[[noreturn]] void menu_loop(openq_state& s) {
    for (;;) {
        openform("ord_enq_menu");
        // Form fields count from 1 and labels from 0; menu answers with the field number, which is
        // thus the option number.
        for (int i = 0; i < 5; ++i) usefield(i + 1, "option_name", i + 1, s.labels[i].c_str(), "S20");
        newput();
        fkeys(fmsg("list_19s"));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = menu(5, 1, 0);
        // fieldnum is a global of the screen layer, so it is copied before further screen calls
        // can change it.
        const int option = fieldnum;
        closform("ord_enq_menu");
        if (k == 1) end_program(0);
        if (k == 9 && option >= 1 && option <= 5) search_form(s, option);
    }
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

bool openq_handle::open(const char* path, bool writable, const char* view) {
    close();
    // On success the address of handle_ is left with onclose, so a guard must stay where it is
    // while its table is open; the class forbids copying for that reason too.
    if (AOpen(path, view, 0, &handle_, writable ? 1 : 0, 0) < 0 || handle_ < 0) return false;
    // Whoever closes the table (a called program closing every table of
    // the process), the guard then holds none and never closes a number
    // that another table has taken since.
    onclose(handle_, [](int* handle) { *handle = -1; }, &handle_, 0);
    return true;
}
void openq_handle::close() {
    if (handle_ >= 0) dbi_close(handle_, 0);
    // Set back to -1 so that a second close, or the destructor after it, does nothing.
    handle_ = -1;
}

// Follows live_state without a test, so it may be called only while an enquiry is running.
openq_state& openq_now() { return *live_state; }

void openq_show_heading(const openq_state& s) {
    if (s.set_name.empty())
        header(fmsg("title"), VERSION);
    else
        header(fmsg("title"), VERSION, fmsg("archive_set_name", s.set_name));
}

std::string openq_order_table(const char* name) {
    char path[192] = {};
    buildpath(path, "OPFILESDD", name);
    return path;
}

std::string openq_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string openq_num(const char* format, double value) {
    // A value that is not a number is unequal to itself; it and values beyond 1e300 either way are
    // shown as 0.
    if (!(value == value) || value > 1e300 || value < -1e300) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(trim(text));
}
std::string openq_num(int decimals, double value) {
    char format[16];
    // 3 decimals build "%20.3f"; the padding to 20 is trimmed off again by the other overload, so
    // 12.5 comes out as "12.500".
    std::snprintf(format, sizeof format, "%%20.%df", decimals);
    return openq_num(format, value);
}

bool openq_credit_note(const ophead_row& header) { return std::strncmp(header.order_number, "CN", 2) == 0; }

int openq_array_rows(const char* field, int cap) {
    int first = 0, last = 0;
    const int n = arraylim(field, &first, &last);
    // A field that reports no rows counts as one row, so callers get at least 1 when cap is at
    // least 1: with a cap of 10, 0 gives 1 and 14 gives 10.
    return n <= 0 ? 1 : n > cap ? cap : n;
}

bool openq_ask_f9(const std::vector<std::string>& lines) {
    return poplist_keys(lines, {1, 9}) == 9;
}

// Never answers true: a called enquiry gets false, and a run of its own does not come back from
// aborterr.
bool openq_header_error(openq_state& s, int status) {
    if (s.called) {
        fpopmsg("header_system_error", status);
        return false;
    }
    // This end does not pass through end_program, so the work table is dropped here first.
    drop_work_table();
    aborterr(fmsg("header_system_error", status));
}

bool openq_read_header(openq_state& s, const char* order) {
    char key[16] = {};
    // Order numbers are matched at their full width of ten: "123" is padded with seven blanks, and
    // anything longer is cut.
    std::snprintf(key, sizeof key, "%-10.10s", order);
    ophead_row h{};
    if (ARead(s.headers.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) return false;
    // Copied only after a successful read, so a failed one leaves the order shown as it was.
    s.header = h;
    return true;
}

bool openq_line_extension(const openq_state& s, const opdet_row& line, opdet_x& x) {
    x = opdet_x{};
    if (s.line_extensions.get() < 0) return false;
    opdet_row same{};
    // The order number is the first ten characters of line_key, with the rest of the key right
    // behind it, hence the explicit length.
    const std::string order(rtrim(std::string_view(line.line_key, 10)));
    if (opdet_read(s.line_extensions.get(), order.c_str(), opdet_line_number(line), 0, same, x)) return true;
    // Blanked again because the failed read may have filled part of it.
    x = opdet_x{};
    return false;
}

void openq_take_currency(openq_state& s) {
    // Everything taken from the previous order's customer is reset first, so an order whose
    // customer cannot be read shows no stale name and falls back to the local decimals.
    s.money_decimals = s.local_decimals;
    s.customer = slcust_row{};
    s.customer_found = false;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", openq_text(s.header.customer).c_str());
    if (s.customers.get() >= 0 && ARead(s.customers.get(), DBI_EQUAL, key, 1, 0, &s.customer, sizeof s.customer) >= 0) {
        s.customer_found = true;
        const std::string currency = openq_text(s.customer.currency);
        if (!currency.empty() && currency_load(currency.c_str())) s.money_decimals = curr_decimals(currency.c_str());
    }
    // Decimals outside 0 to 9 give way to the local ones, which setting_int already holds in that
    // range; money_format then always fits its 16 bytes.
    if (s.money_decimals < 0 || s.money_decimals > 9) s.money_decimals = s.local_decimals;
    std::snprintf(s.money_format, sizeof s.money_format, "%%20.%df", s.money_decimals);
}

bool openq_tables_reopen(openq_state& s) {
    // A table closed elsewhere has its guard at -1 through the onclose callback, which is how this
    // and open_tables know what to open again. The result speaks for the order tables only.
    if (s.work_path[0] && s.work.get() < 0) s.work.open(s.work_path, true);
    return open_tables(s);
}

void openq_work_clear(openq_state& s) {
    if (!s.work_path[0]) return;
    s.work.close();
    // The second argument is 1 here and 0 in the final clean-up: this call is to leave an empty
    // table at the same path, which the next line opens again.
    dbi_drop(s.work_path, 1, 0);
    s.work.open(s.work_path, true);
}

void openq_set_archive_services(const openq_archive_services* services) {
    hook_note("openq_set_archive_services", static_cast<bool>(services));
    // The services are copied, so the caller's structure need not outlive the call; null takes
    // them away again.
    archive_services = services ? *services : openq_archive_services{};
}
// Without set_choose no set can be picked, so the services then count as absent and the answer is
// null.
const openq_archive_services* openq_archive() { return archive_services.set_choose ? &archive_services : nullptr; }
void openq_set_later_services(const openq_later_services* services) {
    hook_note("openq_set_later_services", services != nullptr);
    later_services = services ? *services : openq_later_services{};
}
const openq_later_services& openq_later() { return later_services; }
void openq_services_forget() {
    archive_services = {};
    later_services = {};
}

// ---------------------------------------------------------------- the entry

int vstr_openq(program_params params) {
    const std::string first(params[0]);
    const std::string second(params[1]);
    static bool registered = false;
    // Registered once for the process, however often the enquiry is entered; the handler looks up
    // the live state when it runs.
    if (!registered) onfinish(0, drop_work_table);
    registered = true;

    openq_state state;
    // An enquiry can be started while another is live; the outer state is remembered here and put
    // back by give_back.
    openq_state* const outer = live_state;
    live_state = &state;
    openq_state& s = state;
    saveapp();
    setapp("op", "order_enquiry", 10);
    // The three modes exclude each other. Parameters "" and "1234" make a called run if CK_INSTAL
    // is yes, "1234" first makes a direct one, "ARCHIVE" first an archive run, and anything else
    // leads to the menu.
    s.called = first.empty() && !second.empty() && syskey_yes("CK_INSTAL", "00");
    s.direct = !first.empty() && first != "ARCHIVE";
    s.archive = first == "ARCHIVE";
    // A called enquiry gives back the caller's screen and application on
    // every way out; a run of its own finishes.
    auto give_back = [&]() -> int {
        // Must come before live_state is put back, or it would drop the outer enquiry's work table
        // instead of this one.
        drop_work_table();
        live_state = outer;
        restapp();
        return 0;
    };
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        if (s.called) return give_back();
        end_program(1);
    }
    read_settings(s);
    static const char* const label_keys[] = {"order_number", "order_alpha", "customer_number", "item_code",
                                             "prod_family"};
    for (int i = 0; i < 5; ++i) s.labels[i] = fmsg(label_keys[i]);

    char archive_dir[160] = {};
    char archive_set[16] = {};
    if (s.archive) {
        // Asks whether archives are in use before a work table is made; the set itself is chosen
        // further down.
        if (!archive_services.set_dir ||
            !archive_services.set_dir("op", archive_dir, sizeof archive_dir, archive_set, sizeof archive_set)) {
            fpopmsg("archive_not_in_use");
            end_program(0);
        }
    }
    // From here on each way out goes through give_back or end_program, so that the table is
    // dropped.
    if (!make_work_table(s)) {
        fpopmsg("work_table_failed", s.work_path, errcode);
        if (s.called) return give_back();
        end_program(1);
    }
    // A called run leaves the caller's screen standing, as restapp brings the caller back at the
    // end.
    if (!s.called) blkscn();
    header(fmsg("title"), VERSION);

    if (s.legal_papers && !syskey_yes("PL_INSTAL", "00")) {
        fpopmsg("need_AP");
        if (s.called) return give_back();
        end_program(0);
    }
    if (s.archive) {
        if (!archive_services.set_choose ||
            !archive_services.set_choose("op", archive_dir, sizeof archive_dir, archive_set, sizeof archive_set, 1))
            end_program(0);
        const char* set = archive_set;
        // Where no service gives a name, the set's own code stands in the heading.
        const std::string name = archive_services.set_name ? archive_services.set_name(archive_dir, set) : set;
        s.set_name = name;
        openq_show_heading(s);
        s.archive_heading = archive_dir;
        // The set's tables in place of the company's. A missing one is not
        // made by the open: the enquiry writes nothing.
        const std::string head = archive_services.table_name(archive_dir, set, "o");
        const std::string det = archive_services.table_name(archive_dir, set, "l");
        s.header_path = head;
        char path[160];
        buildpath(path, "SLFILESDD", "slcust.m");
        // Only the order tables come from the set; customers are still read from the company's
        // ledger.
        s.customers.open(path);
        // Existence is tested before the opens, which the || chain then makes one by one without
        // write access.
        if (dbi_exists(head.c_str()) != 1 || dbi_exists(det.c_str()) != 1 ||
            !s.headers.open(head.c_str(), false, archive_table_label("o")) ||
            !s.lines.open(det.c_str(), false, archive_table_label("l")) ||
            !s.walk_lines.open(det.c_str(), false, archive_table_label("l")) ||
            !s.line_extensions.open(det.c_str(), false, archive_table_label("l"))) {
            fpopmsg("enquiry_open_failed", head, errcode);
            end_program(1);
        }
    } else if (!open_tables(s)) {
        if (s.called) return give_back();
        end_program(1);
    }

    // Remembered only when the connection was made, so the clean-up disconnects nothing that was
    // never connected.
    if (using_da0263()) tax_connected = ConnectTAXHandles() != 0;

    if (s.called || s.direct) {
        // A called run has its order in the second parameter, a direct one in the first.
        openq_one_order(s, s.called ? second.c_str() : first.c_str());
        if (s.called) return give_back();
        end_program(0);
    }
    // Reached only by runs of their own, and it does not return: the menu leaves through
    // end_program.
    menu_loop(s);
}
