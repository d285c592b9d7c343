// The order header form "main": the defaults of a new order, the fields,
// the checks of F9, the customer's defaults and the first status of the
// order.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/settlement_terms/settlement_terms.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/orders/credit_check/credit_check.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/transaction_types/trans_ini.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/address_postcode.h"
#include "records/services/using.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_caches.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/common_browses.h"
#include "tables/settlement_terms.h"
#include "tables/stock.h"

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

void set_text(char* field, size_t size, const char* value) { std::snprintf(field, size, "%s", value); }
template <size_t N>
void set_text(char (&field)[N], const char* value) {
    set_text(field, N, value);
}

// Reads a customer row by account (no lock), with its extension columns
// when x is given. True when found.
bool read_customer(const opord_run& r, const char* account, slcust_row& row, slcust_x* x = nullptr) {
    constexpr int CUSTOMER_FILE = 18;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    row = slcust_row{};
    if (!x) return ARead(r.h.customer, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    *x = slcust_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    return FileReadx(CUSTOMER_FILE, 1, r.h.customer, 'D', 1, key, 0, &row, x, 0, sizeof row, sizeof *x) != 0;
}

// The customer's defaults held in its extension columns, each under the
// switch that brings the column into the order.
void copy_customer_columns(opord_order& o, const slcust_row& c, const slcust_x& cx) {
    ophead_x& x = o.x;
    if (using_project("DA0820", 0)) set_text(x.postcode, opord_text(c.postcode, 32));
    if (using_project("DA0417", 0)) set_text(x.payment_category, opord_text(cx.payment_category, 4));
    if (using_project("DA0370", 0)) set_text(x.vat_register, opord_text(cx.vat_register, 3));
    if (using_legal_paper_india()) {
        set_text(x.excise_type, opord_text(cx.excise_type, 10));
        set_text(x.use_type, opord_text(cx.use_type, 10));
    }
    if (using_project("DA0476", 0)) set_text(x.channel_number, opord_text(cx.channel_number, 11));
}

// True when the order carries a transaction type: the interface phase
// and a sales order, standard order or quotation.
bool transaction_type_used(const opord_run& r) {
    return r.s.intphase && !(r.s.kind.mode & OPMODE_PICK_CONFIRM);
}

// The defaults of a new order.
void new_order_defaults(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    char number[11];
    set_text(number, o.number);
    h = ophead_row{};
    o.x = ophead_x{};
    o.legal = opheadl_row{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    gettime();
    set_text(h.date_entered, sysdate);
    set_text(h.date_received, sysdate);
    set_text(h.date_required, syskey_yes("OPBLKREQDT", "00") ? "" : sysdate);
    set_text(h.price_date, sysdate);
    for (char* f : {h.date_promised, h.date_despatched, h.due_date, h.invoice_date, h.invoice_account,
                    h.statement_account, h.group_reference, h.cust_alpha})
        std::snprintf(f, 9, "        ");
    std::memset(h.reserved_354, ' ', sizeof h.reserved_354);
    set_text(h.vehicle_reference, "          ");
    set_text(h.customer_order, "                    ");
    set_text(h.warehouse, "  ");
    char init[32] = "";
    getinitval("customer_number", init);
    set_text(h.customer, init);
    for (char* f : {h.acknowledgement, h.reserved_366, h.reserved_368, h.direct_debit, h.comment_only,
                    h.produce_invs, h.consol_flag})
        std::snprintf(f, 2, " ");
    set_text(h.back_to_back, "N");
    init[0] = '\0';
    getinitval("hwo_make", init);
    set_text(h.hwo_make, lower(init[0]) == 'y' || lower(init[0]) == 'n' ? init : "Y");
    if (r.s.btb) {
        init[0] = '\0';
        getinitval("back_to_back", init);
        const char c = lower(init[0]);
        set_text(h.back_to_back, c == 'y' || c == 'c' || c == 'n' ? init : "N");
    }
    if (r.s.same_warehouse && !syskey_yes("OPCUSTWH", "00")) {
        init[0] = '\0';
        getinitval("warehouse", init);
        set_text(h.warehouse, init);
    }
    init[0] = '\0';
    getinitval("ship_site", init);
    set_text(h.ship_site, init);
    if (transaction_type_used(r)) {
        init[0] = '\0';
        getinitval("short_name", init);
        set_text(h.transaction_type, init);
    }
    h.status[0] = '\0';
    h.hold[0] = ' ';
    op_show_page_count("main", 1, 1);
}

// Copies the text of a customer column into the header column it fills,
// cut to the header's width.
template <size_t N, size_t M>
void take(char (&to)[N], const char (&from)[M]) {
    std::snprintf(to, N, "%.*s", static_cast<int>(M - 1), from);
}

// The settlement terms a customer brings. In the interface phase they are
// the steps of the customer's settlement category (none when the category
// is not on file); otherwise the company's default rate and days, or those
// of the system key kept for the customer's category when there is one.
void copy_customer_settlement(opord_run& r, const slcust_row& c) {
    ophead_row& h = r.o.header;
    const std::string category = opord_text(c.settle_category, 2);
    if (r.s.intphase) {
        take(h.settle_category, c.settle_category);
        cesett_row steps{};
        if (category.empty() || r.settlement < 0 || !setdisc_cat_read(category.c_str(), r.settlement, &steps))
            steps = cesett_row{};
        h.settlement_percent = steps.rate1;
        h.settlement_days = steps.days1;
        h.settle_percent1 = steps.rate2;
        h.settle_percent2 = steps.rate3;
        h.settle_percent3 = steps.rate4;
        h.settle_days1 = steps.days2;
        h.settle_days2 = steps.days3;
        h.settle_days3 = steps.days4;
        return;
    }
    h.settlement_percent = r.s.smt_percent;
    h.settlement_days = r.s.smt_days;
    char value[32] = "";
    if (!r.s.smt_disc || category.empty() || !syskey_copy(("OPSMTPC" + category).c_str(), value)) return;
    const std::string terms = value;
    h.settlement_percent = std::atof(terms.substr(0, 5).c_str());
    h.settlement_days = terms.size() > 6 ? std::atoi(terms.substr(6, 2).c_str()) : 0;
}

// The customer's defaults copied into the header (in memory).
void copy_customer_defaults(opord_run& r, const slcust_row& c, const slcust_x& cx, bool customer_changed) {
    ophead_row& h = r.o.header;
    opord_exchange_rate(r, c.currency);
    copy_customer_columns(r.o, c, cx);
    const char* lines[5] = {c.address1, c.address2, c.address3, c.address4, c.postcode};
    char* target[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    for (int i = 0; i < 5; ++i) std::snprintf(target[i], 34, "%.32s", lines[i]);
    if (!*opord_text(h.cust_alpha, 8) || customer_changed) set_text(h.cust_alpha, c.alpha);
    take(h.territory, c.territory);
    take(h.industry_class, c.industry_class);
    take(h.grid_code, c.grid_code);
    take(h.language, c.language);
    take(h.delivery_method, c.delivery_method);
    take(h.carrier, c.carrier);
    take(h.payer_reference, c.payer_reference);
    take(h.payer_response, c.payer_response);
    // The ship-note flag is always one of its letters: a customer without
    // one leaves the order's own (on a new order, the details form's).
    if (*opord_text(c.ship_note_flag, 1)) take(h.ship_note_flag, c.ship_note_flag);
    take(h.delivery_reason, c.delivery_reason);
    take(h.shipper1, c.shipper1);
    take(h.shipper2, c.shipper2);
    take(h.shipper3, c.shipper3);
    // A blank invoice account stands for the customer, a blank statement
    // account for the invoice account (filled in by the checks of F9).
    std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", c.invoice_account);
    std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", c.statement_account);
    std::snprintf(h.group_reference, sizeof h.group_reference, "%-8.8s", c.group_reference);
    take(h.discount_code, c.discount_code);
    take(h.cust_code2, c.cust_code2);
    // With payment categories the customer's payment code travels in the
    // header extension instead.
    if (!using_project("DA0417", 0)) take(h.cust_code3, c.cust_code3);
    take(h.customer_code, c.vat_type);
    take(h.price_list, c.price_list);
    char modes[5];
    oi_tran_code_keys(modes);
    oi_default_tran_codes(h, nullptr, c, "header_details", modes);
    // The header then offers the warehouse on the details form, the
    // customer's own to start with.
    if (r.s.same_warehouse && syskey_yes("OPCUSTWH", "00")) take(h.warehouse, c.warehouse);
    // The four flags in upper case. Blank is a value of the direct debit
    // and consolidation flags (neither); the comment-only and
    // produce-invoices flags are 'Y' or 'N', and a customer without one
    // leaves the order's own (or, on a new order, the details form's
    // default).
    const struct {
        char* to;
        const char* from;
        bool blank_is_value;
    } flags[] = {{h.direct_debit, c.direct_debit, true},
                 {h.produce_invs, c.produce_invs, false},
                 {h.consol_flag, c.consol_flag, true},
                 {h.comment_only, c.comment_only, false}};
    for (const auto& f : flags) {
        const char flag = f.from[0] == '\0' ? ' ' : f.from[0];
        if (flag == ' ' && !f.blank_is_value) continue;
        f.to[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(flag)));
        f.to[1] = '\0';
    }
    // The customer's delivery state, where it keeps one: a customer
    // without a state leaves the order's for the clerk to confirm.
    if (using_legal_paper_doc()) {
        const std::string state = opord_text(r.o.legal.del_state, 2);
        const std::string customer_state = opord_text(c.del_state, 2);
        if (!customer_state.empty() && state != customer_state) take(r.o.legal.del_state, c.del_state);
    }
    copy_customer_settlement(r, c);
}

// A required date before today is most often a slip of the year: the
// clerk keeps it with F9 or changes it with F1. A date kept once, or the
// one the order came with, is not asked about again. true to go on.
bool keep_required_date(opord_order& o, const ophead_row& h) {
    const std::string required = opord_text(h.date_required, 8);
    const long day = datchk(required);
    if (day <= 0 || day >= today() || required == o.required_kept) return true;
    keys_allow_only({1, 9});
    keys_apply();
    poplist({fmsg("required_in_past", required), fmsg("f1_f9_required")});
    if (gotkey != 9) return false;
    std::snprintf(o.required_kept, sizeof o.required_kept, "%s", required.c_str());
    return true;
}

// The customer field's checks and defaults of F9; the field number to go
// back to with its pop-up shown, or 0.
int check_customer(opord_run& r, int customer_field) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    slcust_row customer{};
    slcust_x customer_x{};
    if (!*opord_text(h.customer, 8)) {
        fpopmsg("customer_required");
        return customer_field;
    }
    if (!read_customer(r, opord_text(h.customer, 8), customer, &customer_x)) {
        fpopmsg("cust_not_on_file", opord_text(h.customer, 8));
        return customer_field;
    }
    // Under customer authorisation a new customer takes no order until it
    // has been authorised.
    if (using_da0555() && !cust_user_authorised(opord_text(h.customer, 8))) {
        fpopmsg("not_auth_cust", opord_text(h.customer, 8));
        return customer_field;
    }
    addr_postcode_fmt(reinterpret_cast<char*>(&customer), "OP");
    const bool pick = r.s.kind.mode & OPMODE_PICK_CONFIRM;
    if (!pick) h.credit_limit = customer.credit_limit;
    o.customer_changed = o.amend != 0 && std::strcmp(opord_text(h.customer, 8), o.customer_at_arrival) != 0;
    if (o.amend == 0 || o.customer_changed) {
        copy_customer_defaults(r, customer, customer_x, o.customer_changed);
        if (using_legal_paper_doc() && !opord_customer_tax_operations(r)) return 1;
    }
    o.customer = customer;
    o.customer_x = customer_x;
    if (using_op_partrel() && (r.s.kind.mode & OPMODE_ORDER_ENTRY) && o.amend == 0) {
        set_text(o.x.partial_release, opord_text(customer_x.partial_release, 1));
        o.release_at_arrival = o.x.partial_release[0];
    }
    if (!*opord_text(h.invoice_account, 8)) std::snprintf(h.invoice_account, 9, "%s", h.customer);
    if (!*opord_text(h.statement_account, 8)) std::snprintf(h.statement_account, 9, "%s", h.invoice_account);
    if ((o.amend == 0 || o.customer_changed) && using_project("DA0720", 0) &&
        (o.customer_changed || !o.texts_copied)) {
        // Once for the order, and again for each new customer: texts the
        // clerk edited in between stay otherwise.
        const std::string number = opord_text(h.order_number, 10);
        const std::string account = opord_text(h.customer, 8);
        xtext_copy_by_type(5, number.c_str(), account.c_str());
        o.texts_copied = true;
    }
    if (o.amend == 0 || o.customer_changed) {
        // The order's EC trade details start again from the new customer
        // and the statement account it is billed through.
        opord_ec_delete(r);
        opord_ec_head(r, 1);
    }
    slcust_row other{};
    if (!read_customer(r, opord_text(h.statement_account, 8), other)) {
        fpopmsg("stat_add_not_found", opord_text(h.statement_account, 8));
        return customer_field;
    }
    if (!pick) h.credit_limit = opord_limit_in_order_currency(o, other.credit_limit, r.formats.currency_dp);
    if (!read_customer(r, opord_text(h.invoice_account, 8), other)) {
        fpopmsg("inv_add_not_found", opord_text(h.invoice_account, 8));
        return customer_field;
    }
    return 0;
}

// The back-to-back and works-order flags of F9; the field to go back to
// (its pop-up shown), or 0.
int check_flags(opord_run& r, int wo_field, int btb_field) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const char wo = lower(h.hwo_make[0]);
    const char btb = lower(h.back_to_back[0]);
    if (wo != 'y' && wo != 'n') {
        fpopmsg("wo_flag_bad");
        return wo_field;
    }
    if (r.s.btb) {
        if (btb != 'y' && btb != 'c' && btb != 'n') {
            fpopmsg("btb_flag_bad");
            return btb_field;
        }
        if (wo == 'y' && (btb == 'y' || btb == 'c')) {
            fpopmsg("wo_btb_flag_bad");
            return wo_field;
        }
    }
    if (o.amend == 0) return 0;
    const char was = lower(o.btb_at_arrival);
    const std::string number = opord_text(h.order_number, 10);
    char padded[OPHEAD_KEY_SIZE];
    std::snprintf(padded, sizeof padded, "%-10.10s", number.c_str());
    if ((was == 'c' || was == 'y') && btb == 'n') {
        if (xref_exists(r.s.order_dir, 1, padded) || b2b_link_find(number.c_str(), 1)) {
            fpopmsg("btb_swap_bad");
            return btb_field;
        }
        xref_delete(r.s.order_dir, 1, padded);
        b2b_links_delete(number.c_str(), 1);
    }
    if (was == 'n' && (btb == 'y' || btb == 'c') && optopo_order_has_b2b(number.c_str())) {
        fpopmsg("btb_swap_bad2");
        return btb_field;
    }
    if (h.status[0] == '1' && (btb == 'y' || btb == 'c')) {
        fpopmsg("btb_swap_bad3");
        return btb_field;
    }
    return 0;
}

// The first status of the order once the form is left with F9; false when
// the order could not be brought to it (a pop-up said why).
bool set_status(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const int mode = r.s.kind.mode;
    const char btb = lower(h.back_to_back[0]);
    const long required = datchk(opord_text(h.date_required, 8));
    o.forward = btb != 'y' && btb != 'c' && required > 0 && required >= r.s.forward_limit;
    if (mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) {
        h.status[0] = (mode & OPMODE_STANDARD) ? 'S' : 'Q';
        h.status[1] = '\0';
        h.picking_status[0] = '\0';
    } else if (o.amend == 0) {
        o.credit_stop = opord_credit_check(r, true);
        h.status[0] = o.forward ? '1' : o.credit_stop ? '2' : '5';
        h.status[1] = '\0';
        h.hold[0] = ' ';
        h.picking_status[0] = '\0';
    } else if (h.status[0] == '1' && !o.forward) {
        o.credit_stop = opord_credit_check(r, false);
        stock_row stock{};
        opdet_row line{};
        char key[64] = "";
        int back_order_lines = 0;
        double free_qty = 0;
        opord_formats_load(r);
        if (oi_update_order_stock(stock, line, opord_text(h.order_number, 10), key, "", r.h, &back_order_lines,
                                  &r.formats, r.stock_installed_flag, o.back_order ? -1 : 0, &free_qty, 0,
                                  nullptr) < 0)
            return false;
        const bool back = back_order_lines > 0;
        h.status[0] = back && o.credit_stop ? '3' : o.credit_stop ? '2' : back ? '4' : '5';
        if (ophead_rewrite(r.h.header, h, o.x) == 0) {
            fpopmsg("write_failed", opord_text(h.order_number, 10), errcode);
            return false;
        }
        audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
        dbi_unlock(r.h.header, 0);
        ophead_read(r.h.header, opord_text(h.order_number, 10), 1, h, o.x);
        if (errcode < 0) opord_system_error(errcode);
        audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
    } else if (o.forward && h.status[0] != '1' && h.status[0] < '6') {
        stock_row stock{};
        opdet_row line{};
        if (oi_convert_to_forward(stock, h, line, opord_text(h.order_number, 10), r.h.stock, r.h.line, r.h.header,
                                  r.stock_installed_flag, r.decimals.qty_dp, 0, nullptr, &o.legal) < 0)
            return false;
    }
    op_status_text("main", h.status, mode, h.hold);
    if (o.amend == 0) {
        const char rule = syskey_get("OPPRICEDAT", "00")[0];
        const char* from = rule == 'D'   ? h.date_despatched
                           : rule == 'E' ? h.date_entered
                           : rule == 'Q' ? h.date_required
                           : rule == 'R' ? h.date_received
                                         : nullptr;
        if (from) set_text(h.price_date, from);
    }
    return true;
}

}  // namespace

opord_next opord_header_form(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    useform("main");
    if (o.amend == 0 && !o.header_seen) {
        new_order_defaults(r);
        std::snprintf(o.customer_at_arrival, sizeof o.customer_at_arrival, "%s", "");
        o.required_kept[0] = '\0';
    } else if (o.amend != 0 && !o.header_seen) {
        std::snprintf(o.required_kept, sizeof o.required_kept, "%s", opord_text(h.date_required, 8));
        if (!h.hwo_make[0] || h.hwo_make[0] == ' ') {
            char init[8] = "";
            getinitval("hwo_make", init);
            set_text(h.hwo_make, lower(init[0]) == 'y' || lower(init[0]) == 'n' ? init : "Y");
        }
        const char c = lower(h.back_to_back[0]);
        if (c != 'y' && c != 'c' && c != 'n') set_text(h.back_to_back, "N");
        if (!r.s.btb) {
            char padded[OPHEAD_KEY_SIZE];
            std::snprintf(padded, sizeof padded, "%-10.10s", h.order_number);
            xref_delete(r.s.order_dir, 1, padded);
            b2b_links_delete(opord_text(h.order_number, 10), 1);
            set_text(h.back_to_back, "N");
        }
        o.release_at_arrival = o.x.partial_release[0];
        // What the order's lines were taxed by, before this pass changes it.
        opord_legal_memo(r);
    }
    o.btb_at_arrival = h.back_to_back[0];
    o.header_seen = true;
    putfield("main", "make_prompt",
             r.s.btb ? fmsg("wo_btb_title", opord_text(h.back_to_back, 1)) : fmsg("wo_title"));
    putfield("main", "wh_prompt", fmsg("wh_prompt", o.amend ? opord_text(h.warehouse, 2) : ""));

    const bool custwh = syskey_yes("OPCUSTWH", "00") != 0;
    const bool amend_customer = !(o.amend && rtrim(syskey_get("OPAMENDCUS", "00")) == "NO");
    int start = 1;
    for (;;) {
        useform("main");
        int n = 0, offered = 0, f_customer = 0, f_promised = 0, f_wo = 0, f_btb = 0, f_wh = 0;
        auto field = [&](const char* name, const field_ref& value, const char* format, bool when) {
            if (!when) return 0;
            ++n;
            if (fm_field_exists(n, name, 0, value, format, "main")) ++offered;
            return n;
        };
        const bool view = o.view;
        const bool pick = r.s.kind.mode & OPMODE_PICK_CONFIRM;
        const bool may_delete = !view && !pick && o.amend != 0;
        const bool may_convert = !view && !pick && o.amend == 0 && r.s.kind.mode == (OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        field("date_received", h.date_received, "", !view);
        const int f_required = field("date_required", h.date_required, "", true);
        f_promised = field("date_promised", h.date_promised, "", true);
        field("customer_order", h.customer_order, "", !view);
        f_customer = field("customer_number", h.customer, "", !view && amend_customer);
        field("ship_site", h.ship_site, "", !view);
        field("cust_alpha", h.cust_alpha, "", !view);
        f_wo = field("hwo_make", h.hwo_make, "", !view);
        f_wh = field("warehouse", h.warehouse, "", !view && r.s.same_warehouse && !custwh);
        f_btb = field("back_to_back", h.back_to_back, "", !view && r.s.btb);
        const int f_short = field("short_name", h.transaction_type, "", !view && transaction_type_used(r));

        if (view) {
            keys_allow_only({9, 1});
            fkeys(fnkey_prompt({"9", "1"}));
        } else {
            keys_allow_only({9, 1, 2});
            if (may_convert) keys_allow_more({4});
            if (may_delete) keys_allow_more({5});
            fkeys(fnkey_prompt(may_delete    ? std::initializer_list<std::string_view>{"1", "2", "5", "9"}
                               : may_convert ? std::initializer_list<std::string_view>{"1", "2", "4", "9"}
                                             : std::initializer_list<std::string_view>{"1", "2", "9"}));
        }
        keys_apply();
        const int k = offered ? newget(start, 0) : (getkey(), 9);
        start = 1;
        if (k == 1) return o.converted ? opord_next::finish : opord_next::number;
        if (k == 5 && may_delete) {
            if (opord_delete(r)) return opord_next::number;
            continue;
        }
        if (k == 4 && may_convert) {
            if (opord_convert(r) == 0) {
                o.converted = true;
                return opord_next::header;
            }
            continue;
        }
        if (k == 2 && f_short && fieldnum == f_short) {
            char chosen[4];
            set_text(chosen, opord_text(h.transaction_type, 3));
            if (trans_ini_browse(chosen)) set_text(h.transaction_type, chosen);
            useform("main");
            start = f_short;
            continue;
        }
        if (k == 2) {
            if (fieldnum == f_wh && f_wh) {
                stkwh_row wh{};
                std::snprintf(wh.warehouse, sizeof wh.warehouse, "%s", opord_text(h.warehouse, 2));
                if (wh_browse(r.h.warehouse, &wh) == 9) set_text(h.warehouse, wh.warehouse);
            } else if (f_customer) {
                int result = 0;
                oi_customer_choose(&result, &h, r.h.header, r.h.customer, &o.customer, o.amend,
                                   opord_text(h.order_number, 10), nullptr);
            }
            continue;
        }
        if (k != 9 && k != 0) continue;

        // Checks of F9.
        const std::string promised = opord_text(h.date_promised, 8);
        if (!promised.empty()) {
            const long p = datchk(promised);
            const long received = datchk(opord_text(h.date_received, 8));
            const long required = datchk(opord_text(h.date_required, 8));
            if (p < 365 || (received > 0 && p < received) || (!using_project("DA0703", 0) && required > 0 && p < required)) {
                fpopmsg("invalid_date", promised);
                start = f_promised ? f_promised : 1;
                continue;
            }
        }
        if (!view && !keep_required_date(o, h)) {
            start = f_required ? f_required : 1;
            continue;
        }
        if (view) {
            if (ARewrite(r.h.header, &h, sizeof h, 0) < 0) {
                fpopmsg("write_failed", opord_text(h.order_number, 10), errcode);
                return opord_next::number;
            }
            audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
            return opord_next::number;
        }
        if (const int f = check_customer(r, f_customer ? f_customer : 1)) {
            start = f;
            continue;
        }
        if (f_short && !trans_ini_method(opord_text(h.transaction_type, 3), "SL", -1)) {
            start = f_short;
            continue;
        }
        if (const int f = check_flags(r, f_wo ? f_wo : 1, f_btb ? f_btb : 1)) {
            start = f;
            continue;
        }
        if (r.s.same_warehouse && !custwh && *opord_text(h.warehouse, 2)) {
            stkwh_row wh{};
            char key[8];
            std::snprintf(key, sizeof key, "%-2.2s", h.warehouse);
            if (ARead(r.h.warehouse, DBI_EQUAL, key, 1, 0, &wh, sizeof wh) < 0) {
                fpopmsg("bad_wh", opord_text(h.warehouse, 2));
                start = f_wh ? f_wh : 1;
                continue;
            }
        }
        // The order's back-order switch, and room for a suffix on a new number.
        const char btb = lower(h.back_to_back[0]);
        if (r.s.btb && (btb == 'y' || btb == 'c') && h.status[0] != '4') {
            o.back_order = true;
            if (o.amend == 0 && !r.s.backorder_override && !opord_number_fits(h.order_number, r.s.suffix_length)) {
                keys_allow_only({});
                keys_apply();
                poplist({fmsg("ord_no_too_big", opord_text(h.order_number, 10)), fmsg("list_19a")});
                if (gotkey == 1) return opord_next::number;
                start = f_btb ? f_btb : 1;
                continue;
            }
        }
        putfield("main", "cust_alpha", opord_text(h.cust_alpha, 8));
        if (using_project("DA0514", 0)) {
            // The charge rules that can apply to the customer, chosen once
            // per customer.
            const std::string customer = opord_text(h.customer, 8);
            char hierarchy[11];
            CGCustomerHierarchyCode(customer.c_str(), hierarchy);
            CGFilterCustomer(customer.c_str(), hierarchy, opord_text(h.price_date, 8));
        }
        if (!set_status(r)) return opord_next::number;
        return opord_next::details;
    }
}
