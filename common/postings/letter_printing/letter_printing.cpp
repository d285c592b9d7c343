/*
 * Turns the rows of a letter run's work table into printed letters. spool_letter_invoices walks
 * the print groups, collects the rows of one group at a time, picks the spool for them and hands
 * each row to cm_letter_print. That reads the letter, its customer and, for source "I", its order,
 * builds one list of named values and prints it on the group's form and again on the continuation
 * form. The first character of the source chooses the work table routines and later the charges
 * text and the order details. The letters table is held open over the run, and the work table is
 * dropped at the end, so a second run of the same name finds nothing to print.
 */
#include "common/postings/letter_printing/letter_printing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/order_records/order_records.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/forms.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/amounts_in_words.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/letters.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// The groups run from 0 to 14 and are written with two digits, "00" to "14", the form in which the
// work table and cm_letter_layout know them.
constexpr int GROUPS = 15;
// Shared by all calls in the process: the first letter printed sets it, and it stays set over
// later letters, jobs and runs until cm_letter_print_forget clears it.
bool header_printed = false;

// Gives an owned copy of a fixed-width field without its trailing blanks, so the result does not
// depend on the row it came from.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The count shown as the letters print, without waiting for a key.
void progress(std::string_view key, const std::string& a, const std::string& b = "") {
    // A run with no user present has no screen to write to, so the count is skipped.
    if (!user_present()) return;
    fkeys(fmsg(key, a, b));
    flushscr();
}

// The print work table of a source, through its twin openers.
struct pap_ops {
    // The three routine sets have the same signatures, so the run is written once and calls
    // whichever set pap_of chose.
    int (*file)(const char*, int, int);
    int (*next)(const char*, int, letter_print_row*);
    int (*drop)(const char*);
};
// Only the first character of the source counts. A null or empty source, "S" and "I" all end at
// the sales order routines, so an order's invoice letters come from the same kind of work table as
// "S".
pap_ops pap_of(const char* source) {
    const char s = source ? source[0] : ' ';
    if (s == 'R') return {cm_rbpap_file, cm_rbpap_next, cm_rbpap_drop};
    if (s == 'B') return {cm_sbpap_file, cm_sbpap_next, cm_sbpap_drop};
    return {cm_pap_file, cm_pap_next, cm_pap_drop};
}

// Built from cm_letter_layout so that the two forms of a letter cannot drift apart: group "13"
// gives "print_letter2" and "print_letter2_cont".
std::string cont_form(const char* group) { return std::string(cm_letter_layout(group)) + "_cont"; }

// The charges text of a charge indicator: borne by the customer ("I") or
// by the company ("E").
std::string charges_text(char indicator) {
    if (indicator == 'I') return fmsg("c_gastos");
    if (indicator == 'E') return fmsg("s_gastos");
    return "";
}

// The fiscal details of an order's letter (legal papers): the order's
// transit, use and delivery details, the customer's government ids and
// the nature and description of the operation they make.
void legal_paper_fields(std::vector<print_pair>& f, const cmletts_row& l, const std::string& order,
                        const std::string& account, const std::string& customer_method,
                        const std::string& order_method) {
    const errcode_kept kept;
    opheadl_row head{};
    char key[RECORD_KEY_MAX + 1] = {};
    // Keys are padded with blanks to the full width of the key field; the precision also stops the
    // copy at that width, so a longer value cannot run into the next part of a key.
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &head, LP_ORDER_HEAD)) head = opheadl_row{};
    slcustl_row cust{};
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &cust, LP_CUSTOMER)) cust = slcustl_row{};
    ceopcod_row op{};
    // The operation is found by the order's transit code and use code together: transit "5" and
    // use "10" make the key "510". This read therefore has to follow the order's, and without an
    // order row the key is three blanks.
    std::snprintf(key, sizeof key, "%-1.1s%-2.2s", head.transit_code, head.use_code);
    if (!lp_record_read(LP_READ_EQUAL, 1, key, 0, &op, LP_OPERATION)) op = ceopcod_row{};
    f.push_back({"no_in_series_lp", text_of(l.series, sizeof l.series)});
    f.push_back({"cust_pay_meth_lp", customer_method});
    f.push_back({"ord_pay_meth_lp", order_method});
    f.push_back({"transit_code_lp", text_of(head.transit_code, sizeof head.transit_code)});
    f.push_back({"use_code_lp", text_of(head.use_code, sizeof head.use_code)});
    f.push_back({"mode_of_tran_lp", text_of(head.mode_of_tran, sizeof head.mode_of_tran)});
    f.push_back({"del_state_lp", text_of(head.del_state, sizeof head.del_state)});
    f.push_back({"fed_gov_id_lp", text_of(cust.fed_gov_id, sizeof cust.fed_gov_id)});
    f.push_back({"state_gov_id_lp", text_of(cust.state_gov_id, sizeof cust.state_gov_id)});
    f.push_back({"nature_of_op_lp", text_of(op.nature_of_op, sizeof op.nature_of_op)});
    f.push_back({"desc_of_op_lp", text_of(op.description, sizeof op.description)});
}

}  // namespace

// Looks at the first two characters only, and a null, empty or unlisted group falls to
// "print_letter1". The names are literals, so the pointer stays valid after the call.
const char* cm_letter_layout(const char* group) {
    const std::string g = group ? std::string(group).substr(0, 2) : "";
    if (g == "00") return "print_letter0";
    if (g == "13") return "print_letter2";
    if (g == "14") return "print_letter3";
    return "print_letter1";
}

void cm_letter_print_forget() { header_printed = false; }

// Everything that can make it answer 0 is read before the first print call, so a letter that is
// passed over leaves nothing on the spool. A missing customer is no such case: the letter prints
// with the customer's fields empty.
int cm_letter_print(const letter_print_row& row, const char* source, int spool, int shared) {
    const bool cm = using_da0417() != 0;
    const std::string letter_no = text_of(row.letter_no, sizeof row.letter_no);
    cmletts_row l{};
    cmletts_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", letter_no.c_str());
    // The table is opened here only when the caller does not share it and it is not open already,
    // and only what was opened here is closed again, so a handle held by somebody else survives
    // the call.
    const bool opened = !shared && cm_letter_file(CM_HANDLE, 0) < 0;
    if (opened) cm_letter_file(CM_OPEN, 0);
    // The extension row is asked for only with the letters module in use; without it x stays
    // zeroed, and the bank code is taken from the customer further down.
    const bool found = cm_letter_read(key, 1, 0, &l, cm ? &x : nullptr) != 0;
    if (opened) cm_letter_file(CM_CLOSE, 0);
    if (!found) return 0;

    const std::string reference = text_of(l.reference, sizeof l.reference);
    const bool of_order = source && source[0] == 'I';
    // The charges text belongs to installations without the letters module; with it, CMCHARGE has
    // no effect on the letter.
    const bool charges = !cm && std::string(rtrim(syskey_value("CMCHARGE"))) == "YES";
    ophead_row head{};
    ophead_x hx{};
    std::string charges_note;
    if (of_order) {
        // The letter's reference serves as the order number. Without the order neither its payment
        // terms nor its fiscal details can be had, so the letter is given up here.
        if (!ophead_read(-1, reference.c_str(), 0, head, hx)) return 0;
        if (charges) {
            payterms_header terms{};
            op_paydet_header_get(&terms, &head, &hx, 1);
            charges_note = charges_text(terms.charge[0]);
        }
    }

    // One field holds two values: the first 8 characters are the customer account, the rest is the
    // invoice. "C0000001INV0000001" gives account "C0000001" and invoice "INV0000001".
    const std::string account_invoice(field_text(l.account_invoice, sizeof l.account_invoice));
    const std::string account = std::string(rtrim(account_invoice.substr(0, 8)));
    slcust_row cust{};
    slcust_x cx{};
    {
        const bool open = slcust_file(CM_HANDLE, 0) < 0;
        if (open) slcust_file(CM_OPEN, 0);
        char ckey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ckey, sizeof ckey, "%-8.8s", account.c_str());
        // Both rows are blanked after a failed read, so that no part of another customer can reach
        // the letter.
        if (!slcust_read(ckey, 1, 0, &cust, &cx)) {
            cust = slcust_row{};
            cx = slcust_x{};
        }
        if (open) slcust_file(CM_CLOSE, 0);
    }
    // For "S" and "R" the customer's own indicator decides; for "I" the text was already set from
    // the order's payment terms. Any other source, "B" among them, leaves it empty.
    if (charges && source && (source[0] == 'S' || source[0] == 'R')) charges_note = charges_text(cust.charge_ind[0]);

    const std::string currency = text_of(l.currency, sizeof l.currency);
    const int decimals = currency_dec_places(currency.c_str());
    char amount[40];
    // Right-aligned in 20 columns with the decimals of the letter's currency: 200 with two
    // decimals becomes 14 blanks and "200.00".
    std::snprintf(amount, sizeof amount, "%20.*f", decimals, l.amount);

    const std::string group(row.group, 2);
    const std::string form = cm_letter_layout(group.c_str());
    const std::string cont = cont_form(group.c_str());
    // The form must be chosen before anything is printed, as the header section and the detail
    // fields are both printed on it.
    useprint(form, spool);
    if (!header_printed) {
        printtxt("header_details");
        header_printed = true;
    }

    // The amount in words, in the company's own language.
    lang_lines words{};
    char digits[40];
    // The same figure without the padding, as the conversion into words takes the digits alone.
    std::snprintf(digits, sizeof digits, "%.*f", decimals, l.amount);
    lang_load(words, "LOC", digits, form, 1);

    // One list serves both forms, so the letter and its continuation carry the same values. Fields
    // that depend on modules, charges or remittance are added below only when they apply.
    std::vector<print_pair> f = {
        {"letter_no", letter_no},
        {"city", std::string(rtrim(syskey_value("CMLCSRCLOC")))},
        {"letter_value", amount},
        {"invoice_date", text_of(l.invoice_date, sizeof l.invoice_date)},
        {"due_date", text_of(l.due_date, sizeof l.due_date)},
        {"sender_bank", ""},
        {"line1", words[0].data()},
        {"line2", words[1].data()},
        {"cust_code", account},
    };
    // A customer without a currency gets the base currency from BASECURR, but only if flagged "Y"
    // or "y"; otherwise the code is printed empty.
    if (using_da0659()) {
        std::string code = text_of(cust.currency, sizeof cust.currency);
        const char base_flag = cx.print_base_curr[0];
        if (code.empty() && (base_flag == 'Y' || base_flag == 'y'))
            code = std::string(rtrim(syskey_value("BASECURR")));
        f.push_back({"currcode", code});
        f.push_back({"alt_currcode", text_of(cx.alt_currcode, sizeof cx.alt_currcode)});
    }
    // The letter keeps the bank it was drawn on; without the letters module
    // the customer's own is printed.
    if (cm) {
        f.push_back({"cust_bank_name", text_of(l.bank_name, sizeof l.bank_name)});
        f.push_back({"cust_bank_add1", text_of(l.bank_address1, sizeof l.bank_address1)});
        f.push_back({"cust_bank_add2", text_of(l.bank_address2, sizeof l.bank_address2)});
        f.push_back({"cust_bank_code", text_of(x.bankcode, sizeof x.bankcode)});
        f.push_back({"cust_branch_code", text_of(l.branch_code, sizeof l.branch_code)});
        f.push_back({"account_no", text_of(l.bank_account, sizeof l.bank_account)});
        f.push_back({"control_digit", text_of(l.control_digits, sizeof l.control_digits)});
    } else {
        f.push_back({"cust_bank_name", text_of(cust.bank_name, sizeof cust.bank_name)});
        f.push_back({"cust_bank_add1", text_of(cust.bank_address1, sizeof cust.bank_address1)});
        f.push_back({"cust_bank_add2", text_of(cust.bank_address2, sizeof cust.bank_address2)});
        f.push_back({"cust_bank_code", text_of(cust.bank_code, sizeof cust.bank_code)});
        f.push_back({"cust_branch_code", text_of(cust.branch_code, sizeof cust.branch_code)});
        f.push_back({"account_no", text_of(cust.bank_account, sizeof cust.bank_account)});
        f.push_back({"control_digit", text_of(cust.control_digits, sizeof cust.control_digits)});
    }
    // The same invoice text is sent again below as "invoice_number", so a form can use either
    // name.
    f.push_back({"invoice_no", std::string(rtrim(account_invoice.substr(8)))});
    f.push_back({"cust_name", text_of(cust.name, sizeof cust.name)});
    f.push_back({"cust_add1", text_of(cust.address1, sizeof cust.address1)});
    f.push_back({"cust_add2", text_of(cust.address2, sizeof cust.address2)});
    f.push_back({"company_name", std::string(rtrim(syskey_value("COMPADDR1")))});
    f.push_back({"company_add1", std::string(rtrim(syskey_value("COMPADDR2")))});
    f.push_back({"company_add2", std::string(rtrim(syskey_value("COMPADDR3")))});
    f.push_back({"pp", "P.P."});
    if (charges) f.push_back({"gastos", charges_note});
    f.push_back({"company_add3", std::string(rtrim(syskey_value("COMPADDR4")))});
    f.push_back({"company_add4", std::string(rtrim(syskey_value("COMPADDR5")))});
    f.push_back({"cust_add3", text_of(cust.address3, sizeof cust.address3)});
    f.push_back({"cust_add4", text_of(cust.address4, sizeof cust.address4)});
    f.push_back({"raise_date", text_of(l.raise_date, sizeof l.raise_date)});
    f.push_back({"reference", reference});
    f.push_back({"invoice_number", std::string(rtrim(account_invoice.substr(8)))});
    // Transaction code and status character are joined into one value, with nothing between them.
    f.push_back({"status", cm_letter_trans_code(l) + std::string(1, cm_letter_status(l))});
    if (row.remittance == 'R') f.push_back({"magtape_ind", "R"});
    // The order rows are filled only for source "I", so the fiscal details need both conditions.
    // With the letters module the payment categories stand in for the two-character payment
    // methods.
    if (using_legal_paper_doc() && of_order) {
        const std::string customer_method =
            cm ? text_of(cx.payment_category, sizeof cx.payment_category) : text_of(cust.pay_method, sizeof cust.pay_method);
        const std::string order_method = cm ? text_of(hx.payment_category, sizeof hx.payment_category)
                                            : std::string(rtrim(field_text(head.payment_method, 2)));
        legal_paper_fields(f, l, reference, account, customer_method, order_method);
    }

    printfld_list("letter_detail", f);
    endprint(form);
    useprint(cont, spool);
    printfld_list("letter_detail_cont", f);
    endprint(cont);
    return -1;
}

// A blank name returns before the application context is saved; from saveapp on, each way out has
// to pass restapp. The result says that the work table was opened, not that a letter was printed.
int spool_letter_invoices(const char* run, const char* source, const int* spool) {
    const std::string name = run ? std::string(trim(run)) : "";
    if (name.empty()) return 0;
    saveapp();
    setapp("op", "spool_invoices", 10);
    const pap_ops pap = pap_of(source);
    if (pap.file(name.c_str(), CM_OPEN, 2) < 0) {
        restapp();
        return 0;
    }
    const bool cm = using_da0417() != 0;
    // All conditions must hold, the handle being positive among them. In every other case each
    // group gets a job of its own, even when a spool was passed.
    const bool into_caller = cm && spool && *spool > 0 && std::string(rtrim(syskey_get("CMSEPLETT", "00"))) == "NO";
    // The letters table stays open over the run: each letter is read in it.
    const bool opened = cm_letter_file(CM_HANDLE, 0) < 0;
    if (opened) cm_letter_file(CM_OPEN, 0);
    for (int job = 0; job < GROUPS; ++job) {
        char group[4];
        std::snprintf(group, sizeof group, "%02d", job);
        letter_print_row row{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-2.2s", group);
        // Places the work table at the group's first row; pap.next then delivers rows until it
        // answers 0.
        ARead(pap.file("", CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
        std::vector<letter_print_row> rows;
        while (pap.next(group, 0, &row)) rows.push_back(row);
        // The rows are collected before a spool is opened, so an empty group leaves no empty job
        // behind.
        if (rows.empty()) continue;
        int target = into_caller ? *spool : -1;
        if (!into_caller) {
            // The title is cut to 30 characters.
            const std::string title = fmsg("spool_job_name", group).substr(0, 30);
            target = spoolopn(29, title);
            // When the job cannot be opened, this group is skipped and the run goes on with the
            // next one.
            if (target < 0) continue;
        }
        int printed = 0;
        for (const letter_print_row& r : rows) {
            // The last argument tells cm_letter_print that the letters table is already open. A
            // letter it could not print is not counted, so the number on the screen is that of
            // letters really printed.
            if (!cm_letter_print(r, source, target, 1)) continue;
            ++printed;
            char count[16];
            std::snprintf(count, sizeof count, "%5d", printed);
            progress("no_of_lett", group, count);
        }
        if (job == 13) progress("job_no_13", group);
        if (job == 14) progress("job_no_14", group);
        // A spool handed in by the caller stays open, as the caller closes it.
        if (!into_caller) spoolcl(target);
    }
    if (opened) cm_letter_file(CM_CLOSE, 0);
    // The work table is closed before it is dropped, and dropped under the trimmed name it was
    // opened with.
    pap.file("", CM_CLOSE, 0);
    pap.drop(name.c_str());
    restapp();
    return -1;
}
