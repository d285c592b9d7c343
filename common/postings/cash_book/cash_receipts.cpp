/*
 * Creates, edits, prints and deletes cash receipts in cerect.m, where key 1 is payer and number
 * and key 2 is source and batch. receipt_entry finds or creates a row, keeps it locked while the
 * clerk fills in the form, and saves it once receipt_check accepts it. The printing and deleting
 * functions walk the receipts of one batch by key 2 and lock each row by key 1 before they change
 * it. Each public function that works on receipts opens the table for itself, so no state passes
 * between calls except the stored rows.
 */
#include "common/postings/cash_book/cash_receipts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/ledgers/currencies/currencies.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/cash.h"
#include "tables/ledger_xrefs.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"

namespace {

// The same value goes to narr_code_check and to narr_code_browse, so the codes offered to the
// clerk are drawn from the same set as the codes accepted.
constexpr const char* RECEIPT_TYPES = "023";
// Key 1 is the payer (8) and the receipt number (10).
constexpr int KEY1 = 18;
// Key 2 is the source (2) and the batch (8).
constexpr int KEY2 = 10;

// These numbers bind the form's fields and are also what receipt_check returns, so the cursor can
// go straight to the wrong field. They start at 1 because 0 means that the receipt is in order.
enum receipt_field { TYPE_FIELD = 1, CARD_FIELD, EXPIRY_FIELD, AUTH_FIELD, CHEQUE_FIELD, CHEQUE_DATE_FIELD };
// The class of a receipt type decides which fields must be filled and which must be blank.
enum class receipt_class { cash, cheque, card };

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// Both parts are blank-padded to fixed columns, and null counts as blank. The result has 18
// characters, so it can be compared byte by byte with receipt_key.
std::string key1(const char* payer, const char* number) {
    char k[KEY1 + 1];
    std::snprintf(k, sizeof k, "%-8.8s%-10.10s", payer ? payer : "", number ? number : "");
    return k;
}
// Source "sl" and batch "B1" give "slB1" followed by six blanks.
std::string key2(const char* source, const char* batch) {
    char k[KEY2 + 1];
    std::snprintf(k, sizeof k, "%-2.2s%-8.8s", source ? source : "", batch ? batch : "");
    return k;
}

// Holds cerect.m open for the length of one public call. A failed open shows as a negative get(),
// which each user tests before reading.
class receipt_table {
public:
    receipt_table() : handle_(dbi_open(buildpath("CEFILESDD", "cerect.m").c_str(), 1, 0, 1)) {}
    int get() const { return handle_.get(); }

private:
    dbi_handle handle_;
};

// The first word of a receipt type in a list of types.
bool listed(const std::string& type, const char* key) {
    // A type without a blank is taken whole, since substr then runs to the end.
    const std::string word = type.substr(0, type.find(' '));
    if (word.empty()) return false;
    const std::string list = syskey_value(key);
    size_t at = 0;
    while ((at = list.find(word, at)) != std::string::npos) {
        // The word must stand alone between blanks, commas or the ends of the list. In "CHQ2,CHQ"
        // the word "CHQ" is refused at position 0, where '2' follows, and accepted at position 5.
        const bool starts = at == 0 || list[at - 1] == ' ' || list[at - 1] == ',';
        const size_t end = at + word.size();
        const bool ends = end == list.size() || list[end] == ' ' || list[end] == ',';
        if (starts && ends) return true;
        at = end;
    }
    return false;
}

// Cheque is tested first, so a type in both lists counts as a cheque. A type in neither list
// counts as a card.
receipt_class class_of(const std::string& type) {
    if (listed(type, "CHEQRTYPE")) return receipt_class::cheque;
    if (listed(type, "CASHRTYPE")) return receipt_class::cash;
    return receipt_class::card;
}

// A card expiry: a month, '/' and a year that make a date with day 1.
bool expiry_valid(const std::string& expiry) {
    // "09/27" is tested as the date "01/09/27". The test is about form alone: a card that has
    // already expired passes.
    return expiry.size() == 5 && expiry[2] == '/' && valdat("01/" + expiry) >= 0;
}

// Shows the message and hands back the field number, so a check can report and return in one
// statement.
int fail(int field, const char* message) {
    fpopmsg(message);
    return field;
}

// Reads the row of key 1 with lock, waiting while another user holds it
// ("record_locked" for each try with a clerk). The read's status.
int read_locked(int handle, const std::string& key, cerect_row& row) {
    char k[32] = {};
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = "";
    return wait_for_row_lock(
        [&] {
            // The key is written afresh for each try, so a retry does not depend on what the last
            // read left in k.
            std::snprintf(k, sizeof k, "%s", key.c_str());
            return dbi_read(handle, DBI_EQUAL, k, 1, 1, &row, sizeof row);
        },
        policy);
}

// The customer row of the payer; false when missing.
bool customer(const char* payer, slcust_row& row) {
    const dbi_handle table(dbi_open(buildpath("SLFILESDD", "slcust.m").c_str(), 0, 0, 0));
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", payer ? payer : "");
    // A customer table that cannot be opened gives the same answer as a missing customer.
    return table.get() >= 0 && dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The slots of an invoice row: nominal codes (18 each) and, further on,
// their amounts in the document currency.
constexpr int INVOICE_SLOTS = 10;
// Byte offsets into the invoice row: the code of slot 0 is at 142 and that of slot 9 at 304.
constexpr int INVOICE_CODES = 142;
constexpr int INVOICE_CODE_WIDTH = 18;
// Each amount takes 8 bytes, so slot 9 has its amount at 974.
constexpr int INVOICE_AMOUNTS = 902;

// The invoice numbers a sales-ledger receipt settled: the cross references
// of the payer's transaction with that reference.
std::vector<std::string> receipt_invoices(const std::string& payer, const std::string& reference) {
    // Stays empty when the table cannot be opened or nothing matches; the receipt is then printed
    // without distribution lines.
    std::vector<std::string> invoices;
    const dbi_handle xrefs(dbi_open(buildpath("SLFILESDD", "slxref.m").c_str(), 0, 0, 0));
    if (xrefs.get() < 0) return invoices;
    // The cross references are stored under the account as the sales ledger
    // keeps it, blank-padded to 8.
    char account[9];
    std::snprintf(account, sizeof account, "%-8.8s", payer.c_str());
    char key[RECORD_KEY_MAX] = {};
    // The search key holds the account and zero bytes after it, so the exact read may miss and the
    // next read then lands on the account's first cross reference.
    std::memcpy(key, account, 8);
    slxref_row x{};
    int s = dbi_read(xrefs.get(), DBI_EQUAL, key, 1, 0, &x, sizeof x);
    if (s < 0) s = dbi_read(xrefs.get(), DBI_NEXT, key, 1, 0, &x, sizeof x);
    for (; s >= 0 && std::memcmp(x.account, account, 8) == 0;
         s = dbi_read(xrefs.get(), DBI_NEXT, key, 1, 0, &x, sizeof x)) {
        // The search key covers the account alone, so references are filtered row by row while the
        // walk goes on to the end of the account.
        if (std::string(rtrim(field_text(x.reference, sizeof x.reference))) != reference) continue;
        const std::string invoice(trim(field_text(x.item_reference, sizeof x.item_reference)));
        if (invoice.empty()) continue;
        bool seen = false;
        // An invoice met in several cross references is listed once, in the order of first
        // appearance.
        for (const auto& i : invoices) seen = seen || i == invoice;
        if (!seen) invoices.push_back(invoice);
    }
    return invoices;
}

// Each coded slot of the payer's invoice rows of the invoices given, in
// the order of the invoice table.
template <typename Place>
void sales_distribution(const std::string& payer, const std::vector<std::string>& invoices, Place place) {
    // Returns before the invoice table is opened, which saves reading it from end to end for
    // nothing.
    if (invoices.empty()) return;
    const dbi_handle table(dbi_open(buildpath("SLFILESDD", "slinv.m").c_str(), 0, 0, 0));
    if (table.get() < 0) return;
    char account[9];
    std::snprintf(account, sizeof account, "%-8.8s", payer.c_str());
    char key[RECORD_KEY_MAX] = {};
    slinv_row row{};
    // Reads the whole table, because the key begins with the batch, which is not known here, and
    // the account cannot lead the search.
    for (int s = dbi_read(table.get(), DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(table.get(), DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        // Key: batch (6), account (8), invoice number (10, right-aligned).
        const char* r = reinterpret_cast<const char*>(&row);
        if (std::memcmp(r + 6, account, 8) != 0) continue;
        // The number is right-aligned in the key, so it is trimmed to compare with the trimmed
        // numbers from receipt_invoices.
        const std::string invoice(trim(std::string_view(r + 14, 10)));
        bool wanted = false;
        for (const auto& i : invoices) wanted = wanted || i == invoice;
        if (!wanted) continue;
        for (int i = 0; i < INVOICE_SLOTS; ++i) {
            const char* code = r + INVOICE_CODES + i * INVOICE_CODE_WIDTH;
            // A slot counts as used when its code is filled; its amount is passed on even when it
            // is zero.
            if (rtrim(field_text(code, INVOICE_CODE_WIDTH)).empty()) continue;
            place(code, field_double(r + INVOICE_AMOUNTS + i * 8));
        }
    }
}

// Prints the header and then one line for each distribution slot in use. The source decides where
// those lines come from: the cash-book batch for "cb", the settled invoices for "sl".
void print_receipt(const cerect_row& r, const char* source) {
    spoolopn(2, getprog());
    useprint("report_main");
    char amount[32];
    // Uses the decimals stored with the receipt: 12.5 with 2 decimals prints as "12.50",
    // right-aligned in 20 characters.
    std::snprintf(amount, sizeof amount, "%20.*f", r.decimals, r.amount);
    printfld("header", "receipt_number", std::string(r.receipt_key + 8, 10), "receipt_date", text(r.receipt_date),
             "payer_name", text(r.payer_name), "amount", amount, "bank_code", text(r.bank_code), "payment_type",
             text(r.receipt_type), "payer_ref", std::string(r.receipt_key, 8), "cheque_number",
             text(r.cheque_number), "cheque_date", text(r.cheque_date), "credit_card_number", text(r.card_number),
             "card_expiry_date", text(r.expiry_date), "authrstn_code", text(r.auth_code));
    // Shared by both sources, so their lines come out in the same format.
    auto place = [&](const char* reference, double value) {
        char a[32];
        std::snprintf(a, sizeof a, "%.*f", r.decimals, value);
        printfld("distributions", "distribution", std::string(rtrim(field_text(reference, 18))), "dist_amount", a);
    };
    const std::string src = source ? source : "";
    if (src == "cb") {
        // Batch (8), document (10) and payer (8) make the 26 leading characters of a batch key.
        // The batch is taken from source_batch behind its two source characters.
        char want[27];
        std::snprintf(want, sizeof want, "%-8.8s%-10.10s%-8.8s", std::string(r.source_batch + 2, 8).c_str(),
                      text(r.reference).c_str(), std::string(r.receipt_key, 8).c_str());
        const dbi_handle batch(dbi_open(buildpath("CBFILESDD", "cbbatch.m").c_str(), 0, 0, 0));
        cbbatch_row b{};
        char key[40] = {};
        std::snprintf(key, sizeof key, "%s", want);
        int s = dbi_read(batch.get(), DBI_EQUAL, key, 1, 0, &b, sizeof b);
        if (s < 0) s = dbi_read(batch.get(), DBI_NEXT, key, 1, 0, &b, sizeof b);
        // The key continues after these 26 characters, so further rows of the same entry are
        // printed too, until the leading part changes.
        for (; s >= 0 && std::memcmp(b.batch_key, want, 26) == 0;
             s = dbi_read(batch.get(), DBI_NEXT, key, 1, 0, &b, sizeof b)) {
            const char* row = reinterpret_cast<const char*>(&b);
            for (int i = 0; i < cb_layout::BATCH_LINES; ++i) {
                const char* code = row + cb_layout::BATCH_NLCODES + i * cb_layout::BATCH_NLCODE_WIDTH;
                if (rtrim(field_text(code, 18)).empty()) continue;
                place(code, field_double(row + cb_layout::BATCH_AMOUNTS + i * 8));
            }
        }
    } else if (src == "sl") {
        // The payer is trimmed here; the two functions called next pad it to 8 again for their own
        // comparisons.
        const std::string payer(rtrim(std::string_view(r.receipt_key, 8)));
        sales_distribution(payer, receipt_invoices(payer, text(r.reference)), place);
    } else {
        // The header is already in the spool at this point, so after the message the receipt is
        // still closed in the normal way, without distribution lines.
        fpopmsg("invalid_rec_src", std::string(r.receipt_key + 8, 10));
    }
    endprint("report_main");
    spoolcl();
}

}  // namespace

// Returns 0 for a consistent receipt, otherwise the number of the first wrong field. The type is
// checked first, since the rules for the other fields depend on its class. It looks at the row in
// memory and changes nothing.
int receipt_check(const cerect_row& row) {
    const std::string type = text(row.receipt_type);
    if (type.empty()) return fail(TYPE_FIELD, "may_not_be_blank");
    // No message is shown from here in this case; the cursor simply goes back to the type.
    if (!narr_code_check(RECEIPT_TYPES, type.c_str(), 1, 0)) return TYPE_FIELD;
    const receipt_class c = class_of(type);
    // Cash and cheque receipts must leave the three card fields blank.
    if (c != receipt_class::card) {
        if (!text(row.card_number).empty()) return fail(CARD_FIELD, "card_num_not_blank");
        if (!text(row.expiry_date).empty()) return fail(EXPIRY_FIELD, "expiry_dat_not_blank");
        if (!text(row.auth_code).empty()) return fail(AUTH_FIELD, "auth_not_blank");
    }
    if (c == receipt_class::cheque) {
        if (text(row.cheque_number).empty()) return fail(CHEQUE_FIELD, "cheque_num_blank");
        if (text(row.cheque_date).empty()) return fail(CHEQUE_DATE_FIELD, "cheque_dat_blank");
    } else {
        // Cash and card receipts must leave both cheque fields blank.
        if (!text(row.cheque_number).empty()) return fail(CHEQUE_FIELD, "cheque_num_not_blank");
        if (!text(row.cheque_date).empty()) return fail(CHEQUE_DATE_FIELD, "cheque_dat_not_blank");
    }
    if (c == receipt_class::card) {
        // A blank expiry fails here as well, because a valid one has exactly five characters.
        if (!expiry_valid(text(row.expiry_date))) return fail(EXPIRY_FIELD, "card_num_bad_format");
        if (text(row.card_number).empty()) return fail(CARD_FIELD, "card_num_blank");
        if (text(row.auth_code).empty()) return fail(AUTH_FIELD, "auth_blank");
    }
    return 0;
}

// Takes the next number of the source's sequence and shows it on the form the clerk came from. The
// buffer must hold 11 bytes. On failure both the buffer and the form field are made blank.
bool receipt_next_number(char* number, const char* source) {
    const bool sales = source && std::strcmp(source, "sl") == 0;
    char value[16] = {};
    // Sales-ledger and cash-book receipts have separate sequences and formats; a source other than
    // "sl", or null, uses the cash-book pair.
    const bool taken =
        seqkey_next_fmt(sales ? "SLLASTRECP" : "CBLASTRECP", sales ? "SLFORMRECP" : "CBFORMRECP", value, 10) != 0;
    std::snprintf(number, 11, "%s", taken ? value : "");
    if (sales) putfield("main", "reference", number);
    else putfield(using_da0659_da0814() ? "detail_mc" : "detail", "cash_ref", number);
    return taken;
}

// Runs in four steps: settle the number, store a new row if needed, lock and edit it on the form,
// then save or undo. number is read and written: an empty one asks for a new number, so it must
// point to at least 11 bytes. True means that the receipt was saved.
bool receipt_entry(const char* source, const char* payer, char* number, const char* default_type, const char* batch,
                   const char* bank, const char* receipt_date, const char* currency, const char* reference,
                   double amount, int decimals, const char* default_name) {
    const app_context_scope app("ce", "cash_receipts", 10);
    const receipt_table table;
    const int h = table.get();
    if (h < 0) {
        fpopmsg("receipt_write_failed", h);
        return false;
    }
    const std::string own = key2(source, batch);
    cerect_row row{};
    char key[32] = {};
    bool created = false;
    if (number && *number) {
        std::snprintf(key, sizeof key, "%s", key1(payer, number).c_str());
        if (dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
            // A number already used for this payer under another source or batch is refused, so
            // one entry cannot take over the receipt of another.
            if (std::memcmp(row.source_batch, own.data(), KEY2) != 0) {
                fpopmsg("receipt_exists", std::string(trim(number)), std::string(trim(payer ? payer : "")));
                return false;
            }
        } else {
            // A number given by the caller that has no row yet is accepted and gets a new row.
            created = true;
        }
    } else {
        // A number another receipt of the payer holds is passed over.
        for (int tries = 0;; ++tries) {
            char n[16] = {};
            // At most 1000 numbers are tried, with tries running from 0 to 999, so a long run of
            // used numbers cannot loop for ever.
            if (tries > 999 || !receipt_next_number(n, source)) {
                fpopmsg("next_rec_no_failed");
                return false;
            }
            std::snprintf(key, sizeof key, "%s", key1(payer, n).c_str());
            // Passes no row buffer, as the status alone tells whether the number is in use.
            if (dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) {
                // The caller's buffer is filled once a free number is found and stays as it was if
                // the search fails.
                std::snprintf(number, 11, "%s", n);
                break;
            }
        }
        created = true;
    }
    const std::string k1 = key1(payer, number);
    if (created) {
        // The new receipt is stored at once, in a transaction of its own,
        // so that its number is taken whatever becomes of the entry.
        cerect_row fresh{};
        std::memcpy(fresh.receipt_key, k1.data(), KEY1);
        std::memcpy(fresh.source_batch, own.data(), KEY2);
        field_set(fresh.printed, "n");
        // The default type goes into the stored row, and the locked read below brings it back as
        // the form's first value.
        field_set(fresh.receipt_type, default_type ? default_type : "");
        dbi_discrete_beginx();
        const int w = dbi_write(h, &fresh, sizeof fresh, 0);
        dbi_discrete_commitx();
        if (w < 0) {
            fpopmsg("receipt_write_failed", w);
            return false;
        }
    }
    // Reads new and existing receipts alike, so the form shows the stored state. The lock is held
    // while the clerk works and is released on the ways out below.
    if (read_locked(h, k1, row) < 0) {
        fpopmsg("receipt_write_failed", errcode);
        return false;
    }
    slcust_row cust{};
    const bool known = customer(payer, cust);
    // The customer's name takes precedence over the caller's default_name, which serves payers
    // without a customer row.
    const std::string name = known ? text(cust.name) : std::string(default_name ? default_name : "");

    // The form edits these copies, each a field's width plus a terminator. The row itself takes
    // them over on F9, so leaving with F1 changes nothing in it.
    char type[11] = {}, card[21] = {}, expiry[6] = {}, auth[9] = {}, cheque[11] = {}, cheque_date[9] = {};
    std::snprintf(type, sizeof type, "%s", text(row.receipt_type).c_str());
    std::snprintf(card, sizeof card, "%s", text(row.card_number).c_str());
    std::snprintf(expiry, sizeof expiry, "%s", text(row.expiry_date).c_str());
    std::snprintf(auth, sizeof auth, "%s", text(row.auth_code).c_str());
    std::snprintf(cheque, sizeof cheque, "%s", text(row.cheque_number).c_str());
    std::snprintf(cheque_date, sizeof cheque_date, "%s", text(row.cheque_date).c_str());
    if (openform("receipt_details") < 0) {
        dbi_unlock(h, 0);
        return false;
    }
    putfield("receipt_details", "payer", payer ? payer : "", "payer_name", name);
    putfield("receipt_details", "receipt_number", number);
    putfield("receipt_details", "fnkey", fmsg("receipt_keys"));
    auto bind = [&] {
        usefield(TYPE_FIELD, "receipt_type", 0, type);
        usefield(CARD_FIELD, "card_number", 0, card);
        usefield(EXPIRY_FIELD, "expiry_date", 0, expiry);
        usefield(AUTH_FIELD, "auth_code", 0, auth);
        usefield(CHEQUE_FIELD, "cheque_number", 0, cheque);
        usefield(CHEQUE_DATE_FIELD, "cheque_date", 0, cheque_date);
    };
    allowkey({KEY_F1, 2, KEY_F9, KEY_ENTER_KEY});
    int start = TYPE_FIELD;
    bool accepted = false;
    for (;;) {
        // The fields are bound again before each get, so a type chosen from the browse is shown on
        // the next round.
        bind();
        const int key = get(start);
        // Resumes in the field where the clerk was; a failed check below sets the field at fault
        // instead.
        start = fieldnum > 0 ? fieldnum : TYPE_FIELD;
        if (key == KEY_F1) break;
        if (key == 2) {
            // The browse offers type codes, so it works in the type field alone.
            if (fieldnum == TYPE_FIELD) {
                char code[16] = {}, description[64] = {};
                std::snprintf(code, sizeof code, "%s", type);
                if (narr_code_browse(RECEIPT_TYPES, code, description)) std::snprintf(type, sizeof type, "%s", code);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        // Enter passes through here and just starts another round; the saving below is for F9.
        if (key != KEY_F9) continue;
        // The values go into the row before the check, because receipt_check reads the row. If it
        // fails, the changes exist in memory alone.
        field_set(row.receipt_type, type);
        field_set(row.card_number, card);
        field_set(row.expiry_date, expiry);
        field_set(row.auth_code, auth);
        field_set(row.cheque_number, cheque);
        field_set(row.cheque_date, cheque_date);
        const int wrong = receipt_check(row);
        if (wrong != 0) {
            start = wrong;
            continue;
        }
        std::memcpy(row.source_batch, own.data(), KEY2);
        // Saving marks the receipt as unprinted again, also when it had been printed before the
        // change.
        field_set(row.printed, "n");
        field_set(row.payer_name, name);
        // For a payer without a customer row the address lines keep what the stored row held.
        if (known) {
            field_set(row.payer_addr1, text(cust.address1));
            field_set(row.payer_addr2, text(cust.address2));
            field_set(row.payer_addr3, text(cust.address3));
            field_set(row.payer_addr4, text(cust.address4));
        }
        field_set(row.user_name, ch_getuser());
        field_set(row.bank_code, bank ? bank : "");
        field_set(row.receipt_date, receipt_date ? receipt_date : "");
        field_set(row.currency, trim(currency ? currency : ""));
        char ref[11];
        // Without a reference of its own the receipt uses its number, so print_receipt has
        // something to look up its distribution by.
        std::snprintf(ref, sizeof ref, "%-10.10s", reference && *reference ? reference : number);
        field_set(row.reference, ref);
        row.amount = amount;
        row.decimals = decimals;
        const int w = dbi_rewrt(h, &row, sizeof row, 0);
        // The form stays open after a failed rewrite, so the clerk can press F9 again or leave
        // with F1.
        if (w < 0) {
            fpopmsg("receipt_write_failed", w);
            continue;
        }
        accepted = true;
        break;
    }
    allowkey({});
    if (!accepted && created) {
        // The number stays used: only the row goes.
        char k[32] = {};
        std::snprintf(k, sizeof k, "%s", k1.c_str());
        // dbi_erase takes no key and works on the row last read, so the row is read again with
        // lock just before it.
        if (dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
    }
    dbi_unlock(h, 0);
    closform("receipt_details");
    return accepted;
}

// Answers whether the clerk accepts the payer. With SLCONFCUST off it is true without a question
// and without a look at the customer table. A missing customer or a form that cannot be opened
// counts as a refusal.
bool receipt_payer_confirm(const char* payer) {
    if (!syskey_yes("SLCONFCUST", "00")) return true;
    slcust_row c{};
    if (!customer(payer, c)) {
        fpopmsg("payer_not_found", payer ? payer : "");
        return false;
    }
    const app_context_scope app("ce", "cash_receipts", 10);
    if (openform("cust_details") < 0) return false;
    putfield("cust_details", "payer", payer, "payer_name", text(c.name));
    putfield("cust_details", "payer_addr1", text(c.address1), "payer_addr2", text(c.address2));
    putfield("cust_details", "payer_addr3", text(c.address3), "payer_addr4", text(c.address4));
    putfield("cust_details", "fnkey", fmsg("payer_confirm_keys"));
    allowkey({KEY_F1, KEY_F9});
    const int key = getkey();
    allowkey({});
    closform("cust_details");
    // F1 and F9 are the keys allowed, and F9 is the one that confirms.
    return key == KEY_F9;
}

// Deletes receipts of one source and batch. Kind 1 takes those with the payer and reference, 3 the
// one with the payer and number, and 2 and 4 the whole batch; another kind deletes nothing. The
// answer is true in each case, even when the table cannot be opened, so it does not tell whether a
// row went.
bool receipt_delete_source(int kind, const char* source, const char* batch, const char* payer,
                           const char* reference, const char* number) {
    const app_context_scope app("ce", "cash_receipts", 10);
    const receipt_table table;
    const int h = table.get();
    if (h < 0) return true;
    const std::string own = key2(source, batch);
    char ref[11];
    std::snprintf(ref, sizeof ref, "%-10.10s", reference ? reference : "");
    const std::string one = key1(payer, number);
    char payer8[9];
    std::snprintf(payer8, sizeof payer8, "%-8.8s", payer ? payer : "");
    // Each deletion starts again from the batch's first receipt; a pass
    // that deletes nothing ends.
    for (;;) {
        char key[32] = {};
        std::snprintf(key, sizeof key, "%s", own.c_str());
        cerect_row row{};
        int s = dbi_read(h, DBI_EQUAL, key, 2, 0, &row, sizeof row);
        // Without an exact match the next higher key is read; if that belongs to another batch,
        // the comparison in the loop ends the pass.
        if (s < 0) s = dbi_read(h, DBI_NEXT, key, 2, 0, &row, sizeof row);
        bool erased = false;
        for (; s >= 0 && std::memcmp(row.source_batch, own.data(), KEY2) == 0;
             s = dbi_read(h, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
            bool goes = kind == 2 || kind == 4;
            if (kind == 1)
                goes = std::memcmp(row.receipt_key, payer8, 8) == 0 &&
                       std::string(rtrim(field_text(row.reference))) == std::string(rtrim(ref));
            if (kind == 3) goes = std::memcmp(row.receipt_key, one.data(), KEY1) == 0;
            if (!goes) continue;
            // The key is copied out first, because read_locked reads into the same row.
            const std::string k1(row.receipt_key, KEY1);
            if (read_locked(h, k1, row) >= 0) {
                dbi_erase(h, 0);
                erased = true;
            }
            dbi_unlock(h, 0);
            // Leaves the walk after one match, since the locked read used key 1 and not the key
            // being walked. If that read failed, nothing was erased and the whole deletion ends,
            // which avoids trying the same row for ever.
            break;
        }
        if (!erased) break;
    }
    return true;
}

// Keeps a sales-ledger receipt as long as its cash row exists, and otherwise deletes the receipts
// with that payer and reference. The answer is true either way.
bool receipt_cash_check(const char* batch, const char* payer, const char* reference) {
    const dbi_handle cash(dbi_open(buildpath("SLFILESDD", "slcash.m").c_str(), 0, 0, 0));
    char key[40] = {};
    // The cash key holds six characters of the batch, while the receipt's own key 2 holds eight.
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s", batch ? batch : "", payer ? payer : "",
                  reference ? reference : "");
    slcash_row row{};
    const char* want = key;
    // Copied before the reads, which are given key as their working buffer, so the comparison
    // still uses the values asked for.
    std::string w = want;
    int s = dbi_read(cash.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (s < 0) s = dbi_read(cash.get(), DBI_NEXT, key, 1, 0, &row, sizeof row);
    // The 24 characters are batch (6), payer (8) and reference (10); whatever follows them in the
    // cash row does not matter.
    if (s >= 0 && std::memcmp(&row, w.data(), 24) == 0) return true;
    return receipt_delete_source(1, "sl", batch, payer, reference, "");
}

// Marks the receipts of the batch as printed and, with AUTORECPRT on, prints each one. The mark is
// set in either case. A table that cannot be opened is passed over with true.
bool receipt_print_source(const char* source, const char* batch) {
    const app_context_scope app("ce", "cash_receipts", 10);
    const receipt_table table;
    const int h = table.get();
    if (h < 0) return true;
    const bool print = syskey_yes("AUTORECPRT", "00") != 0;
    const std::string own = key2(source, batch);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", own.c_str());
    cerect_row row{};
    int s = dbi_read(h, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (s < 0) s = dbi_read(h, DBI_NEXT, key, 2, 0, &row, sizeof row);
    // The keys are collected before anything is changed, because the locked reads by key 1 would
    // disturb the walk along key 2.
    std::vector<std::string> keys;
    for (; s >= 0 && std::memcmp(row.source_batch, own.data(), KEY2) == 0;
         s = dbi_read(h, DBI_NEXT, key, 2, 0, &row, sizeof row))
        keys.push_back(std::string(row.receipt_key, KEY1));
    for (const std::string& k : keys) {
        // A receipt that cannot be locked, for instance because it has been deleted since the
        // walk, is skipped and the rest go on.
        if (read_locked(h, k, row) < 0) continue;
        field_set(row.printed, "y");
        dbi_rewrt(h, &row, sizeof row, 0);
        // The lock is released before printing, so other users do not wait for the printer.
        dbi_unlock(h, 0);
        if (print) print_receipt(row, source);
    }
    return true;
}

// Gives the number of decimals for a currency, from the currency pair tables when they are in use
// and otherwise from cencur.m, which is opened for this one lookup.
int receipt_currency_decimals(const char* currency) {
    if (using_currency_pair_tables()) return curr_decimals(currency);
    const dbi_handle table(dbi_open(buildpath("CEFILESDD", "cencur.m").c_str(), 0, 0, 0));
    return currency_decimals(table.get(), currency);
}
