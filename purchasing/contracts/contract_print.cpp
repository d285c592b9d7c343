#include "purchasing/contracts/contract_print.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/stock/tech_pages/tech_print.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/db/dbi.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/stock.h"

namespace {

std::string text(std::string_view v) { return std::string(trim(v)); }

std::string number_text(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

struct print_run {
    const contract_header& header;
    const contract_header_terms& terms;
    plsupp_row supplier{};
    contract_print_page page;
};

std::vector<print_pair> page_fields(const print_run& r) {
    const contract_header& h = r.header;
    std::vector<print_pair> f = {
        {"contract", text(field_text(h.schedule))},
        {"description", text(field_text(h.description))},
        {"supplier_ref", text(field_text(h.supplier_ref))},
        {"create_date", datconv(h.create_date)},
        {"expiry_date", datconv(h.expiry_date)},
        {"page_number", std::to_string(r.page.page_number)},
        {"supplier_code", text(field_text(h.supplier_code))},
        {"supplier_name", text(field_text(r.supplier.name))},
        {"supplier_address1", text(field_text(r.supplier.address1))},
        {"supplier_address2", text(field_text(r.supplier.address2))},
        {"supplier_address3", text(field_text(r.supplier.address3))},
        {"supplier_address4", text(field_text(r.supplier.address4))},
        {"supplier_address5", text(field_text(r.supplier.address5))},
        {"supplier_postcode", text(field_text(r.supplier.post_code))},
        {"currency_code", text(field_text(r.supplier.currency))},
        {"buyer_id", text(field_text(h.buyer))},
        {"payment_terms", text(field_text(r.terms.payment_terms))},
        {"delivery_terms", text(field_text(r.terms.delivery_terms))},
        {"max_value", number_text(h.max_value, contract_value_decimals())},
    };
    for (int i = 1; i <= 6; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "COMPADDR%d", i);
        f.push_back({"company_address" + std::to_string(i), text(syskey_get(key, "00"))});
    }
    if (h.suspended == 'Y') f.push_back({"suspended_msg", fmsg("print_suspended")});
    if (r.terms.complete[0] == 'Y') f.push_back({"complete_msg", fmsg("print_complete")});
    if (r.terms.print_status[0] == 'Y') f.push_back({"reprint_msg", fmsg("reprint")});
    return f;
}

void page_header(const print_run& r) {
    const char* form = r.page.page_number == 1 ? "print_contract_head1" : "print_contract_head2";
    useprint(form);
    printfld_list("header", page_fields(r));
    useprint("print_contract_det");
    printfld_list("detail_header", {});
}

void page_tail(const print_run& r, bool last) {
    useprint(last ? "print_contract_tail2" : "print_contract_tail1");
    std::vector<print_pair> f = page_fields(r);
    if (last) {
        f.push_back({"total_value", number_text(r.page.total_value, contract_value_decimals())});
        f.push_back({"total_unit", r.page.total_unit});
    }
    printfld_list("tail", f);
    useprint("print_contract_det");
}

void next_page(print_run& r) {
    page_tail(r, false);
    ++r.page.page_number;
    page_header(r);
}

// Prints a section of the detail; on a full page the page turns and the
// section is printed again on the next.
void detail(print_run& r, const char* section, const std::vector<print_pair>& fields) {
    if (printfld_list(section, fields) == -1 && printerr == -1) {
        next_page(r);
        printfld_list(section, fields);
    }
}

std::string item_description(const contract_line& line) {
    const std::string warehouse(field_text(line.warehouse));
    const std::string product(rtrim(field_text(line.product)));
    if (!trim(warehouse).empty()) {
        stock_row stock{};
        if (po_stock_read(warehouse.c_str(), product.c_str(), &stock) != 1) return "";
        return std::string(rtrim(field_text(stock.description)));
    }
    poserv_row service{};
    if (po_service_read(product.c_str(), &service) != 1) return "";
    return std::string(rtrim(field_text(service.description)));
}

void print_line(print_run& r, const contract_line& line, const contract_line_terms& terms) {
    const std::string number = std::to_string(contract_line_number(line));
    if (line.line_type[0] == 'C' || contract_comment_marker(field_text(line.warehouse))) {
        detail(r, "comment_text", {{"line_number", number}, {"comment_text", text(field_text(terms.description))}});
        return;
    }
    const int qd = line.unit_qty_decimals[0] >= '0' && line.unit_qty_decimals[0] <= '9' ? line.unit_qty_decimals[0] - '0' : 0;
    char coding_key[PONL_LINE_KEY + 1];
    std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
    detail(r, "detail",
           {{"line_number", number},
            {"warehouse", text(field_text(line.warehouse))},
            {"product", text(field_text(line.product))},
            {"description", item_description(line)},
            {"unit_code", text(field_text(line.unit_code))},
            {"max_qty", number_text(line.max_qty, qd)},
            {"max_qty_action", number_text(line.max_qty_action, qd)},
            {"price", text(contract_price_text(line))},
            {"discount", number_text(line.discount, contract_value_decimals())},
            {"line_start_date", datconv(terms.line_start_date)},
            {"line_end_date", datconv(terms.line_end_date)},
            {"nl_code", text(ponl_line_account(coding_key, 'S'))},
            {"value", number_text(contract_line_value(line), contract_value_decimals())},
            {"remaining", number_text(line.max_qty - line.quantity, qd)}});
}

}  // namespace

contract_print_page contract_print(const contract_header& header, const contract_header_terms& terms) {
    print_run r{header, terms, plsupp_row{}, contract_print_page{}};
    if (supplier_for_company(std::string(field_text(header.pl_company)).c_str(),
                             std::string(field_text(header.supplier_code)).c_str(), &r.supplier) != 1)
        r.supplier = plsupp_row{};
    page_header(r);
    std::set<std::string> printed_products;
    const int h = FileOpen(POSCHEDD_FILE, 4);
    const std::string prefix = contract_number_key(header.schedule);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    std::string pages = text(syskey_get("POCONPAGE", "00"));
    bool first_unit = true;
    if (h >= 0) {
        ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
        for (;;) {
            contract_line line{};
            contract_line_terms lt{};
            contract_line_x_init(lt);
            if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
            FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, k, 0, &line, &lt, 0, sizeof line, sizeof lt);
            if (errcode < 0 || std::memcmp(&line, prefix.data(), 10) != 0) break;
            std::snprintf(k, sizeof k, "%s", contract_line_key_of(line).c_str());
            const bool comment = line.line_type[0] == 'C' || contract_comment_marker(field_text(line.warehouse));
            if (!comment && first_unit) {
                r.page.total_unit = text(field_text(line.unit_code));
                first_unit = false;
            }
            print_line(r, line, lt);
            if (!comment) r.page.total_value = pellround(r.page.total_value + contract_line_value(line), contract_value_decimals(), 0);
            if (line.line_type[0] == 'P' && !pages.empty()) {
                char stock_key[32];
                std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
                // A product's technical pages go on the contract once,
                // however many lines it stands on.
                if (printed_products.insert(stock_key).second) {
                    int result = TECH_PRINT_DONE;
                    for (int guard = 0; guard < 1000; ++guard) {
                        result = tech_print(stock_key, pages.c_str(), "technical_desc");
                        if (result != TECH_PRINT_MORE) break;
                        next_page(r);
                    }
                    if (result == TECH_PRINT_FULL_END) next_page(r);
                }
            }
            ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
        }
    }
    page_tail(r, true);
    endprint("print_contract_det");
    return r.page;
}

int contract_print_offer(const contract_header& header, const contract_header_terms& terms) {
    allowkey({1, 10, 0});
    const int k = poplist({fmsg("F10_print_F1")});
    if (k != 10) return 0;
    if (spoolopn(4, getprog()) < 0) {
        fpopmsg("spool_failed");
        return 0;
    }
    ponl_setup(std::string(field_text(header.pl_company)).c_str(), 1.0);
    contract_print(header, terms);
    spoolcl();
    ponl_close();
    return 1;
}
