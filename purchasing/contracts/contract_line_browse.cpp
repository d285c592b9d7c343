#include "purchasing/contracts/contract_line_browse.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_orders.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/base/form_fields.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/tmain.h"
#include "platform/base/process.h"
#include "common/screens/startup/programs.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int POHEAD_FILE_NUMBER = 48;

// What the filter and the computed columns of one browse look at.
struct browse_state {
    std::string contract;  // "%-10.10s"
    long day = 0;
    std::string held_key;  // the line of held_line
    contract_header header{};
    contract_header_terms header_terms{};
    contract_line line{};
    contract_line_terms terms{};
};
browse_state state;

void mark_line() {
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
}

bool read_pair(const std::string& contract, const std::string& number, contract_header& header,
               contract_header_terms& header_terms, contract_line& line, contract_line_terms& terms) {
    header = contract_header{};
    header_terms = contract_header_terms{};
    line = contract_line{};
    contract_line_x_init(terms);
    if (contract_header_read(3, contract.c_str(), 0, header, header_terms) < 0) return false;
    char k[CONTRACT_LINE_KEY + 1];
    std::snprintf(k, sizeof k, "%-10.10s000000%-4.4s", contract.c_str(), number.c_str());
    mark_line();
    FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    return errcode >= 0;
}

// The row's header and line, read again only for another row.
bool hold_row(const contract_line_index& row) {
    const std::string key = std::string(row.contract_ref, 10) + std::string(row.line_number, 4);
    if (key == state.held_key) return true;
    state.held_key = key;
    return read_pair(std::string(row.contract_ref, 10), std::string(row.line_number, 4), state.header,
                     state.header_terms, state.line, state.terms);
}

int qty_decimals(const contract_line& l) {
    return l.unit_qty_decimals[0] >= '0' && l.unit_qty_decimals[0] <= '9' ? l.unit_qty_decimals[0] - '0' : 0;
}

int row_filter(const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (row.item_type == 'C') return 0;
    if (std::string(row.contract_ref, 10) != state.contract) return 0;
    if (!hold_row(row)) return 0;
    return contract_line_offered(state.header, state.header_terms, state.line, state.terms, state.day) ? 1 : 0;
}

int column_remaining(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    const contract_line& l = state.line;
    if (std::fabs(pellround(l.max_qty, 6, 0)) == 0)
        std::snprintf(out, size, "%s", fmsg("dash_msg").c_str());
    else
        std::snprintf(out, size, "%.*f", qty_decimals(l), pellround(l.max_qty - l.quantity, qty_decimals(l), 0));
    return 0;
}

int column_status(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    const bool held = state.header.suspended == 'Y' || state.header.suspended == 'y' ||
                      state.terms.suspended[0] == 'Y' || state.terms.suspended[0] == 'y';
    std::snprintf(out, size, "%s", fmsg(held ? "hold_msg" : "dash_msg").c_str());
    return 0;
}

int column_price(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    std::snprintf(out, size, "%s", std::string(trim(contract_price_text(state.line))).c_str());
    return 0;
}

int column_date(char* out, size_t size, long day) {
    std::snprintf(out, size, "%s", datconv(day).c_str());
    return 0;
}
int column_start(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    return column_date(out, size, state.terms.line_start_date);
}
int column_end(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (!hold_row(row)) return 0;
    return column_date(out, size, state.terms.line_end_date);
}

std::string order_contract(const char* order_no) {
    char key[12];
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    pohead_row head{};
    pohead_x x{};
    FXMarkColumns(POHEAD_FILE_NUMBER, -1);
    FileReadx(POHEAD_FILE_NUMBER, 3, -1, 'D', 1, key, 0, &head, &x, 0, sizeof head, sizeof x);
    if (errcode < 0) return "";
    return std::string(rtrim(field_text(x.contract_no)));
}

void terms_fill(const contract_line& l, const contract_line_terms& t, po_contract_terms& terms) {
    terms = po_contract_terms{};
    terms.present = true;
    std::snprintf(terms.unit, sizeof terms.unit, "%s", std::string(rtrim(field_text(l.unit_code))).c_str());
    terms.op = l.unit_operator[0] ? l.unit_operator[0] : '*';
    terms.factor = l.unit_factor;
    terms.price = l.price < 0 ? 0 : l.price;
    terms.discount = l.discount;
    std::snprintf(terms.tolerance[0], sizeof terms.tolerance[0], "%s", std::string(rtrim(field_text(t.delivery_qty_tol))).c_str());
    std::snprintf(terms.tolerance[1], sizeof terms.tolerance[1], "%s", std::string(rtrim(field_text(t.invoice_price_tol))).c_str());
    std::snprintf(terms.tolerance[2], sizeof terms.tolerance[2], "%s", std::string(rtrim(field_text(t.invoice_quantity_tol))).c_str());
    std::snprintf(terms.tolerance[3], sizeof terms.tolerance[3], "%s", std::string(rtrim(field_text(t.invoice_value_tol))).c_str());
}

// With POCONCURS the browse starts on the offered line that is used up
// soonest: the day its ordered share of the period is reached (a line
// without a maximum counts from before its start). The rows shown are the
// index rows of the product in key order either way, so they are read
// from the index itself; no work table is needed for them.
std::string soonest_consumed(int handle, const char* from) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    contract_line_index row{};
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status == MISSING) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    double best = 999999999;
    std::string start;
    for (; status >= 0; status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        if (std::memcmp(&row, from, 22) != 0) break;
        if (!row_filter(reinterpret_cast<const char*>(&row))) continue;
        const contract_line& l = state.line;
        const contract_line_terms& t = state.terms;
        const double span = static_cast<double>(t.line_end_date) - t.line_start_date;
        const double day = pellround(l.max_qty, 6, 0) != 0 ? t.line_start_date + span * l.quantity / l.max_qty
                                                           : 2.0 * t.line_start_date - t.line_end_date;
        if (day < best) {
            best = day;
            start.assign(reinterpret_cast<const char*>(&row), 37);
        }
    }
    return start;
}

}  // namespace

bool contract_line_offered(const contract_header& header, const contract_header_terms& header_terms,
                           const contract_line& line, const contract_line_terms& terms, long day) {
    (void)line;
    if (header.expiry_date != 0 && header.expiry_date < day) return false;
    if (day < terms.line_start_date || day > terms.line_end_date) return false;
    return header_terms.complete[0] != 'Y' && terms.complete[0] != 'Y';
}

bool contract_line_browse(contract_header& header, contract_header_terms& header_terms, contract_line& line,
                          contract_line_terms& terms, const char* product_key, const char* contract, long day) {
    const int h = FileOpen(POSCHDDM_FILE, 3);
    if (h < 0) return false;
    state = browse_state{};
    state.contract = contract_number_key(contract);
    state.day = day;
    char from[40];
    char to[40];
    std::snprintf(from, sizeof from, "%-22.22s", product_key);
    std::snprintf(to, sizeof to, "%-22.22s%s", product_key, std::string(15, HighChar()).c_str());
    for (;;) {
        contract_line_index row{};
        BrTitle(fmsg("contracts_available", std::string(rtrim(std::string_view(product_key, 22))), datconv(day)));
        brformat(1, fmsg("line"), BR_TEXT, 4, offsetof(contract_line_index, line_number));
        brformat(2, fmsg("contract_qty_rem"), BR_TEXT, 12, 0);
        brfmtfld(2, column_remaining);
        brformat(3, fmsg("unit"), BR_TEXT, 10, 0);
        brformat(4, fmsg("price"), BR_TEXT, 12, 0);
        brfmtfld(4, column_price);
        brformat(5, fmsg("status"), BR_TEXT, 4, 0);
        brfmtfld(5, column_status);
        brformat(6, fmsg("start_date"), BR_TEXT, 8, 0);
        brfmtfld(6, column_start);
        brformat(7, fmsg("end_date"), BR_TEXT, 8, 0);
        brfmtfld(7, column_end);
        brfmtfld(3, [](char* out, size_t size, const char* raw) {
            contract_line_index r{};
            std::memcpy(&r, raw, sizeof r);
            if (hold_row(r)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.line.unit_code))).c_str());
            return 0;
        });
        BrSelrec(row_filter);
        brrange(from, to);
        brmsg(1, fmsg("contract_lines_prompt"));
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-22.22s%-10.10sP%-4.4s", product_key, state.contract.c_str(),
                      std::string(line.line_number, 4).c_str());
        if (syskey_yes("POCONCURS", "00")) {
            char first[RECORD_KEY_MAX + 1];
            std::snprintf(first, sizeof first, "%-22.22s%-10.10sP", product_key, state.contract.c_str());
            const std::string soonest = soonest_consumed(h, first);
            if (!soonest.empty()) std::snprintf(key, sizeof key, "%s", soonest.c_str());
        }
        const int k = browse(7, h, key, 37, 1, &row, sizeof row);
        if (k != 9) break;
        read_pair(std::string(row.contract_ref, 10), std::string(row.line_number, 4), header, header_terms, line, terms);
        if (std::memcmp(line.warehouse, product_key, 2) != 0 ||
            std::string(rtrim(field_text(line.product))) != std::string(rtrim(std::string_view(product_key + 2, 20)))) {
            fpopmsg("retry");
            continue;
        }
        char message[80] = {};
        if (header.suspended == 'Y' || header_terms.complete[0] == 'Y') {
            fpopmsg("contract_status", std::string(rtrim(std::string_view(row.contract_ref, 10))),
                    std::string(row.line_number, 4));
            continue;
        }
        if (terms.suspended[0] == 'Y' || terms.complete[0] == 'Y') {
            fpopmsg("contract_line_status", std::string(rtrim(std::string_view(row.contract_ref, 10))),
                    std::string(row.line_number, 4));
            continue;
        }
        (void)message;
        return true;
    }
    header = contract_header{};
    header_terms = contract_header_terms{};
    line = contract_line{};
    terms = contract_line_terms{};
    return false;
}

int contract_po_line(bool existing, const pohead_row& head, podet_row& line, po_contract_terms& terms) {
    contract_header h{};
    contract_header_terms ht{};
    contract_line l{};
    contract_line_terms lt{};
    if (existing) {
        contract_po_link link{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(line.order_no, 10).c_str(),
                      std::string(line.order_line_no, 4).c_str());
        if (!contract_link_of_order_line(key, link)) return 0;
        if (!read_pair(std::string(link.contract, 10), std::string(link.contract_line, 4), h, ht, l, lt)) return 0;
        terms_fill(l, lt, terms);
        return 1;
    }
    const std::string contract = order_contract(head.order_no);
    if (contract.empty()) return 0;
    long day = datchk(std::string(trim(field_text(line.date_required))));
    if (day <= 0) day = today();
    char product_key[23];
    std::snprintf(product_key, sizeof product_key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    if (!contract_line_browse(h, ht, l, lt, product_key, contract.c_str(), day)) return 0;
    field_set(line.date_required, datconv(day));
    terms_fill(l, lt, terms);
    return 1;
}

// ---------------------------------------------------------------- display

namespace {

contract_display_selection shown_selection;

bool within(const std::string& value, const std::string& from, const std::string& to) {
    if (!from.empty() && value < from) return false;
    return to.empty() || value <= to;
}

int display_filter(const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (row.item_type == 'C') return 0;
    if (!hold_row(row)) return 0;
    return contract_display_shows(shown_selection, state.header, state.header_terms, state.line, state.terms) ? 1 : 0;
}

int column_supplier(char* out, size_t size, const char* raw) {
    contract_line_index row{};
    std::memcpy(&row, raw, sizeof row);
    if (hold_row(row)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(state.header.supplier_code))).c_str());
    return 0;
}

}  // namespace

bool contract_display_shows(const contract_display_selection& sel, const contract_header& header,
                            const contract_header_terms& header_terms, const contract_line& line,
                            const contract_line_terms& terms) {
    const std::string warehouse(rtrim(field_text(line.warehouse)));
    if (sel.services != warehouse.empty()) return false;
    if (!sel.services && !within(warehouse, sel.wh_start, sel.wh_end)) return false;
    if (!within(std::string(rtrim(field_text(line.product))), sel.product_start, sel.product_end)) return false;
    if (header.kind != 'A') return false;
    if (header.expiry_date != 0 && header.expiry_date < sel.date_start) return false;
    const long end = sel.date_end ? sel.date_end : 99999999;
    if (terms.line_start_date > sel.date_start && terms.line_start_date > end) return false;
    if (terms.line_end_date < sel.date_start && terms.line_end_date < end) return false;
    if (!within(std::string(rtrim(field_text(header.supplier_code))), sel.supplier_start, sel.supplier_end)) return false;
    return header_terms.complete[0] != 'Y' && terms.complete[0] != 'Y';
}

std::string contract_display_check(const contract_display_selection& sel, std::string& field) {
    field.clear();
    if (sel.date_end != 0 && sel.date_end < sel.date_start) field = "date_start";
    else if (!sel.product_end.empty() && sel.product_end < sel.product_start) field = "product_end";
    else if (!sel.supplier_end.empty() && sel.supplier_end < sel.supplier_start) field = "supplier_end";
    return field.empty() ? "" : "invalid_range";
}

void contract_display() {
    openform("user_input");
    char wh_start[3] = {}, wh_end[3] = {}, product_start[21] = {}, product_end[21] = {};
    char supplier_start[9] = {}, supplier_end[9] = {}, date_start[9] = {}, date_end[9] = {};
    int start = 1;
    const char* order[] = {"wh_start", "wh_end", "product_start", "product_end", "supplier_start", "supplier_end",
                           "date_start", "date_end"};
    for (;;) {
        usefield(1, "wh_start", 0, field_ref(wh_start), "S2");
        usefield(2, "wh_end", 0, field_ref(wh_end), "S2");
        usefield(3, "product_start", 0, field_ref(product_start), "S20");
        usefield(4, "product_end", 0, field_ref(product_end), "S20");
        usefield(5, "supplier_start", 0, field_ref(supplier_start), "S8");
        usefield(6, "supplier_end", 0, field_ref(supplier_end), "S8");
        usefield(7, "date_start", 0, field_ref(date_start), "S8");
        usefield(8, "date_end", 0, field_ref(date_end), "S8");
        fkeys(fmsg("display_keys"));
        allowkey({1, 2, 8, 9, 0});
        const int k = newget(start, 0);
        if (k == 1) break;
        if (k == 2) {
            fpopmsg("no_browse");
            continue;
        }
        if (k != 8 && k != 9) continue;
        contract_display_selection sel;
        sel.services = k == 8;
        if (sel.services) {
            wh_start[0] = wh_end[0] = '\0';
            putfield("user_input", "wh_start", "");
            putfield("user_input", "wh_end", "");
        }
        sel.wh_start = std::string(trim(wh_start));
        sel.wh_end = std::string(trim(wh_end));
        sel.product_start = std::string(trim(product_start));
        sel.product_end = std::string(trim(product_end));
        sel.supplier_start = std::string(trim(supplier_start));
        sel.supplier_end = std::string(trim(supplier_end));
        const long ds = datchk(std::string(trim(date_start)));
        const long de = datchk(std::string(trim(date_end)));
        if (ds < 0 || de < 0) {
            fpopmsg("invalid_date");
            start = ds < 0 ? 7 : 8;
            continue;
        }
        sel.date_start = ds;
        sel.date_end = de;
        std::string field;
        const std::string refusal = contract_display_check(sel, field);
        if (!refusal.empty()) {
            fpopmsg(refusal);
            for (int i = 0; i < 8; ++i)
                if (field == order[i]) start = i + 1;
            continue;
        }
        shown_selection = sel;
        state = browse_state{};
        const int h = FileOpen(POSCHDDM_FILE, 3);
        if (h >= 0) {
            contract_line_index row{};
            BrTitle(fmsg("contracts_available2"));
            brformat(1, fmsg("contract"), BR_TEXT, 10, offsetof(contract_line_index, contract_ref));
            brformat(2, fmsg("line"), BR_TEXT, 4, offsetof(contract_line_index, line_number));
            brformat(3, fmsg("supplier"), BR_TEXT, 8, 0);
            brfmtfld(3, column_supplier);
            brformat(4, fmsg(sel.services ? "service" : "product"), BR_TEXT, 22, offsetof(contract_line_index, item_key));
            brformat(5, fmsg("contract_qty_rem"), BR_TEXT, 5, 0);
            brfmtfld(5, column_remaining);
            brformat(6, fmsg("status"), BR_TEXT, 4, 0);
            brfmtfld(6, column_status);
            brformat(7, fmsg("start_date"), BR_TEXT, 8, 0);
            brfmtfld(7, column_start);
            brformat(8, fmsg("end_date"), BR_TEXT, 8, 0);
            brfmtfld(8, column_end);
            BrSelrec(display_filter);
            BrViewOnly();
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", sel.services ? "" : sel.wh_start.c_str(),
                          sel.product_start.c_str());
            browse(8, h, key, 37, 1, &row, sizeof row);
        }
        useform("user_input");
        start = 1;
    }
    closform("user_input");
}

int contract_display_program(program_params) {
    setapp("pq", "contract_display", 10);
    blkscn();
    header(fmsg("display_title"), "1.14");
    if (!using_da0534_alias()) {
        fpopmsg("proj_not_installed", "DA0534");
        finish(1);
    }
    contract_display();
    finish(0);
}
