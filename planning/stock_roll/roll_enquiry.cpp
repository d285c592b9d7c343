// The stock roll-on enquiry: the stock figures and options of a product,
// then its roll page by page, with the source of a line, the print, and
// the order raised from a recommendation.
#include "planning/stock_roll/roll_enquiry.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "planning/planning_locks/planning_locks.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/roll_lines.h"
#include "planning/stock_roll/roll_sources.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "tables/planning.h"

namespace {

// The enquiry's tables, kept across its calls: each is set back to -1 when
// the runtime closes it (a company opened anew closes every handle), so that
// the next call opens it again instead of reading through a handle that is
// gone or is another table's by now.
int stock_table = -1, work = -1, work_second = -1;
// Outer and standalone calls of mr_stock_roll reset these options. A nested call (depth 1 or more,
// not standalone) finds them as the outer roll left them.
mr_roll_options options;
bool options_asked = false;   // the form's own initial values are offered only once
// Set when the project answer on the option form differs from the one before it. show_roll then
// clears the product's lines before it loads them.
bool project_changed = false;
// The one page that every level of the roll fills. A row reference into it shows another line as
// soon as any page is filled again.
mr_roll_page page;
// Number of the page on screen, counted from 1. It is 0 only between start_pages and the next_page
// that must follow it.
int page_count = 0;
mr_orders_run_hook orders_run;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string qty(double q) {
    char t[64];
    std::snprintf(t, sizeof t, mr_roll_init(0).quantity_format, q);
    return t;
}

// Opens the enquiry's tables that are not open; false when the work table
// cannot be made.
bool open_tables() {
    // The handles are compared with their values from before the call, so that only one opened
    // just now is registered for the reset. One that was open already was registered when it was
    // opened.
    const int before[] = {stock_table, work, work_second};
    const bool opened = mr_roll_open_tables(&stock_table, &work, &work_second);
    int* const kept[] = {&stock_table, &work, &work_second};
    for (int i = 0; i < 3; ++i)
        if (*kept[i] >= 0 && *kept[i] != before[i]) HandleResetOnClose(kept[i], nullptr);
    return opened;
}

// The project starts as included, which is the value the first answer on the option form is
// compared with to set project_changed.
void reset_options() {
    options = {};
    options.include_project = 1;
    project_changed = false;
}

// The key is the warehouse in 2 characters and the product in 20, padded with blanks to 22; a null
// key becomes 22 blanks. False also when the stock table is not open, so callers need not check
// the handle.
bool read_stock(const char* stock_key, stock_row& stock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
    return stock_table >= 0 && ARead(stock_table, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0;
}

void product_setup(stock_row& stock) {
    mr_roll_product_setup(stock);
    if (mr_roll_init(0).multi_warehouse) mr_roll_warehouse_totals(stock_table, stock);
}

bool tagging_on() { return mr_roll_init(0).tagging == 'Y'; }

// Key 11: the recommendation of the chosen line raised as an order. The
// run's answer, or -1 when the run was not reached.
int raise_order(mr_roll_page::row& row, mr_roll_context& context) {
    // Only lines of these three kinds can be raised. This is checked before anything is opened or
    // hidden, so a refusal leaves the screen and the tables as they were.
    if (row.kind != 'P' && row.kind != 'W' && row.kind != 'Q') {
        bell();
        return -1;
    }
    if (!orders_run.run) {
        fpopmsg("orders_run_not_in_use");
        return -1;
    }
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrmrpr.m");
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    if (handle < 0) {
        fpopmsg("cannot_open_mr", std::string(path));
        return -1;
    }
    // Closes the results table on every return below, so the early returns have only the record
    // lock to think of.
    const dbi_handle held(handle);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-35.35s", row.mrp_key);
    mrmrpr_row r{};
    // The clerk paces the retries; a run without one gives up after about
    // a minute.
    row_lock_policy policy;
    policy.pace = [&] {
        allowkey({});
        return poplist({fmsg("result_rec_locked", std::string(rtrim(key))), fmsg("list_19a")}) == 9;
    };
    policy.give_up = [&] { runlog_write(fmsg("result_rec_locked", std::string(rtrim(key)))); };
    // The recommendation is read with lock, and the lock is kept until the orders run has
    // answered. Another program's locked read of the same record has to wait until then.
    const int status = wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, &r, sizeof r); }, policy);
    if (status < 0) {
        // A record that is still locked was already reported by the policy, on the pop-up or in
        // the run log. Only other failures need a message here.
        if (status != LOCKED) fpopmsg("result_rec_missing", std::string(rtrim(key)));
        return -1;
    }
    // Only a recommendation whose action is 'N' goes to the orders run. The lock just taken is
    // given back before leaving.
    if (r.action != 'N') {
        dbi_unlock(handle, 0);
        bell();
        return -1;
    }
    char reply[64] = {};
    // The run's questions stand on the rows of the roll and of the product
    // screen under it, which would show through between them; the page
    // loop shows the roll again, the product screen its next read.
    hideform("details");
    hideform("main");
    const int result = orders_run.run("C", &r, handle, reply);
    dbi_unlock(handle, 0);
    // At 0 or below the roll line is not touched. A 0 still counts as an answer for details_page,
    // which ignores only negative ones.
    if (result <= 0) return result;
    // The first character of the reply tells what was raised and the rest is its number. A reply
    // of "P000123" makes the line kind 'B' with reference "000123"; 'Q' makes it 'V' and any other
    // letter 'F'. These are the kinds that mr_roll_show_source later opens as orders.
    const char raised = reply[0];
    const char kind = raised == 'P' ? 'B' : raised == 'Q' ? 'V' : 'F';
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", reply + 1);
    // The roll line becomes the order raised, stored at once: the work
    // table is the process's own, and its store is not held while the
    // clerk reads the roll (whatever transaction a caller has open).
    {
        dbi_discrete_beginx();
        char line_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(line_key, sizeof line_key, "%s", row.key);
        mrroll_row e{};
        // The line is read again with lock and only three of its fields are changed, so the rest
        // of the stored record is written back as it was.
        int rewritten = ARead(work, DBI_EQUAL, line_key, 1, 1, &e, sizeof e);
        if (rewritten >= 0) {
            e.action = ' ';
            e.entry_type = kind;
            field_set(e.reference, std::string(rtrim(number)));
            rewritten = ARewrite(work, &e, sizeof e, 0);
        }
        // When the read or the rewrite failed, the lock is let go here. The commit below runs on
        // both paths, so the transaction opened above never stays open.
        if (rewritten < 0) dbi_unlock(work, 0);
        const int committed = dbi_discrete_commitx();
        if (rewritten < 0) {
            fpopmsg("roll_write_failed", rewritten);
        } else if (committed < 0) {
            fpopmsg("roll_write_failed", errcode);
        } else {
            // The line on the page changes only after both the rewrite and the commit succeeded,
            // so it does not show an order that the work table lacks.
            row.kind = kind;
            field_set(row.reference, std::string(rtrim(number)));
        }
    }
    // Told even when the roll line could not be stored, since the run has already answered that
    // the order was raised.
    if (orders_run.message) orders_run.message(result, reply);
    // Fills the shared page again, and row is a reference into that page: it must not be used
    // after this call.
    mr_roll_stock_text(&context);
    return result;
}

// Chooses the key legend and the keys that go with it; the two must be changed together. The list
// ends in 0 because allowkey is handed only its address. Key 11 needs tagging and the MRP option,
// and key 5 needs depth 1 or more as well: with both on, depth 0 gives 1, 3, 6, 9, 10, 11 and
// depth 1 adds 5.
const char* legend_and_keys(bool empty_first, int depth, std::vector<int>& keys) {
    if (empty_first) {
        keys = {1, 0};
        return "f1";
    }
    if (!(tagging_on() && options.mrp)) {
        keys = {1, 3, 6, 9, 10, 0};
        return "list_13690";
    }
    if (depth <= 0) {
        keys = {1, 3, 6, 9, 10, 11, 0};
        return "list_1369011";
    }
    keys = {1, 3, 5, 6, 9, 10, 11, 0};
    return "list_13569011";
}

void show_stock_text(const stock_row& stock) {
    // Room for 2 characters of warehouse, 20 of product and the closing null. Warehouse "01" and
    // product "AB12" show as "01AB12", the trailing blanks cut.
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", stock.warehouse, stock.product);
    putfield("details", "stock_text", fmsg("stock_text", std::string(rtrim(key))));
}

// Goes back to before the first page without showing a line; next_page has to follow. The count of
// 0 tells next_page to leave the opening figure put here on the screen.
void start_pages(const stock_row& stock) {
    mr_roll_first_page(work, page, stock);
    putfield("details", "opening_unins", qty(stock.uninspected), "unins_msg", fmsg("initial_uninspected"));
    page_count = 0;
}

int next_page(const stock_row& stock) {
    // The opening uninspected figure belongs to the first page only. The count is tested before it
    // is raised, so the blanking starts with the second page.
    if (page_count > 0) putfield("details", "unins_msg", "", "opening_unins", "");
    ++page_count;
    putfield("details", "page_number", fmsg("page_number", page_count));
    return mr_roll_fill_page(work, page, stock, options, "details");
}

// The roll page by page; 0 when the clerk left all levels.
int details_page(const stock_row& stock, int depth) {
    useform("details");
    // The page size is taken from the form before the first page is filled.
    page.size = mr_roll_page_size("details");
    show_stock_text(stock);
    start_pages(stock);
    int used = next_page(stock);
    int at = 1;
    int result = 1;  // what an order raised answered, kept until the page is left
    // The context carries copies of the stock record and the options to the source screens. Its
    // first_key and row are set anew after each key, so that mr_roll_stock_text can find the way
    // back to this page and line.
    mr_roll_context context;
    context.stock = stock;
    context.work = work;
    context.options = options;
    for (;;) {
        std::vector<int> keys;
        // With no lines on the first page only key 1 is offered. A later page without lines keeps
        // the full set, which is why keys 9 and 11 test used again.
        const bool empty_first = page_count == 1 && used == 0;
        fkeys(fmsg(legend_and_keys(empty_first, depth, keys)));
        useform("details");
        // The fields work on these copies, not on the page itself. They are made anew on each
        // turn, so an order just raised appears under its new reference.
        char orders[MR_ROLL_PAGE_MAX][40] = {};
        for (int i = 0; i < used; ++i) {
            std::snprintf(orders[i], sizeof orders[i], "%s", page.rows[i].reference);
            usefield(i + 1, "order", i + 1, orders[i]);
        }
        allowkey(keys.data());
        // The menu is shown only when there are lines: std::clamp needs its upper bound to be no
        // less than 1.
        const int key = used > 0 ? menu(used, std::clamp(at, 1, used), 0) : getkey();
        if (used > 0 && fieldnum >= 1 && fieldnum <= used) at = fieldnum;
        // The page is remembered by the key of its first line and the line by its place counted
        // from 0: the third line gives row 2.
        std::snprintf(context.first_key, sizeof context.first_key, "%s", page.rows[0].mrp_key);
        context.row = at - 1;
        switch (key) {
            case 1: return result;
            case 3:
                start_pages(stock);
                used = next_page(stock);
                at = 1;
                break;
            case 5:
                // From depth 1 on, 0 tells the level above that the clerk left all levels at once;
                // key 1 leaves only this one.
                if (depth >= 1) return 0;
                bell();
                break;
            case 6:
                if (page.ended) {
                    bell();
                } else {
                    used = next_page(stock);
                    at = 1;
                }
                break;
            case 9: {
                if (used == 0) {
                    bell();
                    break;
                }
                mr_roll_page::row& row = page.rows[at - 1];
                mrroll_row e{};
                char k[RECORD_KEY_MAX + 1] = {};
                std::snprintf(k, sizeof k, "%s", row.key);
                // The stored line is read through work_second, as the paging goes through work. If
                // the read fails the record is cleared, so the source screen gets an empty line
                // number rather than half-read data.
                if (row.key[0] && ARead(work_second, DBI_EQUAL, k, 1, 0, &e, sizeof e) < 0) std::memset(&e, 0, sizeof e);
                const int r = mr_roll_show_source(row.kind, row.reference, row.mrp_key, depth, &context, at - 1,
                                                  text_of(e.line_number, sizeof e.line_number).c_str());
                useform("details");
                // A nested roll passes the 0 on upwards. The outermost roll stays in its loop, so
                // leaving all levels ends here at depth 0.
                if (r == 0 && depth >= 1) return 0;
                break;
            }
            case 10:
                // The print is handed the same work handle as the paging, so the roll starts again
                // from its first page afterwards.
                mr_roll_print(work, stock, options, page.roll_key);
                start_pages(stock);
                used = next_page(stock);
                at = 1;
                break;
            case 11: {
                if (used == 0) {
                    bell();
                    break;
                }
                const int r = raise_order(page.rows[at - 1], context);
                // A refusal (-1) keeps the answer of an order raised earlier on this roll; any
                // other answer replaces it.
                if (r >= 0) result = r;
                break;
            }
            default: bell(); break;
        }
    }
}

// When the project answer changed, the product's lines are cleared before the load, so that lines
// made under the other answer do not stay in the roll. A nested roll uses the details form that is
// already open.
void show_roll(stock_row& stock, bool own_form) {
    if (project_changed) mr_roll_clear_lines(work, mr_roll_key_of(stock).c_str());
    mr_roll_load(work, stock, options);
    if (own_form) openform("details");
}

}  // namespace

// Keeps a copy of the hook. Without a run in it, key 11 on the roll ends in a message.
void mr_roll_set_orders_run(const mr_orders_run_hook& hook) { hook_note("mr_roll_set_orders_run", hook.run != nullptr); orders_run = hook; }

// Fills the product screen, then asks for the roll options. False only when the clerk leaves the
// option form with key 1, and opts is then unchanged. With fields_only set, or when MR is not
// installed, it returns true before the form and leaves opts as it was.
bool mr_roll_stock_details(const stock_row& stock, mr_roll_options& opts, int fields_only) {
    const mr_roll_settings& s = mr_roll_init(0);
    char lead[16], reorder[16], safe[16], safe_lead[16], safe_reod[16];
    std::snprintf(lead, sizeof lead, "%-10.0f", stock.manufactured_lead);
    std::snprintf(reorder, sizeof reorder, "%-10.0f", stock.purchase_lead);
    std::snprintf(safe, sizeof safe, "%-10.0f", stock.safety_days);
    // The safety days are added to each lead time: 10 days to make, 5 to buy and 3 of safety show
    // as 13 and 8.
    std::snprintf(safe_lead, sizeof safe_lead, "%-10.0f", stock.manufactured_lead + stock.safety_days);
    std::snprintf(safe_reod, sizeof safe_reod, "%-10.0f", stock.purchase_lead + stock.safety_days);
    std::string supplier;
    // Any supplier choice other than 'P' or 'L', or an empty supplier on the record, leaves the
    // name empty. The supplier's lead time and its two captions are then put as blanks, which also
    // wipes those of the product before.
    if (s.supplier_lead) {
        if (s.supplier_choice == 'P') supplier = text_of(stock.prefered_supplier, sizeof stock.prefered_supplier);
        if (s.supplier_choice == 'L') supplier = text_of(stock.last_supplier, sizeof stock.last_supplier);
    }
    std::string supp_lead, supp_msg, lead_msg;
    if (!supplier.empty()) {
        char dir[512] = {};
        buildpath(dir, "POFILESDD", "");
        char t[16];
        std::snprintf(t, sizeof t, "%-6d", mr_posinf_lead_time(supplier.c_str(), stock, dir));
        supp_lead = t;
        supp_msg = fmsg("mrp_screen_supp_msg");
        lead_msg = fmsg("mrp_screen_lead_msg");
    }
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", stock.warehouse);
    putfield("main", "lead_time", std::string(lead), "reorder_time", std::string(reorder), "safe_time",
             std::string(safe), "safe_leadtime", std::string(safe_lead));
    putfield("main", "safe_reod_time", std::string(safe_reod), "reorder_level", qty(stock.minimum_stock),
             "safety_level", qty(stock.warning_stock), "mrp_safety_level",
             std::string(1, stock.mrp_safety[0] ? stock.mrp_safety[0] : ' '));
    putfield("main", "supp_lead", supp_lead, "mrp_chosen_supp", supplier, "mrp_screen_supp_msg", supp_msg,
             "mrp_screen_lead_msg", lead_msg);
    putfield("main", "warehouse", std::string(warehouse), "product", text_of(stock.product, sizeof stock.product),
             "description", text_of(stock.description, sizeof stock.description), "alpha_code",
             text_of(stock.alpha_code, sizeof stock.alpha_code));
    putfield("main", "bin_location", text_of(stock.standard_bin, sizeof stock.standard_bin), "units",
             text_of(stock.unit_code, sizeof stock.unit_code), "allocated", qty(spall_allocated_total(stock)),
             "due_in", qty(stock.on_order_qty));
    putfield("main", "on_hand", qty(stock.units), "uninspected", qty(stock.uninspected), "bulk_issue",
             stock.bulk_issue[0] == 'Y' ? fmsg("bulk_issue") : std::string());
    if (fields_only) return true;
    if (!s.mr_installed) return true;
    const bool projects = using_pr_da0558() != 0;
    const char* form = projects ? "k_mr_gr_option_pr" : "k_mr_gr_option";
    openform(form);
    char gr[2] = "n", mps[2] = "n", mr[2] = "n", pr[2] = "n";
    // The flag lasts as long as the process and reset_options does not clear it. From the second
    // time on the form offers opts as they stand.
    if (!options_asked) {
        getinitval("gr_option", gr);
        getinitval("mps_option", mps);
        getinitval("mr_option", mr);
        if (projects) getinitval("pr_option", pr);
        options_asked = true;
    } else {
        gr[0] = opts.gross ? 'y' : 'n';
        mps[0] = opts.mps ? 'y' : 'n';
        mr[0] = opts.mrp ? 'y' : 'n';
        pr[0] = opts.include_project ? 'y' : 'n';
    }
    int start = 1;
    for (;;) {
        useform(form);
        usefield(1, "gr_option", 0, gr, "L1");
        usefield(2, "mps_option", 0, mps, "L1");
        usefield(3, "mr_option", 0, mr, "L1");
        if (projects) usefield(4, "pr_option", 0, pr, "L1");
        fkeys(fmsg("list_19"));
        allowkey({1, 9, 0});
        const int key = newget(start);
        if (key == 1) {
            closform(form);
            return false;
        }
        if (key != 9) {
            bell();
            continue;
        }
        const char* answers[4] = {gr, mps, mr, pr};
        // Holds the number of the first wrong field, 0 when there is none. Answers "y" and "x"
        // give 2, and the form is asked again from field 2. Without projects the fourth answer is
        // not looked at, as its field is not on the form.
        int bad = 0;
        for (int i = 0; i < (projects ? 4 : 3) && !bad; ++i)
            if (answers[i][0] != 'y' && answers[i][0] != 'n') bad = i + 1;
        if (bad) {
            fpopmsg("bad_mr_gr_option");
            start = bad;
            continue;
        }
        break;
    }
    opts.gross = gr[0] == 'y';
    opts.mps = mps[0] == 'y';
    opts.mrp = mr[0] == 'y';
    // Without projects the value is fixed at 1, so the answer never changes and no lines are
    // cleared on its account.
    if (!projects) {
        opts.include_project = 1;
        project_changed = false;
    } else {
        // The project and MRP options exclude each other, and MRP wins. With both at 'y' the clerk
        // is told and the project becomes 'n'; if it was included before, project_changed is then
        // set.
        if (pr[0] == 'y' && mr[0] == 'y') {
            fpopmsg("override_inc_pro");
            pr[0] = 'n';
        }
        const int include = pr[0] == 'y';
        // Must come before the new answer is stored, or the two would always be equal.
        project_changed = include != opts.include_project;
        opts.include_project = include;
    }
    closform(form);
    return true;
}

// Brings the clerk back to the page and line kept in the context. Pages are read forward from the
// first until one starts with first_key; if none does, the last page stays. An empty first_key
// stops at page one. It changes the shared page and page_count.
void mr_roll_stock_text(mr_roll_context* context) {
    if (!context) return;
    useform("details");
    show_stock_text(context->stock);
    start_pages(context->stock);
    next_page(context->stock);
    while (context->first_key[0] && std::strcmp(page.rows[0].mrp_key, context->first_key) != 0 && !page.ended)
        next_page(context->stock);
    // The row is held within the page, since it indexes the rows directly below.
    const int row = std::clamp(context->row, 0, MR_ROLL_PAGE_MAX - 1);
    std::string order;
    for (const auto& [field, text] : page.rows[row].fields)
        if (field == "order") order = text;
    if (order.empty()) return;
    // The line the clerk chose stands out once, as he comes back to it.
    PutArrayWithAttribute("details", "order", row + 1, ATTR_REVERSE, order);
    PutArrayWithAttribute("details", "order", row + 1, ATTR_NORMAL, order);
}

// Opens the screen that belongs to the kind of a roll line. It returns 1 except for 'P', 'Q', 'R'
// and 'W', which pass on the answer of the tag enquiry; there 0 means that all levels were left.
int mr_roll_show_source(char kind, const char* reference, const char* mrp_key, int depth, mr_roll_context* context,
                        int row, const char* line) {
    switch (kind) {
        case 'B':
        case 'Z': mr_po_header_show(reference, row, line); break;
        case 'C':
        case 'F': mr_wo_header_show(reference); break;
        case 'G':
        case 'X':
        case 'Y': mr_grp_header_show(reference); break;
        case 'J':
        case 'S': mr_so_header_show(reference, row, line); break;
        case 'M': mr_mps_header_show(reference); break;
        case 'P':
        case 'Q':
        case 'R':
        case 'W': {
            const int r = mr_tag_enquiry_if_on(mrp_key, depth, context);
            // Back at the outermost roll, the product fields and the page are put again, as deeper
            // levels use the same forms and the same page. At depth 1 or more this is not needed:
            // details_page returns at once on a 0.
            if (r == 0 && depth == 0 && context) {
                mr_roll_stock_details(context->stock, context->options, 1);
                mr_roll_stock_text(context);
            }
            return r;
        }
        case 'V': mr_pq_header_show(reference); break;
        default: bell(); break;
    }
    return 1;
}

// Serves three uses: a caller outside planning, which sees one product after a test of the lock; a
// nested or standalone roll of one product; and the planning program, which goes through products
// under the lock and ends the process instead of returning.
int mr_stock_roll(const char* module, const char* application, const char* stock_key, int depth, int standalone) {
    const std::string caller_module = module ? module : "";
    const std::string caller_application = application ? application : "";
    const std::string mod(rtrim(caller_module));
    const bool planning = mod.empty() || mod == "mr";
    const std::string key(stock_key ? stock_key : "");
    // Callers outside planning and nested rolls must name both the application and the product.
    // The planning program may leave both blank.
    if ((!planning || depth >= 1) && (std::string(rtrim(caller_application)).empty() || std::string(rtrim(key)).empty())) {
        const app_context_scope messages("st", "mr_stock_roll", 10);
        fpopmsg("bad_func_call");
        return 1;
    }
    const app_context_scope kept("st", "mr_stock_roll", 10);
    const char* st = syskey_value("ST_INSTAL");
    if (!st || std::string(rtrim(st)) != "YES") aborterr(fmsg("no_stock"));
    mr_roll_init(mod.empty() ? -1 : mod == "mr" ? 1 : 0);
    // A nested call works with the tables and options of the roll above it. Resetting the options
    // here would change that roll while it is still on the screen.
    if (depth <= 0 || standalone) {
        if (!open_tables()) return 1;
        reset_options();
    }
    stock_row stock{};
    if (!planning) {
        // "TEST" takes no hold, so there is nothing to release on the way out. Anything but 0
        // means that the user gave up while a run held the lock exclusively.
        if (mr_lock("TEST", "st", "mr_stock_roll") != 0) return 1;
        if (read_stock(key.c_str(), stock)) {
            product_setup(stock);
            // No option form is asked on this path. At depth 0 the load uses the options just
            // reset, with the project included.
            mr_roll_load(work, stock, options);
            openform("details");
            details_page(stock, depth);
            closform("details");
        }
        // The work table stays open for the process, with the products
        // loaded so far; the stock table is the caller's no longer.
        if (stock_table >= 0) dbi_close(stock_table, 0);
        stock_table = -1;
        return 1;
    }
    // A standalone roll opens and closes its own forms and asks for the options. A nested one
    // fills the forms already open and takes the options as they are. The result stays 1 when the
    // option form was left.
    if (depth >= 1 || standalone) {
        if (!read_stock(key.c_str(), stock)) return 1;
        if (standalone) openform("main");
        product_setup(stock);
        int result = 1;
        if (mr_roll_stock_details(stock, options, standalone ? 0 : 1)) {
            show_roll(stock, standalone != 0);
            result = details_page(stock, depth);
            if (standalone) closform("details");
        }
        if (standalone) closform("main");
        return result;
    }
    // The planning program: products one after another under the lock.
    blkscn();
    openform("main");
    header(fmsg("title"), "6.59");
    // "LOCK" takes "MRLOCK" shared: its first letter names no lock, so 'L' is the action. Several
    // enquiries can run side by side, while a run that wants the lock exclusively waits. If the
    // user gives up, the program ends before reading any product.
    if (mr_lock("LOCK", "st", "mr_stock_roll") != 0) finish(0);
    char warehouse[3] = {}, product[21] = {};
    const std::string default_wh = mr_roll_default_warehouse();
    std::snprintf(warehouse, sizeof warehouse, "%s", default_wh.c_str());
    bool stepped = false;  // a blank key reads the record after the last one shown
    for (;;) {
        useform("main");
        usefield(1, "warehouse", 0, warehouse, "S2");
        usefield(2, "product", 0, product, "S20");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        // With a default warehouse in place the cursor starts on the product.
        const int k = newget(default_wh.empty() ? 1 : 2);
        if (k == 1) break;
        if (k == 2) {
            const int choice = pcselbrw({"sel_stock_code", "sel_alpha_code"});
            // The two entries of the menu answer 2 and 3. Any other answer goes back to the
            // product screen with the fields as typed.
            if (choice != 2 && choice != 3) continue;
            char bkey[RECORD_KEY_MAX + 1] = {};
            stock_row row{};
            if (choice == 2) {
                std::snprintf(bkey, sizeof bkey, "%-2.2s%-20.20s", warehouse, product);
                brformat(1, fmsg("stock_code"), BR_TEXT, 23, 0);
                brformat(2, fmsg("alpha_code"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
                brformat(3, fmsg("description"), BR_TEXT, 21, offsetof(stock_row, description));
                if (browse(3, stock_table, bkey, 22, 1, &row, sizeof row) != 9) continue;
            } else {
                // Here the product field is taken as the start of an alpha code, its first 10
                // characters. The browse goes by key 3, not by key 1 as for the stock code.
                std::snprintf(bkey, sizeof bkey, "%-10.10s", product);
                brformat(1, fmsg("alpha_code"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
                brformat(2, fmsg("stock_code"), BR_TEXT, 23, 0);
                brformat(3, fmsg("description"), BR_TEXT, 21, offsetof(stock_row, description));
                if (browse(3, stock_table, bkey, 10, 3, &row, sizeof row) != 9) continue;
            }
            std::snprintf(warehouse, sizeof warehouse, "%-2.2s", row.warehouse);
            std::snprintf(product, sizeof product, "%s", text_of(row.product, sizeof row.product).c_str());
        } else if (k != 9 && k != 0) {
            bell();
            continue;
        }
        if (std::string(rtrim(warehouse)).empty() && std::string(rtrim(product)).empty()) {
            char bkey[RECORD_KEY_MAX + 1] = {};
            // The next record is read only after one has been shown; before that the test stops
            // short and the first record is read below. At the end of the table the clerk is told
            // and stepped is cleared, so the next blank entry begins again at the first record.
            if (!stepped || ARead(stock_table, DBI_NEXT, bkey, 1, 0, &stock, sizeof stock) < 0) {
                if (stepped) {
                    fpopmsg("endfile");
                    stepped = false;
                    std::snprintf(warehouse, sizeof warehouse, "%s", default_wh.c_str());
                    continue;
                }
                if (ARead(stock_table, DBI_FIRST, bkey, 1, 0, &stock, sizeof stock) < 0) {
                    fpopmsg("endfile");
                    continue;
                }
            }
            stepped = true;
        } else {
            char sk[23];
            std::snprintf(sk, sizeof sk, "%-2.2s%-20.20s", warehouse, product);
            if (!read_stock(sk, stock)) {
                fpopmsg("stock_missing");
                continue;
            }
            stepped = true;
            // The fields are emptied for the next entry. With no default warehouse, entering
            // nothing then steps to the record after this one.
            warehouse[0] = product[0] = '\0';
            std::snprintf(warehouse, sizeof warehouse, "%s", default_wh.c_str());
        }
        // Keep the stepping position on the record shown.
        {
            char sk[RECORD_KEY_MAX + 1] = {};
            std::snprintf(sk, sizeof sk, "%-2.2s%-20.20s", stock.warehouse, stock.product);
            stock_row again{};
            ARead(stock_table, DBI_EQUAL, sk, 1, 0, &again, sizeof again);
        }
        product_setup(stock);
        if (mr_roll_stock_details(stock, options, 0)) {
            show_roll(stock, true);
            details_page(stock, 0);
            closform("details");
        }
        // These fields are blanked before the next product is asked for, so that the last one's
        // description and lead times do not stand beside a new key.
        putfield("main", "description", "", "lead_time", "");
        putfield("main", "supp_lead", "", "mrp_chosen_supp", "", "mrp_screen_supp_msg", "", "mrp_screen_lead_msg",
                 "");
    }
    // The release also clears the flag that the finish handler of the lock looks at, so finish
    // below does not release a second time. When the program ends before reaching this line, that
    // handler gives the share back.
    mr_lock("UNLOCK", "st", "mr_stock_roll");
    mr_roll_drop_work();
    close_all_tables();
    finish(0);
}

// The blank module and depth 0 lead mr_stock_roll into its loop over products. The company has to
// be opened first, as the system key and the tables are read right after; if that fails the
// program ends with status 1.
int mr_stock_roll_program(program_params) {
    setapp("st", "mr_stock_roll", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    return mr_stock_roll("", "mr_stock_roll", "", 0, 0);
}
