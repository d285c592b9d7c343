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

void poreq_lines_entry(poreq_row& header, poreq_line_options& options, int head_handle, poreq_x& header_ext) {
    const bool shown_only = options.enquiry || options.status > '1';
    bool plain = starts_plain(options);
    line_page p;
    p.form = list_form(plain);
    openform(p.form);
    p.rows = arraylim(shown_only ? "line_number" : "product_code");
    if (p.rows <= 0) p.rows = arraylim("long_description");
    if (p.rows <= 0)
        er_fatal(fmsg("no_choose_field", shown_only ? "line_number" : "product_code", "long_description"));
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
    const int currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    if (!options.enquiry && (!options.new_requisition || options.amended) && options.recost) {
        poreq_lines_recost_all(lines.get(), head_handle, header, header_ext, 2);
        ponl_setup(header.pl_company, header.currency_rate);
    }
    double total = header.total_cost;
    int direction = 0;
    bool refill = true;
    int cursor = 0;
    bool going_up = false;
    int skipped = 0;
    poreq_quick_row chosen;
    bool chosen_pending = false;
    for (;;) {
        poreq_total_show(total);
        useform(p.form);
        if (refill) {
            const int found = fill_page(lines.get(), header, p, direction);
            if (shown_only && found == 0 && direction == 1) {
                bell();
                fill_page(lines.get(), header, p, 2);
                direction = 2;
            }
            page_show(lines.get(), p, currency_decimals);
            cursor = (p.page == 1 || direction == 2) ? 0 : (p.count < p.rows ? p.count : 0);
            refill = false;
        }
        if (cursor >= p.rows) cursor = p.rows - 1;
        // Lines typed as text have one layout, and shown only nothing
        // behind them to open; F8 names the layout it goes to.
        const char* paging = options.free_text                    ? "list_36712"
                             : std::strcmp(p.form, "line_entry_1") == 0 ? "list_3678a12"
                             : po_settings_load()->st_installed == 'Y'  ? "list_3678b12"
                                                                        : "list_3678c12";
        if (shown_only && options.free_text) {
            fkeys(fmsg(paging), fmsg("list_1"));
            allowkey({1, 3, 6, 7, 11, 12, 0});
        } else if (shown_only) {
            fkeys(fmsg(paging), fmsg("list_19"));
            allowkey({1, 3, 6, 7, 8, 9, 11, 12, 0});
        } else if (options.free_text) {
            fkeys(fmsg(paging), fmsg("list_12459"));
            allowkey({1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 0});
        } else {
            fkeys(fmsg(paging), fmsg("list_12459"));
            allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 0});
        }
        const bool on_line = cursor < p.count;
        poreqd_row under{};
        poreqd_x under_x{};
        if (on_line) poreq_line_read(lines.get(), p.keys[cursor].data(), under, &under_x);
        // The tax lines that legal papers make are the system's: the cursor
        // passes over them in the way it was going.
        if (on_line && using_legal_paper_doc() && (under_x.icms_line[0] == '1' || under_x.icms_line[0] == '2')) {
            const int last = shown_only ? p.count - 1 : (p.count < p.rows ? p.count : p.rows - 1);
            if (going_up) cursor = cursor <= 0 ? last : cursor - 1;
            else cursor = cursor >= last ? 0 : cursor + 1;
            if (++skipped > p.rows) {
                // A page of nothing but tax lines: the next page, or the end.
                skipped = 0;
                direction = 1;
                refill = true;
            }
            continue;
        }
        skipped = 0;
        poreq_quick_row quick;
        quick_from_line(quick, on_line ? &under : nullptr);
        // The free row marks nothing yet: its split field stands blank,
        // and blank is not marked.
        if (!on_line) quick.split[0] = '\0';
        if (chosen_pending) {
            // The product chosen on key 2 stands in the row for the clerk to
            // enter.
            std::memcpy(quick.warehouse, chosen.warehouse, sizeof quick.warehouse);
            std::memcpy(quick.product_code, chosen.product_code, sizeof quick.product_code);
            if (options.free_text) quick.quantity[0] = '\0';
            chosen_pending = false;
        }
        int key;
        if (shown_only) {
            if (p.count == 0) {
                fpopmsg("no_lines");
                break;
            }
            int chosen = cursor;
            WRecordSourceLocation("GET", "requisition_line_list");
            key = poreq_line_choose(p.form, lines.get(), p.count, &chosen, p.keys.data(), quick);
            if (chosen != cursor) {
                cursor = chosen;
                under = poreqd_row{};
                under_x = poreqd_x{};
                poreq_line_read(lines.get(), p.keys[cursor].data(), under, &under_x);
            }
        } else {
            if (on_line) total -= poreq_line_value(under);
            key = quick_entry(p.form, cursor + 1, quick, options, on_line ? &under : nullptr);
            if (on_line && key != 9 && key != 0) total += poreq_line_value(under);
        }
        allowkey({0});
        if (key == 0) key = 9;
        if (key == 9 && shown_only && options.free_text) continue;
        going_up = key == 12;
        if (key == 1) {
            if (!options.enquiry) {
                poreq_lines_recost_all(lines.get(), head_handle, header, header_ext, 0);
                header.total_cost = pellround(lines_total(lines.get(), header), po_settings_load()->local_decimals);
                poreq_header_relock(head_handle, header, header_ext);
            }
            break;
        }
        switch (key) {
            case 3:
                if (p.page > 1) {
                    direction = 0;
                    refill = true;
                } else if (cursor != 0) {
                    cursor = 0;
                } else {
                    bell();
                }
                break;
            case 4: {
                if (shown_only) {
                    bell();
                    break;
                }
                if (p.count >= 1 && poreq_line_next_number(lines.get(), header.requisition_number) > POREQ_MAX_LINES) {
                    fpopmsg("line_limit", text(header.requisition_number, 10));
                    break;
                }
                const char* insert_form = options.free_text ? "insert_line_2" : "insert_line_1";
                openform(insert_form);
                poreq_quick_row fresh;
                int n = 0;
                usefield(++n, "warehouse", 0, fresh.warehouse, "S2");
                // Bound as buffers of their size: a bare pointer would bind
                // the field for display only.
                if (options.free_text) usefield(++n, "long_description", 0, fresh.long_description, "S40");
                else usefield(++n, "product_code", 0, fresh.product_code, "S20");
                fkeys(fmsg("list_129"));
                allowkey({1, 2, 9, 0});
                newget(1, 0);
                const int k = fnkey;
                allowkey({0});
                closform(insert_form);
                useform(p.form);
                if (k != 9 && k != 0) break;
                char at[16] = {};
                std::snprintf(at, sizeof at, "%s", on_line ? p.keys[cursor].data() : "");
                int count = 1;
                int saved;
                if (comment_type(fresh.warehouse))
                    saved = poreq_comment_line(p.form, lines.get(), header, at, fresh, on_line, options, head_handle,
                                               header_ext, &count);
                else
                    saved = poreq_product_line(p.form, lines.get(), header, fresh.warehouse[0] == ' ' ||
                                                                                 !fresh.warehouse[0] ? 'S' : 'P',
                                               at, fresh, on_line, options, &total, head_handle, header_ext);
                if (!saved) {
                    page_show(lines.get(), p, currency_decimals);
                    break;
                }
                if (!options.new_requisition && options.amended) putfield("number_entry", "amended", fmsg("amended"));
                // As after entering a line: the cursor goes to the row after
                // the lines put in, that is back to the line it was on.
                fill_page(lines.get(), header, p, 3);
                page_show(lines.get(), p, currency_decimals);
                cursor += saved == 2 ? count : 1;
                if (cursor >= p.rows) {
                    direction = 1;
                    refill = true;
                }
                break;
            }
            case 9: {
                if (shown_only) {
                    if (on_line) {
                        char at[16];
                        std::snprintf(at, sizeof at, "%s", p.keys[cursor].data());
                        int count = 1;
                        if (under.line_type[0] == 'C')
                            poreq_comment_line(p.form, lines.get(), header, at, quick, 0, options, head_handle,
                                               header_ext, &count);
                        else
                            poreq_product_line(p.form, lines.get(), header, under.line_type[0], at, quick, 0,
                                               options, &total, head_handle, header_ext);
                        page_show(lines.get(), p, currency_decimals);
                    }
                    break;
                }
                if (!on_line && text(quick.warehouse, 2).empty() && text(quick.product_code, 20).empty() &&
                    text(quick.long_description, 40).empty()) {
                    bell();
                    break;
                }
                char at[16] = {};
                if (on_line) std::snprintf(at, sizeof at, "%s", p.keys[cursor].data());
                const double before = total;
                int count = 1;
                int saved;
                if (comment_type(quick.warehouse))
                    saved = poreq_comment_line(p.form, lines.get(), header, at, quick, 0, options, head_handle,
                                               header_ext, &count);
                else
                    saved = poreq_product_line(p.form, lines.get(), header,
                                               text(quick.warehouse, 2).empty() ? 'S' : 'P', at, quick, 0, options,
                                               &total, head_handle, header_ext);
                if (!options.new_requisition && options.amended) putfield("number_entry", "amended", fmsg("amended"));
                if (saved) {
                    if (quick.split[0] == 'Y') {
                        if (!poreq_split_add(at)) fpopmsg("split_add_failed");
                    } else {
                        poreq_split_remove(at);
                    }
                }
                if (!saved) {
                    total = before;
                    if (on_line) total += poreq_line_value(under);
                    page_show(lines.get(), p, currency_decimals);
                    break;
                }
                const int rows_before = p.count;
                fill_page(lines.get(), header, p, 3);
                page_show(lines.get(), p, currency_decimals);
                if (saved == 2) cursor = rows_before + count;
                else ++cursor;
                if (cursor >= p.rows) {
                    direction = 1;
                    refill = true;
                }
                break;
            }
            case 5: {
                if (shown_only || !on_line) {
                    bell();
                    break;
                }
                // The quick entry gave the line's value back to the total:
                // it goes off only with the line.
                if (!confirm(fmsg("confirm_line_delete", text(under.line_number, 4)))) break;
                // The line and the header's new value go together.
                {
                    const double before = header.total_cost;
                    dbi_transaction tx;
                    if (!poreq_line_delete(lines.get(), p.keys[cursor].data())) break;
                    header.total_cost = pellround(total - poreq_line_value(under), po_settings_load()->local_decimals);
                    poreq_header_relock(head_handle, header, header_ext);
                    if (tx.commit() < 0) {
                        fpopmsg("write_failed", text(header.requisition_number, 10), DBI_ERROR);
                        header.total_cost = before;
                        direction = 3;
                        refill = true;
                        break;
                    }
                    total -= poreq_line_value(under);
                }
                if (!options.new_requisition) {
                    options.amended = 1;
                    putfield("number_entry", "amended", fmsg("amended"));
                }
                direction = 3;
                refill = true;
                break;
            }
            case 6:
                if (!shown_only && p.count < p.rows) cursor = p.count;
                else if (p.count == p.rows) {
                    direction = 1;
                    refill = true;
                } else {
                    bell();
                }
                break;
            case 2: {
                // A product, service or comment chosen goes into the row and
                // is entered at once.
                if (shown_only) {
                    bell();
                    break;
                }
                if (options.free_text) {
                    char code[7] = {};
                    if (poreq_comment_browse(code)) {
                        if (!comment_type(quick.warehouse)) std::memcpy(quick.warehouse, "d ", 3);
                        std::snprintf(quick.product_code, sizeof quick.product_code, "%s", code);
                        quick.quantity[0] = '\0';
                    }
                } else if (!poreq_product_choose(quick.warehouse, quick.product_code)) {
                    break;
                }
                useform(p.form);
                chosen = quick;
                chosen_pending = true;
                break;
            }
            case 7:
                if (p.page >= 2) {
                    direction = 2;
                    refill = true;
                } else {
                    bell();
                }
                break;
            case 8:
                closform(p.form);
                plain = !plain;
                p.form = list_form(plain);
                openform(p.form);
                direction = 3;
                refill = true;
                break;
            case 11: {
                const int last = shown_only ? p.count - 1 : (p.count < p.rows ? p.count : p.rows - 1);
                cursor = cursor >= last ? 0 : cursor + 1;
                break;
            }
            case 12: {
                const int last = shown_only ? p.count - 1 : (p.count < p.rows ? p.count : p.rows - 1);
                cursor = cursor <= 0 ? last : cursor - 1;
                break;
            }
            default: break;
        }
    }
    if (poreq_split_count() > 0) {
        std::vector<std::array<char, 15>> marked;
        const char (*list)[15] = poreq_split_list();
        for (int i = 0; list && i < poreq_split_count(); ++i) {
            std::array<char, 15> k{};
            std::memcpy(k.data(), list[i], 15);
            marked.push_back(k);
        }
        fkeys(fmsg("splitting_req", text(header.requisition_number, 10)));
        if (poreq_split(header, reinterpret_cast<const char(*)[15]>(marked.data()), static_cast<int>(marked.size()))) {
            poreq_header_relock(head_handle, header, header_ext);
            fpopmsg("requisition_created", text(header.split_requisition, 10));
        } else {
            fpopmsg("split_failed", text(header.requisition_number, 10));
        }
        if (!options.new_requisition) options.amended = 1;
        poreq_split_clear();
    }
    if (using_legal_paper_doc() && !options.enquiry) {
        double with_taxes = header.total_cost;
        if (poreq_ipi_lines(header, &with_taxes, header_ext)) {
            header.total_cost = with_taxes;
            poreq_header_relock(head_handle, header, header_ext);
        } else {
            fpopmsg("tax_lines_failed", text(header.requisition_number, 10));
        }
    }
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
