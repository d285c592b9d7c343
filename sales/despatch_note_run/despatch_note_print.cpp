// The printing side of the despatch-note run: the note of one order with
// its page headers, texts, lines and tail; the address labels of an order;
// the summary of a batch run from "opdntot.t". Every section that finds
// its page full ends the page with "tail" and "continued", prints the next
// page header and is printed again.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/shipping/ship_totals.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "sales/despatch_note_run/despatch_note_run.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/stock.h"

namespace {

using fields = std::vector<print_pair>;

// The text of a fixed-width field without its trailing blanks.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// value in the program's own format (never data).
std::string format_double(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The page number as printed ("%10d").
std::string page_text(int page) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10d", page);
    return buf;
}

// The delivery address as printed: lines 2 and 3 (the formatted address)
// when DA0263 formats it for the customer's country, else lines 2 to 5.
// names are the field names of lines 2 to 5.
void address_fields(const opdesp_run& run, const ophead_row& h, const char* const names[4], fields& f) {
    if (run.da0263 && run.country_ind != 0) {
        char formatted[TAX_ADDRESS] = {};
        TaxFormatAddress(run.country_ind, h.address1, h.address2, h.address3, h.address4, h.address5, formatted);
        f.push_back({names[0], text(h.address2)});
        f.push_back({names[1], std::string(rtrim(formatted))});
        return;
    }
    f.push_back({names[0], text(h.address2)});
    f.push_back({names[1], text(h.address3)});
    f.push_back({names[2], text(h.address4)});
    f.push_back({names[3], text(h.address5)});
}

// The day the goods go with the note: the order's despatch date where it
// has one, else the day the note is printed.
std::string despatch_date(const ophead_row& h) {
    const std::string set = text(h.date_despatched);
    return set.empty() ? datconv(today()) : set;
}

// "header_1" to "header_4": the order fields, the company lines, the
// customer's name and the address on the first page, the text "header_4"
// on later ones.
void common_page_head(const opdesp_run& run, const ophead_row& h, const ophead_x& x) {
    fields f = {{"order_number", text(h.order_number)},   {"customer_order", text(h.customer_order)},
                {"customer_number", text(h.customer)},    {"date_required", text(h.date_required)},
                {"date_promised", text(h.date_promised)}, {"date_received", text(h.date_received)},
                {"date_despatched", despatch_date(h)}};
    for (int i = 0; i < 6; ++i)
        f.push_back({"company_name_" + std::to_string(i + 1), std::string(rtrim(run.company[i]))});
    printfld_list("header_1", f);
    // The delivery address lines carry no name: the note names the
    // customer as the sales ledger holds him.
    printfld("header_2", "customer_name", ophead_customer_name(h), "address_1", text(h.address1));
    if (run.first_page) {
        static const char* const names[4] = {"address_2", "address_3", "address_4", "address_5"};
        fields a;
        address_fields(run, h, names, a);
        if (run.da0820) a.push_back({"postcode", text(x.postcode)});
        printfld_list("header_3", a);
    } else {
        printtxt("header_4");
    }
}

// The page header of a note: the common head and "header_5" of form
// "print_form_a".
void note_page_head(opdesp_run& run, const ophead_row& h, const ophead_x& x) {
    ++run.page;
    common_page_head(run, h, x);
    run.first_page = false;
    fields f = {{"order_number", text(h.order_number)},   {"customer_order", text(h.customer_order)},
                {"date_received", text(h.date_received)}, {"date_required", text(h.date_required)},
                {"date_promised", text(h.date_promised)}, {"territory", text(h.territory)},
                {"ind_class", text(h.industry_class)},    {"region", text(h.grid_code)},
                {"customer_number", text(h.customer)},    {"address_1", text(h.address1)}};
    static const char* const names[4] = {"address_2", "address_3", "address_4", "address_5"};
    address_fields(run, h, names, f);
    if (run.da0431) {
        const char* codes[3] = {h.tran_code1, h.tran_code2, h.tran_code3};
        const char* types[3] = {"011", "012", "013"};
        for (int i = 0; i < 3; ++i) {
            const std::string code(rtrim(field_text(codes[i], sizeof h.tran_code1)));
            const std::string n = std::to_string(i + 1);
            f.push_back({"hr_tran_code_" + n + "_desc", std::string(rtrim(narr_code_desc(types[i], code.c_str())))});
            f.push_back({"hr_tran_code_" + n, code});
        }
    }
    printfld_list("header_5", f);
}

// The page header of the summary: the company lines only. The summary
// belongs to no order, so it carries no order's number, customer or
// address.
void summary_page_head(opdesp_run& run) {
    ++run.page;
    fields f;
    for (int i = 0; i < 6; ++i)
        f.push_back({"company_name_" + std::to_string(i + 1), std::string(rtrim(run.company[i]))});
    printfld_list("header_1", f);
    run.first_page = false;
    gettime();
    printfld("summary_head", "summary_date", sysdate, "summary_time", systime);
}

// Ends a full page: "tail" with the page number and "continued".
void page_full_tail(const opdesp_run& run) {
    printfld("tail", "page", page_text(run.page), "continued", fmsg("continued"));
}

// Prints the section; on a full page ends it, prints the next page header
// (next_head) and prints the section again.
template <class Head>
void print_turning(const opdesp_run& run, const char* section, const fields& f, Head next_head) {
    if (printfld_list(section, f) != -1) return;
    page_full_tail(run);
    next_head();
    printfld_list(section, f);
}

// The quantity as printed: blank for a unit that starts with "*"; with the
// line's own decimals when its decimals character is a digit; else the
// default format.
std::string quantity_text(const opdesp_run& run, const char* unit, char decimals, double quantity) {
    if (unit[0] == '*') return "";
    if (decimals >= '0' && decimals <= '9') {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%20.*f", decimals - '0', quantity);
        return buf;
    }
    return format_double(run.qty_format, quantity);
}

// The text rows of a table keyed by key_text on (texts of ophtxt.m or
// opxtxt.m) whose document type is "d", "ds" or "di", printed on
// "detail_line" as field name.
template <class Row>
void print_texts(opdesp_run& run, const ophead_row& h, const ophead_x& x, const char* table, const char* key_text,
                 const char* name) {
    char path[256];
    buildpath(path, "OPFILESDD", table);
    dbi_handle handle;
    if (AOpen(path, nullptr, 0, handle.out(), 0, 0) < 0) return;
    const size_t width = std::strlen(key_text);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", key_text);
    Row row{};
    ARead(handle.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(handle.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        if (std::strncmp(row.text_key, key_text, width) != 0) break;
        const std::string type(rtrim(field_text(row.prin)));
        const std::string body(rtrim(field_text(row.text)));
        if ((type != "d" && type != "ds" && type != "di") || body.empty()) continue;
        print_turning(run, "detail_line", {{name, body}}, [&] { note_page_head(run, h, x); });
    }
}

// Adds the line to its summary row of "opdntot.t": a new row with the
// line's texts, or the quantity added to the row there. A failed write is
// written to the run log.
void add_to_summary(opdesp_run& run, const opdet_row& l, double quantity) {
    opdntot_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-2.2s%s", std::string(field_text(l.warehouse)).c_str(),
                  std::string(rtrim(field_text(l.product))).c_str());
    const bool found = ARead(run.totals, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    int status;
    if (found) {
        field_put_double(row.quantity, field_double(row.quantity) + quantity);
        row.decimals = l.stock_qty_decs[0];
        status = ARewrite(run.totals, &row, sizeof row, 0);
    } else {
        row = opdntot_row{};
        std::memcpy(row.key, key, sizeof row.key - 1);
        field_set(row.description, field_text(l.long_description));
        field_set(row.short_description, field_text(l.description));
        field_set(row.bin, field_text(l.stock_reference));
        field_set(row.serial_ind, field_text(l.serial_indicator));
        field_set(row.unit, field_text(l.unit));
        field_put_double(row.quantity, quantity);
        row.decimals = l.stock_qty_decs[0];
        status = AWrite(run.totals, &row, sizeof row, 0);
    }
    if (status < 0) {
        printlog(fmsg("summary_write_failed", key, status));
    }
}

// One line of the note.
void print_line(opdesp_run& run, const ophead_row& h, const ophead_x& x, const opdet_row& l) {
    auto next_head = [&] { note_page_head(run, h, x); };
    const char type = l.line_type[0];
    if (type == 'C') {
        const std::string wh(rtrim(field_text(l.warehouse)));
        if (wh == "dx" || ship_ds_pseudo_wh(wh.c_str())) return;
        print_turning(run, "detail_line", {{"description", text(l.long_description)}}, next_head);
        return;
    }
    const double quantity = l.allocated_qty;
    const double weight = l.unit_weight * quantity;
    double volume = 0;
    if (run.da0349) {
        stock_row stock{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(l.warehouse)).c_str(),
                      std::string(field_text(l.product)).c_str());
        // A line whose stock record is missing has no volume.
        if (run.stock >= 0 && ARead(run.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0)
            volume = stock.length_ * stock.width * stock.height * quantity;
        run.note_volume += volume;
        run.summary_volume += volume;
    }
    // The carrier reads the weight of every note.
    run.note_weight += weight;
    run.summary_weight += weight;

    fields f = {{"warehouse", text(l.warehouse)},
                {"product", text(l.product)},
                {"description", text(l.long_description)},
                {"short_description", text(l.description)},
                {"quantity", quantity_text(run, l.unit, l.stock_qty_decs[0], quantity)},
                {"bin", text(l.stock_reference)},
                {"serial_ind", text(l.serial_indicator)},
                {"unit_qty", text(l.unit)},
                {"pgroupa", text(l.product_group1)},
                {"pgroupb", text(l.product_group2)},
                {"pgroupc", text(l.product_group3)}};
    const char* codes[3] = {l.tran_code1, l.tran_code2, l.tran_code3};
    const char* types[3] = {"011", "012", "013"};
    for (int i = 0; i < 3; ++i) {
        std::string code, description;
        if (run.da0431) {
            code = std::string(rtrim(field_text(codes[i], sizeof l.tran_code1)));
            description = std::string(rtrim(narr_code_desc(types[i], code.c_str())));
        }
        f.push_back({"analysis_" + std::to_string(i + 1) + "_desc", description});
        f.push_back({"analysis_code_" + std::to_string(i + 1), code});
    }
    if (run.da0349) {
        f.push_back({"weight", format_double(run.weight_format, weight)});
        f.push_back({"volume", format_double("%20.5f", volume)});
    }
    print_turning(run, "detail_line", f, next_head);
    if (run.da0720) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%.14s", l.line_key);
        print_texts<opxtxt_row>(run, h, x, "opxtxt.m", key, "extra_text");
    }
    if (!run.instant && (type == 'P' || run.services == 'y') && l.unit[0] != '*' && quantity > 0)
        add_to_summary(run, l, quantity);
}

// The order's lines in the order of opdeth.m key 2 (DA0514 or DA0619): a
// history row whose line has gone is passed over.
void print_lines_by_history(opdesp_run& run, const ophead_row& h, const ophead_x& x, const char* order) {
    char path[256];
    buildpath(path, "OPFILESDD", "opdeth.m");
    dbi_handle handle;
    if (AOpen(path, nullptr, 0, handle.out(), 0, 0) < 0) return;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", order);
    ARead(handle.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
    opdeth_row link{};
    while (ARead(handle.get(), DBI_NEXT, key, 2, 0, &link, sizeof link) >= 0) {
        if (std::strncmp(link.line_key, order, 10) != 0) break;
        char line_key[RECORD_KEY_MAX] = {};
        std::snprintf(line_key, sizeof line_key, "%.14s", link.link_key);
        opdet_row l{};
        if (ARead(run.lines, DBI_EQUAL, line_key, 1, 0, &l, sizeof l) < 0) continue;
        print_line(run, h, x, l);
    }
}

}  // namespace

void opdesp_print_note(opdesp_run& run, const ophead_row& header, const ophead_x& x) {
    run.header = header;
    run.header_x = x;
    // Each note is a document of its own: its pages count from 1.
    run.page = 0;
    run.first_page = true;
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%-10.10s", header.order_number);
    note_page_head(run, header, x);
    if (run.da0720) print_texts<ophtxt_row>(run, header, x, "ophtxt.m", order, "header_text");
    if (run.line_history) {
        print_lines_by_history(run, header, x, order);
    } else {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", order);
        ARead(run.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
        opdet_row l{};
        while (ARead(run.lines, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0) {
            if (std::strncmp(l.line_key, order, 10) != 0) break;
            print_line(run, header, x, l);
        }
    }
    scrollcr("detail_line");
    fields f = {{"page", page_text(run.page)},
                {"total_wt_label", fmsg("total_weight_label")},
                {"total_wt", format_double(run.weight_format, run.note_weight)}};
    if (run.da0349) {
        f.push_back({"total_vol_label", fmsg("volume_label")});
        f.push_back({"total_vol", format_double("%20.5f", run.note_volume)});
    }
    printfld_list("tail", f);
}

void opdesp_print_labels(const opdesp_run& run, const ophead_row& header, const ophead_x& x) {
    const int wanted = std::atoi(std::string(field_text(reinterpret_cast<const char*>(&header) + OPHEAD_LABELS_AT, OPHEAD_LABELS_WIDTH)).c_str());
    if (wanted <= 0) return;
    useprint("label_print");
    int first = 0, last = 0;
    if (arraylim("destination_1", &first, &last) < 0 || first <= 0 || last < first) first = last = 1;
    static const char* const destinations[4] = {"destination_2", "destination_3", "destination_4", "destination_5"};
    fields address;
    address_fields(run, header, destinations, address);
    int printed = 0;
    while (printed < wanted) {
        print_clear_fields();
        int number = 0;
        for (int position = first; position <= last && printed < wanted; ++position, ++printed) {
            for (int i = 0; i < 6; ++i)
                usefield_text(++number, "company_name_" + std::to_string(i + 1), position, rtrim(run.company[i]));
            // The delivery address holds no name: the label names the
            // customer as the sales ledger holds him.
            usefield_text(++number, "customer_name", position, ophead_customer_name(header));
            usefield_text(++number, "destination_1", position, text(header.address1));
            for (const print_pair& p : address) usefield_text(++number, p.name, position, p.value);
            if (run.da0820) usefield_text(++number, "postcode", position, text(x.postcode));
        }
        printout("labelprint");
    }
    print_clear_fields();
}

void opdesp_print_summary(opdesp_run& run) {
    run.page = 0;
    run.first_page = true;
    summary_page_head(run);
    opdntot_row row{};
    char key[RECORD_KEY_MAX] = {};
    for (int mode = DBI_FIRST; run.totals >= 0 && ARead(run.totals, mode, key, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT) {
        const std::string k(field_text(row.key, sizeof row.key));
        const char unit[2] = {' ', '\0'};
        fields f = {{"warehouse", std::string(rtrim(k.substr(0, 2)))},
                    {"product", std::string(rtrim(k.size() > 2 ? k.substr(2, 20) : std::string()))},
                    {"description", text(row.description)},
                    {"short_description", text(row.short_description)},
                    {"quantity", quantity_text(run, unit, row.decimals, field_double(row.quantity))},
                    {"bin", text(row.bin)},
                    {"serial_ind", text(row.serial_ind)},
                    {"unit_qty", text(row.unit)}};
        print_turning(run, "detail_line", f, [&] { summary_page_head(run); });
    }
    scrollcr("detail_line");
    fields f = {{"weight", format_double(run.weight_format, run.summary_weight)}};
    if (run.da0349) {
        f.push_back({"summ_total_vol_label", fmsg("volume_label")});
        f.push_back({"summ_total_vol", format_double("%20.5f", run.summary_volume)});
    }
    f.push_back({"number_spooled", std::to_string(run.spooled)});
    f.push_back({"page", page_text(run.page)});
    printfld_list("summary_tail", f);
}

bool opdesp_has_lines(const ophead_row& header, int line_handle) {
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%-10.10s", header.order_number);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", order);
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row l{};
    if (ARead(line_handle, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && std::strncmp(l.line_key, order, 10) == 0)
        return true;
    sysopen();
    useprint("sys_form");
    printfld("excluded", "excl_order", std::string(rtrim(order)));
    endprint("sys_form");
    sysclose();
    return false;
}
