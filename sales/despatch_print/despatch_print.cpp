#include "sales/despatch_print/despatch_print.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/orders/shipping/ship_details.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/labels/labels.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/units.h"
#include "common/ledgers/batches/run_logs.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_texts.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/using.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_doc_lines.h"
#include "sales/charges/discount_shares.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/despatch_print/note_labels.h"
#include "sales/document_print/engine_lines.h"
#include "sales/document_print/print_list.h"
#include "common/orders/shipping/ship_numbers.h"
#include "sales/size_grids/size_grids.h"
#include "tables/brazil_taxes.h"
#include "tables/charge_repository.h"
#include "tables/extensions_sales.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

// Size by colour grids on the notes: the bundle that starts the engine
// decides (vestrap's notes carry none).
bool grids_on = true;

// Services of later work, registered by their areas (null: not offered).
opdprint_serial_follows_fn serial_follows = nullptr;
opdprint_transport_fn transport_details = nullptr;
opdprint_section_fields_fn section_fields = nullptr;

// Copies a text into a fixed field, cut to its room.
template <size_t N>
void put(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// True for an empty or all-blank text.
bool blank(const char* text) {
    for (; text && *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// At most width characters of text, trailing blanks cut.
std::string trimmed(const char* text, size_t width) {
    std::string s(text, strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The export state of one call.
struct edi_state {
    bool on = false;
    std::string directory;
    int header_table = -1;
    int detail_table = -1;
    char partner[12] = {};
    char partner_ref[18] = {};
    bool partner_flag = false;
    bool customer_flag = false;
};

// The state of one call.
struct call_state {
    int doc_type = 0;
    int run_mode = 0;
    int memo_no = 0;
    bool own_spools = false;
    bool stock_control = true;
    int conversion = 0;
    bool multi_company = false;
    char company = ' ';
    dl_note note;
    int printed = 0;
    int line_handle = -1;
    int pick_handle = -1;
    int memo_handle = -1;
    std::string company_language;  // COMPLANG
    bool customer_language = false;  // OPCUSTLANG
    edi_state edi;
    bool edi_failed = false;
    ship_print_settings* settings = nullptr;
    int queue_handle = -1;   // stque.m, -1: batch details not read
    int customer_handle = -1;  // slcust.m
    int stock_handle = -1;   // stock.m while an order prints
    char batch_info = 'A';   // OPDNBATINF
    bool po_serials = false;  // purchase serial numbers in use
    bool ranges_on_memos = false;  // OPSERANGES
    bool ranges_on_picks = false;  // OPSERANGED
    bool stock_units = false;      // OPNOUNCONV: the stock unit prints too
    unit_block units{};            // DA0743: the distribution units with their decimals
    char sort_mode = ' ';
    ophead_x header_x{};     // the extension columns of the order read last
    // set_currency: the currency of the last order and its rate
    bool rate_known = false;
    std::string rate_currency;
    double rate = 1;
    char rate_operator = '*';
    int currency_decimals = 2;
};

// The order's number of labels: three characters after the settlement
// days; blank counts 0.
int header_label_count(const ophead_row& h) {
    constexpr size_t at = 426;
    static_assert(offsetof(ophead_row, settlement_days) + 4 == at && offsetof(ophead_row, warehouse) == at + 4);
    const char* raw = reinterpret_cast<const char*>(&h) + at;
    return std::atoi(std::string(raw, strnlen(raw, 3)).c_str());
}

// ---------------------------------------------------------------- settings

// The call's fixed settings from the system keys; false (after the pop-up)
// when the call cannot go on.
bool read_settings(call_state& s) {
    s.stock_control = !(syskey_get("ST_INSTAL", "") && std::strcmp(syskey_get("ST_INSTAL", ""), "NO") == 0);
    const char* multi = syskey_get("OPMULTUNIT", "");
    s.conversion = 0;
    if (s.stock_control && multi) {
        if (std::strcmp(multi, "SELL") == 0) s.conversion = -1;
        else if (std::strcmp(multi, "MULTIPLE") == 0 || std::strcmp(multi, "YES") == 0) s.conversion = 1;
    }
    s.multi_company = syskey_yes("SLMULTCOMP", "") != 0;
    const char* batch = syskey_get("OPDNBATINF", "");
    s.batch_info = batch && (batch[0] == 'N' || batch[0] == 'S' || batch[0] == 'T') ? batch[0] : 'A';
    s.po_serials = stock_po_serials_on() != 0;
    s.ranges_on_memos = syskey_yes("OPSERANGES", "") != 0;
    s.ranges_on_picks = syskey_yes("OPSERANGED", "") != 0;
    s.stock_units = syskey_yes("OPNOUNCONV", "") != 0;
    s.note.distribution = using_da0743() != 0;
    if (s.note.distribution) {
        s.units = unit_block{};
        for (int i = 0; i < 5; ++i) {
            char key[16], unit[32] = {};
            std::snprintf(key, sizeof key, "OPCOMUNIT%1d", i + 1);
            if (syskey_copy(key, unit)) field_set(s.units.units[i], std::string_view(unit).substr(0, 7));
        }
        unit_conv_missing_log(s.units, -1, syskey_int("STQTYDEC", ""));
        for (int i = 0; i < 5; ++i) {
            s.note.distribution_units[i] = trimmed(s.units.units[i], sizeof s.units.units[i]);
            s.note.distribution_decimals[i] = s.units.decimals[i];
        }
    }
    if (s.doc_type == OPDPRINT_SHIP_NOTE && using_legal_paper_doc() && !syskey_yes("CM_INSTAL", "")) {
        fpopmsg("cm_not_installed");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- currency

// set_currency: the exchange rate and value decimals of the order. The
// customer's currency decides: a missing customer, a blank currency or
// (without DA0659) the base currency give rate 1 and STVALDEC decimals;
// otherwise the rate for SLCURRTYPE in SLYEAR, SLPERIOD and today, and the
// currency's decimals unless OPCURECDEC is "NO". A missing rate shows
// "rate_missing" and takes 1. Without DA0659 the rate is looked up only
// when the currency differs from the last order's. errcode is kept.
void set_currency(call_state& s, const ophead_row& h, int customers) {
    const errcode_kept kept;
    const int value_decimals = syskey_int("STVALDEC", "");
    std::string currency;
    if (customers >= 0) {
        char key[16] = {};
        std::snprintf(key, sizeof key, "%.8s", h.customer);
        slcust_row customer{};
        if (ARead(customers, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0)
            currency = trimmed(customer.currency, sizeof customer.currency);
    }
    const char* base_key = syskey_get("BASECURR", "");
    const std::string base = base_key ? trimmed(base_key, 3) : "";
    const bool by_rate_record = using_da0659() != 0;
    if (currency.empty() || (!by_rate_record && currency == base)) {
        s.note.rate = 1;
        s.note.rate_operator = '*';
        s.note.value_decimals = value_decimals;
        s.rate_known = false;
        return;
    }
    if (by_rate_record || !s.rate_known || currency != s.rate_currency) {
        const auto key = [](const char* name) {
            const char* value = syskey_get(name, "");
            return value ? trimmed(value, 32) : std::string();
        };
        const std::string year = key("SLYEAR"), type = key("SLCURRTYPE"), period = key("SLPERIOD");
        const std::string date = datconv(today());
        const int found = currency_period_rate(currency.c_str(), year.c_str(), base.c_str(), type.c_str(),
                                               period.c_str(), date.c_str(), "");
        if (found == 0 || found == -2) {
            s.rate = curr_rate_now.rate != 0 ? curr_rate_now.rate : 1;
            s.rate_operator = curr_rate_now.operator_ == '/' ? '/' : '*';
            s.currency_decimals = curr_rate_now.decimals;
        } else {
            fpopmsg("rate_missing", year, currency, type);
            s.rate = 1;
            s.rate_operator = '*';
            s.currency_decimals = value_decimals;
        }
        s.rate_known = true;
        s.rate_currency = currency;
    }
    s.note.rate = s.rate;
    s.note.rate_operator = s.rate_operator;
    s.note.value_decimals = syskey_get("OPCURECDEC", "") && trimmed(syskey_get("OPCURECDEC", ""), 8) == "NO"
                                ? value_decimals
                                : s.currency_decimals;
}

// ---------------------------------------------------------------- spools

// Opens the call's own main spool: type 10 for settings mode 0, else 9,
// titled "spool_shipnote" for one ship note, else by the program.
void open_main_spool(call_state& s, int settings_mode) {
    const std::string title = s.doc_type == OPDPRINT_SHIP_NOTE && (s.run_mode % 10) == OPDPRINT_ONE_ORDER
                                  ? fmsg("spool_shipnote")
                                  : std::string(msg_application().empty() ? "opdprint" : msg_application());
    ship_print_spool& main = s.settings->spools[SHIP_SPOOL_MAIN];
    put(main.name, title.c_str());
    main.number = spoolopn(settings_mode == 0 ? 10 : 9, title);
}

// Closes every spool of the settings record and clears its number.
void close_own_spools(call_state& s) {
    for (ship_print_spool& spool : s.settings->spools) {
        if (spool.number > 0) spoolcl(spool.number);
        spool.number = 0;
    }
}

// ---------------------------------------------------------------- order list

// Whether the order is planned as a whole (planning level '0') and its
// planning is not ready (status other than '2').
bool planned_not_ready(const std::string& order) {
    dir_table table("OPFILESDD", "ophdtp.m", 0, 0);
    ophdtp_row row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", order.c_str());
    const errcode_kept kept;
    if (!table.ok() || ARead(table.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return false;
    return row.planning_level[0] == '0' && row.planning_status[0] != '2';
}

// The orders of a list or range, in print-list order.
std::vector<std::string> order_list(call_state& s, const char* pick_list_no, int head_handle, const char* from,
                                    const char* to, char sort_mode, const char* sort_fields) {
    std::vector<std::string> orders;
    const int base = s.run_mode % 10;
    const bool individual = s.run_mode > 10;
    const int select[3] = {sort_fields && sort_fields[0] ? sort_fields[0] - '0' : 1,
                           sort_fields && sort_fields[0] && sort_fields[1] ? sort_fields[1] - '0' : 2,
                           sort_fields && sort_fields[0] && sort_fields[1] && sort_fields[2] ? sort_fields[2] - '0'
                                                                                             : 3};
    dsplst_add("", head_handle, sort_mode, DSPLST_CLEAR, 0, 0, 0);
    const bool unready_skipped = using_da0746_da0820() && syskey_yes("OPTPLHUNP", "");
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-10.10s", from ? from : "");
    oppick_row pick{};
    int status = ARead(s.pick_handle, DBI_EQUAL, key, 2, 0, &pick, sizeof pick);
    if (status < 0) status = ARead(s.pick_handle, DBI_NEXT, key, 2, 0, &pick, sizeof pick);
    std::string last;
    char upper_text[16] = {};
    if (to && !blank(to)) std::snprintf(upper_text, sizeof upper_text, "%-10.10s", to);
    const std::string upper = upper_text;
    const std::string list = pick_list_no ? trimmed(pick_list_no, 6) : "";
    for (; status >= 0; status = ARead(s.pick_handle, DBI_NEXT, key, 2, 0, &pick, sizeof pick)) {
        const std::string order(pick.line_ref, strnlen(pick.line_ref, 10));
        if (order == last) continue;
        if (!upper.empty() && order > upper) break;
        if (!list.empty() && trimmed(pick.list_number, 6) != list) continue;
        if (pick.row_status[0] == 'X') continue;
        last = order;
        if (s.doc_type == OPDPRINT_DESPATCH_NOTE && base == OPDPRINT_LIST && !individual) {
            ophead_row h{};
            char hk[16] = {};
            std::snprintf(hk, sizeof hk, "%s", order.c_str());
            if (ARead(head_handle, DBI_EQUAL, hk, 1, 0, &h, sizeof h) >= 0 && h.status[0] == '6') continue;
            if (unready_skipped && planned_not_ready(order)) continue;
        }
        dsplst_add(order.c_str(), head_handle, sort_mode, DSPLST_ADD, select[0], select[1], select[2]);
    }
    for (;;) {
        const char* entry = dsplst_add("", head_handle, sort_mode, DSPLST_NEXT, 0, 0, 0);
        if (!entry || !*entry) break;
        // The order number begins at the key's character 31 (counted from 1).
        if (std::strlen(entry) < static_cast<size_t>(DSPLST_ORDER_AT)) continue;
        orders.push_back(trimmed(entry + DSPLST_ORDER_AT - 1, 10));
    }
    dsplst_add("", head_handle, sort_mode, DSPLST_CLEAR, 0, 0, 0);
    return orders;
}


// ---------------------------------------------------------------- EDI export

// Opens the day table of kind ("dh", "dd") in the export directory,
// creating it from view when missing: the handle or -1.
int open_day_table(const std::string& directory, const char* kind, const char* view) {
    const std::string date = datconv(today());  // DD/MM/YY
    char name[16];
    std::snprintf(name, sizeof name, "%s%.2s%.2s%.2s.", kind, date.c_str(), date.c_str() + 3, date.c_str() + 6);
    const std::string path = directory + name;
    return dbi_genopen(path.c_str(), view, 0, 0, 1);
}

// OpenEDIFiles: the export is on only when both partner tables and both
// day tables can be had.
void open_edi(edi_state& e) {
    e.on = false;
    if (!syskey_yes("EO_INSTAL", "")) return;
    e.directory = trimmed(syskey_get("EOFILESDD", "01"), 256);
    if (!e.directory.empty() && e.directory.back() != '/') e.directory += '/';
    for (const char* table : {"eostatic.m", "eostat2.m"}) {
        const dbi_handle h(dbi_open((e.directory + table).c_str(), 0, 0, 0));
        if (!h.ok()) return;
    }
    e.header_table = open_day_table(e.directory, "dh", "edi_desp_header");
    e.detail_table = open_day_table(e.directory, "dd", "edi_desp_detail");
    e.on = e.header_table >= 0 && e.detail_table >= 0;
}

// CloseEDIFiles: the day tables take the rows of every note of the run.
void close_edi(edi_state& e) {
    if (e.header_table >= 0) dbi_close(e.header_table, 0);
    if (e.detail_table >= 0) dbi_close(e.detail_table, 0);
    e.header_table = e.detail_table = -1;
    e.on = false;
}

// FindDtWh: the warehouse of the order's first stock line.
std::string first_stock_warehouse(int line_handle, const ophead_row& h) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    opdet_row line{};
    int status = ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (status < 0) status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; status >= 0 && std::strncmp(line.line_key, h.order_number, 10) == 0;
         status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line))
        if (line.line_type[0] == 'P') return trimmed(line.warehouse, 2);
    return "";
}

// FindSupplier: the trading partner of the order and the two flags.
void find_supplier(edi_state& e, int line_handle, const ophead_row& h) {
    e.partner[0] = e.partner_ref[0] = '\0';
    const std::string choice = trimmed(syskey_get("EOOPSUPPID", ""), 32);
    std::string key;
    if (choice.compare(0, 7, "CUSTORD") == 0 && choice.size() >= 9) {
        const int n = std::atoi(choice.substr(8, 2).c_str());
        const std::string reference(h.customer_order, strnlen(h.customer_order, sizeof h.customer_order));
        if (n > 0 && static_cast<size_t>(n) <= reference.size()) key = reference.substr(n - 1, 2);
    } else if (choice == "WAREHOUSE") {
        key = trimmed(syskey_get("OPSAMEWH", ""), 8) == "SAME" ? trimmed(h.warehouse, 2)
                                                              : first_stock_warehouse(line_handle, h);
    }
    if (!key.empty()) {
        const std::string value = syskey_get(("EOOPDESP" + key).c_str(), "") ? syskey_get(("EOOPDESP" + key).c_str(), "")
                                                                             : "";
        const std::string head = value.substr(0, 32);
        const size_t comma = head.find(',');
        const size_t space = head.find(' ');
        if (comma != std::string::npos && (space == std::string::npos || comma < space)) {
            std::snprintf(e.partner, sizeof e.partner, "%.11s", head.substr(0, comma).c_str());
            std::snprintf(e.partner_ref, sizeof e.partner_ref, "%.17s", value.substr(comma + 1, 17).c_str());
        }
    }
    e.partner_flag = !blank(e.partner) && opdprint_eo_partner(e.partner, e.directory.c_str());
    e.customer_flag =
        opdprint_eo_customer(&h, e.directory.c_str(), trimmed(syskey_get("EOOPINVREF", ""), 16).c_str());
}

// The customer EOOPINVREF chooses.
const char* chosen_customer(const ophead_row& h) {
    const std::string choice = trimmed(syskey_get("EOOPINVREF", ""), 16);
    return choice == "INVOICE" ? h.invoice_account : choice == "GROUP" ? h.group_reference : h.statement_account;
}

// Weight and ordered quantity of the order's lines that are not comments.
void order_weight(int line_handle, const ophead_row& h, double* weight, double* quantity) {
    *weight = *quantity = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    opdet_row line{};
    int status = ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (status < 0) status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; status >= 0 && std::strncmp(line.line_key, h.order_number, 10) == 0;
         status = ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line)) {
        if (line.line_type[0] == 'C') continue;
        *weight += line.unit_weight * line.ordered_qty;
        *quantity += line.ordered_qty;
    }
}

// True when the order's rows are exported: export on, a flag set, status
// below '7'.
bool edi_flagged(const edi_state& e, const ophead_row& h) {
    return e.on && (e.partner_flag || e.customer_flag) && h.status[0] < '7';
}

// WriteEDIHeader for the partner and for the customer as flagged: false
// when a write failed (its status in errcode).
bool write_edi_headers(edi_state& e, int line_handle, const ophead_row& h) {
    if (!edi_flagged(e, h)) return true;
    double weight = 0, quantity = 0;
    order_weight(line_handle, h, &weight, &quantity);
    unsigned char row[EDI_HEADER_BYTES];
    if (e.partner_flag) {
        opdprint_edi_header_row(&h, e.partner, e.partner_ref, nullptr, weight, quantity, row);
        if (dbi_write(e.header_table, row, sizeof row, 0) < 0) return false;
    }
    if (e.customer_flag) {
        opdprint_edi_header_row(&h, nullptr, nullptr, chosen_customer(h), weight, quantity, row);
        if (dbi_write(e.header_table, row, sizeof row, 0) < 0) return false;
    }
    return true;
}

// WriteEDIDetail for one line.
bool write_edi_detail(edi_state& e, const ophead_row& h, const opdet_row& line) {
    if (!edi_flagged(e, h)) return true;
    unsigned char row[EDI_DETAIL_BYTES];
    opdprint_edi_detail_row(&h, &line, line.despatched_qty, row);
    return dbi_write(e.detail_table, row, sizeof row, 0) >= 0;
}

// ---------------------------------------------------------------- lines

// One pick or memo row of a stock line as the note prints it: its
// quantity, the key of its stock-queue row and, for memo rows, the serial
// number it carries.
struct note_row {
    double quantity = 0;
    std::string queue_key;  // 28 characters, "" when the row names none
    std::string serial;
};

// Whether the call prints from picking lists (run modes 2 and 5), so
// that a line ships what its pick rows hold.
bool listed_call(const call_state& s) { return (s.run_mode % 10) != OPDPRINT_ONE_ORDER; }

// Whether the line's quantities come from its pick rows (run modes 2 and
// 5, and bundle lines) rather than from its memo rows.
bool from_picks(const call_state& s, const opdet_row& line) {
    return listed_call(s) || line.line_type[0] == 'B' || line.line_type[0] == 'b';
}

// get_first_pick/get_next_pick or get_first_memo/get_next_memo: the pick
// rows of the line (oppick.m key 2, cancelled rows 'X' left out) or its
// memo rows of this despatch (opmem.m key 2, memo number memo_no unless
// that is negative), in key order.
std::vector<note_row> line_rows(const call_state& s, const opdet_row& line) {
    std::vector<note_row> rows;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    const std::string wanted(key);
    if (from_picks(s, line)) {
        if (s.pick_handle < 0) return rows;
        oppick_row pick{};
        int status = ARead(s.pick_handle, DBI_EQUAL, key, 2, 0, &pick, sizeof pick);
        for (; status >= 0 && std::string(pick.line_ref, strnlen(pick.line_ref, 14)) == wanted;
             status = ARead(s.pick_handle, DBI_NEXT, key, 2, 0, &pick, sizeof pick)) {
            if (pick.row_status[0] == 'X') continue;
            char queue[32];
            std::snprintf(queue, sizeof queue, "%-2.2s%-20.20s%-6.6s", line.warehouse, line.product,
                          pick.queue_sequence);
            rows.push_back({pick.pick_qty, blank(pick.queue_sequence) ? std::string() : std::string(queue), ""});
        }
    } else if (s.memo_handle >= 0) {
        opmem_row memo{};
        int status = ARead(s.memo_handle, DBI_EQUAL, key, 2, 0, &memo, sizeof memo);
        for (; status >= 0 && std::string(memo.document_number, strnlen(memo.document_number, 14)) == wanted;
             status = ARead(s.memo_handle, DBI_NEXT, key, 2, 0, &memo, sizeof memo)) {
            if (s.memo_no >= 0 && std::atoi(memo.memo_number) != s.memo_no) continue;
            rows.push_back({memo.quantity, std::string(memo.layer_key, sizeof memo.layer_key),
                            trimmed(memo.serial_number, sizeof memo.serial_number)});
        }
    }
    return rows;
}

// The quantity the line's pick rows hold (context: the call_state), what
// a grid cell of a note printed from a picking list ships.
double picked_quantity(const opdet_row* line, void* context) {
    double total = 0;
    for (const note_row& row : line_rows(*static_cast<const call_state*>(context), *line)) total += row.quantity;
    return total;
}

// The stock-queue row of a pick or memo row; false without a queue handle
// or when the row is gone.
bool queue_row(const call_state& s, const note_row& row, stque_row* out) {
    if (s.queue_handle < 0 || row.queue_key.empty()) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%s", row.queue_key.c_str());
    const errcode_kept kept;
    return ARead(s.queue_handle, DBI_EQUAL, key, 1, 0, out, sizeof *out) >= 0;
}

using field_list = std::vector<std::pair<std::string, std::string>>;

// The batch fields of a row: "bin", "batch", "batch_expiry", "lot",
// "serial_number" and "c_o_c" from its stock-queue row (empty without
// one); the serial number given replaces the queue row's.
field_list batch_fields(const call_state& s, const note_row& row, const std::string* serial) {
    stque_row q{};
    const bool found = queue_row(s, row, &q);
    field_list f = {{"bin", found ? trimmed(q.bin, 10) : ""},
                    {"batch", found ? trimmed(q.batch_number, 10) : ""},
                    {"batch_expiry", found ? trimmed(q.expiry_date, 8) : ""},
                    {"lot", found ? trimmed(q.lot_number, 10) : ""},
                    {"serial_number", found ? trimmed(q.serial_number, 20) : ""},
                    {"c_o_c", found ? trimmed(q.certificate, 20) : ""}};
    if (serial) f[4].second = *serial;
    return f;
}

// The stock record of the line through the call's stock.m; false when
// there is none.
bool read_stock(const call_state& s, const opdet_row& line, stock_row* out) {
    if (s.stock_handle < 0) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    const errcode_kept kept;
    return ARead(s.stock_handle, DBI_EQUAL, key, 1, 0, out, sizeof *out) >= 0;
}

// Whether the line lists its rows one detail line each (OPDNBATINF 'A';
// 'T' for products tracked by batch, 'S' for products with serial
// numbers), rather than one consolidated line (cons_line).
bool lists_rows(const call_state& s, const stock_row* stock) {
    switch (s.batch_info) {
    case 'N':
        return false;
    case 'T':
        return stock && (stock->traceability[0] == 'B' || stock->traceability[0] == 'F');
    case 'S':
        return stock && (stock->serial_numbered[0] == 'S' || (s.po_serials && stock->serial_numbered[0] == 'P'));
    default:
        return true;
    }
}

// Whether the serial numbers of the line print as ranges after it.
bool serial_ranges(const call_state& s, const opdet_row& line) {
    if (!serial_follows || !using_da0431()) return false;
    const char ind = line.serial_indicator[0];
    if (ind != 'S' && ind != 'P') return false;
    return from_picks(s, line) ? s.ranges_on_picks : s.ranges_on_memos;
}

// The consumer and distribution units of a line (DA0743): the stock
// record's despatch, stock, selling and consumer units; this despatch and
// the ordered quantity (stock units; a service line's in its own unit) in
// the consumer unit with the net and list price per consumer unit, and in
// each of the five distribution units, this despatch's added to the
// order's totals; how many consumer units one stock unit and one of each
// distribution unit hold, and how many stock units one distribution unit
// holds. Only the groups the detail form has are worked out, except this
// despatch's distribution quantities, which the tail totals. A missing
// conversion prints blank (0 for a distribution quantity) and is logged
// once by the conversion service.
void distribution_fields(call_state& s, const ophead_row& h, const opdet_row& line, double this_despatch) {
    constexpr int STOCK_FILE = 8;
    constexpr int STOCK_SLOT = 3;  // not the slot of the call's own stock reads
    dl_note& n = s.note;
    field_list& f = n.line_fields;
    const bool service = line.line_type[0] == 'S';
    char key[32] = {};
    if (!service) std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", h.order_number);
    const errcode_kept kept;
    stock_row stock{};
    stock_x x{};
    bool found = false;
    if (!service) {
        FXMarkColumns(STOCK_FILE, -1);
        found = FileReadx(STOCK_FILE, STOCK_SLOT, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x) != 0;
    }
    const std::string stock_unit = found ? trimmed(stock.unit_code, sizeof stock.unit_code) : "";
    const std::string consumer = found ? trimmed(x.consumer_unit, sizeof x.consumer_unit) : "";
    const std::string base = stock_unit.empty() ? trimmed(line.unit, 6) : stock_unit;
    const int qdp = n.qty_decimals;
    const int vdp = n.value_decimals;
    const auto number = [](double value, int decimals) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), value);
        return std::string(text);
    };
    f.push_back({"despatch_unit", found ? trimmed(stock.despatch_units, sizeof stock.despatch_units) : ""});
    f.push_back({"stock_unit", stock_unit});
    f.push_back({"sell_unit", found ? trimmed(stock.selling_units, sizeof stock.selling_units) : ""});
    f.push_back({"consumer_unit", consumer});

    std::string cu_quantity, cu_order_quantity, price_per_cu, lprice_per_cu;
    char cu_per_stock[22] = {};
    char cu_per_du[5][22] = {};
    if (n.unit_fields.consumer && !consumer.empty()) {
        unit_block block{};
        field_set(block.units[0], std::string_view(consumer).substr(0, 6));
        unit_conv_missing_log(block, -1, qdp);
        if (!trimmed(block.units[0], sizeof block.units[0]).empty()) {
            unit_conv_list(base.c_str(), this_despatch, qdp, key, block, order, 0);
            const double cq = block.quantities[0];
            block.quantities[0] = 0;
            unit_conv_list(base.c_str(), line.ordered_qty, qdp, key, block, order, 0);
            const double co = block.quantities[0];
            if (cq > 0 && std::isfinite(cq)) {
                cu_quantity = number(cq, block.decimals[0]);
                price_per_cu = number(pellround(line.net_price * this_despatch / cq, vdp), vdp);
                lprice_per_cu = number(pellround(line.list_price * this_despatch / cq, vdp), vdp);
            }
            if (co > 0 && std::isfinite(co)) cu_order_quantity = number(co, block.decimals[0]);
        }
        unit_conv_factor(consumer.c_str(), nullptr, key, s.units.units, cu_per_du, order, nullptr, qdp);
        if (!stock_unit.empty()) {
            const char none[5][7] = {};
            char unused[5][22] = {};
            unit_conv_factor(consumer.c_str(), stock_unit.c_str(), key, none, unused, order, cu_per_stock, qdp);
        }
    }
    f.push_back({"cu_quantity", cu_quantity});
    f.push_back({"cu_order_quantity", cu_order_quantity});
    f.push_back({"price_per_cu", price_per_cu});
    f.push_back({"lprice_per_cu", lprice_per_cu});
    f.push_back({"cu_per_stock_unit", std::string(trim(cu_per_stock))});
    if (!s.stock_units) f.push_back({"stock_unit_qty", base.empty() ? "" : number(this_despatch, qdp)});

    char stock_per_du[5][22] = {};
    if (n.unit_fields.stock && !stock_unit.empty())
        unit_conv_factor(stock_unit.c_str(), nullptr, key, s.units.units, stock_per_du, order, nullptr, qdp);
    unit_block despatch = s.units, ordered = s.units;
    for (int i = 0; i < 5; ++i) despatch.quantities[i] = ordered.quantities[i] = 0;
    if (!base.empty()) {
        unit_conv_list(base.c_str(), this_despatch, qdp, key, despatch, order, 0);
        if (n.unit_fields.order_distribution) unit_conv_list(base.c_str(), line.ordered_qty, qdp, key, ordered, order, 0);
    }
    for (int i = 0; i < 5; ++i) {
        const std::string k = std::to_string(i + 1);
        const std::string& unit = n.distribution_units[i];
        const int d = n.distribution_decimals[i];
        if (!std::isfinite(despatch.quantities[i])) despatch.quantities[i] = 0;
        n.totals.distribution[i] += despatch.quantities[i];
        f.push_back({"distribution_unit_" + k, unit});
        f.push_back({"cu_per_du_" + k, unit.empty() ? "" : std::string(trim(cu_per_du[i]))});
        f.push_back({"distribtn_unit_qty_" + k, unit.empty() ? "" : number(despatch.quantities[i], d)});
        f.push_back({"distrbtn_unit_oqty_" + k,
                     unit.empty() || !n.unit_fields.order_distribution ? "" : number(ordered.quantities[i], d)});
        f.push_back({"stock_unit_per_du_" + k, unit.empty() ? "" : std::string(trim(stock_per_du[i]))});
    }
}

// The unit fields of a line besides the layout's: the unit's description
// ("unit_short_desc", when the detail form has it and stock control is
// on), the stock unit and ordered quantity in it (OPNOUNCONV), the unit's
// descriptions in the note's language ("short_for_unit", "long_for_unit"),
// the line's volume (DA0349, added to the order's volume) and its
// consumer and distribution units (DA0743).
void unit_fields(call_state& s, const ophead_row& h, const opdet_row& line, const dl_quantity_out& q,
                 const stock_row* stock) {
    field_list& f = s.note.line_fields;
    const std::string unit = trimmed(line.unit, sizeof line.unit);
    const char type = line.line_type[0];
    const bool stock_line = type == 'P' || type == 'B' || type == 'b';
    if (s.note.form_has_unit_short_desc && s.stock_control && stock_line) {
        const errcode_kept kept;
        f.push_back({"unit_short_desc", unit_description(1, unit.c_str())});
    }
    if (s.stock_units) {
        f.push_back({"unit_stock", stock ? trimmed(stock->unit_code, sizeof stock->unit_code) : ""});
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", s.note.qty_decimals, line.ordered_qty);
        f.push_back({"stock_unit_qty", text});
    }
    std::string language = s.company_language;
    if (language.empty() && s.customer_language) language = trimmed(h.language, 10);
    char short_text[21] = {}, long_text[41] = {};
    if (!language.empty() && !unit.empty()) {
        char code[11] = {};
        std::snprintf(code, sizeof code, "%s", language.c_str());
        const errcode_kept kept;
        st_foreign_desc("dd", unit.c_str(), code, short_text, long_text, FDESC_LOOKUP, 0);
    }
    f.push_back({"short_for_unit", short_text});
    f.push_back({"long_for_unit", long_text});
    if (using_da0349() && stock_line) {
        const double quantity = q.empty ? 0 : q.quantity;
        const double volume = stock ? stock->length * stock->width * stock->height * quantity : 0;
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", volume);
        f.push_back({"line_volume", text});
        s.note.totals.volume += volume;
    }
}

// Makes and prints a stock, bundle or service line through the layout with
// this_despatch as the quantity of this note and the batch fields given.
void print_goods_line(call_state& s, const ophead_row& h, const opdet_row& line, double this_despatch,
                      const field_list& batch, const stock_row* stock = nullptr) {
    dl_quantity_in in;
    in.line_type = line.line_type[0];
    in.unit = trimmed(line.unit, sizeof line.unit);
    in.ordered = line.ordered_qty;
    in.despatched = line.despatched_qty;
    in.this_despatch = this_despatch;
    in.first_ordered = line.ordered_qty;
    in.bundle_despatched = line.despatched_qty;
    in.conversion = s.note.multi_unit < 0 ? 'S' : s.note.multi_unit > 0 ? 'O' : ' ';
    in.factor = line.unit_factor != 0 ? line.unit_factor : 1;
    const dl_quantity_out q = dl_convert_quantity(&s.note, in);
    dl_line_fields(&s.note, &line, q, s.note.qty_decimals, batch);
    if (line.line_type[0] != 'S') {
        std::string coc;
        for (const auto& [name, value] : batch)
            if (name == "c_o_c") coc = value;
        s.note.line_fields.push_back({"c_o_c", coc});
    }
    field_list sections = {{"section", ""},     {"sect_desc1", ""},  {"sect_desc2", ""}, {"sect_desc3", ""},
                           {"sect_desc4", ""},  {"sect_status", ""}, {"sect_prom", ""},  {"sect_due", ""},
                           {"sect_ship", ""}};
    if (section_fields && using_da0277()) {
        sections.clear();
        section_fields(&h, &line, &sections);
    }
    s.note.line_fields.insert(s.note.line_fields.end(), sections.begin(), sections.end());
    unit_fields(s, h, line, q, stock);
    if (s.note.distribution) distribution_fields(s, h, line, q.empty ? 0 : this_despatch);
    dl_print_line(&s.note, &line);
}

// OPPrintSerialRange: "serial_head", then the serial numbers as from/to
// pairs (a run of numbers each following the one before makes one pair),
// as many pairs a "serial_range" line as the "from_serial" array of the
// detail form has elements (at most 5), then "serial_tail".
void print_serial_ranges(call_state& s, const std::vector<std::string>& serials) {
    if (serials.empty()) return;
    dl_print_section(&s.note, "serial_head", {});
    int columns = arraylim("from_serial");
    if (columns < 1) columns = 1;
    if (columns > 5) columns = 5;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& serial : serials) {
        if (!pairs.empty() && serial_follows(pairs.back().second.c_str(), serial.c_str()))
            pairs.back().second = serial;
        else
            pairs.push_back({serial, serial});
    }
    // OPPrintSerialLine: one full set of columns (the last may be short).
    for (size_t at = 0; at < pairs.size(); at += static_cast<size_t>(columns)) {
        field_list fields;
        for (int c = 0; c < columns && at + static_cast<size_t>(c) < pairs.size(); ++c) {
            const auto& [from, to] = pairs[at + static_cast<size_t>(c)];
            fields.push_back({"from_serial[" + std::to_string(c + 1) + "]", from});
            fields.push_back({"to_serial[" + std::to_string(c + 1) + "]", to == from ? "" : to});
        }
        dl_print_section(&s.note, "serial_range", fields);
    }
    dl_print_section(&s.note, "serial_tail", {});
}

// print_tech: the technical pages of the line's product after it, a new
// page each time the pages fill one.
void print_tech(call_state& s, const opdet_row& line) {
    if (blank(s.settings->page_definition)) return;
    char stock_key[24];
    std::snprintf(stock_key, sizeof stock_key, "%2.2s%20.20s", line.warehouse, line.product);
    for (int guard = 0; guard < 1000; ++guard) {
        if (tech_print(stock_key, s.settings->page_definition, "detail_line") != TECH_PRINT_MORE) break;
        dl_new_page(&s.note);
    }
}

// Opens the label spool of the kind (type 21) unless the settings hold one
// already: its handle, or 0 when none could be opened.
int label_spool(call_state& s, int kind) {
    ship_print_spool& spool = s.settings->spools[kind];
    if (spool.number > 0) return spool.number;
    const char* titles[] = {"", "address labels", "consignment labels", "product labels"};
    put(spool.name, titles[kind]);
    const int number = spoolopn(21, spool.name);
    spool.number = number > 0 ? number : 0;
    return spool.number;
}

// Makes the note's spool the current one again after a label print.
void back_to_note(call_state& s) { useprint(s.note.forms.detail, s.note.spool); }

// The product labels of a stock line (product labels "y", the line's
// label count blank or not 0): once for the line, or for label type 'B'
// with a stock-queue handle once per pick or memo row with its stock-queue
// row and quantity.
void product_labels(call_state& s, const ophead_row& h, const opdet_row& line, const stock_row* stock,
                    const std::vector<note_row>& rows, double quantity) {
    if (std::tolower(static_cast<unsigned char>(s.settings->product_labels[0])) != 'y' || !stock) return;
    const std::string count_text = trimmed(line.no_of_labels, sizeof line.no_of_labels);
    const long count = count_text.empty() ? 0 : std::atol(count_text.c_str());
    if (!count_text.empty() && count == 0) return;
    const int spool = label_spool(s, SHIP_SPOOL_PRODUCT);
    if (spool <= 0) return;
    const std::string unit = trimmed(line.unit, sizeof line.unit);
    const std::string language = s.company_language;
    auto print = [&](const stque_row* unit_row, double qty) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", s.note.qty_decimals, qty);
        label_print_note(stock, unit_row, &h, &line, nullptr, nullptr, nullptr, s.doc_type, s.customer_language,
                         language.c_str(), text, unit.c_str(), spool, 0, count);
    };
    if (line.label_type[0] == 'B' && s.queue_handle >= 0) {
        for (const note_row& row : rows) {
            stque_row q{};
            print(queue_row(s, row, &q) ? &q : nullptr, row.quantity);
        }
    } else {
        print(nullptr, quantity);
    }
    back_to_note(s);
}

// format_stock: a stock, bundle or bundle-component line, one detail line
// per pick or memo row (batch_line_plist, batch_line_memo) or one
// consolidated line (cons_line), then its serial ranges, lots and texts,
// technical pages and product labels.
void format_stock(call_state& s, const ophead_row& h, const opdet_row& line) {
    stock_row stock{};
    const bool have_stock = read_stock(s, line, &stock);
    const stock_row* stock_of = have_stock ? &stock : nullptr;
    const std::vector<note_row> rows = line_rows(s, line);
    double total = 0;
    for (const note_row& row : rows) total += row.quantity;
    const double quantity = rows.empty() ? line.despatched_qty : total;
    const bool ranges = serial_ranges(s, line);
    std::vector<std::string> serials;
    if (!rows.empty() && lists_rows(s, have_stock ? &stock : nullptr)) {
        const bool po_serial = s.po_serials && line.serial_indicator[0] == 'P';
        const bool picks = from_picks(s, line);
        char running[32] = {};
        for (const note_row& row : rows) {
            if (po_serial && picks && s.doc_type == OPDPRINT_SHIP_NOTE && line.line_type[0] != 'B' &&
                line.line_type[0] != 'b') {
                // one line a unit, each with the next purchase serial number
                const int units = static_cast<int>(std::floor(row.quantity + 1e-9));
                for (int u = 0; u < units; ++u) {
                    char serial[32] = {};
                    opdprint_serial_next(running, &line, serial);
                    const std::string text = trimmed(serial, sizeof serial);
                    if (ranges) {
                        if (!text.empty()) serials.push_back(text);
                        const std::string none;
                        print_goods_line(s, h, line, 1, batch_fields(s, row, &none), stock_of);
                    } else {
                        print_goods_line(s, h, line, 1, batch_fields(s, row, &text), stock_of);
                    }
                }
                continue;
            }
            field_list fields = batch_fields(s, row, po_serial && !picks ? &row.serial : nullptr);
            if (ranges) {
                if (!fields[4].second.empty()) serials.push_back(fields[4].second);
                fields[4].second.clear();
            }
            print_goods_line(s, h, line, row.quantity, fields, stock_of);
        }
    } else {
        print_goods_line(s, h, line, quantity, {}, stock_of);
    }
    if (ranges) print_serial_ranges(s, serials);
    dl_print_line_extras(&s.note, &line);
    print_tech(s, line);
    product_labels(s, h, line, have_stock ? &stock : nullptr, rows, quantity);
}

// The turn of page of a grid row that did not fit.
void grid_page_break(void* context) { dl_new_page(static_cast<dl_note*>(context)); }

// Whether transport planning is in force for the call.
bool transport_planning(const call_state& s) { return s.sort_mode == 'l' && using_da0746_da0820(); }

// Prints the lines of the order by line type, grid members through the
// grid (where the group's first line stands), and writes the export
// detail row of each (a failed write is noted in s.edi_failed).
// The order's discount charges flagged for ship notes, out of the
// repository while the note prints (each line shows its share instead, so
// that no charge line repeats them) and written back after it, all in one
// transaction: a failed write-back keeps the repository as it was.
struct note_discounts {
    bool active = false;
    ll_list saved{};               // the flagged entries, written back after
    ll_list* repository = nullptr;  // the flagged order-level charges
    CGDiscStepList steps;
    CGLineStepList line_steps;
    char status[2] = {};
    double total_all = 0;
    double total_goods = 0;
    dbi_transaction* transaction = nullptr;
};

void discounts_begin(note_discounts& d, const ophead_row& h) {
    char order[11] = {};
    std::snprintf(order, sizeof order, "%.10s", h.order_number);
    d.transaction = new dbi_transaction;
    opdprint_cg_list_new(&d.saved);
    opdprint_disc_charges(&d.saved, &h);
    d.repository = CGRepListNew();
    ll_list* removal = CGRepListNew();
    char entry[CG_ENTRY_BYTES + 8] = {};
    for (char mode = 'F'; ll_read0(&d.saved, mode, entry); mode = 'N') {
        cgrepos_row r{};
        std::memcpy(&r, entry, sizeof r);
        ll_write(removal, &r);
        if (r.lineord[0] == 'O' && std::strncmp(r.repos_key1 + 10, order, 10) == 0 && r.repos_key1[20] == ' ') {
            ll_write(d.repository, &r);
            CGOrderChargeEntry(&d.steps, r, "", "", order);
        }
    }
    d.status[0] = h.status[0];
    // The lines' bases are read while the entries are still there.
    CGSumOrderLines(order, &d.line_steps, &d.total_all, &d.total_goods);
    CGRepDeleteFromMasterUsingList(removal, 1);
    CGRepListFree(removal);
    d.active = true;
}

// The line as the note shows it: its share of the discounts taken off its
// price (the stored line is not touched), the share added to the note's
// discount total.
opdet_row discounted(note_discounts* d, call_state& s, const ophead_row& h, const opdet_row& line) {
    opdet_row copy = line;
    if (!d || !d->active || !opdsc_line_discountable(h, line)) return copy;
    const double share = CGDiscClassValue(d->repository, &d->steps, &d->line_steps, d->status, &copy, 0, true,
                                          d->total_all, d->total_goods);
    const double quantity = line.despatched_qty > 0 ? line.despatched_qty : line.ordered_qty;
    if (share == 0 || quantity == 0 || !std::isfinite(share)) return copy;
    copy.net_price -= share / quantity;
    s.note.totals.discount += share;
    return copy;
}

// Puts the entries back: -1, or 0 after a failed write (then nothing of
// the print's repository work is kept).
int discounts_end(note_discounts& d) {
    if (!d.active) return -1;
    const int written = opdprint_cg_write_back(&d.saved);
    if (written) d.transaction->commit();
    else d.transaction->abort();
    delete d.transaction;
    d.transaction = nullptr;
    CGDiscClassValue(nullptr, nullptr, nullptr, nullptr, nullptr, CG_DISC_FREE, false, 0, 0);
    CGRepListFree(d.repository);
    d.repository = nullptr;
    d.active = false;
    return written;
}

void print_lines(call_state& s, const ophead_row& h, bool grid, note_discounts* discounts) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    opdet_row line{};
    int status = ARead(s.line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (status < 0) status = ARead(s.line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; status >= 0 && std::strncmp(line.line_key, h.order_number, 10) == 0;
         status = ARead(s.line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line)) {
        if (!write_edi_detail(s.edi, h, line)) s.edi_failed = true;
        if (grid && opdprint_grid_line(line.line_key)) {
            opdet_row summary{};
            if (opdprint_sizecol_summary(line.line_key, &summary)) {
                // A note from a picking list ships what its sizes picked.
                const double shipped =
                    listed_call(s) ? opdprint_sizecol_quantity(line.line_key) : summary.despatched_qty;
                print_goods_line(s, h, summary, shipped, {});
                opdprint_sizecol_print(line.line_key, grid_page_break, &s.note);
            }
            continue;
        }
        switch (line.line_type[0]) {
        case 'P':
        case 'B':
        case 'b':
            if (s.stock_control) format_stock(s, h, discounted(discounts, s, h, line));
            break;
        case 'S': {
            const opdet_row shown = discounted(discounts, s, h, line);
            print_goods_line(s, h, shown, line.despatched_qty, {});
            dl_print_line_extras(&s.note, &shown);
            break;
        }
        case 'C':
            if (dl_comment_prints(&s.note, &line, false)) {
                s.note.line_fields = {{"comment", dl_comment_text(&line, "")}};
                dl_print_line(&s.note, &line);
            }
            break;
        default:
            break;
        }
        if (transport_details && transport_planning(s)) transport_details(&s.note, &h, &line);
    }
}

// The consignment labels of the order (consignment labels "y" and the
// order's number of labels above 0) on their own spool.
void consignment_labels(call_state& s, const ophead_row& h) {
    if (std::tolower(static_cast<unsigned char>(s.settings->consignment_labels[0])) != 'y') return;
    const int count = header_label_count(h);
    if (count <= 0) return;
    const int spool = label_spool(s, SHIP_SPOOL_CONSIGNMENT);
    if (spool <= 0) return;
    useprint("consignment_label", spool);
    useprint("consignment_label2", spool);
    note_consignment_labels(&s.note, count);
    endprint("consignment_label2");
    endprint("consignment_label");
    back_to_note(s);
}

// The address labels of the order (address labels on and the order's
// number of labels above 0) on their own spool.
void address_labels(call_state& s, const ophead_row& h) {
    if (!s.settings->address_labels) return;
    const int count = header_label_count(h);
    if (count <= 0) return;
    const int spool = label_spool(s, SHIP_SPOOL_ADDRESS);
    if (spool <= 0) return;
    note_label_address address;
    address.name = ophead_customer_name(h);
    const char* lines[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    for (int i = 0; i < 5; ++i) address.line[i] = trimmed(lines[i], sizeof h.address1);
    address.with_postcode = using_da0820() != 0;
    address.postcode = trimmed(s.header_x.postcode, sizeof s.header_x.postcode);
    useprint("label_print", spool);
    note_address_labels(s.note.company, address, count);
    endprint("label_print");
    back_to_note(s);
}

// The order's charge totals after its lines, going on over a new page
// when one fills; the print's field index is let go afterwards.
void order_charge_lines(call_state& s, const ophead_row& h) {
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    char entity[41];
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", h.order_number);
    cg_doc_resume resume;
    useprint(s.note.forms.detail);
    for (int page = 0; page < 100; ++page) {
        printerr = 0;
        cg_doc_lines(c_appid, s.note.forms.detail.c_str(), "S", classes, entity, "OPORD", &resume, 0);
        if (printerr != -1) break;
        dl_new_page(&s.note);
        useprint(s.note.forms.detail);
    }
    printerr = 0;
    cg_doc_lines("FREE_CHARGE", "", "", nullptr, "", "", nullptr, 0);
    CGListFree(classes);
}

// Prints the note of one order on the forms of its document type: head,
// consignment labels, lines (grids first built, dropped after), tail.
void print_des(call_state& s, const ophead_row& h) {
    dir_table stock("STFILESDD", "stock.m", 0, 0);
    s.stock_handle = s.stock_control ? stock.handle : -1;
    s.note.charges = using_da0514_da0864() && s.doc_type == OPDPRINT_SHIP_NOTE && h.status[0] != '8';
    dl_order_start(&s.note, &h, trimmed(h.reserved_628, sizeof h.reserved_628));
    dl_print_head(&s.note);
    if (transport_details && transport_planning(s)) transport_details(&s.note, &h, nullptr);
    consignment_labels(s, h);
    bool grid = false;
    if (grids_on) {
        char order[11] = {};
        std::snprintf(order, sizeof order, "%.10s", h.order_number);
        grid = opdprint_sizecol_build(s.line_handle, s.stock_handle, s.doc_type, order,
                                      listed_call(s) ? picked_quantity : nullptr, &s) == 0;
    }
    note_discounts discounts;
    if (s.note.charges) discounts_begin(discounts, h);
    print_lines(s, h, grid, &discounts);
    if (grids_on) opdprint_sizecol_drop();
    discounts_end(discounts);
    if (s.note.charges) order_charge_lines(s, h);
    dl_print_tail(&s.note, true);
    dl_order_end(&s.note);
    s.stock_handle = -1;
}

// Whether the order (10 characters) or one line of it (14) has a pick row
// of the list (any list when blank) that is not cancelled.
bool has_pick_rows(const call_state& s, const std::string& key, const std::string& list) {
    if (s.pick_handle < 0) return false;
    char k[32] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    oppick_row pick{};
    const errcode_kept kept;
    int status = ARead(s.pick_handle, DBI_EQUAL, k, 2, 0, &pick, sizeof pick);
    if (status < 0) status = ARead(s.pick_handle, DBI_NEXT, k, 2, 0, &pick, sizeof pick);
    for (; status >= 0 && std::string(pick.line_ref, strnlen(pick.line_ref, key.size())) == key;
         status = ARead(s.pick_handle, DBI_NEXT, k, 2, 0, &pick, sizeof pick)) {
        if (pick.row_status[0] == 'X') continue;
        if (!list.empty() && trimmed(pick.list_number, 6) != list) continue;
        return true;
    }
    return false;
}

// The orders of a list or range under transport planning: the transport
// rows ready for printing and inside the order bounds and the batch and
// load ranges (four 8-character bounds in ranges_text), whose order (or
// line) has pick rows of the list, in the print list's order of batch,
// load and drop; each order once, where it first comes.
std::vector<std::string> transport_order_list(call_state& s, const char* pick_list_no, int head_handle,
                                              const char* from, const char* to, const char* ranges_text) {
    opdprint_transport_ranges ranges{};
    const std::string text = ranges_text ? std::string(ranges_text, strnlen(ranges_text, 32)) : "";
    char* bounds[4] = {ranges.batch_from, ranges.batch_to, ranges.load_from, ranges.load_to};
    for (size_t i = 0; i < 4; ++i)
        std::snprintf(bounds[i], 9, "%s", text.size() > i * 8 ? text.substr(i * 8, 8).c_str() : "");
    const std::string list = pick_list_no ? trimmed(pick_list_no, 6) : "";
    const bool individual = s.run_mode > 10;
    dsplst_add("", head_handle, 'l', DSPLST_CLEAR, 0, 0, 0);
    dir_table transport("OPFILESDD", "optrnsd.m", 0, 0);
    optrnsd_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    for (int mode = DBI_FIRST; transport.ok() && ARead(transport.handle, mode, key, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT) {
        int level = 2;
        if (!opdprint_tplan_in_range(&row, from, to, &ranges, &level, s.doc_type)) continue;
        const std::string order = trimmed(row.trans_key, 10);
        char padded[16];
        std::snprintf(padded, sizeof padded, "%-10.10s", order.c_str());
        const std::string pick_key = level == 1 ? std::string(row.trans_key, strnlen(row.trans_key, 14)) : padded;
        if (!has_pick_rows(s, pick_key, list)) continue;
        if (s.doc_type == OPDPRINT_DESPATCH_NOTE && s.run_mode % 10 == OPDPRINT_LIST && !individual) {
            ophead_row h{};
            char hk[16] = {};
            std::snprintf(hk, sizeof hk, "%s", order.c_str());
            const errcode_kept kept;
            if (ARead(head_handle, DBI_EQUAL, hk, 1, 0, &h, sizeof h) >= 0 && h.status[0] == '6') continue;
        }
        const std::string list_key = level == 1 ? pick_key : order;
        dsplst_add(list_key.c_str(), head_handle, 'l', DSPLST_ADD, 1, 2, 3);
    }
    std::vector<std::string> orders;
    for (;;) {
        const char* entry = dsplst_add("", head_handle, 'l', DSPLST_NEXT, 0, 0, 0);
        if (!entry || !*entry) break;
        if (std::strlen(entry) < static_cast<size_t>(DSPLST_ORDER_AT)) continue;
        const std::string order = trimmed(entry + DSPLST_ORDER_AT - 1, 10);
        if (std::find(orders.begin(), orders.end(), order) == orders.end()) orders.push_back(order);
    }
    dsplst_add("", head_handle, 'l', DSPLST_CLEAR, 0, 0, 0);
    return orders;
}

// The texts of the tax comments of the order's lines (lp_note_comments):
// each comment's object reference when it differs from the one before,
// and its text, as elements 1 to limit of "tax_comm_obj_lp" and
// "tax_comments_lp".
void tax_comment_fields(field_list& f, const ophead_row& h, int limit) {
    char order[12] = {};
    std::snprintf(order, sizeof order, "%.10s", h.order_number);
    ll_list comments{}, packages{}, letters{};
    {
        const errcode_kept kept;
        lp_note_comments(order, -1, &comments, &packages, &letters, LP_TEXT_WIDTH);
    }
    lp_comment_entry entry{};
    std::string previous;
    int i = 0;
    for (int ok = ll_read(&comments, 'F', 0, nullptr, &entry); ok && i < limit;
         ok = ll_read(&comments, 'N', 0, nullptr, &entry)) {
        ++i;
        const std::string reference(rtrim(field_text(entry.reference)));
        if (reference != previous) f.push_back({"tax_comm_obj_lp[" + std::to_string(i) + "]", reference});
        previous = reference;
        f.push_back({"tax_comments_lp[" + std::to_string(i) + "]", std::string(rtrim(field_text(entry.text)))});
    }
    ll_destroy(&comments);
    ll_destroy(&packages);
    ll_destroy(&letters);
}

// The customer's side of a ship note under legal papers: the operation
// that its transit and use codes make, the customer's federal and state
// registrations, the invoice value in words in the language of the
// customer's currency (when a head form has "line1") and the customer's
// bank.
void customer_legal_fields(const call_state& s, field_list& f, const ophead_row& h, const opheadl_row& lp,
                           const std::string& invoice_value) {
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    ceopcod_row op{};
    std::snprintf(key, sizeof key, "%-1.1s%-2.2s", lp.transit_code, lp.use_code);
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &op, LP_OPERATION)) op = ceopcod_row{};
    f.push_back({"desc_of_op_lp", trimmed(op.description, sizeof op.description)});
    f.push_back({"nature_of_op_lp", trimmed(op.nature_of_op, sizeof op.nature_of_op)});
    slcustl_row registration{};
    std::snprintf(key, sizeof key, "%-8.8s", h.customer);
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &registration, LP_CUSTOMER)) registration = slcustl_row{};
    f.push_back({"cust_fed_id_lp", trimmed(registration.fed_gov_id, sizeof registration.fed_gov_id)});
    f.push_back({"cust_state_id_lp", trimmed(registration.state_gov_id, sizeof registration.state_gov_id)});
    slcust_row customer{};
    const bool found = s.customer_handle >= 0 &&
                       ARead(s.customer_handle, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0;
    if (!found) customer = slcust_row{};
    const dl_forms forms = dl_form_names(DL_SHIP_NOTE);
    const char* words_form = field_enquiry_ok(forms.head_1.c_str(), "line1")   ? forms.head_1.c_str()
                             : field_enquiry_ok(forms.head_2.c_str(), "line1") ? forms.head_2.c_str()
                                                                                : nullptr;
    if (words_form) {
        char amount[48];
        std::snprintf(amount, sizeof amount, "%s", invoice_value.c_str());
        lang_lines lines{};
        const std::string currency = trimmed(customer.currency, sizeof customer.currency);
        cheque_amount_words(lines, currency.c_str(), "", amount, words_form);
        f.push_back({"line1", lines[0].data()});
        f.push_back({"line2", lines[1].data()});
    }
    f.push_back({"bank_account_lp", trimmed(customer.bank_account, sizeof customer.bank_account)});
    f.push_back({"bankname_lp", trimmed(customer.bank_name, sizeof customer.bank_name)});
    const char* address[4] = {customer.bank_address1, customer.bank_address2, customer.bank_address3,
                              customer.bank_address4};
    for (int i = 0; i < 4; ++i)
        f.push_back({"bank_address" + std::to_string(i + 1) + "_lp", trimmed(address[i], sizeof customer.bank_address1)});
    f.push_back({"branch_code_lp", trimmed(customer.branch_code, sizeof customer.branch_code)});
    f.push_back({"bank_sort_code_lp", trimmed(customer.bank_code, sizeof customer.bank_code)});
}

// The legal-paper fields of a ship note, from the order's legal-paper
// header: entry or exit, the transport and shipping details and the tax
// totals, the product value (the despatched value at the order's rate less
// the ICMS discount) and the invoice value; the operation, the customer's
// registrations, bank and the invoice value in words; the tax comments of
// the lines. The carrier's block, the packaging lines and the payment
// plan are not bound (see the README).
field_list legal_paper_fields(const call_state& s, const ophead_row& h, const opheadl_row& lp) {
    const int v = syskey_int("STVALDEC", "");
    auto amount = [v](double value) {
        char text[48];
        std::snprintf(text, sizeof text, "%20.*f", v, value);
        return std::string(text);
    };
    const bool entry = std::strncmp(h.order_number, "CN", 2) == 0;
    field_list f = {{entry ? "in_lp" : "out_lp", fmsg(entry ? "in_lp" : "out_lp")},
                    {"transit_code_lp", trimmed(lp.transit_code, sizeof lp.transit_code)},
                    {"use_code_lp", trimmed(lp.use_code, sizeof lp.use_code)},
                    {"hour_of_ship_lp", trimmed(lp.hour_of_ship, sizeof lp.hour_of_ship)},
                    {"min_of_ship_lp", trimmed(lp.min_of_ship, sizeof lp.min_of_ship)},
                    {"vehicle_state_lp", trimmed(lp.vehicle_state, sizeof lp.vehicle_state)},
                    {"mode_of_tran_lp", trimmed(lp.mode_of_tran, sizeof lp.mode_of_tran)},
                    {"surcharge_lp", trimmed(lp.surcharge, sizeof lp.surcharge)},
                    {"vehicle_ref_lp", trimmed(h.vehicle_reference, sizeof h.vehicle_reference)},
                    {"label_name_lp", trimmed(lp.label_name, sizeof lp.label_name)},
                    {"label_no_lp", trimmed(lp.label_no, sizeof lp.label_no)},
                    {"icms_base_val_lp", amount(lp.icms_base_val)},
                    {"icms_tax_tot_lp", amount(lp.icms_tax_tot)},
                    {"icms_disc_tot_lp", amount(lp.icms_disc_tot)},
                    {"ipi_tax_tot_lp", amount(lp.ipi_tax_tot)},
                    {"freight_tot_lp", amount(lp.freight_val)},
                    {"insurance_tot_lp", amount(lp.insurance_val)},
                    {"other_exp_tot_lp", amount(lp.other_expenses)},
                    {"gross_weight_lp", amount(lp.gross_wt)},
                    {"del_state_lp", trimmed(lp.del_state, sizeof lp.del_state)}};
    char order[12] = {};
    std::snprintf(order, sizeof order, "%.10s", h.order_number);
    double despatched = opdprint_order_value(order, s.line_handle);
    if (s.note.rate_operator == '/')
        despatched = s.note.rate != 0 ? despatched / s.note.rate : despatched;
    else
        despatched *= s.note.rate;
    const double product = despatched - lp.icms_disc_tot;
    f.push_back({"tot_prod_val_lp", amount(product)});
    f.push_back({"tot_inv_val_lp", amount(product + lp.ipi_tax_tot)});
    {
        char words[48];
        std::snprintf(words, sizeof words, "%.*f", std::clamp(syskey_int("LOCALDEC", ""), 0, 9),
                      std::isfinite(product + lp.ipi_tax_tot) ? product + lp.ipi_tax_tot : 0.0);
        customer_legal_fields(s, f, h, lp, words);
    }
    {
        const dl_forms forms = dl_form_names(DL_SHIP_NOTE);
        int limit = 100;
        for (const std::string* form : {&forms.head_1, &forms.head_2}) {
            field_info info{};
            if (PFieldenq(*form, "tax_comments_lp", &info) == 1) {
                limit = std::max(1, info.last);
                break;
            }
        }
        tax_comment_fields(f, h, limit);
    }
    char base[32], value[32];
    std::snprintf(base, sizeof base, "%.6f", lp.icms_sub_base);
    std::snprintf(value, sizeof value, "%.6f", lp.icms_sub_val);
    if (std::atof(base) != 0 && std::atof(value) != 0) {
        f.push_back({"icms_sub_base_lp", amount(lp.icms_sub_base)});
        f.push_back({"icms_sub_val_lp", amount(lp.icms_sub_val)});
    }
    return f;
}

// The failure of a write of the call: a pop-up naming the status, at once
// outside a transaction, else once it has ended (committed or not): a
// pop-up with the writes open would keep every other clerk of the company
// waiting for this one's answer.
void write_failed(const char* what, const char* order, int status) {
    dbi_after_end([what = std::string(what), order = std::string(order), status](bool) {
        fpopmsg("desp_write_failed", what, order, status);
    });
}

enum class order_result { printed, skipped, failed };

// Reads the order with lock, writes back what printing changes and prints
// its note. failed: a write failed (the caller aborts the transaction).
order_result print_order(call_state& s, int head_handle, const std::string& order) {
    char key[16] = {};
    ophead_row h{};
    s.header_x = ophead_x{};
    row_lock_policy policy;
    policy.popup = "header_locked";
    policy.popup_text = order.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&order] { runlog_write(fmsg("header_locked", order)); };
    // With the projects whose columns live in extension tables the header
    // is read with those tables marked.
    const std::pair<int (*)(), int> extensions[] = {
        {using_da0820, 1026}, {using_da0417, 262}, {using_da0740, 1001}, {using_da0746_da0820, 1034}};
    bool extended = false;
    for (const auto& [on, file] : extensions)
        if (on()) extended = true;
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", order.c_str());
            if (!extended) return ARead(head_handle, DBI_EQUAL, key, 1, 1, &h, sizeof h);
            for (const auto& [on, file] : extensions)
                if (on()) FXMarkColumns(OPHEAD_FILE, file);
            FileReadx(OPHEAD_FILE, 2, head_handle, 'D', 1, key, 1, &h, &s.header_x, 0, sizeof h, sizeof s.header_x);
            return errcode;
        },
        policy);
    // A run without a clerk gives up on a header held for about a minute:
    // that order is left for a later run and the others go on.
    if (status == LOCKED) return order_result::skipped;
    if (status < 0) {
        // The program ends: what the call wrote goes first, then the clerk
        // is told why.
        const int saved = errcode;
        while (dbi_intrans()) dbi_abortx();
        fpopmsg("system_error", saved, order);
        er_fatal(fmsg("system_error", saved, order));
    }
    std::vector<char> lp(static_cast<size_t>(lp_record_length(LP_ORDER_HEAD)) + 1, 0);
    const bool legal = using_legal_paper_doc() != 0;
    if (legal) lp_record_read(LP_READ_EQUAL, 0, key, 1, lp.data(), LP_ORDER_HEAD);
    errcode = 0;
    audit_sop_keep(0, ',', reinterpret_cast<const char*>(&h));
    auto unlock = [&] {
        dbi_unlock(head_handle, 0);
        if (legal) lp_record_unlock(0, LP_ORDER_HEAD);
    };
    if (using_project("DA0609", 0) && h.status[0] == '4') {
        unlock();
        return order_result::skipped;
    }
    if (s.multi_company && h.customer[0] != s.company) {
        unlock();
        return order_result::skipped;
    }
    bool changed = false;
    if (s.doc_type == OPDPRINT_SHIP_NOTE && blank(h.reserved_628)) {
        char number[12] = {};
        if (opdprint_ship_number(number, s.settings->ship_department) && number[0]) {
            put(h.reserved_628, number);
            h.ship_note_flag[0] = 'P';
            changed = true;
        }
    } else if (s.doc_type == OPDPRINT_DESPATCH_NOTE && h.status[0] == '5') {
        h.status[0] = '6';
        changed = true;
    }
    if (changed) {
        if (ARewrite(head_handle, &h, sizeof h, 1) < 0) {
            const int saved = errcode;
            unlock();
            write_failed("ophead.m", order.c_str(), saved);
            return order_result::failed;
        }
        if (legal && !lp_record_write(LP_WRITE_REWRITE, 0, lp.data(), LP_ORDER_HEAD)) {
            const int saved = errcode;
            unlock();
            write_failed("opheadl.m", order.c_str(), saved);
            return order_result::failed;
        }
        errcode = 0;
        audit_sop_amend(0, ',', reinterpret_cast<const char*>(&h));
        if (errcode < 0) {
            const int saved = errcode;
            unlock();
            write_failed("opaud.m", order.c_str(), saved);
            return order_result::failed;
        }
    }
    unlock();
    if (s.edi.on) find_supplier(s.edi, s.line_handle, h);
    // The note prints in the company's language, or the order's.
    const std::string order_language = trimmed(h.language, 4);
    const bool language = !s.company_language.empty() || (s.customer_language && !order_language.empty());
    if (language) chgelang(!s.company_language.empty() ? s.company_language : order_language);
    set_currency(s, h, s.customer_handle);
    s.note.head_fields.clear();
    if (legal && s.doc_type == OPDPRINT_SHIP_NOTE) {
        opheadl_row lp_row{};
        std::memcpy(&lp_row, lp.data(), std::min(sizeof lp_row, lp.size()));
        s.note.head_fields = legal_paper_fields(s, h, lp_row);
    }
    print_des(s, h);
    if (language) restlang();
    if (!write_edi_headers(s.edi, s.line_handle, h)) s.edi_failed = true;
    if (s.edi_failed) {
        write_failed("EDI", order.c_str(), errcode);
        return order_result::failed;
    }
    if (s.doc_type == OPDPRINT_SHIP_NOTE) {
        // A history row that cannot be written has had its own pop-up; the
        // note itself has printed and its order was numbered.
        const double before = s.settings->next_ship_form;
        opdprint_ship_history(&h, s.settings->ship_department, &s.settings->next_ship_form,
                              s.note.ord_page > 0 ? s.note.ord_page : 1);
        if (before != -1 && s.settings->next_ship_form != -1 && s.settings->next_ship_form < before &&
            s.settings->next_ship_form != 0)
            s.settings->next_ship_form = before;
    }
    address_labels(s, h);
    return order_result::printed;
}

}  // namespace

void opdprint_set_grids(bool on) { grids_on = on; }
bool opdprint_grids() { return grids_on; }
void opdprint_set_serial_follows(opdprint_serial_follows_fn fn) {
    hook_note("opdprint_set_serial_follows", fn != nullptr);
    serial_follows = fn;
}
void opdprint_set_transport_details(opdprint_transport_fn fn) {
    hook_note("opdprint_set_transport_details", fn != nullptr);
    transport_details = fn;
}
void opdprint_set_section_fields(opdprint_section_fields_fn fn) {
    hook_note("opdprint_set_section_fields", fn != nullptr);
    section_fields = fn;
}

int opdprint_note(const char* pick_list_no, int* pick_handle, int head_handle, int line_handle, int* queue_handle,
                  int settings_mode, const char* order_from, const char* order_to, char sort_mode,
                  const char* sort_fields, int memo_no, int run_mode, int doc_type, ship_print_settings* settings,
                  const char* transport_ranges) {
    if (!settings) return 0;
    call_state s;
    s.doc_type = doc_type;
    s.run_mode = run_mode;
    s.memo_no = memo_no;
    s.settings = settings;
    s.line_handle = line_handle;
    s.sort_mode = sort_mode;
    s.own_spools = settings_mode != 2;
    if (!read_settings(s)) return 0;
    const double form_before = settings->next_ship_form;
    if (settings_mode != 2) {
        if (doc_type == OPDPRINT_SHIP_NOTE) {
            char name[32] = {};
            std::snprintf(name, sizeof name, "LASTSHNO%s", settings->ship_department);
            if (!syskey_exists(name)) {
                fpopmsg("shipno_missing", settings->ship_department);
                return 0;
            }
            if (s.stock_control) {
                if (!shipform_read(settings->ship_department, &settings->next_ship_form)) return 0;
            } else {
                settings->next_ship_form = -1;
            }
        }
        char company[9] = {};
        put(company, settings->company);
        char pages[31] = {};
        put(pages, syskey_get("OPTECHPAGE", "") ? syskey_get("OPTECHPAGE", "") : "");
        bool address = settings->address_labels != 0 || syskey_yes("OPLABELS", "");
        const int key = ship_pagedef_prompt(1, s.multi_company ? "YES" : "NO", company, pages, settings->product_labels,
                                            settings->consignment_labels, &address, &settings->next_ship_form,
                                            doc_type);
        if (key != 9 && key != 0) return 0;
        put(settings->company, company);
        put(settings->page_definition, pages);
        settings->address_labels = address ? 1 : 0;
        open_main_spool(s, settings_mode);
    }
    s.company = settings->company[0];
    s.note.doc_type = doc_type == OPDPRINT_SHIP_NOTE ? DL_SHIP_NOTE : DL_DESPATCH_NOTE;
    s.note.run_mode = run_mode;
    s.note.reprint = settings->reprint != 0;
    s.note.qty_decimals = syskey_int("STQTYDEC", "");
    s.note.weight_decimals = syskey_weight_decimals();
    s.note.value_decimals = syskey_int("STVALDEC", "");
    s.note.multi_unit = s.conversion;
    const std::string lifo = trimmed(syskey_get("STLIFOFIFO", ""), 8);
    s.note.queue_issue = lifo == "LIFO" || lifo == "FIFO";
    s.note.ship_date = syskey_yes("OPSHIPDATE", "") != 0;
    s.company_language = trimmed(syskey_get("COMPLANG", ""), 4);
    s.customer_language = syskey_yes("OPCUSTLANG", "") != 0;
    if (!s.company_language.empty() || s.customer_language) savelang();
    if (syskey_yes("OPPRINT", ""))
        for (int i = 0; i < 6; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "COMPADDR%d", i + 1);
            s.note.company[i] = trimmed(syskey_get(name, ""), 31);
        }
    const int base = run_mode % 10;
    std::vector<std::string> orders;
    // In a run for one order the engine reads the order's pick and memo
    // rows through handles of its own, closed at the end of the call.
    dir_table own_picks("OPFILESDD", "oppick.m", 0, 0);
    dir_table own_memos("OPFILESDD", "opmem.m", 0, 0);
    dir_table own_queue("STFILESDD", "stque.m", 0, 0);
    dir_table customers("SLFILESDD", "slcust.m", 0, 0);
    s.customer_handle = customers.handle;
    s.note.spool = settings->spools[SHIP_SPOOL_MAIN].number;
    s.note.header_x = &s.header_x;
    if (base == OPDPRINT_ONE_ORDER) {
        orders.push_back(trimmed(order_from ? order_from : "", 10));
        s.pick_handle = own_picks.handle;
        s.memo_handle = own_memos.handle;
        s.queue_handle = own_queue.handle;
    } else {
        s.pick_handle = pick_handle ? *pick_handle : -1;
        s.queue_handle = queue_handle ? *queue_handle : -1;
        orders = transport_planning(s)
                     ? transport_order_list(s, pick_list_no, head_handle, order_from, order_to, transport_ranges)
                     : order_list(s, pick_list_no, head_handle, order_from, order_to, sort_mode, sort_fields);
    }
    open_edi(s.edi);
    dbi_transaction transaction;
    bool failed = false;
    for (const std::string& order : orders) {
        const order_result r = print_order(s, head_handle, order);
        if (r == order_result::failed) {
            failed = true;
            break;
        }
        if (r == order_result::printed) ++s.printed;
    }
    // The notes stand in closed jobs before the marks of their orders are
    // committed: a call that dies before leaves its orders to be printed
    // again. On a caller's spools the caller closes them before its own
    // commit, which this one joins.
    if (failed) {
        transaction.abort();
    } else {
        if (s.own_spools) close_own_spools(s);
        if (transaction.commit() < 0) {
            write_failed("commit", "", errcode);
            failed = true;
        }
    }
    if (failed) {
        settings->next_ship_form = form_before;
        s.printed = 0;
    }
    settings->documents_printed = s.printed;
    if (s.own_spools) {
        close_own_spools(s);
        if (s.printed == 0 && !failed) fpopmsg("no_desp_notes");
    }
    close_edi(s.edi);
    return failed ? -1 : 0;
}

namespace {

// Copies text into the row at offset, NUL-terminated within width.
void put_text(unsigned char* row, int offset, int width, const char* text, size_t length) {
    const size_t n = std::min(static_cast<size_t>(width - 1), strnlen(text, length));
    std::memcpy(row + offset, text, n);
}
template <size_t N>
void put_field(unsigned char* row, int offset, int width, const char (&field)[N]) {
    put_text(row, offset, width, field, N);
}
void put_double(unsigned char* row, int offset, double value) { std::memcpy(row + offset, &value, sizeof value); }

}  // namespace

void opdprint_edi_header_row(const ophead_row* h, const char* partner, const char* partner_ref, const char* customer,
                             double weight, double quantity, unsigned char* row) {
    std::memset(row, 0, EDI_HEADER_BYTES);
    put_field(row, 0, 12, h->order_number);
    if (partner) put_text(row, 12, 10, partner, 11);
    if (customer) put_text(row, 22, 10, customer, 10);
    put_field(row, 32, 10, h->customer);
    if (partner_ref) put_text(row, 42, 18, partner_ref, 17);
    const char* address[5] = {h->address1, h->address2, h->address3, h->address4, h->address5};
    for (int i = 0; i < 5; ++i) put_text(row, 60 + 34 * i, 34, address[i], sizeof h->address1);
    put_field(row, 276, 12, h->date_entered);
    put_field(row, 288, 22, h->customer_order);
    put_field(row, 310, 12, h->date_required);
    put_field(row, 322, 10, h->date_despatched);
    put_field(row, 332, 11, h->carrier);
    put_double(row, 443, weight);
    put_double(row, 451, quantity);
}

void opdprint_edi_detail_row(const ophead_row* h, const opdet_row* line, double quantity, unsigned char* row) {
    std::memset(row, 0, EDI_DETAIL_BYTES);
    char key[20];
    std::snprintf(key, sizeof key, "%-*.*s", 18, 18, line->line_key);
    put_text(row, 0, 20, key, sizeof key);
    put_field(row, 20, 4, line->warehouse);
    put_field(row, 24, 22, line->product);
    put_field(row, 46, 12, line->unit);
    put_field(row, 58, 42, line->long_description);
    put_field(row, 100, 12, h->date_required);
    put_double(row, 112, quantity);
    put_double(row, 120, line->list_price);
    put_double(row, 128, line->net_price);
}
