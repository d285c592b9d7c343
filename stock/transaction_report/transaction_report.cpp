// The stock transaction report and the report-state key.
#include "stock/transaction_report/transaction_report.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/units/units.h"
#include "common/works/subcontract_audit/subcontract_audit.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/company_address.h"
#include "stock/goods_in/goods_in_page.h"
#include "stock/goods_in/line_texts.h"
#include "tables/common_browses.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

int subcontract_switch = 0;

constexpr int TEXT_FILE = 69;  // sttext.m
constexpr int SC_SLOT = 1;

const char* state_key() { return subcontract_switch ? "SCAUDREP" : "STAUDREP"; }

std::string key_text(const char* name) { return std::string(rtrim(syskey_get(name, "00") ? syskey_get(name, "00") : "")); }

int digit_of(const std::string& text, int fallback) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? text[0] - '0' : fallback;
}

// The print form of a transaction type, or null for a type that prints
// nothing ('B', 'J').
const char* form_of(char type) {
    switch (type) {
        case 'A': return "print_form_stadj";
        case 'D': return "print_form_desp";
        case 'G': return "print_form_gdsin";
        case 'I': return "print_form_gdsout";
        case 'P': return "print_form_pdrec";
        case 'R': return "print_form_cusret";
        case 'T': return "print_form_stktrn";
        case 'X': return "print_form_scrap";
        default: return nullptr;
    }
}

// One run of the report.
struct report_run {
    bool sc = false;
    bool uplift_param = false;
    bool foreground = true;
    std::string from_wh, to_wh, from_product, to_product;
    int qty_decimals = 0;
    int value_decimals = 2;
    char qty_format[16] = {};
    char value_format[16] = {};
    std::string value_header;
    dbi_handle audit;  // stock mode: the audit trail
    dbi_handle stock;  // stock.m or scstock.m
    const char* list = " ABDGIPRTX";
    int position = 0;
    bool section_open = false;
    bool section_has_text = false;
    const char* section_form = nullptr;
    int sections = 0;
    // The section and the run.
    int section_count = 0;
    double section_value = 0;
    st_audrep_totals totals;
    // The transaction.
    std::string previous;
    double trans_value = 0;
    bool counted = false;
    bool uplift = false;
    double uplift_pct = 0;
    std::string uplift_text;
    std::string header_text;
    std::array<std::string, 6> company;
};

bool in_range(const std::string& value, const std::string& from, const std::string& to) {
    if (!from.empty() && value < from) return false;
    if (!to.empty() && value > to) return false;
    return true;
}

std::string money(const report_run& r, double v) { return st_format_number(r.value_format, v); }

void start_print(report_run& r, char type) {
    const char* form = form_of(type);
    if (!form) return;
    useprint(form);
    r.section_form = form;
    const print_form* f = print_form_find(form);
    r.section_has_text = f && f->field("text");
    const bool first = r.sections++ == 0;
    if (!first) printpg();
    // The section's heading heads each of its pages: the runtime turns the
    // page itself, so that a long section loses no line at a page's end.
    print_clear_fields();
    usefield_text(1, "header", 0, r.header_text);
    usefield_text(2, "value_header", 0, r.value_header);
    usefield_text(3, "company", 1, r.company[0]);
    printhdx("print_header", 3);
    print_clear_fields();
    // The company's address once, under the report's first heading.
    if (first) printfld_list("company", company_address_fields("company"));
    printspc(r.header_text);
    r.section_open = true;
}

void end_print(report_run& r) {
    if (!r.section_open) return;
    char count[32];
    std::snprintf(count, sizeof count, "%-20d", r.section_count);
    printfld("report_total", "total_trans", std::string(count), "total_value", money(r, r.section_value));
    endprint(r.section_form);
    r.section_open = false;
}

// Ends the previous transaction: its total and uplift.
void transaction_end(report_run& r) {
    if (r.previous.empty() || !r.section_open) return;
    if (r.trans_value != 0) {
        printfld("transaction_total", "trans_value", money(r, r.trans_value));
        if (r.uplift) {
            const double amount = r.uplift_pct / 100 * r.trans_value;
            printfld("uplift_total", "uplift_pct", r.uplift_text, "trans_uplift_val", money(r, r.trans_value + amount),
                     "trans_chg_val", money(r, amount));
        }
    }
}

// The movement code that a program writes into the stock history: the
// first four characters of its message key in its application's texts
// (as the program itself takes them).
std::string movement_code(const char* module, const char* application, const char* key) {
    const std::string kept = msg_application();
    msg_set_application(module, application);
    std::string code(rtrim(fmsg(key).substr(0, 4)));
    const size_t slash = kept.find('/');
    if (slash == std::string::npos)
        msg_set_application(kept, "");
    else
        msg_set_application(kept.substr(0, slash), kept.substr(slash + 1));
    return code;
}

// One movement of a stock queue layer, from its stock history row.
struct history_move {
    std::string product, date, description;
    double quantity = 0;  // as moved: positive
    double unit_cost = 0, labour = 0, overhead = 0, sub = 0;
};

// The stock movements that the audit trail does not hold: purchase goods
// receipts (received under the receipts' code) and despatches to customers
// (issued under the despatch's code), from the stock history, within the
// report's ranges. Grouped by reference (the receipt or the order) and
// warehouse, in that order.
using history_key = std::pair<std::string, std::string>;  // reference, warehouse
std::map<history_key, std::vector<history_move>> history_moves(const report_run& r, const std::string& code,
                                                               bool received) {
    std::map<history_key, std::vector<history_move>> moves;
    char path[256] = {};
    buildpath(path, "STFILESDD", "stkhst.m");
    const errcode_kept kept;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return moves;
    stkhst_row row{};
    for (int s = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &row, sizeof row)) {
        if (std::string(rtrim(field_text(row.movement_code, 4))) != code) continue;
        if ((row.quantity > 0) != received || row.quantity == 0) continue;
        const std::string warehouse(field_text(row.stock_key, 2));
        const std::string product(rtrim(field_text(row.stock_key + 2, 20)));
        if (!in_range(warehouse, r.from_wh, r.to_wh) || !in_range(product, r.from_product, r.to_product)) continue;
        history_move m;
        m.product = product;
        m.date = std::string(rtrim(field_text(row.history_date, 8)));
        m.description = std::string(rtrim(field_text(row.description, 32)));
        m.quantity = std::fabs(row.quantity);
        m.unit_cost = row.unit_cost;
        m.labour = row.labour_cost;
        m.overhead = row.overhead_cost;
        m.sub = row.subcontract_cost;
        moves[{std::string(rtrim(field_text(row.reference, 10))), warehouse}].push_back(m);
    }
    return moves;
}

// The description of the stock record of warehouse and product ("" when
// it is not on file).
std::string product_description(const report_run& r, const std::string& warehouse, const std::string& product) {
    if (!r.stock.ok()) return "";
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse.c_str(), product.c_str());
    stock_row row{};
    const errcode_kept kept;
    if (dbi_read(r.stock.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "";
    return std::string(rtrim(field_text(row.description, 20)));
}

// The name of a warehouse ("" when it is not on file).
std::string warehouse_name(const std::string& warehouse) {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stkwh.m");
    const errcode_kept kept;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return "";
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", warehouse.c_str());
    stkwh_row row{};
    const bool found = dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    return found ? std::string(rtrim(field_text(row.description, 20))) : "";
}

// The source of a despatch: the account and name of its order's customer
// (blank when the order is no longer on file). The history row's own
// text is the delivery narrative, not the source.
std::pair<std::string, std::string> despatch_source(const std::string& order_number) {
    const errcode_kept kept;
    ophead_row order{};
    ophead_x x{};
    if (ophead_read(-1, order_number.c_str(), 0, order, x) < 0) return {};
    return {std::string(rtrim(field_text(order.customer))), ophead_customer_name(order)};
}

// The supplier of a purchase receipt and its name: the source of a layer
// the receipt made (its layers carry the receipt's number as their batch),
// named from the purchase ledger; blank when no such layer is on file.
std::pair<std::string, std::string> receipt_source(const std::string& reference, const std::string& warehouse,
                                                   const std::vector<history_move>& lines) {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stque.m");
    const errcode_kept kept;
    const dbi_handle queue(dbi_open(path, 0, 0, 0));
    if (!queue.ok()) return {};
    std::string supplier;
    for (const history_move& m : lines) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse.c_str(), m.product.c_str());
        stque_row layer{};
        dbi_read(queue.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (supplier.empty() && dbi_read(queue.get(), DBI_NEXT, key, 1, 0, &layer, sizeof layer) >= 0 &&
               std::strncmp(layer.stock_key, key, 22) == 0)
            if (std::string(rtrim(field_text(layer.batch_number, 10))) == reference)
                supplier = std::string(rtrim(field_text(layer.source_reference, 10)));
        if (!supplier.empty()) break;
    }
    if (supplier.empty()) return {};
    buildpath(path, "PLFILESDD", "plsupp.m");
    const dbi_handle suppliers(dbi_open(path, 0, 0, 0));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", supplier.c_str());
    plsupp_row row{};
    const bool found = suppliers.ok() && dbi_read(suppliers.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    return {supplier, found ? std::string(rtrim(field_text(row.name))) : std::string()};
}

// Prints, at the end of the section of type, the movements of that type
// that only the stock history holds: purchase receipts under "Goods
// received", despatches under "Despatches". Each reference is a
// transaction of the section, counted and valued with it.
void print_history(report_run& r, char type) {
    if (r.sc || !r.section_open || (type != 'D' && type != 'G')) return;
    const auto moves = type == 'D' ? history_moves(r, movement_code("op", "despatch_confirm", "sale"), false)
                                   : history_moves(r, movement_code("po", "purchase_receipts", "recp"), true);
    for (const auto& [key, lines] : moves) {
        ++r.section_count;
        ++r.totals.transactions;
        const history_move& first = lines.front();
        // A receipt's narrative names its order: it stands as the comment.
        const auto [source, source_name] =
            type == 'D' ? despatch_source(key.first) : receipt_source(key.first, key.second, lines);
        printfld("transaction_header", "reference", key.first, "warehouse", key.second, "warehouse_name",
                 warehouse_name(key.second), "from_warehouse", std::string(), "from_ware_name", std::string(), "date",
                 first.date, "comment", type == 'G' ? first.description : std::string(), "source", source, "source_name", source_name);
        printfld("detail_header", "value_header", r.value_header, "txntime_msg", fmsg("txntime_msg"));
        double total = 0;
        for (const history_move& m : lines) {
            const double value = m.quantity * m.unit_cost;
            const double labour = m.quantity * m.labour, overhead = m.quantity * m.overhead, sub = m.quantity * m.sub;
            total += value;
            printfld_list("detail_lines", {{"product", m.product},
                                           {"description", product_description(r, key.second, m.product)},
                                           {"quantity", st_format_number(r.qty_format, m.quantity)},
                                           {"value", money(r, value)},
                                           {"unit_cost", money(r, m.unit_cost)},
                                           {"labour", money(r, labour)},
                                           {"overhead", money(r, overhead)},
                                           {"sub_contract", money(r, sub)},
                                           {"material", money(r, value - labour - overhead - sub)},
                                           {"source_name", m.description}});
        }
        if (total != 0) printfld("transaction_total", "trans_value", money(r, total));
        r.section_value += total;
        r.totals.value += total;
    }
}

// Moves the sections up to type ('\0': to the end of the list).
void section_walk(report_run& r, char type) {
    while (type != r.list[r.position]) {
        if (r.position > 0) {
            print_history(r, r.list[r.position]);
            end_print(r);
        }
        if (r.list[r.position + 1] == '\0') return;
        ++r.position;
        r.section_count = 0;
        r.section_value = 0;
        start_print(r, r.list[r.position]);
    }
}

// Prints the lines of one page within the product range; the value of the
// page's lines.
double print_page_lines(report_run& r, goods_in_page& page, const stkaud_x& x) {
    const char type = page.key[0];
    bool header_due = true;
    double page_value = 0;
    const std::string txntime(rtrim(field_text(x.txntime, 10)));
    for (int i = 0; i < GRN_LINES; ++i) {
        const std::string product(rtrim(field_text(page.product[i], 20)));
        if (product.empty() || !in_range(product, r.from_product, r.to_product)) continue;
        if (!r.counted) {
            r.counted = true;
            ++r.section_count;
            ++r.totals.transactions;
        }
        if (header_due) {
            header_due = false;
            printfld("transaction_header", "reference", std::string(field_text(page.key, 10)), "warehouse",
                     std::string(field_text(page.warehouse, 2)), "warehouse_name",
                     std::string(rtrim(field_text(page.warehouse_name, 20))), "from_warehouse",
                     std::string(field_text(page.warehouse2, 2)), "from_ware_name",
                     std::string(rtrim(field_text(page.warehouse2_name, 20))), "date",
                     std::string(field_text(page.date, 8)), "comment",
                     r.uplift ? std::string() : std::string(rtrim(field_text(page.comment, 60))), "source",
                     std::string(rtrim(field_text(page.source, 10))), "source_name",
                     std::string(rtrim(field_text(page.source_name, 32))));
            printfld("detail_header", "value_header", r.value_header, "txntime_msg", fmsg("txntime_msg"));
        }
        // Decimals of the stock quantity and of the line's unit.
        int decimals = r.qty_decimals;
        std::string serial;
        if (page.decimals[i][0] == 'S') {
            decimals = 0;
            serial = "S";
        } else if (std::isdigit(static_cast<unsigned char>(page.decimals[i][0]))) {
            decimals = page.decimals[i][0] - '0';
        }
        const int unit_decimals = std::isdigit(static_cast<unsigned char>(page.unit_decimals[i][0]))
                                      ? page.unit_decimals[i][0] - '0'
                                      : r.qty_decimals;
        char stock_format[16];
        char entry_format[16];
        std::snprintf(stock_format, sizeof stock_format, "%%-20.%df", decimals);
        std::snprintf(entry_format, sizeof entry_format, "%%-20.%df", unit_decimals);

        st_unit_texts units;
        std::string message;
        bool converted = false;
        const bool value_line = type == 'G' && page.posted_value[i] != 0;
        if (value_line) {
            message = fmsg("value_adjustment");
        } else {
            converted = st_unit_line_text(page, r.stock.get(), i, decimals, entry_format, stock_format, units) == 1;
        }
        // The labour, overhead and subcontract columns are the parts of the
        // line's value, and material what is left of it, on every line.
        const double factor = page.factor[i];
        const double stock_qty = factor == 0 || factor == 1
                                     ? page.quantity[i]
                                     : unit_qty_apply(page.quantity[i], unit_decimals, factor, page.op[i]);
        double value = 0, labour = 0, overhead = 0, sub = 0;
        std::string unit_cost;
        if (type == 'G' && page.posted_value[i] == 0) {
            st_cost_texts costs;
            st_cost_line_text(page, r.value_format, i, r.value_decimals, costs);
            value = costs.cost_value * stock_qty;
            labour = costs.labour_value * stock_qty;
            overhead = costs.overhead_value * stock_qty;
            sub = costs.sub_value * stock_qty;
            unit_cost = costs.cost;
        } else {
            value = page.posted_value[i];
            labour = page.posted_labour[i];
            overhead = page.posted_overhead[i];
            sub = page.posted_sub[i];
            // A movement that no cost was entered for (a transfer moves its
            // layers at their own costs) costs what its value gives a unit.
            const double entered = page.unit_cost[i];
            unit_cost = money(r, entered == 0 && stock_qty != 0 ? value / stock_qty : entered);
        }
        page_value += value;
        r.trans_value += value;
        if (r.foreground) putfield("main", "product_code", product, "value", money(r, r.trans_value));
        std::string expiry;
        if (page.expiry[i] == -1)
            expiry = std::string(8, ' ');
        else if (page.expiry[i] != 0)
            expiry = datconv(page.expiry[i]);
        const std::vector<print_pair> fields{
            {"product", product},
            {"quantity", units.quantity},
            {"tr_quantity", units.entry_quantity},
            {"st_unit", units.unit},
            {"tr_unit", units.entry_unit},
            {"factor", units.factor},
            {"operator", converted ? std::string(1, page.op[i][0]) : std::string()},
            {"value", money(r, value)},
            {"description", std::string(rtrim(field_text(page.description[i], 20)))},
            {"back_ind", std::string(field_text(page.back_ind[i], 1))},
            {"serial_ind", serial},
            {"bin", std::string(rtrim(field_text(page.bin[i], 10)))},
            {"lotno", std::string(rtrim(field_text(page.lot[i], 10)))},
            {"txntime", txntime},
            {"expiry_date", expiry},
            {"unit_cost", unit_cost},
            {"labour", money(r, labour)},
            {"overhead", money(r, overhead)},
            {"material", money(r, value - labour - overhead - sub)},
            {"sub_contract", money(r, sub)},
            {"message", message},
            {"source", std::string(rtrim(field_text(page.source, 10)))},
            {"source_name", std::string(rtrim(field_text(page.source_name, 32)))}};
        printfld_list("detail_lines", fields);
        if (converted) printfld_list("mult_unit_line", fields);
        if (r.section_has_text) st_audit_print_texts(page.key, i);
    }
    return page_value;
}

// Reads the next page of the trail; the status (ENDFILE at the end).
int read_next(report_run& r, goods_in_page& page, stkaud_x& x, char* key) {
    if (r.sc) {
        char extra[SC_AUDIT_EXTRA + 1] = {};
        x = stkaud_x{};
        if (sc_audit_read(SC_SLOT, 'N', 1, key, 0, reinterpret_cast<char*>(&page), extra)) return 0;
        return errcode < 0 ? errcode : ENDFILE;
    }
    const int status = st_audit_write(ST_AUDIT_NEXT_X, r.audit.get(), key, 0, reinterpret_cast<char*>(&page), &x);
    return status < 0 ? status : 0;
}

void run_log_line(const char* block, const std::vector<print_pair>& fields) {
    sysopen();
    useprint("syslog_form");
    printfld_list(block, fields);
    endprint("syslog_form");
    sysclose();
}

// The settings and tables of a run. False when the trail cannot be opened.
bool run_open(report_run& r) {
    r.sc = subcontract_switch != 0;
    r.list = r.sc ? " AGIJX" : " ABDGIPRTX";
    r.company = company_address_lines();
    r.qty_decimals = digit_of(key_text("STQTYDEC"), 0);
    r.value_decimals = digit_of(key_text("STVALDEC"), 2);
    std::snprintf(r.qty_format, sizeof r.qty_format, "%%-20.%df", r.qty_decimals);
    std::snprintf(r.value_format, sizeof r.value_format, "%%-20.%df", r.value_decimals);
    const bool wtav = key_text("STWTAVCOST") == "YES";
    if (!key_text("STLIFOFIFO").empty())
        r.value_header = fmsg(wtav && key_text("STWTCOST") == "YES" ? "weighted"
                              : key_text("STSTOCOST") == "YES"      ? "standard"
                                                                    : "fifo");
    else {
        const std::string type = key_text("STCOSTTYPE");
        r.value_header = fmsg(wtav                    ? "weighted"
                              : type == "STANDARD"   ? "standard"
                              : type == "CURRENT"    ? "current"
                                                     : "expected");
    }
    char path[256] = {};
    if (r.sc) {
        if (sc_audit_open(SC_SLOT, -1, 1) < 0) return false;
        buildpath(path, "SCFILESDD", "scstock.m");
    } else {
        r.audit.reset(st_audit_open(key_text("STFILESDD").c_str(), 0));
        if (!r.audit.ok()) return false;
        buildpath(path, "STFILESDD", "stock.m");
    }
    const errcode_kept kept;
    AOpen(path, nullptr, 0, r.stock.out(), 0, 0);
    return true;
}

bool run_report(report_run& r) {
    goods_in_page page{};
    stkaud_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    if (!r.sc) {
        // From the start of the trail.
        const errcode_kept kept;
        ARead(r.audit.get(), DBI_FIRST, key, 1, 0, nullptr, 0);
        std::memset(key, 0, sizeof key);
        ARead(r.audit.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    for (;;) {
        const int status = read_next(r, page, x, key);
        const bool end = status != 0;
        char type = end ? '\0' : page.key[0];
        if (!end) {
            if (type == 'B' || std::strchr(r.list + 1, type) == nullptr || type == ' ') continue;
            // A type behind the sections already printed cannot come in key
            // order; one that does is passed by.
            if (std::strchr(r.list + r.position, type) == nullptr && r.list[r.position] != type) continue;
            const char* wh = type == 'T' ? page.warehouse2 : page.warehouse;
            const std::string warehouse(field_text(wh, 2));
            if (!in_range(warehouse, r.from_wh, r.to_wh)) continue;
        }
        const std::string transaction = end ? std::string() : std::string(field_text(page.key, 6));
        if (end || transaction != r.previous) {
            transaction_end(r);
            r.previous = transaction;
            section_walk(r, type);
            if (end) {
                r.totals.read_status = status;
                return status == ENDFILE;
            }
            r.trans_value = 0;
            r.counted = false;
            r.uplift = false;
            r.uplift_pct = 0;
            r.uplift_text.clear();
            if (r.uplift_param && type == 'T' && std::strncmp(page.comment, "cost uplift %", 13) == 0) {
                r.uplift = true;
                r.uplift_text = std::string(field_text(page.comment + 13, 20));
                r.uplift_pct = std::atof(r.uplift_text.c_str());
            }
        }
        if (!form_of(type)) continue;
        if (r.foreground) putfield("main", "warehouse_code", std::string(field_text(page.warehouse, 2)));
        const double page_value = print_page_lines(r, page, x);
        r.section_value += page_value;
        r.totals.value += page_value;
        if (r.foreground) {
            char count[32];
            std::snprintf(count, sizeof count, "%-20d", r.totals.transactions);
            putfield("main", "transactions", count, "value", money(r, r.totals.value));
            putfield("main", "warehouse_code", "", "product_code", "");
        }
    }
}

// The trail and the stock table serve every page of the run; the run's
// end closes them (its scope would too, on a way out that skips this).
void run_close(report_run& r) {
    r.stock.reset();
    r.audit.reset();
    if (r.sc) sc_audit_close(SC_SLOT);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int st_audrep_subcontract(int set) {
    if (set == 0 || set == 1) subcontract_switch = set;
    return subcontract_switch;
}

int st_audrep_set(const char* value) {
    const errcode_kept kept;
    const char* name = state_key();
    if (!syskey_exists(name)) return 0;
    if (key_text(name) == value) return 0;
    syskey_set(name, value);
    return 0;
}

int st_audrep_mark_reported() { return st_audrep_set("YES"); }
int st_audrep_mark_due() { return st_audrep_set("NO"); }

bool st_audrep_is_reported(const char* module) {
    char name[16];
    std::snprintf(name, sizeof name, "%2.2sAUDREP", module ? module : "");
    if (!syskey_exists(name)) return true;
    return key_text(name) != "NO";
}

void st_audit_print_texts(const char* page_key, int line) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%d", page_key, line);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix);
    char row[75];
    const errcode_kept kept;
    // Positioned on the key, then row by row while the rows are the line's.
    if (!FileFindKey(TEXT_FILE, 1, 'D', 1, key) && errcode != MISSING) return;
    for (bool first = true;; first = false) {
        const int found = FileRead(TEXT_FILE, 1, first && errcode == 0 ? 'D' : 'N', 1, key, 0, row, 0);
        if (!found || std::strncmp(row, prefix, 11) != 0) return;
        printfld("text", "text", std::string(rtrim(field_text(row + 14, 60))));
    }
}

bool st_audrep_run(const char* from_wh, const char* to_wh, const char* from_product, const char* to_product,
                   bool uplift, bool foreground, st_audrep_totals& totals) {
    report_run r;
    r.from_wh = rtrim(from_wh ? from_wh : "");
    r.to_wh = rtrim(to_wh ? to_wh : "");
    r.from_product = rtrim(from_product ? from_product : "");
    r.to_product = rtrim(to_product ? to_product : "");
    r.uplift_param = uplift;
    r.foreground = foreground;
    if (!run_open(r)) {
        totals = r.totals;
        totals.read_status = errcode < 0 ? errcode : -1;
        return false;
    }
    const bool whole = run_report(r);
    run_close(r);
    totals = r.totals;
    return whole;
}

void st_transaction_report(program_params params) {
    const bool sc = subcontract_switch != 0;
    setapp(sc ? "sc" : "st", sc ? "sc_transaction_rep" : "st_transaction_rep", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    const bool uplift = params[0][0] == 'U';
    blkscn();
    openform("main");
    header(fmsg("title"), "6.30");
    putfield("main", "fkey_line", fmsg("fkeys"));
    // The run stays in the foreground unless the clerk asks otherwise.
    char from_wh[3] = {}, to_wh[3] = {}, from_product[21] = {}, to_product[21] = {}, heading[21] = {},
         background[2] = "N";
    int start = 1;
    for (;;) {
        useform("main");
        keys_allow_only({1, 8, 9});
        keys_apply();
        usefield(1, "from_warehouse", 0, from_wh, "S2");
        usefield(2, "to_warehouse", 0, to_wh, "S2");
        usefield(3, "from_product", 0, from_product, "S20");
        usefield(4, "to_product", 0, to_product, "S20");
        usefield(5, "header", 0, heading, "S20");
        usefield(6, "background", 0, background, "S1");
        WRecordSourceLocation("NEWGET", "transaction_report", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) {
            if (sc) sc_audit_close(SC_SLOT);
            close_all_tables();
            finish(0);
        }
        if (key != 8 && key != 9) {
            bell();
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        start = 1;
        if (*to_wh && std::strcmp(to_wh, from_wh) < 0) {
            fpopmsg("wrange_inv");
            continue;
        }
        if (*to_product && std::strcmp(to_product, from_product) < 0) {
            fpopmsg("prange_inv");
            start = 3;
            continue;
        }
        if (std::strchr("YyNn", background[0]) == nullptr || background[0] == '\0') {
            fpopmsg("background_invalid");
            start = 6;
            continue;
        }
        if (key == 9) break;
    }
    const bool foreground = upper(background) != "Y";
    putfield("main", "fkey_line", "");
    if (foreground)
        putfield("main", "status", fmsg("run_in_progress"));
    else
        fpopmsg("background");
    gettime();
    run_log_line("sys_header", {{"date", sysdate},
                                {"time", systime},
                                {"spool_dd", key_text("SPOOLDD")},
                                {"sp_hdr", heading},
                                {"bckgrd", background},
                                {"from_warehouse", from_wh},
                                {"to_warehouse", to_wh},
                                {"from_product", from_product},
                                {"to_product", to_product}});
    int job = 0;
    spoolopn(2, heading[0] ? heading : fmsg("title"), nullptr, &job);
    st_audrep_totals totals;
    const bool whole = st_audrep_run(from_wh, to_wh, from_product, to_product, uplift, foreground, totals);
    char count[32];
    std::snprintf(count, sizeof count, "%-20d", totals.transactions);
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", totals.value);
    gettime();
    if (!whole) {
        // The trail could not be read to its end: the run says so and the
        // state key stays as it was.
        run_log_line("sys_line", {{"error", fmsg("read_failed", totals.read_status)}});
        if (foreground) fpopmsg("read_failed", totals.read_status);
    }
    run_log_line("sys_end", {{"date", sysdate}, {"time", systime}, {"transactions", count}, {"value", value}});
    // The report is done before its count is shown: a clerk who reads the
    // spool from there, or whose terminal is lost there, finds it whole.
    spoolcl(job);
    if (whole && !*from_wh && !*to_wh && !*from_product && !*to_product) st_audrep_mark_reported();
    if (foreground) {
        putfield("main", "status", "", "product_code", "", "warehouse_code", "");
        putfield("main", "completed", fmsg(whole ? "run_completed" : "run_incomplete"), "transactions", count);
        putfield("main", "value", value);
        flushscr();
        // The count stays on the screen until the clerk has read it.
        run_end_read(fmsg("f9_continue"));
    }
    close_all_tables();
    finish(0);
}

int st_transaction_rep(program_params params) {
    st_audrep_subcontract(0);
    st_transaction_report(params);
}

int sc_transaction_rep(program_params params) {
    st_audrep_subcontract(1);
    st_transaction_report(params);
}
