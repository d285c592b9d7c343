#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/purchasing/po_tax_lines/requisition_tax_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "purchasing/requisition_split/requisition_split.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string number_text(double value, int decimals) {
    char out[32];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

bool comment_type(const char* warehouse) {
    const std::string w(warehouse, strnlen(warehouse, 2));
    return w == "d " || w == "dd" || w == "dr" || w == "dx" || w == "d";
}

// The form of the list: the plain layout, or the one with the long
// description (and, with price-per codes, their column).
const char* list_form(bool plain) {
    if (plain) return "line_entry_1";
    return po_settings_load()->period_code == 'Y' ? "line_entry_3" : "line_entry_2";
}

bool starts_plain(const poreq_line_options& options) {
    return !(options.free_text || po_settings_load()->show_desc == 'Y');
}

struct line_page {
    std::vector<std::array<char, 15>> keys;
    int count = 0;
    int page = 1;
    int rows = 0;
    const char* form = "line_entry_1";
};

void row_show(const char* form, int row, const poreqd_row* line, const poreqd_x* x, int currency_decimals) {
    static const char* const fields[] = {"line_number",  "warehouse",      "product_code",    "long_description",
                                         "quantity",     "unit_code",      "total_cost",      "split_requisition",
                                         "foreign_cost", "price_per",      "nl_code",         "serial_number",
                                         "vat_code",     "vat_inc",        "vat_code_msg",    "product_group_a",
                                         "product_group_b", "product_group_c", "product_group_d", "product_group_e",
                                         "product_group_f", "comm_desc"};
    if (!line) {
        for (const char* f : fields) putarray(form, f, row, "");
        return;
    }
    const po_settings* s = po_settings_load();
    putarray(form, "line_number", row, text(line->line_number, 4));
    putarray(form, "warehouse", row, std::string(line->warehouse, strnlen(line->warehouse, 2)));
    putarray(form, "product_code", row, text(line->product_code, 20));
    putarray(form, "long_description", row, text(line->long_description, 40));
    char key[16];
    std::snprintf(key, sizeof key, "%.10s%.4s", line->requisition_number, line->line_number);
    putarray(form, "split_requisition", row, poreq_split_find(key) ? "Y" : "N");
    // A comment line shows its text (on the pages without a description
    // column, in the place of the product and its figures).
    putarray(form, "comm_desc", row, line->line_type[0] == 'C' ? text(line->long_description, 40) : "");
    if (line->line_type[0] == 'C') {
        for (const char* f : {"quantity", "unit_code", "total_cost", "foreign_cost", "price_per", "nl_code",
                              "serial_number", "vat_code", "vat_inc", "vat_code_msg"})
            putarray(form, f, row, "");
        return;
    }
    // A stock line left over from when stock was installed cannot be
    // bought as it stands: the clerk is told which product it is.
    if (line->line_type[0] == 'P' && s->st_installed != 'Y') fpopmsg("product_on_req", text(line->product_code, 20));
    putarray(form, "quantity", row, number_text(line->quantity, std::atoi(line->qtydp)));
    putarray(form, "unit_code", row, text(line->unit_code, 10));
    putarray(form, "total_cost", row, number_text(poreq_line_value(*line), s->local_decimals));
    putarray(form, "foreign_cost", row,
             number_text(pellround(line->foreign_cost * poreq_price_per(line->price_per), s->value_decimals),
                         s->value_decimals));
    putarray(form, "price_per", row, text(line->price_per, 8));
    // One account, or "many" when the line is coded to several.
    putarray(form, "nl_code", row, std::string(rtrim(ponl_line_account(key, 'R'))));
    putarray(form, "serial_number", row, line->serial_number == 'Y' ? fmsg("serial_number") : std::string());
    std::string vat = text(line->line_vat_code, 3);
    if (vat.empty()) vat = std::string(syskey_value("POVATCODE")).substr(0, 3);
    putarray(form, "vat_code", row, vat);
    if (x) {
        putarray(form, "vat_inc", row, text(x->vat_inc, 1));
        if (using_da0940())
            putarray(form, "vat_code_msg", row,
                     fmsg("vat_code_msg", vat, fmsg(x->vat_inc[0] == 'Y' ? "vat_inclusive" : "vat_exclusive")));
        if (using_da0512()) {
            const char* const groups[] = {x->product_group_a, x->product_group_b, x->product_group_c,
                                          x->product_group_d, x->product_group_e, x->product_group_f};
            const char* const names[] = {"product_group_a", "product_group_b", "product_group_c",
                                         "product_group_d", "product_group_e", "product_group_f"};
            for (int i = 0; i < 6; ++i) putarray(form, names[i], row, text(groups[i], 10));
        }
    }
    (void)currency_decimals;
}

void page_show(int handle, line_page& p, int currency_decimals) {
    poreq_show_page(p.form, p.page, 0);
    putfield(p.form, "price_per_header", fmsg("price_per_header"));  // only the price-per layout has it
    for (int i = 0; i < p.rows; ++i) {
        poreqd_row line{};
        poreqd_x x{};
        if (i < p.count && poreq_line_read(handle, p.keys[i].data(), line, &x))
            row_show(p.form, i + 1, &line, &x, currency_decimals);
        else
            row_show(p.form, i + 1, nullptr, nullptr, currency_decimals);
    }
}

int fill_page(int handle, const poreq_row& header, line_page& p, int direction) {
    p.count = poreq_line_page(handle, header.requisition_number, direction, p.rows,
                              reinterpret_cast<char(*)[15]>(p.keys.data()), &p.page);
    return p.count;
}

// The quick fields of one array row: the function key that ended them.
int quick_entry(const char* form, int row, poreq_quick_row& quick, const poreq_line_options& options,
                const poreqd_row* line) {
    useform(form);
    int n = 0;
    usefield(++n, "warehouse", row, quick.warehouse, "S2");
    const po_settings* s = po_settings_load();
    if (options.free_text) {
        // The quantity takes the decimals of the line in hand, a new line
        // those of the company's stock quantities.
        const int qty_decimals = line && line->qtydp[0] ? std::atoi(line->qtydp) : s->qty_decimals;
        char qty_format[16];
        std::snprintf(qty_format, sizeof qty_format, "N20.%d", qty_decimals);
        char cost_format[16];
        std::snprintf(cost_format, sizeof cost_format, "N20.%d", s->value_decimals);
        usefield(++n, "long_description", row, quick.long_description, "S40");
        usefield(++n, "quantity", row, quick.quantity, qty_format);
        usefield(++n, "unit_code", row, quick.unit_code, s->multi_unit == 'Y' ? "S6" : "S10");
        usefield(++n, "foreign_cost", row, quick.foreign_cost, cost_format);
        if (s->period_code == 'Y') {
            putfield(form, "price_per_header", fmsg("price_per_header"));
            usefield(++n, "price_per", row, quick.price_per, "S8");
        }
    } else {
        usefield(++n, "product_code", row, quick.product_code, "S20");
    }
    if (options.status == '1') usefield(++n, "split_requisition", row, quick.split, "S1");
    WRecordSourceLocation("GET", "requisition_line_list");
    newget(1, 0);
    const int key = fnkey;
    quick.split[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quick.split[0])));
    if (options.free_text) {
        // Text with a quantity buys the default service; text alone is a
        // plain comment.
        const bool quantity = !trim(quick.quantity).empty();
        if (quantity && trim(quick.product_code).empty() && !comment_type(quick.warehouse))
            std::snprintf(quick.product_code, sizeof quick.product_code, "%s", text(s->default_service, 20).c_str());
        if (!quantity && !comment_type(quick.warehouse) && !trim(quick.long_description).empty())
            std::snprintf(quick.warehouse, sizeof quick.warehouse, "%s", "d ");
    }
    return key;
}

void quick_from_line(poreq_quick_row& quick, const poreqd_row* line) {
    quick = poreq_quick_row{};
    if (!line) return;
    std::snprintf(quick.warehouse, sizeof quick.warehouse, "%.2s", line->warehouse);
    std::snprintf(quick.product_code, sizeof quick.product_code, "%s", text(line->product_code, 20).c_str());
    std::snprintf(quick.long_description, sizeof quick.long_description, "%s",
                  text(line->long_description, 40).c_str());
    char key[16];
    std::snprintf(key, sizeof key, "%.10s%.4s", line->requisition_number, line->line_number);
    quick.split[0] = poreq_split_find(key) ? 'Y' : 'N';
    if (line->line_type[0] != 'C') {
        std::snprintf(quick.unit_code, sizeof quick.unit_code, "%s", text(line->unit_code, 10).c_str());
        std::snprintf(quick.quantity, sizeof quick.quantity, "%s",
                      number_text(line->quantity, std::atoi(line->qtydp)).c_str());
        std::snprintf(quick.price_per, sizeof quick.price_per, "%s", text(line->price_per, 8).c_str());
        const int decimals = po_settings_load()->value_decimals;
        std::snprintf(quick.foreign_cost, sizeof quick.foreign_cost, "%s",
                      number_text(pellround(line->foreign_cost * poreq_price_per(line->price_per), decimals), decimals)
                          .c_str());
    }
}

// The value of the requisition: the sum of its lines' local totals.
double lines_total(int handle, const poreq_row& header) {
    double sum = 0;
    char key[POREQD_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s", header.requisition_number);
    poreqd_row line{};
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.requisition_number, header.requisition_number, POREQ_NUMBER_LEN) == 0)
        sum += line.total_cost;
    return sum;
}

}  // namespace

void poreq_total_show(double total) {
    char out[32];
    std::snprintf(out, sizeof out, "%20.*f", po_settings_load()->local_decimals, total);
    openform("summary_header");
    putfield("summary_header", "total_cost", out);
}

namespace {

// One entry of a requisition's lines: the page of lines shown, the table
// they are read from, the running total, where the cursor is and the row
// under it.
struct lines_list {
    poreq_row& header;
    poreq_line_options& options;
    int head_handle;
    poreq_x& header_ext;
    bool shown_only = false;
    bool plain = false;
    line_page page{};
    int lines = -1;  // poreqd.m
    int currency_decimals = 0;
    double total = 0;
    int direction = 0;
    bool refill = true;
    int cursor = 0;
    bool going_up = false;
    int skipped = 0;
    poreq_quick_row chosen{};  // the product chosen on key 2, for the row
    bool chosen_pending = false;
    // The row under the cursor: the line on it, if any, and its quick fields.
    bool on_line = false;
    poreqd_row under{};
    poreqd_x under_x{};
    poreq_quick_row quick{};
};

// The page shown again when it is to be filled anew, the total and the
// keys the clerk may use on it.
void lines_list_page(lines_list& e) {
    poreq_total_show(e.total);
    useform(e.page.form);
    if (e.refill) {
        const int found = fill_page(e.lines, e.header, e.page, e.direction);
        if (e.shown_only && found == 0 && e.direction == 1) {
            bell();
            fill_page(e.lines, e.header, e.page, 2);
            e.direction = 2;
        }
        page_show(e.lines, e.page, e.currency_decimals);
        e.cursor = (e.page.page == 1 || e.direction == 2) ? 0 : (e.page.count < e.page.rows ? e.page.count : 0);
        e.refill = false;
    }
    if (e.cursor >= e.page.rows) e.cursor = e.page.rows - 1;
    // Lines typed as text have one layout, and shown only nothing
    // behind them to open; F8 names the layout it goes to.
    const char* paging = e.options.free_text                             ? "list_36712"
                         : std::strcmp(e.page.form, "line_entry_1") == 0 ? "list_3678a12"
                         : po_settings_load()->st_installed == 'Y'       ? "list_3678b12"
                                                                         : "list_3678c12";
    if (e.shown_only && e.options.free_text) {
        fkeys(fmsg(paging), fmsg("list_1"));
        allowkey({1, 3, 6, 7, 11, 12, 0});
    } else if (e.shown_only) {
        fkeys(fmsg(paging), fmsg("list_19"));
        allowkey({1, 3, 6, 7, 8, 9, 11, 12, 0});
    } else if (e.options.free_text) {
        fkeys(fmsg(paging), fmsg("list_12459"));
        allowkey({1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 0});
    } else {
        fkeys(fmsg(paging), fmsg("list_12459"));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 0});
    }
}

// The row under the cursor read. False when the cursor passed over a tax
// line of legal papers and the page is to be looked at again.
bool lines_list_row(lines_list& e) {
    e.on_line = e.cursor < e.page.count;
    e.under = poreqd_row{};
    e.under_x = poreqd_x{};
    if (e.on_line) poreq_line_read(e.lines, e.page.keys[e.cursor].data(), e.under, &e.under_x);
    // The tax lines that legal papers make are the system's: the cursor
    // passes over them in the way it was going.
    if (e.on_line && using_legal_paper_doc() && (e.under_x.icms_line[0] == '1' || e.under_x.icms_line[0] == '2')) {
        const int last =
            e.shown_only ? e.page.count - 1 : (e.page.count < e.page.rows ? e.page.count : e.page.rows - 1);
        if (e.going_up) e.cursor = e.cursor <= 0 ? last : e.cursor - 1;
        else e.cursor = e.cursor >= last ? 0 : e.cursor + 1;
        if (++e.skipped > e.page.rows) {
            // A page of nothing but tax lines: the next page, or the end.
            e.skipped = 0;
            e.direction = 1;
            e.refill = true;
        }
        return false;
    }
    e.skipped = 0;
    e.quick = poreq_quick_row{};
    quick_from_line(e.quick, e.on_line ? &e.under : nullptr);
    // The free row marks nothing yet: its split field stands blank,
    // and blank is not marked.
    if (!e.on_line) e.quick.split[0] = '\0';
    if (e.chosen_pending) {
        // The product chosen on key 2 stands in the row for the clerk to
        // enter.
        std::memcpy(e.quick.warehouse, e.chosen.warehouse, sizeof e.quick.warehouse);
        std::memcpy(e.quick.product_code, e.chosen.product_code, sizeof e.quick.product_code);
        if (e.options.free_text) e.quick.quantity[0] = '\0';
        e.chosen_pending = false;
    }
    return true;
}

// The clerk's key on the row: -1 to leave the lines (none to show), 0 to
// look at the page again.
int lines_list_key(lines_list& e) {
    int key;
    if (e.shown_only) {
        if (e.page.count == 0) {
            fpopmsg("no_lines");
            return -1;
        }
        int picked = e.cursor;
        WRecordSourceLocation("GET", "requisition_line_list");
        key = poreq_line_choose(e.page.form, e.lines, e.page.count, &picked, e.page.keys.data(), e.quick);
        if (picked != e.cursor) {
            e.cursor = picked;
            e.under = poreqd_row{};
            e.under_x = poreqd_x{};
            poreq_line_read(e.lines, e.page.keys[e.cursor].data(), e.under, &e.under_x);
        }
    } else {
        if (e.on_line) e.total -= poreq_line_value(e.under);
        key = quick_entry(e.page.form, e.cursor + 1, e.quick, e.options, e.on_line ? &e.under : nullptr);
        if (e.on_line && key != 9 && key != 0) e.total += poreq_line_value(e.under);
    }
    allowkey({0});
    if (key == 0) key = 9;
    if (key == 9 && e.shown_only && e.options.free_text) return 0;
    e.going_up = key == 12;
    return key;
}

// Leaving the lines: they are costed again and the header carries their
// new value.
void lines_list_leave(lines_list& e) {
    if (!e.options.enquiry) {
        poreq_lines_recost_all(e.lines, e.head_handle, e.header, e.header_ext, 0);
        e.header.total_cost = pellround(lines_total(e.lines, e.header), po_settings_load()->local_decimals);
        poreq_header_relock(e.head_handle, e.header, e.header_ext);
    }
}

// Key 4: a line put in before the one under the cursor.
void lines_list_insert(lines_list& e) {
    if (e.shown_only) {
        bell();
        return;
    }
    if (e.page.count >= 1 && poreq_line_next_number(e.lines, e.header.requisition_number) > POREQ_MAX_LINES) {
        fpopmsg("line_limit", text(e.header.requisition_number, 10));
        return;
    }
    const char* insert_form = e.options.free_text ? "insert_line_2" : "insert_line_1";
    openform(insert_form);
    poreq_quick_row fresh;
    int n = 0;
    usefield(++n, "warehouse", 0, fresh.warehouse, "S2");
    // Bound as buffers of their size: a bare pointer would bind
    // the field for display only.
    if (e.options.free_text) usefield(++n, "long_description", 0, fresh.long_description, "S40");
    else usefield(++n, "product_code", 0, fresh.product_code, "S20");
    fkeys(fmsg("list_129"));
    allowkey({1, 2, 9, 0});
    newget(1, 0);
    const int k = fnkey;
    allowkey({0});
    closform(insert_form);
    useform(e.page.form);
    if (k != 9 && k != 0) return;
    char at[16] = {};
    std::snprintf(at, sizeof at, "%s", e.on_line ? e.page.keys[e.cursor].data() : "");
    int count = 1;
    int saved;
    if (comment_type(fresh.warehouse))
        saved = poreq_comment_line(e.page.form, e.lines, e.header, at, fresh, e.on_line, e.options, e.head_handle,
                                   e.header_ext, &count);
    else
        saved = poreq_product_line(e.page.form, e.lines, e.header,
                                   fresh.warehouse[0] == ' ' || !fresh.warehouse[0] ? 'S' : 'P', at, fresh, e.on_line,
                                   e.options, &e.total, e.head_handle, e.header_ext);
    if (!saved) {
        page_show(e.lines, e.page, e.currency_decimals);
        return;
    }
    if (!e.options.new_requisition && e.options.amended) putfield("number_entry", "amended", fmsg("amended"));
    // As after entering a line: the cursor goes to the row after
    // the lines put in, that is back to the line it was on.
    fill_page(e.lines, e.header, e.page, 3);
    page_show(e.lines, e.page, e.currency_decimals);
    e.cursor += saved == 2 ? count : 1;
    if (e.cursor >= e.page.rows) {
        e.direction = 1;
        e.refill = true;
    }
}

// Key 9: the row entered as a line (or, shown only, the line looked at).
void lines_list_enter(lines_list& e) {
    if (e.shown_only) {
        if (e.on_line) {
            char at[16];
            std::snprintf(at, sizeof at, "%s", e.page.keys[e.cursor].data());
            int count = 1;
            if (e.under.line_type[0] == 'C')
                poreq_comment_line(e.page.form, e.lines, e.header, at, e.quick, 0, e.options, e.head_handle,
                                   e.header_ext, &count);
            else
                poreq_product_line(e.page.form, e.lines, e.header, e.under.line_type[0], at, e.quick, 0, e.options,
                                   &e.total, e.head_handle, e.header_ext);
            page_show(e.lines, e.page, e.currency_decimals);
        }
        return;
    }
    if (!e.on_line && text(e.quick.warehouse, 2).empty() && text(e.quick.product_code, 20).empty() &&
        text(e.quick.long_description, 40).empty()) {
        bell();
        return;
    }
    char at[16] = {};
    if (e.on_line) std::snprintf(at, sizeof at, "%s", e.page.keys[e.cursor].data());
    const double before = e.total;
    int count = 1;
    int saved;
    if (comment_type(e.quick.warehouse))
        saved = poreq_comment_line(e.page.form, e.lines, e.header, at, e.quick, 0, e.options, e.head_handle,
                                   e.header_ext, &count);
    else
        saved = poreq_product_line(e.page.form, e.lines, e.header, text(e.quick.warehouse, 2).empty() ? 'S' : 'P', at,
                                   e.quick, 0, e.options, &e.total, e.head_handle, e.header_ext);
    if (!e.options.new_requisition && e.options.amended) putfield("number_entry", "amended", fmsg("amended"));
    if (saved) {
        if (e.quick.split[0] == 'Y') {
            if (!poreq_split_add(at)) fpopmsg("split_add_failed");
        } else {
            poreq_split_remove(at);
        }
    }
    if (!saved) {
        e.total = before;
        if (e.on_line) e.total += poreq_line_value(e.under);
        page_show(e.lines, e.page, e.currency_decimals);
        return;
    }
    const int rows_before = e.page.count;
    fill_page(e.lines, e.header, e.page, 3);
    page_show(e.lines, e.page, e.currency_decimals);
    if (saved == 2) e.cursor = rows_before + count;
    else ++e.cursor;
    if (e.cursor >= e.page.rows) {
        e.direction = 1;
        e.refill = true;
    }
}

// Key 5: the line under the cursor deleted with the header's new value.
void lines_list_delete(lines_list& e) {
    if (e.shown_only || !e.on_line) {
        bell();
        return;
    }
    // The quick entry gave the line's value back to the total:
    // it goes off only with the line.
    if (!confirm(fmsg("confirm_line_delete", text(e.under.line_number, 4)))) return;
    // The line and the header's new value go together.
    {
        const double before = e.header.total_cost;
        dbi_transaction tx;
        if (!poreq_line_delete(e.lines, e.page.keys[e.cursor].data())) return;
        e.header.total_cost = pellround(e.total - poreq_line_value(e.under), po_settings_load()->local_decimals);
        poreq_header_relock(e.head_handle, e.header, e.header_ext);
        if (tx.commit() < 0) {
            fpopmsg("write_failed", text(e.header.requisition_number, 10), DBI_ERROR);
            e.header.total_cost = before;
            e.direction = 3;
            e.refill = true;
            return;
        }
        e.total -= poreq_line_value(e.under);
    }
    if (!e.options.new_requisition) {
        e.options.amended = 1;
        putfield("number_entry", "amended", fmsg("amended"));
    }
    e.direction = 3;
    e.refill = true;
}

// Key 2: a product, service or comment chosen for the row.
void lines_list_choose(lines_list& e) {
    // A product, service or comment chosen goes into the row and
    // is entered at once.
    if (e.shown_only) {
        bell();
        return;
    }
    if (e.options.free_text) {
        char code[7] = {};
        if (poreq_comment_browse(code)) {
            if (!comment_type(e.quick.warehouse)) std::memcpy(e.quick.warehouse, "d ", 3);
            std::snprintf(e.quick.product_code, sizeof e.quick.product_code, "%s", code);
            e.quick.quantity[0] = '\0';
        }
    } else if (!poreq_product_choose(e.quick.warehouse, e.quick.product_code)) {
        return;
    }
    useform(e.page.form);
    e.chosen = e.quick;
    e.chosen_pending = true;
}

// The keys that move the cursor or the page, or change the layout.
void lines_list_move(lines_list& e, int key) {
    switch (key) {
        case 3:
            if (e.page.page > 1) {
                e.direction = 0;
                e.refill = true;
            } else if (e.cursor != 0) {
                e.cursor = 0;
            } else {
                bell();
            }
            break;
        case 6:
            if (!e.shown_only && e.page.count < e.page.rows) e.cursor = e.page.count;
            else if (e.page.count == e.page.rows) {
                e.direction = 1;
                e.refill = true;
            } else {
                bell();
            }
            break;
        case 7:
            if (e.page.page >= 2) {
                e.direction = 2;
                e.refill = true;
            } else {
                bell();
            }
            break;
        case 8:
            closform(e.page.form);
            e.plain = !e.plain;
            e.page.form = list_form(e.plain);
            openform(e.page.form);
            e.direction = 3;
            e.refill = true;
            break;
        case 11: {
            const int last =
                e.shown_only ? e.page.count - 1 : (e.page.count < e.page.rows ? e.page.count : e.page.rows - 1);
            e.cursor = e.cursor >= last ? 0 : e.cursor + 1;
            break;
        }
        case 12: {
            const int last =
                e.shown_only ? e.page.count - 1 : (e.page.count < e.page.rows ? e.page.count : e.page.rows - 1);
            e.cursor = e.cursor <= 0 ? last : e.cursor - 1;
            break;
        }
        default:
            break;
    }
}

// After the lines: the lines marked to split go to a new requisition, and
// legal papers' tax lines are made.
void lines_list_finish(lines_list& e) {
    if (poreq_split_count() > 0) {
        std::vector<std::array<char, 15>> marked;
        const char(*list)[15] = poreq_split_list();
        for (int i = 0; list && i < poreq_split_count(); ++i) {
            std::array<char, 15> k{};
            std::memcpy(k.data(), list[i], 15);
            marked.push_back(k);
        }
        fkeys(fmsg("splitting_req", text(e.header.requisition_number, 10)));
        if (poreq_split(e.header, reinterpret_cast<const char(*)[15]>(marked.data()),
                        static_cast<int>(marked.size()))) {
            poreq_header_relock(e.head_handle, e.header, e.header_ext);
            fpopmsg("requisition_created", text(e.header.split_requisition, 10));
        } else {
            fpopmsg("split_failed", text(e.header.requisition_number, 10));
        }
        if (!e.options.new_requisition) e.options.amended = 1;
        poreq_split_clear();
    }
    if (using_legal_paper_doc() && !e.options.enquiry) {
        double with_taxes = e.header.total_cost;
        if (poreq_ipi_lines(e.header, &with_taxes, e.header_ext)) {
            e.header.total_cost = with_taxes;
            poreq_header_relock(e.head_handle, e.header, e.header_ext);
        } else {
            fpopmsg("tax_lines_failed", text(e.header.requisition_number, 10));
        }
    }
}

}  // namespace

void poreq_lines_entry(poreq_row& header, poreq_line_options& options, int head_handle, poreq_x& header_ext) {
    lines_list e{.header = header, .options = options, .head_handle = head_handle, .header_ext = header_ext};
    e.shown_only = options.enquiry || options.status > '1';
    e.plain = starts_plain(options);
    line_page& p = e.page;
    p.form = list_form(e.plain);
    openform(p.form);
    p.rows = arraylim(e.shown_only ? "line_number" : "product_code");
    if (p.rows <= 0) p.rows = arraylim("long_description");
    if (p.rows <= 0)
        er_fatal(fmsg("no_choose_field", e.shown_only ? "line_number" : "product_code", "long_description"));
    p.keys.assign(static_cast<size_t>(p.rows), std::array<char, 15>{});
    ponl_setup(header.pl_company, header.currency_rate);
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle lines(dbi_open((std::string(dir) + "poreqd.m").c_str(), options.enquiry ? 0 : 1, 0, 0));
    if (!lines.ok()) {
        fpopmsg("write_failed", text(header.requisition_number, 10), errcode);
        closform(p.form);
        return;
    }
    e.lines = lines.get();
    e.currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    if (!options.enquiry && (!options.new_requisition || options.amended) && options.recost) {
        poreq_lines_recost_all(e.lines, head_handle, header, header_ext, 2);
        ponl_setup(header.pl_company, header.currency_rate);
    }
    e.total = header.total_cost;
    for (;;) {
        lines_list_page(e);
        if (!lines_list_row(e)) continue;
        const int key = lines_list_key(e);
        if (key < 0) break;
        if (key == 0) continue;
        if (key == 1) {
            lines_list_leave(e);
            break;
        }
        switch (key) {
            case 4:
                lines_list_insert(e);
                break;
            case 9:
                lines_list_enter(e);
                break;
            case 5:
                lines_list_delete(e);
                break;
            case 2:
                lines_list_choose(e);
                break;
            default:
                lines_list_move(e, key);
                break;
        }
    }
    lines_list_finish(e);
    ponl_close();
    closform(p.form);
    closform("summary_header");
}

int poreq_line_choose(const char* form, int handle, int count, int* chosen, const std::array<char, 15>* keys,
                      poreq_quick_row& quick) {
    // The bar moves over the line numbers of the page; the fields are
    // bound in row order, so the field chosen is the row.
    static char numbers[POREQ_PAGE_ROWS_MAX][6];
    const int rows = count < POREQ_PAGE_ROWS_MAX ? count : POREQ_PAGE_ROWS_MAX;
    useform(form);
    for (int i = 0; i < rows; ++i) {
        std::snprintf(numbers[i], sizeof numbers[i], "%.4s", keys[i].data() + 10);
        usefield(i + 1, "line_number", i + 1, numbers[i], "-S4");
    }
    const int start = *chosen >= 0 && *chosen < rows ? *chosen + 1 : 1;
    const int key = menu(rows, start, 0);
    if (fieldnum >= 1 && fieldnum <= rows) *chosen = fieldnum - 1;
    poreqd_row line{};
    poreqd_x x{};
    if (*chosen >= 0 && *chosen < rows && poreq_line_read(handle, keys[*chosen].data(), line, &x))
        quick_from_line(quick, &line);
    return key;
}
