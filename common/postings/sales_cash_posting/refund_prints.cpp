/*
 * Prints the cheques of refunds and their remittance advices during a posting run, from the raw
 * bytes of each cash record. The run opens the spools once, then for each refund calls
 * remit_header, the detail and line calls, remit_total and last cheque, and closes at the end.
 * remit_header stores the record, the currency and the page count that later lines and
 * continuation pages read back, so it must come first. Each of these print calls selects its own
 * form and leaves the log form selected on return, since the posting writes its messages in
 * between.
 */
#include "common/postings/sales_cash_posting/refund_prints.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/ledgers/batches/run_logs.h"
#include "common/postings/cash_book/cheque_texts.h"
#include "common/postings/sales_cash_posting/sales_cash_posting.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/amounts_in_words.h"
#include "tables/sales_ledger.h"

namespace {

// Byte offsets into the native cash record. They must agree with the posting's own offsets,
// because the record arrives here as plain bytes.
constexpr int kAccount = 6;
constexpr int kDate = 30;
constexpr int kCurrency = 88;

std::string rtrimmed(std::string_view text) { return std::string(rtrim(text)); }
// Nothing checks the row's length: it must hold at least offset + width bytes.
std::string text_at(const std::vector<char>& row, int offset, int width) {
    return rtrimmed(field_text(row.data() + offset, static_cast<size_t>(width)));
}

// Gives the amount without padding: 1234.5 with 2 decimals becomes "1234.50". With 0 decimals
// there is no point in the text, a case cheque has to allow for.
std::string amount_text(double amount, int decimals) {
    char s[48];
    std::snprintf(s, sizeof s, "%20.*f", decimals, amount);
    return std::string(trim(s));
}

// Unlike amount_text this keeps the trailing blanks: 12.5 with 2 decimals is "12.50" and 15
// blanks.
std::string left_amount(double amount, int decimals) {
    char s[48];
    std::snprintf(s, sizeof s, "%-20.*f", decimals, amount);
    return s;
}

// The digit words, loaded once per run (their first 8 characters).
const std::vector<std::string>& digit_words() {
    static std::vector<std::string> words;
    // The order matters: a digit's value is the index of its word.
    static const char* const keys[] = {"word_zero", "word_one", "word_two",   "word_three", "word_four",
                                       "word_five", "word_six", "word_seven", "word_eight", "word_nine"};
    // The vector is static but refilled on every call, so a reference from an earlier call sees
    // its strings replaced.
    words.clear();
    for (const char* k : keys) words.push_back(fmsg(k).substr(0, 8));
    return words;
}

// Drops the result of printfld_list, so it suits only sections that need no page-full test;
// detail_line makes that test itself.
void print_fields(std::string_view section, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<print_pair> list;
    list.reserve(fields.size());
    for (const auto& [name, value] : fields) list.push_back({name, value});
    printfld_list(section, list);
}

// The run's own prints go to its log between the cheques and remittances.
struct log_target {
    // Runs on every way out of a print call, early returns included, so the caller's next message
    // lands on the log and not on a cheque or remittance.
    ~log_target() { useprint("sys_form1", SYSTEM_LOG); }
};

}  // namespace

// The remittances get a spool of their own only when separate is set and there is a cheque form;
// otherwise they share the cheque spool, and each refund's remittance and cheque follow one
// another on it.
void refund_prints::open(const std::string& cheque_form, bool remittances, bool separate, bool language,
                         int customers, const std::string& base_currency) {
    cheque_form_ = cheque_form;
    remittances_ = remittances;
    language_ = language;
    customers_ = customers;
    base_currency_ = base_currency;
    if (!cheque_form_.empty() || !separate) cheque_spool_ = spoolopn(5, fmsg("cheque_spool"));
    if (!cheque_form_.empty()) {
        useprint(cheque_form_, cheque_spool_);
        cheque_field_name(cheque_form_.c_str(), 1);
    }
    if (remittances_) {
        remit_spool_ = separate && !cheque_form_.empty() ? spoolopn(6, fmsg("remittance_spool")) : cheque_spool_;
        useprint("remittance_header", remit_spool_);
        useprint("remittance_form", remit_spool_);
    }
    useprint("sys_form1", SYSTEM_LOG);
}

// Harmless when open was never called, as after a failed ledger check: the form is empty,
// remittances are off and both spools are -1. The forms are ended before the spools they print on
// are closed.
void refund_prints::close() {
    if (!cheque_form_.empty()) endprint(cheque_form_);
    if (remittances_) {
        endprint("remittance_header");
        endprint("remittance_form");
        // With a shared spool both members hold the same number, so it is left to the cheque
        // spool's close below and closed just once.
        if (remit_spool_ >= 0 && remit_spool_ != cheque_spool_) spoolcl(remit_spool_);
    }
    if (cheque_spool_ >= 0) spoolcl(cheque_spool_);
    cheque_spool_ = remit_spool_ = -1;
    cheque_form_.clear();
    remittances_ = false;
}

// Without a customer table, or when the customer can't be read, all texts stay empty and the print
// goes on with a blank name and address.
refund_prints::customer_text refund_prints::customer_of(const std::vector<char>& record) const {
    customer_text c;
    if (customers_ < 0) return c;
    char key[RECORD_KEY_MAX + 1] = {};
    // The account fills its 8 bytes with no terminator of its own, so it is first cut out as a
    // string, then padded with blanks to the key's width.
    std::snprintf(key, sizeof key, "%-8.8s", std::string(record.data() + kAccount, 8).c_str());
    slcust_row cust{};
    if (dbi_read(customers_, DBI_EQUAL, key, 1, 0, &cust, sizeof cust) < 0) return c;
    c.name = rtrimmed(field_text(cust.name));
    c.address[0] = rtrimmed(field_text(cust.address1));
    c.address[1] = rtrimmed(field_text(cust.address2));
    c.address[2] = rtrimmed(field_text(cust.address3));
    c.address[3] = rtrimmed(field_text(cust.address4));
    return c;
}

// Expects the record after the posting has put the cheque number in; the number printed is the
// argument, not the record's field.
void refund_prints::cheque(const std::vector<char>& record, const std::string& number, int decimals, char method) {
    const log_target back;
    if (cheque_form_.empty()) return;
    useprint(cheque_form_, cheque_spool_);
    const customer_text c = customer_of(record);
    std::string currency = text_at(record, kCurrency, 4);
    if (currency.empty()) currency = base_currency_;
    double amount = 0;
    // The amount starts at byte 106, which is no multiple of 8, so it is copied out and not read
    // through a double pointer.
    std::memcpy(&amount, record.data() + 106, sizeof amount);
    const std::string text = amount_text(amount, decimals);
    const size_t point = text.find('.');
    const std::string whole = point == std::string::npos ? text : text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const std::string date = text_at(record, kDate, 10);
    std::vector<std::pair<std::string, std::string>> f;
    f.push_back({"date", date});
    f.push_back({"cust_name", cheque_field_pad_prefix(c.name.c_str(), "cust_name")});
    for (int i = 0; i < 4; ++i) f.push_back({"address" + std::to_string(i + 1), c.address[i]});
    f.push_back({"payment_currency", currency});
    f.push_back({"cheque_no", number});
    // The choice follows the order in which the run picks the form: language first, then 'P', then
    // the rest. A field list has to match the form opened, so change both together.
    if (language_) {
        lang_lines lines{};
        // Each helper gets its own writable copy of the amount, so neither can alter text or what
        // the other is given.
        char figures[48];
        std::snprintf(figures, sizeof figures, "%s", text.c_str());
        cheque_amount_words(lines, currency.c_str(), "", figures, cheque_form_.c_str());
        char shown[48];
        std::snprintf(shown, sizeof shown, "%s", text.c_str());
        f.push_back({"cheque_amount_s", cheque_payee_text(shown, "cheque_amount_s")});
        for (int i = 0; i < LANG_LINES; ++i) {
            char line[LANG_LINE_SIZE];
            std::memcpy(line, lines[static_cast<size_t>(i)].data(), LANG_LINE_SIZE);
            f.push_back({"line" + std::to_string(i + 1),
                         cheque_text_fill(line, ("line" + std::to_string(i + 1)).c_str(), i + 1)});
        }
    } else {
        const std::vector<std::string>& words = digit_words();
        if (method == 'P') {
            int digits[9];
            // The units stand in digits[8], so the eight names below start at digits[1]. For
            // 1234.56 the digits are 0 0 0 0 0 1 2 3 4, and "thousands" takes digits[5], the word
            // for one.
            slc_cheque_digits(whole.c_str(), 9, digits);
            f.push_back({"date_day", date.substr(0, 2)});
            // substr throws when it starts past the end, hence the length tests: "05/03/24" gives
            // 05, 03 and 24, and a blank date gives three blanks.
            f.push_back({"date_month", date.size() > 3 ? date.substr(3, 2) : ""});
            f.push_back({"date_year", date.size() > 6 ? date.substr(6, 2) : ""});
            std::string hyphen = text;
            // "1234.56" becomes "1234-56"; an amount without decimals stays as it is.
            if (point != std::string::npos) hyphen[point] = '-';
            char payee[48];
            std::snprintf(payee, sizeof payee, "%s", hyphen.c_str());
            f.push_back({"cheque_amount_s", cheque_payee_text(payee, "cheque_amount_s")});
            static const char* const names[] = {"ten_millions", "millions", "hundred_thou", "ten_thou",
                                                "thousands",    "hundreds", "tens",         "units"};
            for (int i = 0; i < 8; ++i) {
                // The words are cut to 8 characters, so one always fits here with its terminator.
                char word[16];
                std::snprintf(word, sizeof word, "%s", words[static_cast<size_t>(digits[i + 1])].c_str());
                f.push_back({names[i], cheque_text_fill(word, names[i], i + 1)});
            }
            f.push_back({"chq_name", cheque_field_pad_prefix(c.name.c_str(), "chq_name")});
            f.push_back({"chq_name2", c.name});
        } else {
            int digits[7];
            slc_cheque_digits(whole.c_str(), 7, digits);
            char payee[48];
            std::snprintf(payee, sizeof payee, "%s", text.c_str());
            f.push_back({"cheque_amount", cheque_payee_text(payee, "cheque_amount")});
            static const char* const names[] = {"million", "hun_thou", "ten_thou", "thousands",
                                                "hundreds", "tens",    "units"};
            // Seven digits meet seven names, so the index needs no shift: 1234 gives 0 0 0 1 2 3
            // 4, with "thousands" at index 3.
            for (int i = 0; i < 7; ++i) f.push_back({names[i], words[static_cast<size_t>(digits[i])]});
            f.push_back({"pence", fraction});
        }
    }
    print_fields("cheques", f);
}

// Starts a refund's remittance and is called again by detail_line for each continuation page. It
// sets the page count to 0, which a continuation has to undo.
void refund_prints::remit_header(const std::vector<char>& record, int customers) {
    const log_target back;
    if (!remittances_) return;
    customers_ = customers;
    header_record_ = record;
    page_ = 0;
    currency_ = text_at(record, kCurrency, 4);
    if (currency_.empty()) currency_ = base_currency_;
    useprint("remittance_header", remit_spool_);
    print_fields("companyname", {{"name_line1", ""}, {"name_line2", ""}, {"name_line3", ""}, {"name_line4", ""},
                                 {"name_line5", ""}, {"name_line6", ""}});
    const customer_text c = customer_of(record);
    print_fields("suppliername", {{"supplier_name", c.name},
                                  {"address1", c.address[0]},
                                  {"address2", c.address[1]},
                                  {"address3", c.address[2]},
                                  {"address4", c.address[3]},
                                  {"account", std::string(record.data() + kAccount, 8)},
                                  {"rem_date", text_at(record, kDate, 10)}});
}

// A result other than 0 from printfld_list is taken to mean that the line was not placed, so the
// same list is printed again on the new page.
void refund_prints::detail_line(const std::vector<std::pair<std::string, std::string>>& fields) {
    useprint("remittance_form", remit_spool_);
    std::vector<print_pair> list;
    for (const auto& [name, value] : fields) list.push_back({name, value});
    if (printfld_list("rem_detail", list) == 0) return;
    // The page is full: it ends with a "continued" total and its cheque
    // part voided, the next page starts with the header again.
    ++page_;
    char page[16];
    std::snprintf(page, sizeof page, "%6d", page_);
    // page_ is raised before printing, so the first full page shows 1 and the closing total shows
    // 2.
    printfld("rem_total", "page", page, "total_amount", fmsg("continued"), "payment_currency", currency_);
    const std::string stars(87, '*');
    printfld("cheques", "cancel_field1", stars, "cancel_field2", stars);
    printpg();
    // remit_header assigns header_record_ from its argument, so it is handed a copy and not the
    // member itself.
    const std::vector<char> record = header_record_;
    const int page_before = page_;
    remit_header(record, customers_);
    page_ = page_before;
    // Needed again because remit_header left the log form selected when it returned.
    useprint("remittance_form", remit_spool_);
    printfld_list("rem_detail", list);
}

// Needs remit_header first: a blank currency, which the posting passes for base-currency items, is
// shown as the code the header stored.
void refund_prints::remit_detail(const slitem_row& item, double amount, int decimals, const std::string& currency) {
    const log_target back;
    if (!remittances_) return;
    const char* b = reinterpret_cast<const char*>(&item);
    detail_line({{"date", rtrimmed(field_text(item.item_date))},
                 {"type", rtrimmed(field_text(item.item_type))},
                 {"item", rtrimmed(field_text(item.reference))},
                 {"reference", rtrimmed(field_text(b + 20, 11))},
                 {"amount", left_amount(amount, decimals)},
                 {"payment_currency", currency.empty() ? currency_ : currency}});
}

// The amount prints with the sign it is given; the posting passes a discount negated, so it shows
// as a deduction.
void refund_prints::remit_line(const std::vector<char>& record, const std::string& batch, const std::string& text,
                               double amount, int decimals) {
    const log_target back;
    if (!remittances_) return;
    detail_line({{"date", text_at(record, kDate, 10)},
                 {"type", ""},
                 {"item", batch},
                 {"reference", text},
                 {"amount", left_amount(amount, decimals)},
                 {"payment_currency", currency_}});
}

// Closes the refund's last page. The total is the amount passed in, not a sum of the printed
// lines, and the cheque number is blank for a refund paid neither by cheque nor by numbered
// payment.
void refund_prints::remit_total(const std::vector<char>& record, const std::string& cheque_no, double amount,
                                int decimals) {
    const log_target back;
    if (!remittances_) return;
    ++page_;
    useprint("remittance_form", remit_spool_);
    scrollcr("rem_detail");
    const customer_text c = customer_of(record);
    char page[16];
    std::snprintf(page, sizeof page, "%6d", page_);
    print_fields("rem_total", {{"supplier_name", c.name},
                               {"address1", c.address[0]},
                               {"address2", c.address[1]},
                               {"address3", c.address[2]},
                               {"address4", c.address[3]},
                               {"account", std::string(record.data() + kAccount, 8)},
                               {"rem_date", text_at(record, kDate, 10)},
                               {"page", page},
                               {"cheque_no", cheque_no},
                               {"total_amount", left_amount(amount, decimals)},
                               {"payment_currency", currency_}});
}
