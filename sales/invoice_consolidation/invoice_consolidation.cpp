// Invoice consolidation: the options form, the scan of the run's orders,
// the groups and the merge of one order into its invoice. The copy of the
// lines and of what hangs on them is in consolidation_copy.cpp.
#include "sales/invoice_consolidation/invoice_consolidation.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/order_records/order_records.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/postings/letters/letters.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_ledger.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/document_print/print_list.h"
#include "sales/invoice_consolidation/consolidation_copy.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "sales/order_entry/order_entry.h"

namespace {

constexpr char AUDIT_HEADER = static_cast<char>(OPHEAD_FILE);
constexpr int AUDIT_SLOT = 2;
constexpr int LP_SLOT = 1;  // the legal-paper tables' second slot, beside the order programs' first
constexpr int CUSTOMER_ROW = 1302;
constexpr int CUSTOMER_EXCLUDED_AT = 646;
constexpr int CUSTOMER_LETTER_CODE_AT = 746;  // the payment-letter code without the letters module
constexpr int CUSTOMER_LETTER_CODE_WIDTH = 5;
// Bytes of the order header that are known here by place only.
constexpr int LABELS_AT = 426;
constexpr int LABELS_WIDTH = 4;
constexpr int PAY_CODES_WIDTH = 14;  // the payment method and the two codes after it (591 to 604)
constexpr int PAY_METHOD_WIDTH = 3;  // the method itself; the two codes follow at 594

template <size_t N, size_t M>
bool same(const char (&a)[N], const char (&b)[M]) {
    return rtrim(field_text(a, N)) == rtrim(field_text(b, M));
}

template <size_t N>
void blank_field(char (&f)[N]) {
    std::memset(f, 0, N);
}

char* bytes(ophead_row& row) { return reinterpret_cast<char*>(&row); }


// The EC fields a group compares: our and the client's VAT states and the
// client's registration (row bytes 25 to 62), and the client's SSD state.
void ec_fields(const opheade_row& ec, char (&states)[3][16], char (&ssd)[4]) {
    const char* row = reinterpret_cast<const char*>(&ec);
    std::memcpy(states[0], row + 25, 4);
    std::memcpy(states[1], row + 29, 4);
    std::memcpy(states[2], row + 33, 16);
    std::memcpy(ssd, row + 64, 4);
}

}  // namespace

// ---------------------------------------------------------------- options

void invcons_options_get(invcons_options& options) {
    static const char* const names[7] = {"indclass", "territory", "region", "pricelist",
                                         "tranref1", "tranref2", "tranref3"};
    char answers[7][2] = {};
    for (int i = 0; i < 7; ++i) usefield(i + 1, names[i], 0, answers[i], "U1");
    fkeys(fmsg("f9_accept"));
    allowkey({9, 0});
    int start = 1;
    for (;;) {
        WRecordSourceLocation("GETFIELD", "invoice_consolidation", __LINE__);
        const int key = get(start, 0);
        int wrong = 0;
        for (int i = 0; i < 7 && wrong == 0; ++i) {
            if (answers[i][0] == ' ' || answers[i][0] == '\0') answers[i][0] = 'N';
            if (answers[i][0] != 'Y' && answers[i][0] != 'N') wrong = i + 1;
        }
        if (wrong != 0) {
            fpopmsg("Y_or_N");
            start = wrong;
            continue;
        }
        if (key == 9) break;
        start = 1;
    }
    allowkey({0});
    options.indclass = answers[0][0];
    options.territory = answers[1][0];
    options.region = answers[2][0];
    options.pricelist = answers[3][0];
    for (int k = 0; k < 3; ++k) options.tranref[k] = answers[4 + k][0];
}

// ---------------------------------------------------------------- groups

consolidation_group* invcons_group_find(const ophead_row& o, const ophead_x& x, const opheade_row& ec,
                                        const opheadl_row& legal, consolidation_group* list,
                                        const invcons_options& options, int credit) {
    const bool legal_papers = using_legal_paper_doc() != 0;
    char states[3][16] = {};
    char ssd[4] = {};
    ec_fields(ec, states, ssd);
    const bool phases = intphase_check();
    const char* codes[3] = {o.tran_code1, o.tran_code2, o.tran_code3};
    const bool letters = using_project("DA0417", 0) != 0;
    const bool registers = using_project("DA0370", 0) != 0;
    const bool stores = using_project("DA0263", 0) != 0;
    const char* const store_codes[3] = {x.ship_to, x.order_acceptance, x.store_code};
    const int settle_days[3] = {o.settle_days1, o.settle_days2, o.settle_days3};
    const double settle_percents[3] = {o.settle_percent1, o.settle_percent2, o.settle_percent3};
    for (consolidation_group* g = list; g != nullptr; g = g->next) {
        if (g->credit != credit) continue;
        if (!same(g->invoice_ref, o.invoice_account) || !same(g->system_ref, o.statement_account) ||
            !same(g->due_date, o.due_date))
            continue;
        if (std::memcmp(g->ec_states, states, sizeof states) != 0 || std::memcmp(g->ec_ssd_state, ssd, sizeof ssd) != 0)
            continue;
        if (pellround(g->settlement_percent - o.settlement_percent, 9) != 0) continue;
        if (!same(g->settle_category, o.settle_category) || g->settlement_days != o.settlement_days) continue;
        if (g->comment_only != o.comment_only[0] || g->direct_debit != o.direct_debit[0] ||
            g->produce_invs != o.produce_invs[0])
            continue;
        // With the letters the payment category stands where the method is.
        if (letters ? std::memcmp(g->pay_category, x.payment_category, sizeof g->pay_category) != 0 ||
                          std::memcmp(reinterpret_cast<const char*>(g->pay_codes) + PAY_METHOD_WIDTH,
                                      o.payment_method + PAY_METHOD_WIDTH, PAY_CODES_WIDTH - PAY_METHOD_WIDTH) != 0
                    : std::memcmp(g->pay_codes, o.payment_method, PAY_CODES_WIDTH) != 0)
            continue;
        if (registers && !same(g->vat_register, x.vat_register)) continue;
        bool stores_agree = true;
        for (int k = 0; k < 3 && stores; ++k)
            if (rtrim(field_text(g->store_codes[k], 11)) != rtrim(field_text(store_codes[k], 11))) stores_agree = false;
        if (!stores_agree) continue;
        if (legal_papers && (!same(g->customer, o.customer) || !same(g->lp_state, legal.del_state) ||
                             g->lp_icms_on_ipi[0] != legal.icms_on_ipi[0]))
            continue;
        if (options.indclass == 'Y' && !same(g->industry_class, o.industry_class)) continue;
        if (options.territory == 'Y' && !same(g->territory, o.territory)) continue;
        if (options.region == 'Y' && !same(g->region, o.grid_code)) continue;
        if (options.pricelist == 'Y' && !same(g->price_list, o.price_list)) continue;
        bool codes_agree = true;
        for (int k = 0; k < 3; ++k)
            if (options.tranref[k] == 'Y' && rtrim(field_text(g->tran_codes[k], 11)) != rtrim(field_text(codes[k], 11)))
                codes_agree = false;
        if (!codes_agree) continue;
        if (phases) {
            bool agree = same(g->transaction_type, o.transaction_type);
            for (int k = 0; k < 3 && agree; ++k)
                agree = g->settle_days[k] == settle_days[k] && g->settle_percents[k] == settle_percents[k];
            if (!agree) continue;
        }
        return g;
    }
    return nullptr;
}

namespace {

// A new group from the invoice header made for its first order.
void group_new(consolidation_group& g, const ophead_row& invoice, const ophead_row& order, const ophead_x& x,
               const opheade_row& ec, const opheadl_row& legal, int credit) {
    field_set(g.invoice, rtrim(field_text(invoice.order_number)));
    std::memcpy(g.invoice_ref, order.invoice_account, sizeof g.invoice_ref);
    std::memcpy(g.system_ref, order.statement_account, sizeof g.system_ref);
    std::memcpy(g.tran_codes[0], order.tran_code1, 11);
    std::memcpy(g.tran_codes[1], order.tran_code2, 11);
    std::memcpy(g.tran_codes[2], order.tran_code3, 11);
    std::memcpy(g.territory, order.territory, sizeof g.territory);
    std::memcpy(g.industry_class, order.industry_class, sizeof g.industry_class);
    std::memcpy(g.region, order.grid_code, sizeof g.region);
    std::memcpy(g.due_date, order.due_date, sizeof g.due_date);
    std::memcpy(g.price_list, order.price_list, sizeof g.price_list);
    g.comment_only = order.comment_only[0];
    g.direct_debit = order.direct_debit[0];
    g.produce_invs = order.produce_invs[0];
    ec_fields(ec, g.ec_states, g.ec_ssd_state);
    g.settlement_days = order.settlement_days;
    g.settlement_percent = order.settlement_percent;
    std::memcpy(g.settle_category, order.settle_category, sizeof g.settle_category);
    g.settle_days[0] = order.settle_days1;
    g.settle_days[1] = order.settle_days2;
    g.settle_days[2] = order.settle_days3;
    g.settle_percents[0] = order.settle_percent1;
    g.settle_percents[1] = order.settle_percent2;
    g.settle_percents[2] = order.settle_percent3;
    std::memcpy(g.transaction_type, order.transaction_type, sizeof g.transaction_type);
    std::memcpy(g.pay_codes, order.payment_method, PAY_CODES_WIDTH);
    std::memcpy(g.pay_category, x.payment_category, sizeof g.pay_category);
    std::memcpy(g.vat_register, x.vat_register, sizeof g.vat_register);
    std::memcpy(g.store_codes[0], x.ship_to, 11);
    std::memcpy(g.store_codes[1], x.order_acceptance, 11);
    std::memcpy(g.store_codes[2], x.store_code, 11);
    std::memcpy(g.customer, order.customer, sizeof g.customer);
    std::memcpy(g.lp_state, legal.del_state, sizeof g.lp_state);
    g.lp_icms_on_ipi[0] = legal.icms_on_ipi[0];
    g.lines = 0;
    g.credit = credit;
    g.next = nullptr;
}

// The invoice's payment terms where bills of exchange are kept (for a
// credit note only with the letters and OPCRNCOP): the customer billed
// (system_ref) gives the terms header when it has a payment-letter code,
// and the order's terms rows are carried to the invoice. The letters'
// payment category and the VAT register stay the order's.
void invoice_payment_details(invcons_tables& t, const ophead_row& order, const ophead_x& order_x, int credit,
                             ophead_row& invoice, ophead_x& invoice_x) {
    const bool letters = using_project("DA0417", 0) != 0;
    if (!(syskey_yes("CM_INSTAL", "00") && !credit) && !(letters && credit && syskey_yes("OPCRNCOP", "00")))
        return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", order.statement_account);
    slcust_row customer{};
    slcust_x customer_x{};
    const int saved = errcode;
    const bool was_open = slcust_file(CM_HANDLE, 0) >= 0;
    const bool found = (was_open || slcust_file(CM_OPEN, 1) >= 0) && slcust_read(key, 1, 0, &customer, &customer_x) != 0;
    if (!was_open) slcust_file(CM_CLOSE, 0);
    errcode = saved;
    if (!found) return;
    const std::string code = letters ? std::string(trim(field_text(customer_x.payment_category)))
                                     : std::string(trim(field_text(reinterpret_cast<const char*>(&customer) +
                                                                       CUSTOMER_LETTER_CODE_AT,
                                                                   CUSTOMER_LETTER_CODE_WIDTH)));
    if (code.empty()) return;
    if (!ophead_read(t.write_header, invoice.order_number, 1, invoice, invoice_x))
        invcons_fatal(fmsg("con_invoice_missing", rtrim(field_text(invoice.order_number)), errcode));
    audit_sop_keep(AUDIT_SLOT, AUDIT_HEADER, bytes(invoice));
    op_paydet_to_invoice(&invoice, &customer, &invoice_x, &customer_x, 1);
    if (letters) std::memcpy(invoice_x.payment_category, order_x.payment_category, sizeof invoice_x.payment_category);
    if (using_project("DA0370", 0) != 0)
        std::memcpy(invoice_x.vat_register, order_x.vat_register, sizeof invoice_x.vat_register);
    op_paydet_copy(order.order_number, invoice.order_number);
    if (errcode < 0) invcons_fatal(fmsg("con_write_failed", rtrim(field_text(invoice.order_number)), errcode));
    if (!ophead_rewrite(t.write_header, invoice, invoice_x))
        invcons_fatal(fmsg("con_write_failed", rtrim(field_text(invoice.order_number)), errcode));
    audit_sop_amend(AUDIT_SLOT, AUDIT_HEADER, bytes(invoice));
    dbi_unlock(t.write_header, 0);
}

// Makes the consolidated header from the order: customer = the invoice
// account, the order's own dates and references blank, status 'C', the
// fields the options let differ blank, numbered by the invoice (credit
// note) series and written; a number that another writer took in the
// meantime (DUPLICATE) is drawn again, for one cycle of the series at
// most. 0, or -1 with nothing written after the numbering's message.
int invoice_create(invcons_tables& t, const ophead_row& order, const ophead_x& order_x, const opheade_row& ec,
                   const opheadl_row& legal, const invcons_options& options, int credit, ophead_row& invoice,
                   ophead_x& invoice_x) {
    invoice = order;
    invoice_x = order_x;
    // An order without an invoice account is invoiced to its own customer:
    // a header without a customer could not be invoiced at all.
    if (!trim(field_text(order.invoice_account)).empty())
        std::memcpy(invoice.customer, order.invoice_account, sizeof invoice.customer);
    blank_field(invoice.date_received);
    blank_field(invoice.date_entered);
    std::memset(bytes(invoice) + LABELS_AT, 0, LABELS_WIDTH);
    blank_field(invoice.date_required);
    blank_field(invoice.customer_order);
    blank_field(invoice.cust_alpha);
    blank_field(invoice.consolidated_invoice);
    std::memset(invoice.reserved_354, ' ', sizeof invoice.reserved_354);
    field_set(invoice.status, "C");
    if (options.indclass == 'N') blank_field(invoice.industry_class);
    if (options.territory == 'N') blank_field(invoice.territory);
    if (options.region == 'N') blank_field(invoice.grid_code);
    if (options.pricelist == 'N') blank_field(invoice.price_list);
    if (options.tranref[0] == 'N') blank_field(invoice.tran_code1);
    if (options.tranref[1] == 'N') blank_field(invoice.tran_code2);
    if (options.tranref[2] == 'N') blank_field(invoice.tran_code3);

    const std::string order_no(rtrim(field_text(order.order_number)));
    for (int tries = 0; tries < tran_series_cycle(); ++tries) {
        char number[TRAN_NUMBER_SIZE] = {};
        std::snprintf(number, sizeof number, "%s", op_last_number_keys(order_no.c_str(), credit ? "C" : "I"));
        if (GetTranNo(t.write_header, credit ? TRAN_CREDIT_NOTE : TRAN_DIRECT_INVOICE, number) < 0) return -1;
        char text[OPHEAD_KEY_SIZE] = {};
        if (credit)
            std::snprintf(text, sizeof text, "%2.2s%-8.8s", "CN", number);
        else
            std::snprintf(text, sizeof text, "%-10.10s", number);
        field_set(invoice.order_number, rtrim(text));
        if (ophead_write(t.write_header, invoice, invoice_x)) {
            audit_sop_create(AUDIT_HEADER, bytes(invoice));
            // The invoice's fiscal details are the order's, under its number.
            if (using_legal_paper_doc() && legal.order_no[0] != '\0') {
                opheadl_row copy = legal;
                field_set(copy.order_no, rtrim(field_text(invoice.order_number)));
                if (!lp_record_write(LP_WRITE_ADD, LP_SLOT, &copy, LP_ORDER_HEAD))
                    invcons_fatal(fmsg("con_write_failed", rtrim(field_text(invoice.order_number)), errcode));
            }
            invcons_ec_copy(order.order_number, invoice.order_number, ec);
            invoice_payment_details(t, order, order_x, credit, invoice, invoice_x);
            return 0;
        }
        if (errcode != DUPLICATE)
            invcons_fatal(fmsg("con_write_failed", rtrim(field_text(invoice.order_number)), errcode));
    }
    fpopmsg("numbers_exhausted", credit ? "OPLASTCRN" : "OPLASTINO");
    printlog(fmsg("numbers_exhausted", credit ? "OPLASTCRN" : "OPLASTINO"));
    return -1;
}

// A text of the invoice that the order does not share goes blank. True
// when it did.
template <size_t N>
bool absorb_text(char (&invoice)[N], const char (&order)[N]) {
    if (rtrim(field_text(invoice)) == rtrim(field_text(order)) || trim(field_text(invoice)).empty()) return false;
    std::memset(invoice, 0, N);
    return true;
}

// The invoice takes what the order adds: the texts that differ go blank,
// amounts, packages and weight add up, differing addresses blank all five
// lines, the later despatch date wins. True when anything changed.
bool invoice_absorb(ophead_row& inv, ophead_x& inv_x, const ophead_row& o) {
    bool changed = false;
    changed |= absorb_text(inv.order_origin, o.order_origin);
    changed |= absorb_text(inv.source_order, o.source_order);
    changed |= absorb_text(inv.payer_reference, o.payer_reference);
    changed |= absorb_text(inv.payer_response, o.payer_response);
    changed |= absorb_text(inv.derived_order, o.derived_order);
    changed |= absorb_text(inv.ship_note_flag, o.ship_note_flag);
    changed |= absorb_text(inv.delivery_reason, o.delivery_reason);
    changed |= absorb_text(inv.shipper1, o.shipper1);
    changed |= absorb_text(inv.shipper2, o.shipper2);
    changed |= absorb_text(inv.shipper3, o.shipper3);
    changed |= absorb_text(inv.shipping_text, o.shipping_text);
    changed |= absorb_text(inv.appearance_text, o.appearance_text);
    changed |= absorb_text(inv.ship_site, o.ship_site);
    changed |= absorb_text(inv.shipping_department, o.shipping_department);
    if (o.total_packages != 0) {
        inv.total_packages += o.total_packages;
        changed = true;
    }
    if (o.order_discount != 0) {
        inv.order_discount += o.order_discount;
        changed = true;
    }
    if (o.shipping_weight != 0) {
        inv.shipping_weight += o.shipping_weight;
        changed = true;
    }
    if (!same(inv.address1, o.address1) || !same(inv.address2, o.address2) || !same(inv.address3, o.address3) ||
        !same(inv.address4, o.address4) || !same(inv.address5, o.address5)) {
        for (char* a : {inv.address1, inv.address2, inv.address3, inv.address4, inv.address5})
            if (!trim(field_text(a, sizeof inv.address1)).empty()) {
                std::memset(a, 0, sizeof inv.address1);
                changed = true;
            }
        // The postcode kept beside the address goes with it.
        if (using_project("DA0820", 0) != 0 && !trim(field_text(inv_x.postcode)).empty()) {
            blank_field(inv_x.postcode);
            changed = true;
        }
    }
    const long theirs = datchk(field_text(o.date_despatched));
    if (theirs > 0 && datchk(field_text(inv.date_despatched)) < theirs) {
        std::memcpy(inv.date_despatched, o.date_despatched, sizeof inv.date_despatched);
        changed = true;
    }
    return changed;
}

}  // namespace

consolidation_group* invcons_order_merge(invcons_tables& t, const ophead_row& order, const ophead_x& order_x,
                                         const opheade_row& ec, const opheadl_row& legal, consolidation_group*& head,
                                         consolidation_group*& tail, const invcons_options& options) {
    const int credit = std::strncmp(order.order_number, "CN", 2) == 0 ? -1 : 0;
    consolidation_group* g = invcons_group_find(order, order_x, ec, legal, head, options, credit);
    if (g == nullptr) {
        ophead_row invoice{};
        ophead_x invoice_x{};
        if (invoice_create(t, order, order_x, ec, legal, options, credit, invoice, invoice_x) < 0) return nullptr;
        g = new (std::nothrow) consolidation_group;
        if (g == nullptr || invcons_fail_allocation_now()) {
            delete g;
            invcons_fatal(fmsg("malloc_error"), true);
        }
        group_new(*g, invoice, order, order_x, ec, legal, credit);
        if (tail != nullptr)
            tail->next = g;
        else
            head = g;
        tail = g;
    } else {
        ophead_row invoice{};
        ophead_x invoice_x{};
        if (!ophead_read(t.write_header, g->invoice, 0, invoice, invoice_x))
            invcons_fatal(fmsg("con_invoice_missing", g->invoice, errcode));
        audit_sop_keep(AUDIT_SLOT, AUDIT_HEADER, bytes(invoice));
        if (invoice_absorb(invoice, invoice_x, order)) {
            if (!ophead_rewrite(t.write_header, invoice, invoice_x))
                invcons_fatal(fmsg("con_write_failed", g->invoice, errcode));
            audit_sop_amend(AUDIT_SLOT, AUDIT_HEADER, bytes(invoice));
        }
    }
    invcons_lines_copy(t, order, *g);
    sysopen();
    useprint("sys_form");
    printfld("consolidate", "order", std::string(rtrim(field_text(order.order_number))), "invoice",
             std::string(rtrim(g->invoice)));
    endprint("sys_form");
    sysclose();
    return g;
}

bool invcons_customer_excluded(int slcust_handle, const char* customer) {
    if (slcust_handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    char row[CUSTOMER_ROW] = {};
    const int saved = errcode;
    const bool marked = ARead(slcust_handle, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0 && row[CUSTOMER_EXCLUDED_AT] == 'Y';
    errcode = saved;
    return marked;
}

// ---------------------------------------------------------------- the run

namespace {

// Opens a table of the order directory for this call; -1 when it cannot.
int open_order_table(const char* name) {
    char path[512];
    buildpath(path, "OPFILESDD", name);
    int handle = -1;
    return AOpen(path, nullptr, 1, &handle, 1, 0) < 0 ? -1 : handle;
}

// Reads the order again with lock through the locking handle. A clerk is
// shown "con_msg_locked" before each new try while nothing of the run is
// written yet; once the run has written, a pop-up would keep every other
// clerk from writing until this one answered, and the run waits as one
// without a clerk does (the form says for which order): a second between
// tries and, after about a minute, "con_msg_locked" with the order in the
// run log and the order left to the next run. The status.
int read_order_locked(invcons_tables& t, const std::string& order, ophead_row& row, ophead_x& x) {
    row_lock_policy policy;
    if (!dbi_idle_holds_writes()) {
        policy.popup = "con_msg_locked";
        policy.popup_text = order.c_str();
    } else {
        policy.clerk = [] { return false; };
        if (user_present())
            policy.waiting = [&order] {
                putfield("consolidate", "run_in_progress", fmsg("con_msg_locked", order));
                flushscr();
            };
    }
    policy.give_up = [&order] {
        printlog(fmsg("con_msg_locked", order));
        printlog(fmsg("con_order_left", order));
    };
    return wait_for_row_lock(
        [&] {
            ophead_read(t.lock_header, order.c_str(), 1, row, x);
            return errcode;
        },
        policy);
}

}  // namespace

int invcons_run(int ophead_handle, int opdet_handle, int /*sysdir_handle*/, int slcust_handle,
                const char* despatch_date, const invoice_selection& selection, char company_letter,
                const char* invoice_date, int memo_handle, invcons_result* result) {
    // The run's own form stays open beneath but must not show through.
    const bool clerk = user_present();
    if (clerk && _useform[0] != '\0') hideform(_useform);
    app_context_scope app("op", "invoice_consolidation", 10);
    // A run without a user cannot be asked: every field is taken as left
    // blank.
    invcons_options options;
    if (clerk) {
        openform("consolidate");
        invcons_options_get(options);
        putfield("consolidate", "run_in_progress", fmsg("consolidating"));
        flushscr();
    }

    invcons_tables t;
    t.run_header = ophead_handle;
    t.run_lines = opdet_handle;
    t.slcust = slcust_handle;
    t.memo = memo_handle;
    const dbi_handle lines(open_order_table("opdet.m"));
    const dbi_handle writing(open_order_table("ophead.m"));
    const dbi_handle locking(open_order_table("ophead.m"));
    // The memos are read through the run's handle and written through one
    // of their own, so that a write does not move the reading on.
    dbi_handle memos;
    if (memo_handle >= 0) memos.reset(open_order_table("opmem.m"));
    t.write_memo = memos.get();
    t.write_lines = lines.get();
    t.write_header = writing.get();
    t.lock_header = locking.get();
    if (!lines.ok() || !writing.ok() || !locking.ok() || (memo_handle >= 0 && !memos.ok())) {
        printlog(fmsg("con_tables_missing"));
        if (clerk) closform("consolidate");
        return 0;
    }

    const long despatch_day = despatch_date != nullptr ? datchk(despatch_date) : 0;
    const std::string last(rtrim(field_text(selection.customer_to)));
    consolidation_group* head = nullptr;
    consolidation_group* tail = nullptr;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", selection.customer_from);
    ophead_row h{};
    int status = ARead(ophead_handle, DBI_EQUAL, key, 3, 0, &h, sizeof h);
    if (status < 0) status = ARead(ophead_handle, DBI_NEXT, key, 3, 0, &h, sizeof h);
    for (; status >= 0; status = ARead(ophead_handle, DBI_NEXT, key, 3, 0, &h, sizeof h)) {
        if (_scomp(rtrim(field_text(h.customer)), last) > 0) break;
        if (h.consol_flag[0] != 'O' || !opinv_order_selected(h, selection, company_letter, despatch_day)) continue;
        if (invcons_customer_excluded(slcust_handle, h.customer)) continue;
        const std::string order(rtrim(field_text(h.order_number)));
        ophead_row row{};
        ophead_x x{};
        if (read_order_locked(t, order, row, x) < 0) continue;
        // Another run may have invoiced it between the scan and the lock.
        if (row.consol_flag[0] != 'O' || !opinv_order_selected(row, selection, company_letter, despatch_day)) {
            dbi_unlock(t.lock_header, 0);
            continue;
        }
        audit_sop_keep(AUDIT_SLOT, AUDIT_HEADER, bytes(row));
        opheade_row ec{};
        invcons_ec_read(row.order_number, ec);
        // An order without its EC trade record gets one from its customer,
        // without a screen, so that the invoice has it too.
        if (ec.doc_key[0] == '\0' && opord_ec_head_of(row, 1) != 0) invcons_ec_read(row.order_number, ec);
        opheadl_row legal{};
        if (using_legal_paper_doc()) {
            char lp_key[OPHEAD_KEY_SIZE] = {};
            order_key(lp_key, order.c_str());
            if (!lp_record_read(LP_READ_EQUAL, LP_SLOT, lp_key, 1, &legal, LP_ORDER_HEAD)) legal = opheadl_row{};
        }
        const consolidation_group* g = invcons_order_merge(t, row, x, ec, legal, head, tail, options);
        if (g == nullptr) {
            dbi_unlock(t.lock_header, 0);
            lp_record_unlock(LP_SLOT, LP_ORDER_HEAD);
            continue;
        }
        field_set(row.status, "8");
        field_set(row.consolidated_invoice, g->invoice);
        field_set(row.invoice_date, rtrim(invoice_date ? invoice_date : ""));
        if (!ophead_rewrite(t.lock_header, row, x)) invcons_fatal(fmsg("con_write_failed", order, errcode));
        audit_sop_amend(AUDIT_SLOT, AUDIT_HEADER, bytes(row));
        if (legal.order_no[0] != '\0' && !lp_record_write(LP_WRITE_REWRITE, LP_SLOT, &legal, LP_ORDER_HEAD))
            invcons_fatal(fmsg("con_write_failed", order, errcode));
        invcons_charges_move(order.c_str(), g->invoice);
        dbi_unlock(t.lock_header, 0);
        lp_record_unlock(LP_SLOT, LP_ORDER_HEAD);
    }

    const char sequence = static_cast<char>(std::tolower(static_cast<unsigned char>(selection.sequence[0])));
    for (consolidation_group* g = head; g != nullptr;) {
        dsplst_add(g->invoice, ophead_handle, sequence, DSPLST_ADD, invsel_sort_key(selection, 0),
                   invsel_sort_key(selection, 1), invsel_sort_key(selection, 2));
        if (result != nullptr) ++(g->credit ? result->credits : result->invoices);
        consolidation_group* next = g->next;
        delete g;
        g = next;
    }
    if (clerk) closform("consolidate");
    return 0;
}

int invcons_consolidate(invoice_run_context& ctx) {
    invcons_result r;
    const int status =
        invcons_run(ctx.ophead_handle, ctx.opdet_handle, ctx.sysdir_table, ctx.slcust_handle, ctx.despatch_cutoff,
                    *reinterpret_cast<const invoice_selection*>(ctx.invoice_selection), ctx.company_letter[0],
                    ctx.invoice_date, ctx.memo_work_table, &r);
    ctx.invoice_count += r.invoices;
    ctx.credit_count += r.credits;
    return status;
}
