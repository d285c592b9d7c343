// Printing a picking list: its rows in the order the warehouse picks them
// (warehouse, bin, product; or by order, or one spool job per pick zone)
// as a detail list, a detail list with batch details or a summary, with
// group totals; and the despatch or ship notes of its orders through the
// note print engine.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/stock/labels/labels.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/fixed_text.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"
#include "sales/picking/picking_print.h"
#include "tables/common_browses.h"
#include "tables/order_picking.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// Hook that fetches the section texts of an order line. It stays null until
// oppick_set_section_lookup is called, and set_section then leaves the section fields empty, so a
// program without sections can print lists unchanged.
oppick_section_fn section_lookup = nullptr;

// True when nothing is left of the field after trimming, so a field filled with blanks counts the
// same as an empty one.
bool blank(const char* text, size_t width) { return rtrim(field_text(text, width)).empty(); }

// Turns a fixed-width record field into a trimmed string. Comparisons in this file go through it,
// so that two fields padded differently still compare equal.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Copies a string into a print field, cut to the array size less one and ended with a NUL. The
// size comes from the array type, so it takes real arrays only, never a pointer. With a field of 7
// bytes, a value of 9 characters keeps its first 6.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    const size_t n = strnlen(value.c_str(), N - 1);
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

// The marker is compared exactly with -1.0. Service rows have no stock record of their own: their
// weight comes from the service table, they carry no volume, and they print only when the run asks
// for services.
bool service_row(const oppick_row& row) { return row.service_marker == -1.0; }

// A quantity in a fixed format built from a decimals count (never data).
std::string qty_text(double qty, int decimals, bool left = true) {
    // A quantity that is not finite prints as zero and the decimals are held to 0 to 9, so a bad
    // setting or record can't produce a text too long for the buffer.
    char out[48];
    fixed_real(out, sizeof out, std::isfinite(qty) ? qty : 0.0, 20, std::clamp(decimals, 0, 9), left);
    return out;
}

// Gives the value of a one-character number field, or -1 when it holds no digit. Callers raise -1
// to 0, so a blank decimals field prints whole numbers.
int digit(const char* field) { return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : -1; }

// The print fields of one list, bound once per spool job.
struct print_fields {
    // These arrays are bound to the forms by address, and the print calls read whatever they hold
    // at that moment. The print_fields object must therefore stay in place while a job is open,
    // and each value must be set before the section that shows it is printed.
    char pick_list_no[7] = "", reprint[81] = "";
    char company_name[32] = "";  // COMPADDR1 with OPPRINT YES
    char name_prompt[41] = "", cust2_prompt[41] = "", code_prompt[41] = "", cust1_prompt[41] = "";
    char meth_prompt[41] = "", del_prompt[41] = "";
    char bin_location[11] = "", seqno[5] = "", sales_order[11] = "", so_detail[5] = "";
    char warehouse[3] = "", component[21] = "", description[42] = "";
    // Filled by set_section for each row and emptied first, so the texts of one line never show on
    // the next.
    oppick_section_texts section{};
    char units[13] = "", status[80] = "";
    char cust_code[9] = "", cust_name[35] = "", del_method[11] = "";
    char trans_unit[12] = "", trans_qty[24] = "";
    // The last_ fields keep the product, bin and warehouse of the open group for its total line.
    // The plain fields can't serve there, because print_row blanks them on rows that repeat the
    // values.
    char last_warehouse[3] = "", last_bin[11] = "", last_component[21] = "", last_units[13] = "";
    char last_description[42] = "";
    char comp_total_pick[24] = "", comp_total_desp[24] = "";
    // Copies of the group's product, units and total under the names the summary line uses;
    // close_group fills them just before it prints.
    char sum_last_component[21] = "", sum_last_units[13] = "", sum_comp_total_pick[24] = "";
    char stock_long_desc[42] = "", last_long_stdesc[42] = "";
    char weight[24] = "", volume[24] = "";
    // Either pick_qty or the pair bo_pick_msg and bo_pick_qty is filled by row_quantities, never
    // both, so the form can place them on the same spot.
    char pick_qty[24] = "", bo_pick_msg[11] = "", bo_pick_qty[24] = "";
    char batch[12] = "", lot_no[12] = "", expiry_date[10] = "", inspected[21] = "";
    char serial_number[22] = "", serial_indicator[21] = "";
    char tot_weight[24] = "", tot_volume[24] = "";
};

// The state of one printing of a list.
struct print_job {
    // The run belongs to the caller and must outlive the job; its table handles are used
    // throughout the printing.
    oppick_run* r = nullptr;
    print_fields f;
    bool batches = false;   // detail list with batch details
    char kind = 'd';        // 'd' detail, 's' summary
    bool zones = false;     // one spool job per pick zone
    bool by_order = false;  // each order on a page of its own (DA0450)
    bool extend = false;    // weights, volumes and the tail (DA0450)
    bool long_desc = false;  // the forms have the long description fields
    int weight_dp = 5, volume_dp = 2, qty_dp = 2;
    int spool = -1;
    bool spool_open = false;
    // Zone of the open spool job, as the six untrimmed characters at the start of the sort row.
    // close_job trims it to get the name of the paper.
    std::string zone;
    // True until a row has been printed. The first row sets the zone without closing a job, and
    // the closing order comments are left out when no row was printed.
    bool first_row = true;
    // Rows handled so far over all spool jobs of the list, including those merged into the line of
    // another row. It feeds the progress count only.
    long spooled = 0;
    // The group of rows of one product being printed.
    bool group = false;
    // Totals of the open group. They start at zero with each new product and are cleared again
    // once close_group has printed them.
    double g_pick = 0, g_desp = 0, g_weight = 0, g_volume = 0;
    int g_sell_dp = 0;
    // Bundle marker of the row printed last. close_group uses it to choose the total section, so
    // it must be set after a row is printed, not before.
    char g_marker = 0;
    bool g_service = false;
    // Weight and volume of the current spool job, kept only with extend. With zones they start
    // again at zero for each job, so each tail shows its own zone.
    double list_weight = 0, list_volume = 0;
    // The values of the previous row. print_row compares the new row with them to find where a
    // page, warehouse, bin or product begins.
    std::string cur_order, cur_wh, cur_bin, cur_product;
    // Tells "no warehouse yet" from "the warehouse is blank", which an empty cur_wh alone can't
    // do, since rows without a warehouse are allowed.
    bool wh_started = false;
    oppick_row last_row{};  // the row before, for the comments of its order
    // Set where a page break is found to be due and acted on later in print_row, after close_group
    // has printed the old total on the old page.
    bool page_due = false;
    stock_row stock{};
    bool stock_found = false;
    int bin_handle = -1;
    // The header of the order printed last and its customer's name: an
    // order's rows come one after the other, and printing writes no header.
    std::string header_key;
    ophead_row header{};
    bool header_found = false;
    bool customer_known = false;
    std::string customer_name;
};

// Binds the fields of the list to the spool job's forms.
void bind_fields(print_job& j) {
    print_fields& f = j.f;
    // Slots are numbered from 1 on every call, so binding again for the same job replaces the
    // earlier bindings. A conditional pair in the middle shifts the slots after it, which is
    // harmless because the whole set is bound each time.
    int n = 0;
    auto bind = [&n](const char* name, char* buffer, size_t size) { usefield(++n, name, 0, field_ref(buffer, size)); };
#define BIND(name, member) bind(name, f.member, sizeof f.member)
    BIND("pick_list_no", pick_list_no);
    BIND("reprint", reprint);
    BIND("company_name", company_name);
    BIND("name_prompt", name_prompt);
    BIND("cust2_prompt", cust2_prompt);
    BIND("code_prompt", code_prompt);
    BIND("cust1_prompt", cust1_prompt);
    BIND("meth_prompt", meth_prompt);
    BIND("del_prompt", del_prompt);
    BIND("bin_location", bin_location);
    BIND("seqno", seqno);
    BIND("sales_order", sales_order);
    BIND("so_detail", so_detail);
    BIND("warehouse", warehouse);
    BIND("component", component);
    BIND("description", description);
    BIND("section", section.section);
    bind("sect_desc1", f.section.desc[0], sizeof f.section.desc[0]);
    bind("sect_desc2", f.section.desc[1], sizeof f.section.desc[1]);
    bind("sect_desc3", f.section.desc[2], sizeof f.section.desc[2]);
    bind("sect_desc4", f.section.desc[3], sizeof f.section.desc[3]);
    BIND("sect_status", section.status);
    BIND("sect_prom", section.promised);
    BIND("sect_due", section.due);
    BIND("sect_ship", section.ship);
    BIND("units", units);
    // The one field bound with a format: the text is padded or cut to 79 characters, which with
    // the NUL fills the 80 bytes of status.
    usefield(++n, "status", 0, field_ref(f.status, sizeof f.status), "%-79.79s");
    BIND("cust_code", cust_code);
    BIND("cust_name", cust_name);
    BIND("del_method", del_method);
    BIND("trans_unit", trans_unit);
    BIND("trans_qty", trans_qty);
    BIND("last_warehouse", last_warehouse);
    BIND("last_bin", last_bin);
    BIND("last_component", last_component);
    BIND("last_units", last_units);
    BIND("last_description", last_description);
    BIND("comp_total_pick", comp_total_pick);
    BIND("comp_total_desp", comp_total_desp);
    BIND("sum_last_component", sum_last_component);
    BIND("sum_last_units", sum_last_units);
    BIND("sum_comp_total_pick", sum_comp_total_pick);
    if (j.long_desc) {
        BIND("stock_long_desc", stock_long_desc);
        BIND("last_long_stdesc", last_long_stdesc);
    }
    BIND("weight", weight);
    BIND("volume", volume);
    // A back-order row shows its message and quantity instead.
    BIND("pick_qty", pick_qty);
    BIND("bo_pick_msg", bo_pick_msg);
    BIND("bo_pick_qty", bo_pick_qty);
    BIND("batch", batch);
    BIND("lot_no", lot_no);
    BIND("expiry_date", expiry_date);
    BIND("inspected", inspected);
    BIND("serial_number", serial_number);
    BIND("serial_indicator", serial_indicator);
    BIND("tot_weight", tot_weight);
    BIND("tot_volume", tot_volume);
#undef BIND
}

// The summary test comes first, although batches is only ever set for a detail list, so each list
// has exactly one heading.
const char* header_section(const print_job& j) {
    if (j.kind == 's') return "summary_header";
    return j.batches ? "bats_header" : "page_header";
}

// Opens a spool job of type 4 with the list's forms and page heading.
// False when the spooler gave no job.
bool open_job(print_job& j) {
    // The forms are taken up before the fields are bound, and the heading is printed last because
    // it already shows bound fields such as the list number and the prompts. Callers must have
    // filled those before they open the job.
    j.spool = spoolopn(4, getprog());
    if (j.spool < 0) return false;
    j.spool_open = true;
    useprint("pick_list");
    if (j.batches) useprint("pick_list_batch");
    if (j.extend) useprint("pick_list_extend");
    bind_fields(j);
    printhdx(header_section(j));
    return true;
}

// Ends the forms of the job, sets its paper to the zone when zones are
// printed and closes it.
void close_job(print_job& j) {
    // Does nothing when no job is open, so the final call in oppick_print_list is harmless after a
    // zone's job could not be opened.
    if (!j.spool_open) return;
    endprint("pick_list");
    if (j.batches) endprint("pick_list_batch");
    if (j.extend) endprint("pick_list_extend");
    if (j.zones) {
        // The paper can only be set while the job still exists, so this comes before spoolcl. A
        // paper the spooler refuses is reported and the job is still closed, with its lines kept.
        const std::string paper(rtrim(j.zone));
        if (sp_setpr(j.spool, paper) < 0) oppick_tell("invalid_paper", paper);
    }
    spoolcl(j.spool);
    j.spool_open = false;
}

// Forgets the current warehouse, bin and product so that the next row prints all three again. It
// leaves the totals alone: call close_group first, or the open group carries on. cur_order is also
// left for the caller.
void clear_group_values(print_job& j) {
    j.cur_wh.clear();
    j.cur_bin.clear();
    j.cur_product.clear();
    j.wh_started = false;
}

// Prints the total of the current group ("comp_total") and ends it.
void close_group(print_job& j) {
    // Safe to call at every possible break, since it prints only when a group is open. It must run
    // before the last_ fields take the new row's values, because the total line shows them.
    if (!j.group) return;
    j.group = false;
    print_fields& f = j.f;
    put(f.comp_total_pick, qty_text(j.g_pick, j.qty_dp));
    put(f.comp_total_desp, qty_text(j.g_desp, j.g_sell_dp));
    if (j.extend) {
        // The weight and volume fields are shared by row and total lines. The totals overwrite the
        // values of the last row here, and row_quantities sets them again for the next one.
        put(f.weight, qty_text(j.g_weight, j.weight_dp));
        put(f.volume, j.g_service ? "" : qty_text(j.g_volume, j.volume_dp));
    }
    const bool header = j.g_marker == 'H';
    if (j.kind == 's') {
        std::snprintf(f.sum_last_component, sizeof f.sum_last_component, "%s", f.last_component);
        std::snprintf(f.sum_last_units, sizeof f.sum_last_units, "%s", f.last_units);
        std::snprintf(f.sum_comp_total_pick, sizeof f.sum_comp_total_pick, "%s", f.comp_total_pick);
        // In a summary this is the one place where a product is printed. The line of a bundle
        // header is left out when da0282 is on and summary_bundles is off; its totals are still
        // cleared below.
        if (!(header && j.r->s.da0282 && !j.r->s.summary_bundles)) printout("summary_line");
    } else if (j.batches) {
        printout(header ? "batch_total_bh" : "batch_total");
    } else {
        printout(header ? "total_line_bh" : "total_line");
    }
    j.g_pick = j.g_desp = j.g_weight = j.g_volume = 0;
}

// Reads the order header of the row's order (no lock).
bool read_header(print_job& j, const oppick_row& row, ophead_row& header) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", std::string(field_text(row.line_ref, 10)).c_str());
    // The cache holds one order. A failed read is kept as well, as an empty header with
    // header_found false, so an order without a header costs one read however many rows it has.
    // The first key always differs, because header_key starts empty and a key has ten characters.
    if (key != j.header_key) {
        j.header = ophead_row{};
        j.header_found = ARead(j.r->h.header, DBI_EQUAL, key, 1, 0, &j.header, sizeof j.header) >= 0;
        j.header_key = key;
        j.customer_known = false;
    }
    header = j.header;
    return j.header_found;
}

// The name of the customer of the header read last by read_header.
const std::string& header_customer_name(print_job& j) {
    // The name is looked up at most once per header, and only when a detail line needs it. Call
    // read_header for the row first: it clears customer_known when the order changes, and without
    // that the name of an earlier order would be returned.
    if (!j.customer_known) {
        j.customer_name = ophead_customer_name(j.header);
        j.customer_known = true;
    }
    return j.customer_name;
}

// The stock record of the row's warehouse and product; rows without a
// warehouse keep the record before. A missing record counts as
// serial-numbered and kept by full traceability.
void read_stock(print_job& j, const oppick_row& row) {
    const std::string wh = text(row.warehouse, sizeof row.warehouse);
    if (wh.empty()) return;
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh.c_str(), text(row.product, 20).c_str());
    j.stock = stock_row{};
    // A stock table that is not open is treated like a missing record. The 'Y' and 'F' set below
    // make such a row count as batch-tracked for the settings 'T' and 'S', so its batch details
    // are printed rather than merged away.
    j.stock_found = j.r->h.stock >= 0 && ARead(j.r->h.stock, DBI_EQUAL, key, 1, 0, &j.stock, sizeof j.stock) >= 0;
    if (!j.stock_found) {
        j.stock.serial_numbered[0] = 'Y';
        j.stock.traceability[0] = 'F';
    }
}

bool serial_numbered(const print_job& j) {
    const char s = j.stock.serial_numbered[0];
    return s == 'Y' || s == 'y' || s == 'S' || s == 's';
}

// The message key of the text of a row status.
const char* status_key(char status) {
    switch (status) {
        case 'A': return "line_allocation";
        case 'B':
        case 'P': return "back_order_pick";
        case 'C': return "line_changed";
        case 'F': return "line_free";
        case 'G': return "line_batch_gone";
        case 'N': return "line_new";
        case 'Q': return "line_batch_qty";
        case 'X': return "line_deleted";
        default: return "line_original";
    }
}

void set_status(print_job& j, char status) { put(j.f.status, fmsg(status_key(status))); }

void clear_batch(print_fields& f) {
    f.batch[0] = f.lot_no[0] = f.expiry_date[0] = f.inspected[0] = f.serial_number[0] = '\0';
}

// "set_batch": the batch details of the row from its stock queue row and
// the status as it stands now (never stored): 'G' batch gone, 'Q' the
// allocation holds another quantity, 'F' or 'A' the allocation has gone
// (free stock covers the row, or not). A cancelled row stays 'X'.
void set_batch(print_job& j, const oppick_row& row) {
    print_fields& f = j.f;
    clear_batch(f);
    // Services and rows without a queue sequence have no batch to look up. They keep the stored
    // status that print_row has already set, and their batch fields stay empty.
    if (service_row(row) || blank(row.queue_sequence, sizeof row.queue_sequence)) return;
    char alloc_key[OPPICK_ALLOC_KEY + 8];
    oppick_alloc_key(alloc_key, row);
    stque_row queue{};
    char key[OPPICK_ALLOC_KEY + 8];
    // The stock queue key is the first 28 characters of the allocation key, so one built key
    // serves both reads.
    std::snprintf(key, sizeof key, "%.28s", alloc_key);
    const bool queue_found =
        j.r->h.queue >= 0 && ARead(j.r->h.queue, DBI_EQUAL, key, 1, 0, &queue, sizeof queue) >= 0;
    // Works on a copy: the status found here goes to the print field only and the row keeps the
    // one it was stored with.
    char status = row.row_status[0];
    if (queue_found) {
        put(f.batch, text(queue.batch_number, sizeof queue.batch_number));
        put(f.lot_no, text(queue.lot_number, sizeof queue.lot_number));
        put(f.expiry_date, text(queue.expiry_date, sizeof queue.expiry_date));
        put(f.serial_number, text(queue.serial_number, sizeof queue.serial_number));
        ophead_row header{};
        // Dates are compared as the numbers datchk gives. Zero stands for a blank date, and the
        // warning needs both numbers above zero, so a missing or unreadable date never marks a
        // batch as expired.
        const long expiry = blank(queue.expiry_date, sizeof queue.expiry_date)
                                ? 0
                                : datchk(text(queue.expiry_date, sizeof queue.expiry_date));
        long required = 0;
        if (read_header(j, row, header) && !blank(header.date_required, sizeof header.date_required))
            required = datchk(text(header.date_required, sizeof header.date_required));
        // A batch that expires before the order's required date shows the expired text in place of
        // its inspection mark. One that expires on the very day still shows the mark.
        if (expiry > 0 && required > 0 && expiry < required) put(f.inspected, fmsg("expired_code"));
        else put(f.inspected, text(queue.passed, sizeof queue.passed));
    }
    if (status == 'X') {
        set_status(j, status);
        return;
    }
    stalloc_row alloc{};
    std::snprintf(key, sizeof key, "%s", alloc_key);
    const bool alloc_found =
        j.r->h.alloc >= 0 && ARead(j.r->h.alloc, DBI_EQUAL, key, 1, 0, &alloc, sizeof alloc) >= 0;
    // A missing queue row wins over everything else. The quantities are compared with a tolerance
    // of half a billionth, so rounding in stored reals doesn't report a change. With 10 to pick
    // and an allocation of 8 the status is 'Q'; without an allocation and with 12 free it is 'F',
    // with 4 free 'A'. If the allocation matches, the stored status stands.
    if (!queue_found) status = 'G';
    else if (alloc_found && std::fabs(alloc.alloc_qty - row.pick_qty) >= 0.5e-9) status = 'Q';
    else if (!alloc_found) status = queue.free_quantity >= row.pick_qty ? 'F' : 'A';
    set_status(j, status);
}

// The stock volume of one unit.
double unit_volume(const stock_row& s) { return s.length * s.width * s.height; }

// The quantities of the row into the fields and, unless it is cancelled,
// into the group and list totals.
void row_quantities(print_job& j, const oppick_row& row) {
    print_fields& f = j.f;
    oppick_run& r = *j.r;
    const bool cancelled = row.row_status[0] == 'X';
    const int sell_dp = std::max(digit(row.sell_unit_dp), 0);
    // Cleared for every row, because only a back-order row fills them and the bound fields would
    // otherwise repeat the values of the row before.
    f.bo_pick_msg[0] = f.bo_pick_qty[0] = '\0';
    double weight = 0, volume = 0;
    if (service_row(row)) {
        if (r.h.service >= 0) {
            opserv_row service{};
            char key[32];
            std::snprintf(key, sizeof key, "%s", text(row.product, 20).c_str());
            if (ARead(r.h.service, DBI_EQUAL, key, 1, 0, &service, sizeof service) >= 0)
                weight = row.pick_qty * service.weight;
        }
    } else if (j.stock_found) {
        weight = row.pick_qty * j.stock.weight;
        volume = row.pick_qty * unit_volume(j.stock);
    }
    if (cancelled) {
        // A cancelled row shows its quantities as negative numbers and adds nothing to the totals:
        // a cancelled pick of 5 prints as -5 and the group total is unchanged.
        put(f.pick_qty, qty_text(-row.pick_qty, j.qty_dp));
        put(f.trans_qty, qty_text(-row.sell_qty, sell_dp));
    } else {
        if (r.s.da0609 && row.bo_pick_qty > 0) {
            put(f.bo_pick_msg, fmsg("back_order_pick"));
            put(f.bo_pick_qty, qty_text(row.bo_pick_qty, j.qty_dp));
            f.pick_qty[0] = '\0';
        } else {
            put(f.pick_qty, qty_text(row.pick_qty, j.qty_dp));
        }
        put(f.trans_qty, qty_text(row.sell_qty, sell_dp));
        // The back-order quantity counts towards the group's pick total even though the line shows
        // it in a field of its own. With 0 picked and 4 on back order, the total rises by 4.
        j.g_pick += row.pick_qty + row.bo_pick_qty;
        j.g_desp += row.sell_qty;
        // The total is shown with the decimals of the last row that counted, since a group has one
        // total line but its rows may differ in their selling unit.
        j.g_sell_dp = sell_dp;
        if (j.extend) {
            j.g_weight += weight;
            j.g_volume += volume;
            j.list_weight += weight;
            j.list_volume += volume;
        }
    }
    put(f.trans_unit, text(row.sell_unit, sizeof row.sell_unit));
    if (j.extend) {
        put(f.weight, qty_text(weight, j.weight_dp));
        put(f.volume, service_row(row) ? "" : qty_text(volume, j.volume_dp));
    }
    // Multiple units: a product whose despatch unit is used may show the
    // quantity in that unit.
    const char usage = j.stock.despatch_unit_usage[0];
    if (r.s.multi_unit && !blank(row.warehouse, sizeof row.warehouse) && j.stock_found &&
        (usage == 'P' || usage == 'B')) {
        double converted = 0;
        int decimals = 0;
        // Only the shown quantity and unit change here. The group's despatch total was added above
        // in the selling unit and stays so. When the conversion gives the same number, the selling
        // unit is left in place.
        if (despatch_conv_check(row.pick_qty, &converted, &decimals, 1, &j.stock) && converted != row.pick_qty) {
            put(f.trans_qty, qty_text(cancelled ? -converted : converted, decimals));
            put(f.trans_unit, text(j.stock.despatch_units, sizeof j.stock.despatch_units));
        }
    }
    put(f.serial_indicator, serial_numbered(j) ? fmsg("serial_indicator") : "");
}

// The row's sort key of its zone: the first six characters of its sort row.
std::string zone_of(const char* sort_row) { return std::string(sort_row, 6); }

// The section fields of the row's line, where sections are installed.
void set_section(print_job& j, const oppick_row& row) {
    j.f.section = oppick_section_texts{};
    // Needs both the da0277 setting and a registered lookup. The fields are emptied again when the
    // lookup fails, in case it had filled some of them.
    if (!j.r->s.da0277 || !section_lookup) return;
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%.14s", row.line_ref);
    if (!section_lookup(line_key, &j.f.section)) j.f.section = oppick_section_texts{};
}

// The print sections of a row line by the bundle marker.
const char* row_section(const char* base, char marker) {
    // The result points into one static string that the next call overwrites, so pass it straight
    // to printout and don't keep it. For base "detail_line", marker 'H' gives "detail_line_bh",
    // 'D' gives "detail_line_bd" and any other marker the plain name.
    static std::string name;
    name = base;
    if (marker == 'H') name += "_bh";
    else if (marker == 'D') name += "_bd";
    return name.c_str();
}

// The fields of one row, in the loop order of the list.
void print_row(print_job& j, oppick_row& row, char* sort_row, int sort_handle) {
    oppick_run& r = *j.r;
    print_fields& f = j.f;
    // Separate by order: a new order starts a new page with its header.
    const std::string order = text(row.line_ref, 10);
    if (j.by_order && order != j.cur_order) {
        // The first order of a job gets its header at once on the page already open. For a later
        // one the header waits for the page break further down, so that it lands on the new page.
        if (!j.cur_order.empty()) j.page_due = true;
        else oppick_print_order_header("order_header", row, r.h.header);
        close_group(j);
        clear_group_values(j);
        j.cur_order = order;
    }
    // Warehouse.
    const std::string wh = text(row.warehouse, sizeof row.warehouse);
    if (!j.wh_started || wh != j.cur_wh) {
        close_group(j);
        // A new warehouse starts a page only when asked for, and not for the first one or after a
        // blank one. With by_order the pages belong to the orders, so a change of warehouse
        // doesn't break them.
        if (r.separate_wh == 'y' && j.wh_started && !j.cur_wh.empty() && !j.by_order) j.page_due = true;
        j.cur_wh = wh;
        j.wh_started = true;
        j.cur_bin.clear();
        j.cur_product.clear();
        put(f.warehouse, wh);
    } else {
        f.warehouse[0] = '\0';
    }
    put(f.last_warehouse, wh);
    // Bin.
    const std::string bin = text(row.location, sizeof row.location);
    // The bin is also printed when it is unchanged but no product is current. That happens after a
    // change of warehouse, where a row with a blank bin equals the cleared cur_bin.
    if (bin != j.cur_bin || j.cur_product.empty()) {
        if (bin != j.cur_bin) {
            close_group(j);
            j.cur_product.clear();
        }
        j.cur_bin = bin;
        put(f.bin_location, bin);
    } else {
        f.bin_location[0] = '\0';
    }
    put(f.last_bin, bin);
    // Product.
    read_stock(j, row);
    const std::string product = text(row.product, sizeof row.product);
    if (product != j.cur_product) {
        // The total is printed while the last_ fields still describe the product that ends; they
        // are overwritten just below.
        close_group(j);
        j.cur_product = product;
        put(f.component, product);
        put(f.units, text(row.unit, sizeof row.unit));
        put(f.description, text(row.description, sizeof row.description));
        put(f.last_component, product);
        put(f.last_units, text(row.unit, sizeof row.unit));
        put(f.last_description, text(row.description, sizeof row.description));
        if (j.long_desc) {
            std::string long_text;
            if (service_row(row)) long_text = text(row.description, sizeof row.description);
            else if (j.stock_found) long_text = text(j.stock.long_description, sizeof j.stock.long_description);
            put(f.stock_long_desc, long_text);
            put(f.last_long_stdesc, long_text);
        }
        j.group = true;
        j.g_service = service_row(row);
        j.g_pick = j.g_desp = j.g_weight = j.g_volume = 0;
    } else {
        // A repeated product shows blank on its further lines, while the last_ fields keep it for
        // the total.
        f.component[0] = f.description[0] = f.stock_long_desc[0] = '\0';
    }
    set_section(j, row);
    put(f.seqno, std::string(row.sequence, 4));
    put(f.sales_order, order);
    put(f.so_detail, text(row.line_ref + 10, 4));
    set_status(j, row.row_status[0]);
    row_quantities(j, row);
    // A page break that fell due above.
    if (j.page_due) {
        j.page_due = false;
        // By now row is already the first one of the new order, so the comments are printed from
        // last_row, which still names the order that ends. They go before printpg to stay on that
        // order's last page.
        if (j.by_order) oppick_print_order_comments("order_comment", j.last_row, r.h.line);
        printpg();
        if (j.by_order) oppick_print_order_header("order_header", row, r.h.header);
    }
    // A summary prints nothing per row: its rows have only added to the totals, and close_group
    // prints the line.
    if (j.kind == 'd') {
        ophead_row header{};
        const bool have_header = read_header(j, row, header);
        put(f.cust_code, have_header ? text(header.customer, sizeof header.customer) : "");
        // The delivery address carries no name: the customer is named as
        // the sales ledger holds him.
        put(f.cust_name, have_header ? header_customer_name(j) : "");
        put(f.del_method, have_header ? text(header.delivery_method, sizeof header.delivery_method) : "");
        if (!j.batches) {
            printout(row_section("detail_line", row.bundle_marker));
        } else {
            const char info = r.s.batch_info;
            const char trace = j.stock.traceability[0];
            // Batch details are shown for every row with 'A', for traceability 'B' or 'F' with
            // 'T', and for serial-numbered products with 'S'. A row without a warehouse always
            // takes this way, since j.stock may still hold the record of an earlier row.
            const bool details = info == 'A' || blank(row.warehouse, sizeof row.warehouse) ||
                                 (info == 'T' && (trace == 'B' || trace == 'F')) ||
                                 (info == 'S' && serial_numbered(j));
            if (details) {
                set_batch(j, row);
            } else {
                // "grp_lines": the rows that follow for the same bin, order,
                // line, warehouse, product and status print as one line.
                oppick_row next{};
                char next_sort[OPPICK_SORT_ROW + 1];
                double extra_pick = 0, extra_sell = 0, extra_bo = 0;
                for (;;) {
                    if (oppick_sorted_next(r.h.pick, sort_handle, &next, next_sort) < 0) {
                        // The row just read is not part of this line, so the walk is stepped back
                        // one row. Otherwise the loop in oppick_print_list would go on after it
                        // and the row would never be printed.
                        oppick_sorted_prev(r.h.pick, sort_handle, &next, next_sort);
                        break;
                    }
                    const bool same = std::memcmp(next.location, row.location, sizeof row.location) == 0 &&
                                      std::strncmp(next.line_ref, row.line_ref, 14) == 0 &&
                                      text(next.warehouse, 22) == wh && text(next.product, 20) == product &&
                                      next.row_status[0] == row.row_status[0] &&
                                      (!j.zones || zone_of(next_sort) == zone_of(sort_row));
                    if (!same) {
                        oppick_sorted_prev(r.h.pick, sort_handle, &next, next_sort);
                        break;
                    }
                    ++j.spooled;
                    // row_quantities has seen only the first row of the line, so the merged rows
                    // are added to the group totals here, again without the cancelled ones.
                    if (next.row_status[0] != 'X') {
                        j.g_pick += next.pick_qty + next.bo_pick_qty;
                        j.g_desp += next.sell_qty;
                    }
                    extra_pick += next.pick_qty;
                    extra_sell += next.sell_qty;
                    extra_bo += next.bo_pick_qty;
                    // Changes the caller's row as well. The bundle marker and last_row set at the
                    // end therefore come from the last row merged.
                    row = next;
                }
                if (extra_pick != 0 || extra_sell != 0 || extra_bo != 0) {
                    oppick_row sum = row;
                    const bool cancelled = row.row_status[0] == 'X';
                    // The fields show the group's quantities; the totals
                    // already hold them.
                    const double first_pick = cancelled ? -std::atof(f.pick_qty) : std::atof(f.pick_qty);
                    sum.pick_qty = first_pick + extra_pick;
                    put(f.pick_qty, qty_text(cancelled ? -sum.pick_qty : sum.pick_qty, j.qty_dp));
                    if (f.bo_pick_qty[0]) put(f.bo_pick_qty, qty_text(std::atof(f.bo_pick_qty) + extra_bo, j.qty_dp));
                    const double first_sell = cancelled ? -std::atof(f.trans_qty) : std::atof(f.trans_qty);
                    const double sell = first_sell + extra_sell;
                    put(f.trans_qty, qty_text(cancelled ? -sell : sell, std::max(digit(row.sell_unit_dp), 0)));
                    // The weight and volume of the merged rows are added to the group and list
                    // totals from the quantities read ahead; the first row's share is already in
                    // them.
                    if (j.extend && !cancelled && j.stock_found && !service_row(row)) {
                        const double w = extra_pick * j.stock.weight, v = extra_pick * unit_volume(j.stock);
                        j.g_weight += w;
                        j.g_volume += v;
                        j.list_weight += w;
                        j.list_volume += v;
                    }
                }
                // No single batch describes a merged line, so the details left from an earlier row
                // are removed before printing.
                clear_batch(f);
            }
            printout(row_section("batch_line", row.bundle_marker));
        }
    }
    j.g_marker = row.bundle_marker;
    j.last_row = row;
}

// Opens the bin-zone table of the stock directory (slot of its own).
int open_bins() {
    char path[512];
    std::string dir(rtrim(syskey_get("STFILESDD", "01")));
    // The slash is added only when the directory lacks one; an empty setting leaves a bare file
    // name.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::snprintf(path, sizeof path, "%sstkbinx1.m", dir.c_str());
    return dbi_open(path, 0, 0, 0);
}

}  // namespace

void oppick_set_section_lookup(oppick_section_fn fn) {
    // A null function is accepted and switches the section texts off again, since set_section
    // tests for it.
    hook_note("oppick_set_section_lookup", fn != nullptr);
    section_lookup = fn;
}

void oppick_row_key(char* out, const oppick_row& row) {
    // Takes the key as the leading bytes of the record, so the key fields must stay at the front
    // of oppick_row and in key order. NUL bytes become blanks: the key is later copied with string
    // formats, which would stop at the first NUL.
    const char* raw = reinterpret_cast<const char*>(&row);
    for (int i = 0; i < OPPICK_ROW_KEY; ++i) out[i] = raw[i] ? raw[i] : ' ';
    out[OPPICK_ROW_KEY] = '\0';
}

// ---------------------------------------------------------------- sort table

int oppick_sort_file_build(char* name, size_t name_size, int pick_handle, const char* list_no, int head_handle,
                           char zone) {
    // Builds a work table with one sort row per picking row and returns its open handle, or -1. On
    // success the caller owns table and handle and must pass both to oppick_sort_file_drop. The
    // name has to be kept for that as well.
    std::string dir(rtrim(syskey_get("WORKDD", "01")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::snprintf(name, name_size, "%sop%06ld.t", dir.c_str(), uniqueno() % 1000000);
    // The key covers the whole sort row, so reading the table in key order gives the print order
    // and no other index is needed.
    if (dbi_create(name, 0, OPPICK_SORT_ROW, 0, 0, {{0, OPPICK_SORT_ROW}}) < 0) return -1;
    int sort = -1;
    AOpen(name, nullptr, 0, &sort, 1, 0);
    if (sort < 0) {
        dbi_drop(name, 0, 0);
        return -1;
    }
    const bool zones = zone != ' ' && zone != '\0';
    const dbi_handle bins(zones ? open_bins() : -1);
    char key[OPPICK_ROW_KEY + 8];
    std::snprintf(key, sizeof key, "%-6.6s", list_no);
    oppick_row row{};
    int status = ARead(pick_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // The key holds just the list number, which is shorter than a full row key, so the first read
    // normally serves to position and the next one brings the list's first row.
    if (status < 0) status = ARead(pick_handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    std::string last_order;
    ophead_row header{};
    long required = 0;
    bool failed = false;
    for (; status >= 0 && std::strncmp(row.list_number, list_no, 6) == 0;
         status = ARead(pick_handle, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        const std::string order = text(row.line_ref, 10);
        // The header is read once for each run of rows with the same order. If it can't be read,
        // customer and date stay empty, and without zones such rows sort to the front.
        if (order != last_order) {
            last_order = order;
            header = ophead_row{};
            char hk[16];
            std::snprintf(hk, sizeof hk, "%-10.10s", order.c_str());
            required = 0;
            if (ARead(head_handle, DBI_EQUAL, hk, 1, 0, &header, sizeof header) >= 0 &&
                !blank(header.date_required, sizeof header.date_required))
                required = std::max(0L, datchk(text(header.date_required, sizeof header.date_required)));
        }
        char row_key[OPPICK_ROW_KEY + 1];
        oppick_row_key(row_key, row);
        char sort_row[OPPICK_SORT_ROW + 8] = {};
        const std::string customer = text(header.customer, sizeof header.customer);
        if (zones) {
            char zone_code[8] = "";
            // Without the bin table, or for a bin it doesn't hold, the zone code stays blank.
            // Those rows sort first and together form a zone of their own.
            if (bins.ok()) {
                char bk[16];
                std::snprintf(bk, sizeof bk, "%-2.2s%-10.10s", text(row.warehouse_part, 2).c_str(),
                              text(row.location, 10).c_str());
                stkbinx1_row bin{};
                if (dbi_read(bins.get(), DBI_EQUAL, bk, 1, 0, &bin, sizeof bin) >= 0)
                    std::snprintf(zone_code, sizeof zone_code, "%.6s", bin.zone);
            }
            // Each of the three layouts puts 24 characters before the 42 of the row key: 6 + 18, 6
            // + 8 + 10, or 8 + 6 + 10. row_of_sort takes the row key from one fixed position, so a
            // change to a width here must keep that sum.
            if (zone == 'z')
                std::snprintf(sort_row, sizeof sort_row, "%-6.6s%-18.18s%-42.42s", zone_code, "", row_key);
            else
                std::snprintf(sort_row, sizeof sort_row, "%-6.6s%-8.8s%-10.10s%-42.42s", zone_code,
                              customer.c_str(), zone == 'o' ? order.c_str() : "", row_key);
        } else {
            std::snprintf(sort_row, sizeof sort_row, "%-8.8s%06ld%-10.10s%-42.42s", customer.c_str(),
                          required % 1000000, order.c_str(), row_key);
        }
        // A duplicate is passed over, as an identical sort row names the same picking row. Any
        // other failed write gives up the whole table, because a partial one would silently leave
        // rows off the list.
        if (AWrite(sort, sort_row, OPPICK_SORT_ROW, 0) < 0 && errcode != DUPLICATE) {
            failed = true;
            break;
        }
    }
    if (failed) {
        const int saved = errcode;
        oppick_sort_file_drop(name, sort);
        errcode = saved;
        return -1;
    }
    return sort;
}

// The sort table is handed from its build to the print, which drops it here.
void oppick_sort_file_drop(const char* name, int sort_handle) {
    // errcode is put back at the end, so that closing and dropping can't hide the error that led
    // here. A negative handle or an empty name is skipped.
    const int saved = errcode;
    if (sort_handle >= 0) dbi_close(sort_handle, 0);
    if (name && *name) dbi_drop(name, 0, 0);
    errcode = saved;
}

namespace {

// Reads the picking-list row that the sort row names.
int row_of_sort(int pick_handle, const char* sort_row, oppick_row* row) {
    char key[OPPICK_ROW_KEY + 8];
    std::snprintf(key, sizeof key, "%.42s", sort_row + OPPICK_SORT_ROW_KEY_AT);
    return ARead(pick_handle, DBI_EQUAL, key, 1, 0, row, sizeof *row);
}

// The list a walk runs over (straight reads stop at its end).
thread_local char walk_list[7] = "";

// Moves one row forward or back, through the sort table when there is one and otherwise along the
// picking table's own key. sort_row is both the starting key and the result, and must have room
// for OPPICK_SORT_ROW characters and a NUL.
int step(int pick_handle, int sort_handle, int mode, oppick_row* row, char* sort_row) {
    if (sort_handle >= 0) {
        // The key is a copy because the read writes its result into sort_row itself.
        char key[OPPICK_SORT_ROW + 8];
        std::memcpy(key, sort_row, OPPICK_SORT_ROW);
        key[OPPICK_SORT_ROW] = '\0';
        for (;;) {
            const int status = ARead(sort_handle, mode, key, 1, 0, sort_row, OPPICK_SORT_ROW);
            if (status < 0) return status;
            sort_row[OPPICK_SORT_ROW] = '\0';
            // A row erased since the sort table was made is passed over.
            if (row_of_sort(pick_handle, sort_row, row) >= 0) return errcode = 0;
        }
    }
    char key[OPPICK_ROW_KEY + 8];
    std::snprintf(key, sizeof key, "%.42s", sort_row);
    const int status = ARead(pick_handle, mode, key, 1, 0, row, sizeof *row);
    if (status < 0) return status;
    // Straight reads run on into the neighbouring list, so a row with another list number is
    // reported as the end of the file.
    if (std::strncmp(row->list_number, walk_list, 6) != 0) return errcode = ENDFILE;
    // Without a sort table the row's own key stands in sort_row, which gives the next step its
    // starting point.
    oppick_row_key(sort_row, *row);
    return status;
}

}  // namespace

int oppick_sorted_first(int pick_handle, int sort_handle, const char* list_no, oppick_row* row, char* sort_row) {
    // Every walk must begin here: this records the list number that later steps compare with. The
    // number is padded to six characters to match the record field.
    std::snprintf(walk_list, sizeof walk_list, "%-6.6s", list_no);
    if (sort_handle >= 0) {
        char key[OPPICK_SORT_ROW + 8] = "";
        int status = ARead(sort_handle, DBI_FIRST, key, 1, 0, sort_row, OPPICK_SORT_ROW);
        for (; status >= 0; status = ARead(sort_handle, DBI_NEXT, key, 1, 0, sort_row, OPPICK_SORT_ROW)) {
            sort_row[OPPICK_SORT_ROW] = '\0';
            // Rows erased since the table was built are passed over here too, so the first row
            // returned always exists.
            if (row_of_sort(pick_handle, sort_row, row) >= 0) return errcode = 0;
        }
        return status;
    }
    char key[OPPICK_ROW_KEY + 8];
    std::snprintf(key, sizeof key, "%-6.6s", list_no);
    // Reads no data and ignores the result; it only sets the position for the next read.
    ARead(pick_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    std::snprintf(sort_row, OPPICK_ROW_KEY + 1, "%-6.6s", list_no);
    // Positioned before the list's first row: read on from there.
    const int status = ARead(pick_handle, DBI_NEXT, key, 1, 0, row, sizeof *row);
    if (status < 0) return status;
    if (std::strncmp(row->list_number, walk_list, 6) != 0) return errcode = ENDFILE;
    oppick_row_key(sort_row, *row);
    return status;
}

int oppick_sorted_next(int pick_handle, int sort_handle, oppick_row* row, char* sort_row) {
    return step(pick_handle, sort_handle, DBI_NEXT, row, sort_row);
}

int oppick_sorted_prev(int pick_handle, int sort_handle, oppick_row* row, char* sort_row) {
    return step(pick_handle, sort_handle, DBI_PREVIOUS, row, sort_row);
}

// ---------------------------------------------------------------- order sections

int oppick_print_order_header(const char* section, const oppick_row& row, int head_handle) {
    // Reads the header again instead of using the cache of the print job, so it can be called
    // without one. Returns -1 and prints nothing when the order has no header.
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", std::string(field_text(row.line_ref, 10)).c_str());
    ophead_row h{};
    if (ARead(head_handle, DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0) return -1;
    return printfld(section, "order_number", text(h.order_number, 10), "customer_number",
                    text(h.customer, sizeof h.customer), "customer_name", ophead_customer_name(h), "date_required", text(h.date_required, 9),
                    "date_promised", text(h.date_promised, 9), "del_addr_1", text(h.address1, 34), "del_addr_2",
                    text(h.address2, 34), "del_addr_3", text(h.address3, 34), "del_addr_4", text(h.address4, 34),
                    "del_addr_5", text(h.address5, 34));
}

int oppick_print_order_comments(const char* section, const oppick_row& row, int line_handle) {
    const int saved = errcode;
    const std::string order = text(row.line_ref, 10);
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    opdet_row line{};
    int status = ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    // The key names only the order, so when no line matches it exactly the next read finds the
    // first line of the order, if it has one.
    if (status < 0) status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    int printed = 0;
    for (; status >= 0 && std::strncmp(line.line_key, key, 10) == 0;
         status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line)) {
        // Only comment lines of type 'C' whose warehouse field holds "dx" are printed. The other
        // lines of the order are read past, and the count returned covers printed comments alone.
        if (line.line_type[0] != 'C' || text(line.warehouse, sizeof line.warehouse) != "dx") continue;
        printfld(section, "dx_comment", text(line.long_description, sizeof line.long_description));
        ++printed;
    }
    // The loop normally ends on a failed or foreign read; the caller's errcode is restored so that
    // this doesn't look like an error of the list.
    errcode = saved;
    return printed;
}

// ---------------------------------------------------------------- the list

int oppick_print_list(oppick_run& r) {
    // Any other value means that no list is wanted, which counts as success.
    if (r.print_list != 'd' && r.print_list != 's') return 0;
    // The rows and list numbers of a create print inside the create's
    // transaction and are committed only after the list's jobs are closed:
    // a run that dies before leaves its orders free for the next list.
    print_job j;
    j.r = &r;
    j.kind = r.print_list;
    // Batch details exist only on a detail list; a summary ignores the request.
    j.batches = r.show_batches == 'y' && j.kind == 'd';
    j.zones = r.s.da0772 && r.s.pick_zone && r.zone != ' ' && r.zone != '\0';
    j.extend = r.s.da0450;
    j.by_order = r.s.da0450 && r.sep_by_order == 'y';
    j.weight_dp = r.s.weight_dp;
    j.volume_dp = r.s.volume_dp;
    {
        // The quantity decimals of the run's quantity format "%-20.Nf".
        const char* dot = std::strchr(r.s.qty_format, '.');
        // With the format "%-20.3f" the text after the point is "3f", which atoi reads as 3. A
        // format without a point gives 2.
        j.qty_dp = dot ? std::atoi(dot + 1) : 2;
    }
    print_fields& f = j.f;
    // The fields that stay the same for the whole list are filled before the job is opened,
    // because the page heading is printed while it opens.
    put(f.pick_list_no, r.list_no);
    put(f.reprint, r.action == 'r' ? fmsg("op_plreprint") : "");
    // The warehouse's list names the company it picks for.
    put(f.company_name, syskey_yes("OPPRINT", "") ? std::string(rtrim(syskey_get("COMPADDR1", ""))) : std::string());
    put(f.name_prompt, fmsg("name_prompt"));
    put(f.cust2_prompt, fmsg("cust_prompt"));
    put(f.code_prompt, fmsg("code_prompt"));
    put(f.cust1_prompt, fmsg("cust_prompt"));
    put(f.meth_prompt, fmsg("meth_prompt"));
    put(f.del_prompt, fmsg("del_prompt"));
    spool_tickover("printing_pick_list");
    if (!open_job(j)) {
        spool_tickover_close();
        oppick_tell("spool_not_opened");
        return -1;
    }
    // The long description fields are bound only where the forms have them.
    j.long_desc = PFieldenq("pick_list", "stock_long_desc") == 1 || PFieldenq("pick_list", "last_long_stdesc") == 1;
    // The forms can be asked only once the job has taken them up, so the first binding ran without
    // the long descriptions and is repeated here with them. Jobs opened later for other zones bind
    // them at once.
    if (j.long_desc) bind_fields(j);

    // Order of the rows: the sort table by order or by zone, else the key
    // order of the list.
    char sort_name[512] = "";
    // A negative handle makes the walk follow the picking table's own key. It stays so when no
    // special order is asked for, and also when the sort table can't be built, which is reported
    // before printing goes on.
    int sort = -1;
    if (j.by_order || j.zones) {
        sort = oppick_sort_file_build(sort_name, sizeof sort_name, r.h.pick, r.list_no, r.h.header,
                                      j.zones ? r.zone : ' ');
        if (sort < 0) {
            oppick_tell("sort_file_failed", sort_name, errcode);
            sort_name[0] = '\0';
        }
    }
    oppick_row row{};
    char sort_row[OPPICK_SORT_ROW + 8] = "";
    for (int status = oppick_sorted_first(r.h.pick, sort, r.list_no, &row, sort_row); status >= 0;
         status = oppick_sorted_next(r.h.pick, sort, &row, sort_row)) {
        // Skipped before the zone test, so a service row that isn't printed can't open a spool job
        // or end a group.
        if (service_row(row) && r.services != 'y') continue;
        if (j.zones) {
            const std::string zone = zone_of(sort_row);
            if (j.first_row) {
                j.zone = zone;
            } else if (zone != j.zone) {
                // Each zone goes to a spool job of its own, on its paper.
                if (j.group) close_group(j);
                else printtxt("blank_line");
                if (j.extend) {
                    put(f.tot_weight, qty_text(j.list_weight, j.weight_dp));
                    put(f.tot_volume, qty_text(j.list_volume, j.volume_dp));
                    printout("pick_list_tail");
                }
                close_job(j);
                j.list_weight = j.list_volume = 0;
                clear_group_values(j);
                j.cur_order.clear();
                j.zone = zone;
                // When the spooler gives no further job the walk stops. spool_open is then false,
                // so the totals below are not printed into a closed job.
                if (!open_job(j)) break;
            }
        }
        j.first_row = false;
        spool_tickover_count(std::to_string(++j.spooled).c_str());
        print_row(j, row, sort_row, sort);
    }
    // No later row brings a break that would end the last group, so its total, the last order's
    // comments and the tail are printed here.
    if (j.spool_open) {
        close_group(j);
        if (j.by_order && !j.first_row) oppick_print_order_comments("order_comment", j.last_row, r.h.line);
        if (j.extend) {
            put(f.tot_weight, qty_text(j.list_weight, j.weight_dp));
            put(f.tot_volume, qty_text(j.list_volume, j.volume_dp));
            printout("pick_list_tail");
        }
    }
    spool_tickover_close();
    close_job(j);
    // Dropped only after the walk has ended, as the rows were read through it.
    if (sort >= 0) oppick_sort_file_drop(sort_name, sort);
    return 0;
}

// ---------------------------------------------------------------- the notes

int oppick_print_des_note(oppick_run& r) {
    // The list of a create has printed into closed jobs by now: its rows
    // and list numbers are committed before the notes print in the
    // engine's own transaction.
    const bool create = r.action == 'c' && dbi_intrans();
    if (create) {
        // If the commit fails, the function returns before any note is printed.
        if (dbi_commitx() < 0) return -1;
    }
    const bool ship = std::strcmp(r.caller, "pick_confirmation") == 0;
    const int doc = ship ? OPDPRINT_SHIP_NOTE : OPDPRINT_DESPATCH_NOTE;
    spool_tickover(ship ? "printing_shipnote" : "printing_despatch");
    // The list or reprint mode is the base, and the individual setting is added to it, so the two
    // choices travel in one number.
    int mode = r.action == 'r' ? OPDPRINT_REPRINT : OPDPRINT_LIST;
    if (r.mode == 'i') mode += OPDPRINT_INDIVIDUAL;
    const char sequence = static_cast<char>(std::tolower(static_cast<unsigned char>(r.sequence)));
    char analysis[4] = "";
    // Each choice is moved up by one and held to 0 to 3 before it becomes a digit: -1 gives '0', 0
    // gives '1', 2 gives '3' and 5 also '3'. The fourth byte stays NUL.
    for (int i = 0; i < 3; ++i) analysis[i] = static_cast<char>('0' + std::clamp(r.analysis[i] + 1, 0, 3));
    char transport[40] = "";
    const char* transport_text = nullptr;
    if (r.s.tplan) {
        // Four fields of exactly 8 characters, 32 in all: batch from and to, then load from and
        // to. Shorter values are padded so that each keeps its place. Without tplan the text is
        // null, not empty.
        std::snprintf(transport, sizeof transport, "%-8.8s%-8.8s%-8.8s%-8.8s", r.ranges.tplan.batch_from,
                      r.ranges.tplan.batch_to, r.ranges.tplan.load_from, r.ranges.tplan.load_to);
        transport_text = transport;
    }
    ship_print_settings settings{};
    opheadl_row legal{};
    bool second_note = false;
    if (ship) {
        ophead_row h{};
        char key[16];
        // Ship notes take the department from the first order of the range only. If that order
        // can't be read, the settings stay empty and no second note is asked for.
        std::snprintf(key, sizeof key, "%-10.10s", r.ranges.start_order);
        if (ARead(r.h.header, DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0) {
            std::snprintf(settings.ship_department, sizeof settings.ship_department, "%.2s",
                          h.shipping_department);
            if (r.s.legal_paper) {
                if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, &legal, LP_ORDER_HEAD)) legal = opheadl_row{};
                // A second transit code asks for a second ship note.
                second_note = !blank(legal.transit_code2, sizeof legal.transit_code2);
            }
        }
    }
    // Passed by address from a local copy, so a change made to it during printing doesn't reach
    // r.h.queue; both notes share the copy.
    int queue = r.h.queue;
    opdprint_note(r.list_no, &r.h.pick, r.h.header, r.h.line, &queue, r.library ? 1 : 0, r.ranges.start_order,
                  r.ranges.end_order, sequence, analysis, 0, mode, doc, &settings, transport_text);
    if (second_note) {
        opheadl_row saved{};
        // The second note is printed only if the order could be saved first, and the saved state
        // is put back right after it. Keep the printing between the two calls.
        if (lp_order_save(r.ranges.start_order, &saved)) {
            // Starts from empty settings and carries over only the department, so nothing the
            // first note may have left in its settings reaches the second. The transport text is
            // left out too.
            ship_print_settings again{};
            std::memcpy(again.ship_department, settings.ship_department, sizeof again.ship_department);
            opdprint_note(r.list_no, &r.h.pick, r.h.header, r.h.line, &queue, r.library ? 1 : 0,
                          r.ranges.start_order, r.ranges.end_order, sequence, analysis, 0, mode, doc, &again,
                          nullptr);
            lp_order_restore(r.ranges.start_order, &saved);
        }
    }
    r.notes_printed = true;
    spool_tickover_close();
    // The caller came in with a transaction open and gets a new one back in place of the one
    // committed above.
    if (create) dbi_beginx();
    return 0;
}
