// The header details form "header_details": the delivery address and
// price date, then the codes and terms of the order, with the checks of
// F9; and the line rewrites that a changed header asks for.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/ledgers/settlement_terms/settlement_terms.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "common/orders/delivery_details/delivery_details.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/price_browses/price_browses.h"
#include "common/orders/prices/prices.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "common/orders/sales_tax_window/order_addr_tax.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/order_entry/order_entry_internal.h"
#include "sales/order_entry/order_legal_paper.h"
#include "tables/common_browses.h"
#include "tables/prices.h"
#include "tables/sales_legal_paper.h"
#include "tables/stock.h"
#include "tables/vat_registers.h"

namespace {

constexpr int PRICE_LIST_ROW = 120;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The price list checks of F9; the pop-up key of the failure, or null.
const char* check_price_list(const opord_run& r) {
    const ophead_row& h = r.o.header;
    const std::string list = opord_text(h.price_list, 3);
    if (list.empty()) return r.s.folio ? "mandatory_list" : nullptr;
    std::string list_currency;
    if (!price_list_currency(0, list.c_str(), "", r.h.price_list, &list_currency)) return "list_not_on_file";
    std::string order_currency = opord_text(r.o.currency.code, 3);
    if (order_currency.empty()) order_currency = opord_text(syskey_get("BASECURR", "00"), 3);
    return list_currency == order_currency ? nullptr : "different_currency";
}

// The fields of the second group.
struct second_group {
    int price_list = 0, due_date = 0, ack = 0, smt_disc = 0, smt_days = 0, consol = 0, warehouse = 0, quote = 0;
    int comment_only = 0, produce_invs = 0, direct_debit = 0, language = 0, delmeth = 0, carrier = 0;
    int release = 0, tran[3] = {0, 0, 0};
    int vat_register = 0, order_type = 0, channel = 0, calc_date = 0, smt_category = 0, price_date = 0;
    int planning_level = 0;
    aus_tax_field_numbers tax;  // the supplementary tax fields (project DA0418)
    int last = 0;
};

second_group bind_second(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    second_group g;
    int n = 0;
    auto field = [&](const char* name, const field_ref& value, const char* format, bool when) {
        if (!when) return 0;
        ++n;
        fm_field_exists(n, name, 0, value, format, "header_details");
        return n;
    };
    const int mode = r.s.kind.mode;
    g.price_date = field("price_date", h.price_date, "", r.s.tax_library);
    field("territory", h.territory, "", true);
    field("ind_class", h.industry_class, "", true);
    field("grid", h.grid_code, "", true);
    g.price_list = field("price_list", h.price_list, "", true);
    g.vat_register = field("vat_register", o.x.vat_register, "", using_project("DA0370", 0) != 0);
    g.due_date = field("due_date", h.due_date, "", (mode & (OPMODE_SALES_ORDER | OPMODE_QUOTATION)) != 0);
    g.ack = field("print_ack", o.ack, "", h.status[0] < '6');
    g.smt_category = field("smt_category", o.smt_category, "", r.s.smt_disc && r.s.intphase);
    g.smt_disc = field("smt_disc", o.smt_disc, "", r.s.smt_disc && !r.s.intphase);
    g.smt_days = field("smt_days", o.smt_days, "", r.s.smt_disc && !r.s.intphase);
    g.consol = field("consol_flag", h.consol_flag, "", r.s.consolidate);
    g.tran[0] = field("tran_code1", h.tran_code1, "", true);
    g.tran[1] = field("tran_code2", h.tran_code2, "", true);
    g.tran[2] = field("tran_code3", h.tran_code3, "", true);
    g.warehouse = field("warehouse", h.warehouse, "", r.s.same_warehouse && syskey_yes("OPCUSTWH", "00"));
    g.quote = field("quote", h.quote, "", (mode & OPMODE_QUOTATION) != 0);
    g.comment_only = field("comment_only", h.comment_only, "", true);
    g.produce_invs = field("produce_invs", h.produce_invs, "", true);
    g.direct_debit = field("direct_debit", h.direct_debit, "", true);
    g.language = field("language", h.language, narr_code_fmt("001"), true);
    g.delmeth = field("delmeth", h.delivery_method, narr_code_fmt("002"), true);
    g.carrier = field("carrier", h.carrier, narr_code_fmt("003"), true);
    g.release = field("partial_rel_flag", o.x.partial_release, "", using_op_partrel() && (mode & OPMODE_ORDER_ENTRY));
    if (using_project("DA0418", 0)) g.tax = aus_tax_fields("header_details", &h, &n);
    o.ship.form[0] = '\0';
    std::snprintf(o.ship.form, sizeof o.ship.form, "header_details");
    n = ship_fields(&o.ship, n);
    g.order_type = field("order_type", o.x.order_type, "", using_project("DA0476", 0) || using_project("DA0263", 0));
    g.channel = field("channel_number", o.x.channel_number, "", using_project("DA0476", 0) != 0);
    g.calc_date = field("calc_date", o.x.calc_date, "",
                        using_project("DA0740", 0) && (mode & OPMODE_PICK_CONFIRM));
    g.planning_level = field("planning_level", o.x.planning_level, "", opord_tplan_used() && (mode & OPMODE_ORDER_ENTRY));
    g.last = n;
    return g;
}

// The settlement discount of the order in the interface phase: the
// category's steps entered on the settlement form and written into the
// header. false when the category is unknown or the clerk left the form.
bool settlement_entry(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    setdisc_terms terms{};
    setdisc_from_order(&h, &terms, opord_text(h.customer, 8), r.h.customer, r.settlement, r.formats.currency_dp,
                       h.net_total);
    if (!setdisc_entry("OP", &terms, o.smt_category)) return false;
    setdisc_to_order(&h, &terms);
    return true;
}

// The tax geography of the order with the sales-tax library: a new order
// takes the address the library works from, and the ship-to and
// acceptance addresses must pass the library. false when the clerk left
// them.
bool tax_address(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    if (o.amend == 0) {
        oi_address_block block{};
        oi_order_address(&block);
        char* lines[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
        for (int i = 0; i < 5; ++i) std::snprintf(lines[i], 34, "%.32s", block.lines[i]);
    }
    const int accepted = order_addr_tax(&h, &o.x, r.h.customer, -1);
    useform("header_details");
    return accepted != 0;
}

// Calls a transport planning step; without the planning calls the step
// cannot be made: "tplan_not_available", false.
template <class Call>
bool tplan_step(Call call) {
    const opord_tplan_services* t = opord_tplan();
    if (!t) {
        fpopmsg("tplan_not_available");
        return false;
    }
    return call(*t) != 0;
}

// The transport planning level of the order: '0' (the order planned as a
// whole), '1' (its lines) or '2' (not planned); '0' not where the ship
// date rules the lines. A changed level of an existing order replans it.
// The field to go back to, or 0.
int check_planning_level(opord_run& r, const second_group& g) {
    if (!g.planning_level) return 0;
    opord_order& o = r.o;
    const char level = o.x.planning_level[0];
    if (level != '0' && level != '1' && level != '2') {
        fpopmsg("invalid_planning_level", opord_text(o.x.planning_level, 1));
        return g.planning_level;
    }
    if (level == '0' && syskey_yes("OPSHIPDATE", "00")) {
        fpopmsg("invalid_plan_level_sd");
        return g.planning_level;
    }
    if (o.amend && level != o.level_at_arrival) {
        if (!tplan_step([&](const opord_tplan_services& t) { return t.order_update ? t.order_update(&o.header, &o.x, o.level_at_arrival) : 0; }))
            return g.planning_level;
        char& state = o.x.planning_status[0];
        state = (state == '\0' || state == ' ') ? '0' : state != '0' ? '3' : state;
        o.x.planning_status[1] = '\0';
    }
    return 0;
}

// The VAT register of the order (project DA0370): one of the registers
// an order may name; a purchase or cash register only for a customer whose
// own register is a normal one. The field to go back to, or 0.
int check_vat_register(const opord_run& r, const second_group& g) {
    if (!using_project("DA0370", 0)) return 0;
    const std::string code = opord_text(r.o.x.vat_register, 3);
    if (code.empty()) return 0;
    ceregs_row record{};
    if (!vatreg_allowed(code.c_str(), &record, -1, "NCP")) {
        fpopmsg("invalid_vat_reg", code);
        return g.vat_register ? g.vat_register : 1;
    }
    if (record.type[0] == 'P' || record.type[0] == 'C') {
        const std::string normal = opord_text(r.o.customer_x.vat_register, 3);
        ceregs_row normal_record{};
        if (!vatreg_allowed(normal.c_str(), &normal_record, 0, "N")) {
            fpopmsg("invalid_normal_reg", normal);
            return g.vat_register ? g.vat_register : 1;
        }
    }
    return 0;
}

// The order type (projects DA0263 and DA0476) and channel (DA0476): the
// type a narrative code of type "064" (mandatory with DA0263); on an
// existing order a changed type or channel is kept only when the clerk
// accepts the change, else both are put back. The field to go back to,
// or 0.
int check_order_type(opord_run& r, const second_group& g) {
    opord_order& o = r.o;
    const bool da0263 = using_project("DA0263", 0) != 0;
    const bool da0476 = using_project("DA0476", 0) != 0;
    if (!da0263 && !da0476) return 0;
    const std::string type = opord_text(o.x.order_type, 10);
    if ((da0263 || !type.empty()) && !narr_code_check("064", type.c_str(), 0, 0)) {
        fpopmsg("invalid_ordertype", type);
        return g.order_type ? g.order_type : 1;
    }
    if (!da0476 || o.amend == 0) return 0;
    const std::string channel = opord_text(o.x.channel_number, 10);
    if (type == o.type_at_arrival && channel == o.channel_at_arrival) return 0;
    if (opord_accept_changes()) {
        std::snprintf(o.type_at_arrival, sizeof o.type_at_arrival, "%s", type.c_str());
        std::snprintf(o.channel_at_arrival, sizeof o.channel_at_arrival, "%s", channel.c_str());
        o.order_type_changed = true;
        return 0;
    }
    std::snprintf(o.x.order_type, sizeof o.x.order_type, "%s", o.type_at_arrival);
    std::snprintf(o.x.channel_number, sizeof o.x.channel_number, "%s", o.channel_at_arrival);
    return g.order_type ? g.order_type : 1;
}

// The checks of F9 on the second group; the field to go back to (after
// the pop-up), or 0 when every check passed.
int check_second(opord_run& r, const second_group& g) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const int mode = r.s.kind.mode;
    int failing = 0;
    char modes[5];
    oi_tran_code_keys(modes);
    if (!oi_check_tran_code(&h, nullptr, g.tran, &failing, r.s.tran_code_check, modes)) return failing ? failing : 1;
    if (g.warehouse && *opord_text(h.warehouse, 2)) {
        stkwh_row wh{};
        char key[8];
        std::snprintf(key, sizeof key, "%-2.2s", h.warehouse);
        if (ARead(r.h.warehouse, DBI_EQUAL, key, 1, 0, &wh, sizeof wh) < 0) {
            fpopmsg("bad_wh", opord_text(h.warehouse, 2));
            return g.warehouse;
        }
    }
    if (g.release) {
        const char f = upper(o.x.partial_release[0]);
        o.x.partial_release[0] = f;
        const bool da0683 = using_project("DA0683", 0);
        if (f != 'Y' && f != 'N' && !(da0683 && f == 'D')) {
            fpopmsg(da0683 ? "bad_part_rel_flag2" : "bad_part_rel_flag");
            return g.release;
        }
    }
    const std::string due = opord_text(h.due_date, 8);
    if (!due.empty() && datchk(due) < r.s.today) {
        fpopmsg("date_invalid", due);
        return g.due_date ? g.due_date : 1;
    }
    if (g.calc_date && !*opord_text(o.x.calc_date, 8)) {
        fpopmsg("bad_calc_date");
        return g.calc_date;
    }
    if (r.s.smt_disc && !r.s.intphase) {
        char* end = nullptr;
        const std::string disc = opord_text(o.smt_disc, 20);
        std::strtod(disc.c_str(), &end);
        const char* point = std::strchr(disc.c_str(), '.');
        if (!disc.empty() && (*end != '\0' || (point && std::strlen(point + 1) > 5))) {
            fpopmsg("discount_invalid", disc);
            return g.smt_disc;
        }
        const std::string days = opord_text(o.smt_days, 10);
        const long d = std::strtol(days.c_str(), &end, 10);
        if (!days.empty() && (*end != '\0' || d < 0)) {
            fpopmsg("days_invalid", days);
            return g.smt_days;
        }
    }
    if (const char* refusal = check_price_list(r)) {
        fpopmsg(refusal, opord_text(h.price_list, 3));
        return g.price_list ? g.price_list : 1;
    }
    if (r.s.consolidate && h.consol_flag[0] != 'O' && h.consol_flag[0] != ' ' && h.consol_flag[0] != '\0') {
        fpopmsg("invalid_cons_flag", h.consol_flag);
        return g.consol ? g.consol : 1;
    }
    if (h.status[0] < '6' && o.ack[0] != 'y' && o.ack[0] != 'n') {
        fpopmsg("ack_invalid", o.ack);
        return g.ack ? g.ack : 1;
    }
    if ((mode & OPMODE_QUOTATION) && h.quote[0] != 'Q' && h.quote[0] != 'P') {
        fpopmsg("invalid_quote", h.quote);
        return g.quote ? g.quote : 1;
    }
    auto yn = [](const char* f) { return f[0] == 'N' || f[0] == 'Y'; };
    if (!yn(h.comment_only)) {
        fpopmsg("inval_comonly", h.comment_only);
        return g.comment_only ? g.comment_only : 1;
    }
    if (!yn(h.produce_invs)) {
        fpopmsg("inval_prod_invs", h.produce_invs);
        return g.produce_invs ? g.produce_invs : 1;
    }
    if (h.direct_debit[0] != ' ' && h.direct_debit[0] != '\0' && h.direct_debit[0] != 'D') {
        fpopmsg("inval_direct_deb", h.direct_debit);
        return g.direct_debit ? g.direct_debit : 1;
    }
    const struct {
        const char* type;
        const char* code;
        int field;
    } codes[] = {{"001", h.language, g.language}, {"002", h.delivery_method, g.delmeth}, {"003", h.carrier, g.carrier}};
    for (const auto& c : codes)
        if (!narr_code_check(c.type, c.code, -1, -1)) return c.field ? c.field : 1;
    if (using_project("DA0418", 0)) {
        int back = 0;
        if (!aus_tax_validate(&h, &back, g.tax.tax_type, g.tax.sale_type, g.tax.registration)) return back ? back : 1;
    }
    if (!ship_validate(&o.ship)) return o.ship.failed_field ? o.ship.failed_field : 1;
    op_put_delivery_details(&h, &o.ship);
    if (const int f = check_vat_register(r, g)) return f;
    if (const int f = check_order_type(r, g)) return f;
    if (const int f = check_planning_level(r, g)) return f;
    return 0;
}

// Puts the prompts of the second group.
void second_prompts(const opord_run& r) {
    const ophead_row& h = r.o.header;
    const char* currency = opord_text(r.o.currency.code, 3);
    putfield("header_details", "currency_code", currency);
    putfield("header_details", "currency_desc", *currency ? currency : fmsg("local_currency"));
    for (const char* p : {"territory", "ind_class", "price_list", "region", "language", "delmeth", "carrier"})
        putfield("header_details", std::string(p) + "_prompt", fmsg(p));
    for (int i = 1; i <= 3; ++i)
        putfield("header_details", "tran_code" + std::to_string(i) + "_prompt", fmsg("header_tran_" + std::to_string(i)));
    if (r.s.consolidate) putfield("header_details", "consol_flag_msg", fmsg("consol_flag"));
    if (h.status[0] < '6') putfield("header_details", "print_ack_prompt", fmsg("print_ack"));
    putfield("header_details", "due_date_prompt", fmsg((r.s.kind.mode & OPMODE_QUOTATION) ? "valid_until" : "due_date"));
    if (r.s.kind.mode & OPMODE_QUOTATION) putfield("header_details", "quote_prompt", fmsg("quote_message"));
}

// Sets up the second group for this pass: delivery details, defaults of a
// new order, acknowledgement and settlement texts.
void second_setup(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    o.ship = ship_details{};
    std::snprintf(o.ship.form, sizeof o.ship.form, "header_details");
    o.ship.use_date_vehicle = (r.s.kind.mode & OPMODE_PICK_CONFIRM) ? -1 : 0;
    // Pick confirmation holds ship notes ('H'): such an order comes back.
    o.ship.accept_h = (r.s.kind.mode & OPMODE_PICK_CONFIRM) ? 1 : 0;
    op_get_delivery_details(&o.ship, &h, &o.x);
    if (o.amend == 0) ship_defaults(&o.ship);
    ship_show_descs(&o.ship);
    if (o.amend == 0) {
        char init[16] = "";
        char* codes[3] = {h.tran_code1, h.tran_code2, h.tran_code3};
        const char* names[3] = {"tran_code1", "tran_code2", "tran_code3"};
        for (int i = 0; i < 3; ++i)
            if (!*opord_text(codes[i], 10)) {
                init[0] = '\0';
                getinitval(names[i], init);
                std::snprintf(codes[i], 11, "%s", init);
            }
        init[0] = '\0';
        getinitval("quote", init);
        std::snprintf(h.quote, sizeof h.quote, "%.1s", init);
        init[0] = '\0';
        getinitval("print_ack", init);
        std::snprintf(o.ack, sizeof o.ack, "%.1s", init[0] ? init : "y");
        if ((r.s.kind.mode & OPMODE_QUOTATION)) std::snprintf(h.due_date, sizeof h.due_date, "%s",
                                                             datconv(r.s.today + r.s.quote_days).c_str());
        if (using_project("DA0263", 0) && !*opord_text(o.x.order_type, 10))
            std::snprintf(o.x.order_type, sizeof o.x.order_type, "%.11s", syskey_get("OPORDTYP", "00"));
        if (h.comment_only[0] == ' ' || !h.comment_only[0]) std::snprintf(h.comment_only, sizeof h.comment_only, "N");
        if (h.produce_invs[0] == ' ' || !h.produce_invs[0]) std::snprintf(h.produce_invs, sizeof h.produce_invs, "Y");
    } else {
        std::snprintf(o.ack, sizeof o.ack, "%s", h.acknowledgement[0] == '\0' ? "y" : "n");
    }
    std::snprintf(o.smt_category, sizeof o.smt_category, "%s", opord_text(h.settle_category, 2));
    std::snprintf(o.smt_disc, sizeof o.smt_disc, "%-20.5f", h.settlement_percent);
    std::snprintf(o.smt_days, sizeof o.smt_days, "%10d", h.settlement_days);
}

// After F9: the settlement values and acknowledgement into the header.
void second_store(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    if (r.s.smt_disc && !r.s.intphase) {
        h.settlement_percent = std::atof(o.smt_disc);
        h.settlement_days = std::atoi(o.smt_days);
    }
    if (h.status[0] < '6') std::snprintf(h.acknowledgement, sizeof h.acknowledgement, "%s", o.ack[0] == 'y' ? "" : "N");
}

// Reads a customer with its extension columns (no lock); blank rows when
// the account is not on file.
void read_customer_with_columns(const opord_run& r, const char* account, slcust_row& row, slcust_x& x) {
    constexpr int CUSTOMER_FILE = 18;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (!FileReadx(CUSTOMER_FILE, 1, r.h.customer, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) {
        row = slcust_row{};
        x = slcust_x{};
    }
}

// The payment details of the order, with payment terms installed: the
// terms screen runs for sales orders (and quotations when form "main" says
// so by the initial value of "use_pay_terms") whose statement account has
// a payment method, or which already carry one. false when the clerk left
// the terms screen without accepting them.
bool payment_details(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const int mode = r.s.kind.mode;
    if (!cm_installed() || (mode & (OPMODE_STANDARD | OPMODE_PICK_CONFIRM))) return true;
    if (mode & OPMODE_QUOTATION) {
        char use[8] = "";
        useform("main");
        getinitval("use_pay_terms", use);
        useform("header_details");
        if (use[0] != 'Y') return true;
    }
    slcust_row statement{};
    slcust_x statement_x{};
    read_customer_with_columns(r, opord_text(h.statement_account, 8), statement, statement_x);
    const bool letters = using_project("DA0417", 0) != 0;
    bool has_method = *opord_text(letters ? statement_x.payment_category : statement.pay_method, letters ? 4 : 2);
    if (!has_method && o.amend)
        has_method = *opord_text(letters ? o.x.payment_category : h.payment_method, letters ? 4 : 36);
    if (!has_method) return true;
    const std::string number = opord_text(h.order_number, 10);
    const int accepted = op_paydet_entry(number.c_str(), &h, &statement, &o.x, &statement_x);
    useform("header_details");
    read_customer_with_columns(r, opord_text(h.customer, 8), o.customer, o.customer_x);
    return accepted != 0;
}

// An existing order whose tax inputs changed on the details: its lines'
// taxes are worked out again and the order's tax totals summed anew. The
// clerk then sees the order as it now stands, before anything else is
// asked: its totals on the header and its lines on the line screen.
void legal_lines_again(opord_run& r) {
    opord_order& o = r.o;
    if (!using_legal_paper_doc() || !o.amend || !opord_legal_tax_keys_changed(o.legal, o.legal_memo)) return;
    opord_lines_legal_tax(o.header, o.legal, r.h.line, r.decimals);
    opord_legal_totals(r);
    opord_totals_recalc(r);
    opord_context_fill(r);
    opdet_show_first_page(r.context);
    useform("header_details");
}

}  // namespace

bool opord_customer_tax_operations(opord_run& r) {
    return opord_legal_customer_taxes(opord_text(r.o.header.customer, 8), r.o.legal);
}

void opord_legal_memo(opord_run& r) {
    opord_order& o = r.o;
    if (!using_legal_paper_doc() || !o.amend || o.legal_memo_taken) return;
    opord_legal_tax_keys_changed(o.legal, o.legal_memo);
    o.legal_memo_taken = true;
}

namespace {

// The details form while it is entered: which of its two groups of fields
// is up and where each puts the cursor.
struct details_form {
    opord_run& r;
    bool legal = false;
    int group = 1;
    int start = 1;
    int first_start = 1;
};

// The first group's fields bound: the delivery address and price date
// (without the sales-tax library), the postcode and the legal paper's. How
// many the form offers.
int first_group_bind(details_form& d, opord_legal_fields& lf, int& postcode, bool pick) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    ophead_row& h = o.header;
    int n = 0, offered = 0;
    char* lines[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    // With the sales-tax library the address is the library's and
    // the price date is entered with the codes of the order.
    if (!r.s.tax_library) {
        for (int i = 0; i < 5; ++i)
            if (fm_field_exists(++n, "address", i + 1, field_ref(lines[i], 34), "S32", "header_details")) ++offered;
        if (fm_field_exists(++n, "price_date", 0, h.price_date, "", "header_details")) ++offered;
    }
    auto field = [&](const char* name, const field_ref& value) {
        if (!fm_field_exists(++n, name, 0, value, "", "header_details")) return 0;
        ++offered;
        return n;
    };
    if (using_project("DA0820", 0) && !pick) postcode = field("postcode", o.x.postcode);
    if (d.legal) {
        lf.icms_on_ipi = field("icms_on_ipi", o.legal.icms_on_ipi);
        lf.state = field("del_state", o.legal.del_state);
        lf.full_posting = field("full_posting", o.legal.full_posting);
        lf.fixed_asset = field("fixed_asset_sale", o.legal.fixed_asset_sale);
    }
    return offered;
}

// The first group: the clerk's key on it. The form's next step when it is
// left, or none when it is offered again (or the second group is next).
std::optional<opord_next> first_group(details_form& d) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    ophead_row& h = o.header;
    if (r.s.tax_library && !o.details_seen && !tax_address(r)) {
        closform("header_details");
        useform("main");
        return opord_next::header;
    }
    const bool pick = r.s.kind.mode & OPMODE_PICK_CONFIRM;
    opord_legal_fields lf;
    int postcode = 0;
    const int offered = first_group_bind(d, lf, postcode, pick);
    const bool texts = using_project("DA0720", 0) != 0;
    keys_allow_only({1, 9});
    if (!pick) keys_allow_more({14});
    if (texts) keys_allow_more({12});
    if (d.legal) keys_allow_more({2});
    fkeys(fmsg(pick ? "list_19" : "list_19_14") + (texts ? "  " + fmsg("f12_Notes") : std::string()) +
          (d.legal ? std::string("  ") + fnkey_prompt({"2"}) : std::string()));
    keys_apply();
    int k;
    if (offered) {
        k = newget(d.first_start, 0);
        d.first_start = 1;
    } else if (!o.details_seen) {
        k = getkey();
        if (k != 1) k = 9;
    } else {
        k = 1;
    }
    o.details_seen = true;
    if (k == 12 && texts) {
        xtext_maintenance(5, opord_text(h.order_number, 10), 0);
        useform("header_details");
        return std::nullopt;
    }
    if (k == 14 && !pick) {
        opord_ec_head(r, 0);
        return std::nullopt;
    }
    if (k == 2 && d.legal) {
        if (lf.state && fieldnum == lf.state) {
            opord_legal_state_browse(o.legal);
            useform("header_details");
        }
        d.first_start = fieldnum;
        return std::nullopt;
    }
    if (k == 1) {
        if (o.amend == 0) opord_ec_delete(r);
        closform("header_details");
        useform("main");
        fkeys(fmsg(o.amend ? "list_3" : (r.s.kind.mode & OPMODE_SALES_ORDER) ? "list_2" : "list_20"));
        return opord_next::header;
    }
    if (k != 9 && k != 0) return std::nullopt;
    if (postcode && !*opord_text(o.x.postcode, 32) && !oi_check_postcode()) {
        d.first_start = postcode;
        return std::nullopt;
    }
    if (!r.s.tax_library && !*opord_text(h.price_date, 8)) {
        fpopmsg("price_date_blank");
        d.first_start = 6;
        return std::nullopt;
    }
    if (d.legal) {
        if (const int back = opord_legal_first_check(opord_text(h.customer, 8), o.legal, lf)) {
            d.first_start = back;
            return std::nullopt;
        }
    }
    opord_ec_head(r, 1);
    d.group = 2;
    d.start = 1;
    return std::nullopt;
}

// F2 on the second group: the browse of the field the cursor is on.
void second_group_browse(details_form& d, const second_group& g) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    ophead_row& h = o.header;
    if (g.smt_category && fieldnum == g.smt_category) {
        char code[4];
        std::snprintf(code, sizeof code, "%s", o.smt_category);
        if (setdisc_cat_browse(code, r.settlement)) std::snprintf(o.smt_category, sizeof o.smt_category, "%.2s", code);
        d.start = fieldnum;
        return;
    }
    if (fieldnum == g.price_list) {
        char row[PRICE_LIST_ROW] = {};
        std::snprintf(row, sizeof row, "%-3.3s%30s", h.price_list, "");
        if (price_browse(r.h.price_list, row, 0)) std::snprintf(h.price_list, sizeof h.price_list, "%.3s", row);
    } else if (fieldnum == g.language || fieldnum == g.delmeth || fieldnum == g.carrier) {
        const char* type = fieldnum == g.language ? "001" : fieldnum == g.delmeth ? "002" : "003";
        char* code = fieldnum == g.language ? h.language : fieldnum == g.delmeth ? h.delivery_method : h.carrier;
        char description[64] = "";
        narr_code_browse(type, code, description);
    } else if (g.vat_register && fieldnum == g.vat_register) {
        vatreg_browse(o.x.vat_register, "");
    } else if (g.order_type && fieldnum == g.order_type) {
        char description[64] = "";
        narr_code_browse("064", o.x.order_type, description);
    } else if (fieldnum == g.tran[0] || fieldnum == g.tran[1] || fieldnum == g.tran[2]) {
        char modes[5];
        oi_tran_code_keys(modes);
        oi_tran_code_prompt(&h, nullptr, g.tran[0], g.tran[1], fieldnum, r.s.tran_code_check, modes);
    } else {
        ship_field_desc(&o.ship, fieldnum, -1);
    }
}

// The second group accepted: its checks, the settlement discount, its
// fields stored, the payment details, the planning of the order and the
// partial release of its lines. True when the order is to be saved.
bool second_group_accept(details_form& d, const second_group& g, bool settlement) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    ophead_row& h = o.header;
    if (const int f = check_second(r, g)) {
        d.start = f;
        return false;
    }
    if (settlement && !settlement_entry(r)) {
        d.start = g.smt_category ? g.smt_category : 1;
        return false;
    }
    second_store(r);
    if (!payment_details(r)) return false;
    if (g.planning_level && o.x.planning_level[0] == '0' &&
        (o.x.planning_status[0] == '\0' || o.x.planning_status[0] == ' ')) {
        std::snprintf(o.x.planning_status, sizeof o.x.planning_status, " ");
        const std::string customer = opord_text(h.customer, 8);
        const std::string number = opord_text(h.order_number, 10);
        const bool planned = tplan_step([&](const opord_tplan_services& t) {
            return t.line_entry ? t.line_entry(customer.c_str(), number.c_str()) : 0;
        });
        useform("header_details");
        if (!planned) {
            d.start = g.planning_level;
            return false;
        }
    }
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", opord_text(o.number, 10));
    legal_lines_again(r);
    if (o.amend && o.release_at_arrival == 'Y' && (o.x.partial_release[0] == 'N' || o.x.partial_release[0] == 'D')) {
        if (!confirm(fmsg(o.x.partial_release[0] == 'N' ? "part_rel_change" : "part_rel_changeD"))) {
            o.x.partial_release[0] = 'Y';
            return false;
        }
        opord_lines_release_flag(r.h.line, opord_text(h.order_number, 10), o.x.partial_release[0]);
    }
    return true;
}

// The second group: the clerk's key on it. The form's next step, or none
// when it is offered again (or the first group is next).
std::optional<opord_next> second_group_step(details_form& d) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    ophead_row& h = o.header;
    second_prompts(r);
    const second_group g = bind_second(r);
    const bool settlement = r.s.intphase && r.s.smt_disc;
    const bool plan_screen = g.planning_level && o.x.planning_level[0] == '0' && o.x.planning_status[0] >= '0';
    keys_allow_only({1, 2, 9});
    if (plan_screen) keys_allow_more({12});
    if (settlement) {
        keys_allow_more({3});
        fkeys(fnkey_prompt({"1", "2", "f3_disc", "9"}));
    } else {
        fkeys(fmsg("list_129") + (plan_screen ? "  " + fmsg("f12_plan") : std::string()));
    }
    keys_apply();
    const int k = newget(d.start, 0);
    d.start = 1;
    if (k == 1) {
        d.group = 1;
        return std::nullopt;
    }
    if (k == 12 && plan_screen) {
        const std::string number = opord_text(h.order_number, 10);
        tplan_step([&](const opord_tplan_services& t) {
            return t.details_screen ? t.details_screen(number.c_str(), &o.x) : 0;
        });
        useform("header_details");
        d.start = fieldnum;
        return std::nullopt;
    }
    if (k == 3 && settlement) {
        // The settlement discount is entered and the clerk stays here.
        if (!settlement_entry(r)) d.start = g.smt_category ? g.smt_category : 1;
        else d.start = fieldnum;
        return std::nullopt;
    }
    if (k == 2) {
        second_group_browse(d, g);
        d.start = fieldnum;
        return std::nullopt;
    }
    if (k != 9 && k != 0) return std::nullopt;
    if (!second_group_accept(d, g, settlement)) return std::nullopt;
    return opord_next::save;
}

}  // namespace

opord_next opord_details_form(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    openform("header_details");
    useform("header_details");
    putfield("header_details", "order_number", opord_text(h.order_number, 10));
    o.details_seen = false;
    second_setup(r);
    details_form d{.r = r};
    d.legal = using_legal_paper_doc() != 0;
    if (d.legal) {
        opord_legal_prompts("header_details", o.legal, !o.amend);
        opord_legal_memo(r);
    }
    for (;;) {
        useform("header_details");
        const std::optional<opord_next> next = d.group == 1 ? first_group(d) : second_group_step(d);
        if (next) return *next;
    }
}

bool opord_accept_changes() {
    fkeys("");
    keys_allow_only({1, 9});
    keys_apply();
    poplist({fmsg("accept_changes")});
    return gotkey == 9;
}

int opord_lines_release_flag(int line_handle, const char* order_number, char flag) {
    int after = 0;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(line_handle, order_number, after, line, x)) {
        after = opdet_line_number(line);
        if (!opdet_read(line_handle, order_number, after, 1, line, x)) break;
        x.partial_release[0] = flag;
        x.partial_release[1] = '\0';
        if (!opdet_rewrite(line_handle, line, x)) {
            fpopmsg("write_failed", order_number, errcode);
            dbi_unlock(line_handle, 0);
            return 0;
        }
        dbi_unlock(line_handle, 0);
    }
    return -1;
}

int opord_lines_legal_tax(const ophead_row& header, opheadl_row& legal_header, int line_handle,
                          const decimals_block& decimals) {
    const std::string number = opord_text(header.order_number, 10);
    int after = 0;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(line_handle, number.c_str(), after, line, x)) {
        after = opdet_line_number(line);
        if (!opdet_read(line_handle, number.c_str(), after, 1, line, x)) return 0;
        opdetl_row legal{};
        char key[OPDET_KEY_SIZE];
        order_line_key(key, number.c_str(), after);
        if (!lp_record_read(1, 1, key, 1, &legal, 9)) {
            dbi_unlock(line_handle, 0);
            return 0;
        }
        // Only the check of the tax comment counts here: the comment keys it
        // would store are put back as they were.
        const opdetl_row before = legal;
        const int comment_ok = opdet_tax_comment(legal_header, legal);
        legal = before;
        if (!comment_ok) {
            dbi_unlock(line_handle, 0);
            lp_record_unlock(1, 9);
            return 0;
        }
        const char status = header.status[0];
        const char line_state = line.line_state[0];
        if (status == '1' || status > 'P' || line_state == 'B')
            legal_header.qty_basis = lp_type_quote(legal_header.qty_basis);
        else if (line_state == ' ' || line_state == '\0')
            legal_header.qty_basis = lp_type_order(legal_header.qty_basis);
        else
            legal_header.qty_basis = lp_type_invoice(legal_header.qty_basis);
        line_vat_calc(line.net_value, &line, decimals.currency_dp, &legal, &legal_header, &x);
        const bool written = ARewrite(line_handle, &line, sizeof line, 0) >= 0;
        lp_record_write(5, 1, &legal, 9);
        dbi_unlock(line_handle, 0);
        lp_record_unlock(1, 9);
        if (!written) {
            fpopmsg("write_failed", number, errcode);
            return 0;
        }
    }
    return -1;
}
