/*
 * Chooses the ledger account a letter is posted to from its payment type and status, and reads and
 * writes the tables around letters. A posting call looks up the matrix row, turns its action text
 * into a contra account, a bank account or a literal code, and falls back to a default by status
 * when there is no row. The result goes into the caller's account buffer, where an empty string
 * means nothing was found. The matrix opens itself on first use, but the audit and batch readers
 * use their shared handles as they stand, so those tables must be opened first. Read results are
 * reported as 1 or 0, with the detail left in errcode.
 */
#include "common/postings/letter_statuses/letter_statuses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "extensions/ledgers.h"
#include "extensions/ledgers_cash.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"

namespace {

constexpr int SLOT = 1;
constexpr int CMPAYTYP_X_FILE = 1018;  // cmptypex.m

// A negative handle means the table is not open. The handles are passed by address to
// cm_table_file and shared by all callers, so the position in a table is shared too.
int matrix_handle = -1;
int audit_handle = -1;
int batch_handle = -1;
double batch_rate = 1.0;
int batch_decimals = 2;

// Table fields have a fixed width and may fill it without a terminator, so the size bounds the
// read. The macro takes that size with sizeof and must be given an array member, not a pointer.
std::string trimmed(const char* s, size_t n) { return std::string(rtrim(field_text(s, n))); }
#define TRIMMED(field) trimmed(field, sizeof field)

// The account buffer must hold LETTER_ACCOUNT_SIZE bytes; a longer value is cut to fit with its
// terminator. The length is passed explicitly because a string_view need not end in a zero.
void put_account(char* account, std::string_view value) {
    std::snprintf(account, LETTER_ACCOUNT_SIZE, "%.*s", static_cast<int>(value.size()), value.data());
}

// The key is copied into a zeroed buffer of full key size, so a short key is followed by zeros and
// an overlong one is cut. A null key is read as an empty one.
int read_equal(int handle, const char* key_text, int key_number, int lock, void* row, int length) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text ? key_text : "");
    ARead(handle, DBI_EQUAL, key, key_number, lock, row, length);
    return errcode >= 0 ? 1 : 0;
}

// Moves the handle without fetching a row, hence the null row and zero length. A result of 1
// therefore does not prove that the key exists, only that stepping can go on from there.
int position(int handle, const char* key_text, int key_number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text ? key_text : "");
    ARead(handle, DBI_EQUAL, key, key_number, 0, nullptr, 0);
    // A key that no row has still positions the handle where it would be.
    return errcode >= 0 || errcode == MISSING ? 1 : 0;
}

// ---------------------------------------------------------------- the matrix

// The matrix row of payment_type and status; the table is opened on first
// use and kept open. errcode is left as it was.
bool matrix_row(const char* payment_type, char status, cmmatrix_row* row) {
    const errcode_kept kept;
    if (matrix_handle < 0) cm_table_file(&matrix_handle, "CMFILESDD", "cmmatrix.m", CM_OPEN, 0);
    bool found = false;
    if (matrix_handle >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The payment type is padded or cut to four characters and the status is the fifth: type
        // "AB" with status 'x' gives "AB  x". A zero status becomes a blank, since a zero byte
        // would end the key early.
        std::snprintf(key, sizeof key, "%-4.4s%c", payment_type ? payment_type : "", status ? status : ' ');
        found = ARead(matrix_handle, DBI_EQUAL, key, 1, 0, row, static_cast<int>(sizeof *row)) >= 0;
    }
    return found;
}

// The honoured letters' bank kind: the suspense accounts while the cash
// book posts through suspense (receipts on the receivables ledger "R").
char honoured_kind(const char* ledger) {
    // Any value but exactly "YES" means no suspense posting. With suspense on, a null ledger is
    // treated like every ledger other than "R" and gets the payment side.
    if (std::string_view(syskey_value("CBSUSPENSE")) != "YES") return BANK_HONOURED;
    return std::string_view(ledger ? ledger : "") == "R" ? BANK_RECEIPT_SUSPENSE : BANK_PAYMENT_SUSPENSE;
}

// Holds the caller's pointers without copying the texts, so a context is good only for the
// duration of the call that builds it.
struct posting_context {
    const char* ledger;
    const char* company;
    const char* account_1;
    const char* account_2;
    const char* bank_selector;
};

// When no contra account is found the target is left untouched. The public functions empty it
// beforehand, which is what makes a failed lookup show up as an empty account.
void contra(const posting_context& c, const char* name, char* account) {
    char found[LETTER_ACCOUNT_SIZE] = {};
    if (contra_code_get(c.ledger, c.company, c.account_1, c.account_2, name, found)) put_account(account, rtrim(found));
}

// The result of cm_bank_account is not needed here: it empties its output first, so a failed
// lookup copies an empty account over the target.
void bank(const posting_context& c, char kind, char* account) {
    char found[LETTER_ACCOUNT_SIZE] = {};
    cm_bank_account(c.bank_selector, kind, found);
    put_account(account, rtrim(found));
}

// The account of a status without a matrix row.
void default_action(const posting_context& c, char status, char* account) {
    // Statuses outside these cases, LETTER_CLOSED and LETTER_DISHONOURED_HONOURED among them,
    // leave the account empty.
    switch (status) {
    case LETTER_ACCEPTED: contra(c, "AC", account); break;
    case LETTER_UNACCEPTED: contra(c, "UC", account); break;
    case LETTER_DISHONOURED: bank(c, BANK_DISHONOURED, account); break;
    case LETTER_HONOURED: bank(c, honoured_kind(c.ledger), account); break;
    case LETTER_LOAN: bank(c, BANK_LOAN, account); break;
    case LETTER_PRESENTED: bank(c, BANK_PRESENTED, account); break;
    case LETTER_DISCOUNTED: bank(c, BANK_DISCOUNTED, account); break;
    default: break;
    }
}

// The action keys in the order they are tried.
struct action_key {
    const char* key;
    char contra_or_kind;  // 0: see contra_name
    const char* contra_name;
};
const action_key action_keys[] = {
    {"pt_control", 0, "CA"},
    {"pt_ctrl_unaccept", 0, "UC"},
    {"pt_ctrl_accept", 0, "AC"},
    {"pt_ctrl_dishonour", 0, "DC"},
    {"pt_bnk_present", BANK_PRESENTED, nullptr},
    {"pt_bnk_honour", BANK_HONOURED, nullptr},
    {"pt_bnk_loan", BANK_LOAN, nullptr},
    {"pt_bnk_discount", BANK_DISCOUNTED, nullptr},
    {"pt_bnk_dishonour", BANK_DISHONOURED, nullptr},
    {"pt_bnk_rec_suspense", BANK_RECEIPT_SUSPENSE, nullptr},
    {"pt_bnk_pay_suspense", BANK_PAYMENT_SUSPENSE, nullptr},
};

// Carries out the action text of a matrix row. The action is compared
// with the texts of the action keys in the user's language; an action that
// is none of them is an account code.
int apply_action(const posting_context& c, const std::string& action, char* account) {
    // Zero tells the caller that the row sets no posting at all, as opposed to -1, where there is
    // a posting even if its account came out empty.
    if (action.empty()) return 0;
    // Records that the text was recognised, not that an account was found. Otherwise a failed bank
    // lookup would put the action's own wording into the account as if it were a code.
    bool matched = false;
    // The loop does not stop at a match. If two keys have the same text in the user's language,
    // both are carried out and a later account that is found replaces the earlier one, so the
    // order of the table matters.
    for (const action_key& k : action_keys) {
        if (std::string(rtrim(fmsg(k.key))) != action) continue;
        matched = true;
        if (k.contra_name) contra(c, k.contra_name, account);
        else bank(c, k.contra_or_kind == BANK_HONOURED ? honoured_kind(c.ledger) : k.contra_or_kind, account);
    }
    // A bank or contra account that could not be found leaves the account
    // empty (after its pop-up): the caller posts to its default account.
    if (!matched) put_account(account, action);
    return -1;
}

// ---------------------------------------------------------------- the letters' browse

int status_text_column(char* out, size_t size, const char* row) {
    cmletts_row letter{};
    // The browse hands over raw bytes, so they are copied into a real row instead of being cast,
    // which would assume a suitable alignment.
    std::memcpy(&letter, row, sizeof letter);
    std::snprintf(out, size, "%s", cm_status_text(letter.status[0]));
    return 0;
}

int discount_column(char* out, size_t size, const char* row) {
    cmletts_row letter{};
    std::memcpy(&letter, row, sizeof letter);
    // At most one character is taken, so a field without a terminator is not read beyond its first
    // byte.
    std::snprintf(out, size, "%.1s", letter.discount);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- statuses

const char* cm_status_key(char status) {
    // A blank, zero or unknown status falls through to "not_yet_posted", so the result is never
    // null.
    switch (status) {
    case LETTER_ACCEPTED: return "accept_stat";
    case LETTER_UNACCEPTED: return "unaccept_stat";
    case LETTER_PRESENTED: return "presented_stat";
    case LETTER_LOAN: return "loan_stat";
    case LETTER_DISCOUNTED: return "discounted_stat";
    case LETTER_HONOURED: return "honoured_stat";
    case LETTER_DISHONOURED: return "dishon_stat";
    case LETTER_DISHONOURED_HONOURED: return "dishonhon_stat";
    case LETTER_CLOSED: return "closed_stat";
    default: return "not_yet_posted";
    }
}

const char* cm_status_text(char status) {
    // The returned text lives in one static buffer and is overwritten by the next call. Copy it
    // before asking for another status; longer messages are cut to 20 characters.
    static char text[21];
    std::snprintf(text, sizeof text, "%.20s", fmsg(cm_status_key(status)).c_str());
    return text;
}

void cm_status_column(char* text_out, const cmletts_row* letter) {
    // The output needs room for 21 bytes. A null letter is shown as a blank status, that is, as
    // not yet posted.
    std::snprintf(text_out, 21, "%s", cm_status_text(letter ? letter->status[0] : ' '));
}

// ---------------------------------------------------------------- the matrix

int cm_status_matrix_apply(const char* payment_type, char status, const char* ledger, const char* company,
                           const char* account_1, const char* account_2, const char* bank_selector, char* account) {
    // Emptied before any lookup because contra leaves the buffer alone on failure; without this an
    // old account could pass for a result.
    account[0] = '\0';
    const posting_context c{ledger, company, account_1, account_2, bank_selector};
    cmmatrix_row row{};
    if (!matrix_row(payment_type, status, &row)) {
        default_action(c, status, account);
        // Without a row the answer is -1 even for a status that has no default account, so the
        // caller must also check for an empty account.
        return -1;
    }
    return apply_action(c, TRIMMED(row.control_action), account);
}

int cm_status_matrix_apply_second(const char* payment_type, char status, const char* ledger, const char* company,
                                  const char* account_1, const char* account_2, const char* bank_selector,
                                  char* account) {
    account[0] = '\0';
    const posting_context c{ledger, company, account_1, account_2, bank_selector};
    cmmatrix_row row{};
    if (!matrix_row(payment_type, status, &row)) {
        // Without a row only accepted and honoured letters have a second posting, and it goes to
        // the bank's dishonoured account. Other statuses return 0, meaning no second posting.
        if (status != LETTER_ACCEPTED && status != LETTER_HONOURED) return 0;
        default_action(c, LETTER_DISHONOURED, account);
        return -1;
    }
    return apply_action(c, TRIMMED(row.second_action), account);
}

int cm_status_matrix_found(const char* payment_type, char status) {
    cmmatrix_row row{};
    return matrix_row(payment_type, status, &row) ? 1 : 0;
}

int cm_status_matrix_allows(const char* payment_type, char status) {
    cmmatrix_row row{};
    // Only a row that says 'n' forbids the status, giving 0. A missing row or any other value
    // allows it, and the yes answer is -1, so test for non-zero rather than for 1.
    return matrix_row(payment_type, status, &row) && row.allowed[0] == 'n' ? 0 : -1;
}

int cm_status_matrix_second_set(const char* payment_type, char status) {
    cmmatrix_row row{};
    // Repeats the rule cm_status_matrix_apply_second uses when there is no row. The two must
    // change together, or this answer would no longer match what gets posted.
    if (!matrix_row(payment_type, status, &row)) return status == LETTER_ACCEPTED || status == LETTER_HONOURED;
    return TRIMMED(row.second_action).empty() ? 0 : 1;
}

const char* cm_status_document_kind(const char* payment_type, char status) {
    cmmatrix_row row{};
    // "INV" is also the answer when there is no matrix row.
    return matrix_row(payment_type, status, &row) && row.document_kind[0] == 'C' ? "COP" : "INV";
}

int cm_paytype_closes_at_presentation(const char* payment_type) {
    const errcode_kept kept;
    cmpaytyp_row row{};
    cmpaytyp_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", payment_type ? payment_type : "");
    FXMarkColumns(CMPAYTYP_FILE, CMPAYTYP_X_FILE);
    // A failed read clears the extension row, so the payment type counts as having no setting of
    // its own and the system key decides.
    if (!FileReadx(CMPAYTYP_FILE, 3, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) x = cmpaytyp_x{};
    const std::string close = TRIMMED(x.cmclose);
    // The payment type's own setting wins: "y" closes, and any other non-blank value returns 0
    // without consulting CMCLOSE. Only a blank setting falls back to the system key.
    if (close == "y") return 1;
    return close.empty() && std::string_view(syskey_value("CMCLOSE")) == "PRESENTED" ? 1 : 0;
}

// ---------------------------------------------------------------- bank accounts

int cm_bank_account(const char* bank_selector, char kind, char* account) {
    account[0] = '\0';
    // The selector is a suffix to a system key, not a bank code: "1" reads "CBBANK1", whose value
    // is the code looked up in the bank table. A null or blank selector reads plain "CBBANK".
    const std::string name = std::string("CBBANK") + std::string(rtrim(bank_selector ? bank_selector : ""));
    char code[32] = {};
    if (!syskey_copy(name.c_str(), code)) {
        fpopmsg("syskey_not_found", name);
        return 0;
    }
    const std::string bank_code(rtrim(code));
    std::string path(rtrim(syskey_get("CBFILESDD", "01")));
    // The separator is added only when needed, so "/data" and "/data/" both lead to
    // "/data/cbbank.m". An empty path stays empty and leaves the bare file name.
    if (!path.empty() && path.back() != '/') path += '/';
    path += "cbbank.m";
    int h = -1;
    AOpen(path.c_str(), nullptr, 0, &h, 0, 0);
    if (h < 0) {
        fpopmsg("cannot_find_bank", bank_code);
        return 0;
    }
    const dbi_handle table(h);
    cbbank_row row{};
    cbbank_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", bank_code.c_str());
    FXMarkColumns(CBBANK_FILE, -1);
    if (!FileReadx(CBBANK_FILE, SLOT, h, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) {
        fpopmsg("cannot_find_bank", bank_code);
        return 0;
    }
    std::string value;
    switch (kind) {
    case BANK_PRESENTED: value = TRIMMED(x.presented_acc); break;
    case BANK_DISHONOURED: value = TRIMMED(x.dishon_code); break;
    case BANK_LOAN: value = TRIMMED(x.loan_code); break;
    case BANK_DISCOUNTED: value = TRIMMED(x.discount_code); break;
    case BANK_HONOURED:
        value = TRIMMED(row.nominal_account);
        // The ledger is not known here, so a direct request for the honoured kind can only get the
        // receipt suspense account, and only if it is filled in. Posting calls settle the payment
        // side earlier, in honoured_kind.
        if (std::string_view(syskey_value("CBSUSPENSE")) == "YES" && !TRIMMED(row.receipt_suspense).empty())
            value = TRIMMED(row.receipt_suspense);
        break;
    case BANK_RECEIPT_SUSPENSE: value = TRIMMED(row.receipt_suspense); break;
    case BANK_PAYMENT_SUSPENSE: value = TRIMMED(row.payment_suspense); break;
    default: break;
    }
    put_account(account, value);
    // A bank that exists but has no account for this kind returns 0 without a pop-up, unlike the
    // failures above. An unknown kind ends the same way.
    return value.empty() ? 0 : 1;
}

// ---------------------------------------------------------------- letters by status

int cm_letter_status_class(char status, const char* key) {
    // The letter number of an item key: ten characters from position 11
    // (after account and type), as the letter row lays it out.
    char number[LETTER_NUMBER_LEN + 1];
    const std::string_view k(key ? key : "");
    // The length test comes first because substr throws when the start lies beyond the end. A key
    // of ten characters or fewer gives an empty part, which is then padded to ten blanks.
    const std::string_view part = k.size() > 10 ? k.substr(10, LETTER_NUMBER_LEN) : std::string_view();
    std::snprintf(number, sizeof number, "%-10.*s", static_cast<int>(part.size()), part.data());
    // A handle of its own: a caller stepping through the letters keeps
    // its place.
    const int callers = cm_letter_file(CM_HANDLE, 0);
    // The caller's handle is noted and then set aside by adopting -1, so the open that follows
    // does not work on it.
    cm_letter_file(CM_ADOPT, -1);
    cm_letter_file(CM_OPEN, 0);
    cmletts_row letter{};
    cmletts_x ext{};
    const int found = cm_letter_read(number, 1, 0, &letter, &ext);
    {
        // Keeps the errcode of the read through the clean-up. The close must come before the
        // caller's handle is adopted again, or it would close that one instead.
        const errcode_kept kept;
        cm_letter_file(CM_CLOSE, 0);
        cm_letter_file(CM_ADOPT, callers);
    }
    // 1 means there is no such letter. The classes below come from the status passed in; the row
    // just read serves only to prove that the letter exists.
    if (!found) return 1;
    switch (status) {
    case LETTER_ACCEPTED:
    case LETTER_LOAN:
    case LETTER_PRESENTED:
    case LETTER_UNACCEPTED:
    case LETTER_DISCOUNTED: return 4;
    case LETTER_DISHONOURED: return 2;
    default: return 3;
    }
}

int cm_letter_choose(int handle, char* letter_number) {
    cmletts_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", letter_number ? letter_number : "");
    BrTitle(fmsg("choose_letter"));
    BrFormat(1, fmsg("letter_no"), BR_TEXT, 11, 0, row.letter_no);
    BrFormat(2, fmsg("customer_inv"), BR_TEXT, 19, 0, row.account_invoice);
    BrFormat(3, fmsg("letter_reference"), BR_TEXT, 11, 0, row.reference);
    // This column has no field behind it; the formatter set on the next line produces its text
    // from the raw row.
    BrFormat(4, fmsg("letter_status"), BR_TEXT, 20, 0, nullptr);
    brfmtfld(4, status_text_column);
    BrFormat(5, fmsg("letter_discount"), BR_TEXT, 1, 0, nullptr);
    brfmtfld(5, discount_column);
    BrFormat(6, fmsg("letter_date"), BR_TEXT, 9, 0, row.invoice_date);
    BrFormat(7, fmsg("letter_due_date"), BR_TEXT, 9, 0, row.due_date);
    // Only F9 counts as a choice. Leaving with another key returns 0 and keeps the caller's letter
    // number as it was.
    if (browse(7, handle, key, LETTER_NUMBER_LEN, 1, &row, sizeof row) != KEY_F9) return 0;
    // The buffer needs LETTER_NUMBER_LEN + 1 bytes. The number is padded with blanks to ten
    // characters, the form in which letter keys are built.
    std::snprintf(letter_number, LETTER_NUMBER_LEN + 1, "%-10.10s", row.letter_no);
    return 1;
}

int cm_letter_next(int lock, int key_number, cmletts_row* letter, cmletts_x* letter_ext) {
    const int h = cm_letter_file(CM_HANDLE, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    if (using_da0417()) {
        // Takes the extension columns when the caller did not ask for them, so the read has a
        // target either way. In the other branch letter_ext is not touched and keeps its earlier
        // contents.
        cmletts_x scratch{};
        FXMarkColumns(CMLETTS_FILE, CMLETTE_FILE);
        FXMarkColumns(CMLETTS_FILE, CMLETTC_FILE);
        FileReadx(CMLETTS_FILE, SLOT, h, 'N', key_number, key, lock, letter, letter_ext ? letter_ext : &scratch, 0,
                  static_cast<int>(sizeof *letter), static_cast<int>(sizeof scratch));
    } else {
        ARead(h, DBI_NEXT, key, key_number, lock, letter, static_cast<int>(sizeof *letter));
    }
    // Reaching the end rewinds the handle, so that it is not left standing past the last row.
    if (errcode == ENDFILE) cm_table_rewind(h);
    return errcode >= 0 ? 1 : 0;
}

// Returns 1 for a key that no letter has as well, so a range can be started from a partial or
// absent key and then walked with cm_letter_next.
int cm_letter_position(const char* key, int key_number) {
    return position(cm_letter_file(CM_HANDLE, 0), key, key_number);
}

void cm_letter_clear(cmletts_row* letter, cmletts_x* letter_ext) {
    // Everything after the letter number is zeroed and the number itself survives. This relies on
    // letter_no being the first member of the row.
    std::memset(reinterpret_cast<char*>(letter) + sizeof letter->letter_no, 0,
                sizeof *letter - sizeof letter->letter_no);
    if (letter_ext) std::memset(letter_ext, 0, sizeof *letter_ext);
}

// ---------------------------------------------------------------- letter audit

int cm_letaud_file(int operation, int value) {
    // Both tables go through the same handle; using_da0417 decides the directory key and the file
    // name together.
    return using_da0417() ? cm_table_file(&audit_handle, "CMFILESDD", "cmletaud.m", operation, value)
                          : cm_table_file(&audit_handle, "SLFILESDD", "slletaud.m", operation, value);
}

int cm_letaud_read(const char* key, int key_number, int lock, cmletaud_row* row) {
    return read_equal(audit_handle, key, key_number, lock, row, static_cast<int>(sizeof *row));
}

int cm_letaud_next(int lock, int key_number, cmletaud_row* row) {
    return cm_table_next(audit_handle, key_number, lock, row, static_cast<int>(sizeof *row));
}

int cm_letaud_position(const char* key, int key_number) { return position(audit_handle, key, key_number); }

void cm_letaud_clear(cmletaud_row* row) {
    // Keeps the first 12 bytes and zeroes the rest. The offset is a literal, so a change to the
    // leading members of the row has to be carried over here.
    std::memset(reinterpret_cast<char*>(row) + 12, 0, sizeof *row - 12);
}

// Only fills the row in memory; cm_letaud_write has to be called to store it. A null account or
// nominal group is stored as an empty field.
void cm_letaud_build(cmletaud_row* row, const cmletts_row* letter, const char* default_account,
                     const char* item_account, const char* nominal_group) {
    std::memset(row, 0, sizeof *row);
    char key[16];
    // Built in a separate buffer because snprintf adds a terminator, while the number is copied as
    // exactly ten bytes. A zero status is stored as a blank.
    std::snprintf(key, sizeof key, "%-10.10s%c", letter->letter_no, letter->status[0] ? letter->status[0] : ' ');
    std::memcpy(row->letter_no, key, 10);
    row->status[0] = key[10];
    field_set(row->account_invoice, field_text(letter->account_invoice));
    field_set(row->reference, field_text(letter->reference));
    field_set(row->letter_date, field_text(letter->invoice_date));
    field_set(row->due_date, field_text(letter->due_date));
    field_set(row->account1, default_account ? default_account : "");
    field_set(row->account2, item_account ? item_account : "");
    // The two amounts mirror each other and add up to zero: a letter of 100 puts -100 on the
    // default account and 100 on the item account.
    row->amount1 = -letter->amount;
    row->amount2 = letter->amount;
    field_set(row->bank, field_text(letter->sender_bank));
    field_set(row->nominal_group, nominal_group ? nominal_group : "");
}

int cm_letaud_write(const cmletaud_row* row) {
    AWrite(audit_handle, row, static_cast<int>(sizeof *row), 0);
    return errcode >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- remittance batches

int cm_bat_file(int operation, int value) {
    return using_da0417() ? cm_table_file(&batch_handle, "CMFILESDD", "cmbat.m", operation, value)
                          : cm_table_file(&batch_handle, "SLFILESDD", "slrem.m", operation, value);
}

// The row is untyped because the handle may stand for either of two tables; the caller must pass
// the size of the row it really supplies.
int cm_bat_read(const char* key, int key_number, int lock, void* row, int length) {
    return read_equal(batch_handle, key, key_number, lock, row, length);
}

int cm_bat_next(int lock, int key_number, void* row, int length) {
    return cm_table_next(batch_handle, key_number, lock, row, length);
}

int cm_bat_position(const char* key, int key_number) { return position(batch_handle, key, key_number); }

int cm_batch_currency_setup(const char* currency) {
    // At most four characters are read, so the code need not be terminated. Null or blank takes
    // the branch that asks for decimals without a currency and counts as found.
    const std::string code(rtrim(field_text(currency ? currency : "", 4)));
    int found = 1;
    if (code.empty()) {
        batch_decimals = currency_decimals(-1, "");
    } else {
        const std::string period(rtrim(syskey_get("SLPERIOD", "11")));
        char year[32] = "", type[32] = "", base[32] = "";
        sl_currency_setup(FileOpen(0, 1), year, type, base);
        gettime();
        const int rate = currency_period_rate(code.c_str(), year, base, type, period.c_str(), sysdate, "");
        // Both 0 and -2 from the rate lookup count as found. On any other result the decimals of
        // the previous setup stay in force, so callers should check the return value before using
        // them.
        found = rate == 0 || rate == -2 ? 1 : 0;
        if (found) batch_decimals = curr_rate_now.decimals;
    }
    // Batches are kept in their own currency: the rate stays 1.
    batch_rate = 1.0;
    return found;
}

// Reports what the last cm_batch_currency_setup left behind; before any setup the rate is 1 and
// there are 2 decimals.
double cm_batch_rate() { return batch_rate; }
int cm_batch_decimals() { return batch_decimals; }

// Closes the three tables and puts the batch currency back to its starting values, leaving the
// caller's errcode alone. The audit and batch tables must be opened again before their next use.
void cm_letter_statuses_forget() {
    const errcode_kept kept;
    cm_table_file(&matrix_handle, "CMFILESDD", "cmmatrix.m", CM_CLOSE, 0);
    cm_letaud_file(CM_CLOSE, 0);
    cm_bat_file(CM_CLOSE, 0);
    batch_rate = 1.0;
    batch_decimals = 2;
}
