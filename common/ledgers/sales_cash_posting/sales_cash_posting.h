// The sales cash and refund posting run: posts one batch of cash receipts
// (slcash.m) or customer refunds (slrefd.m). Each cash item (the
// sub-records sharing batch, account and cash reference; the first with the
// suffix "/001") is allocated to the customer's open items in slitem.m: its
// cash ("CSH", refunds "REF"), discount ("DSC") and exchange-difference
// ("EXD") items are written, the open items reduced and closed (a closed
// item loses its slinvx.m row and its bill of exchange), the nominal
// postings collected and written at the end into posting work files, one
// per year class and period, for the nominal posting engine, the cash-book
// lines handed to the cash-book batch posting, and refunds print cheques
// and remittance advices. The batch key SLCSHPOST / SLREFPOST becomes
// "YES" with a completed run.
//
// The whole batch is one transaction (joining the caller's): an item is
// checked in full before anything of it is written, so a rejected item
// (duplicate, no contra accounts, an open item missing or closed, more
// allocated than is open) leaves nothing and keeps its records "N"; a
// failed write, a posting file the nominal ledger refuses without holding
// it as a journal, or a cash-book file that cannot post aborts the
// transaction: no item stays, the records stay "N" and the batch key is
// left as it was. Cheques printed before such an end stay printed.
#pragma once
#include <string>

// What a run ended with; the closing message of each is slc_run_message's.
enum cash_run_outcome {
    SLC_LEFT = 0,               // left before posting (F1, a locked first record, an empty batch)
    SLC_NO_NLMAST = 1,          // "nlfile_not_available"
    SLC_NO_BANK_KEY = 2,        // "syskey_not_found": SLNLBANK / PLNLBANK + bank
    SLC_NO_CONTROL = 3,         // "control_account"
    SLC_NO_BANK_ACCOUNT = 4,    // "bank_code_nl"
    SLC_NO_DISCOUNT = 5,        // "discount_not_on_nl"
    SLC_NO_EXCHANGE = 6,        // "exch_diff_not_nl"
    SLC_NO_CLAWBACK = 7,        // "claw_ac_not_nl"
    SLC_NO_CBBANK_FILE = 8,     // "cbfile_not_found"
    SLC_NO_CBBANK_KEY = 9,      // "cbbank_not_found": CBBANK + bank
    SLC_NO_CB_ACCOUNT = 10,     // "cb_acc_not_found"
    SLC_POSTED = 11,            // "press_return"
    SLC_CURRENCY_CHANGED = 12,  // "bank_curr_changed"
    SLC_ABORTED = -1,           // a failure after writing began: nothing of the batch kept
};

// Posts the batch (its first six characters). type "R" posts refunds from
// slrefd.m, any other value cash from slcash.m. handle: an open slcash.m
// handle to read the batch through, or -1 to open slcash.m; a given
// handle also means a run without questions (no confirmation, no
// cash-book method, no closing message). Without it the clerk confirms
// with F9 (F1 leaves) on the form "cash_posting"; a refund run asks
// "printrem" (remittances, "Y" or "N") and, for a batch paid by cheque
// ('C') or numbered payment ('P'), the first cheque number "cheqno" on the
// form "main". The first record of the batch held by another user is
// waited for as every row lock is; still held, the run shows (or, without
// a user, logs) "record_locked" and posts nothing. Returns the outcome.
int slc_post_batch(const char* batch, const char* type, int handle);

// The closing message of an outcome, with its argument (the missing key
// or account) where it has one; nothing for SLC_LEFT.
void slc_run_message(int outcome, const char* argument);

// The counts and totals of the last run of this process, as the screen
// shows them (refunds with inverted signs).
struct slc_run_totals {
    int records = 0;   // cash items taken for posting
    int errors = 0;    // items rejected
    int posted = 0;    // items posted
    double cash = 0, discount = 0, exchange = 0, withholding = 0, detail = 0, cash_currency = 0;
    long last_cheque = -1;  // the last cheque number printed, -1 none
    // Why a run left with nothing to post: "batch_empty" (no records) or
    // "batch_already_posted" (none waiting); "" otherwise.
    std::string nothing_to_post;
};
const slc_run_totals& slc_last_totals();

// One line of the cash-book batch file (190 characters and a newline):
// bank account, year and period, reference, date, the ledger "S/L",
// customer, base and transaction amounts, three analysis codes, posting
// group, name, batch, cash reference, the cheque flag ('C' a refund paid by
// cheque or numbered payment, else blank) and the extension text.
struct slc_cb_fields {
    const char* bank_account = "";
    const char* year_period = "";
    const char* reference = "";
    const char* date = "";
    const char* customer = "";
    double base = 0, amount = 0;
    const char* codes[3] = {"", "", ""};
    const char* group = "";
    const char* batch = "";
    const char* cash_reference = "";
    char cheque_flag = ' ';
    const char* extension = "";
};
std::string slc_cb_line(const slc_cb_fields& f);

// The largest cheque number of a width of digits (1 to 10; other widths
// are 6): 10 to the width, minus 1.
long slc_cheque_max(int width);

// The next cheque number after number: above the largest of the width it
// starts again at 1.
long slc_cheque_next(long number, int width);

// The ten digit words of a cheque, position by position: the whole part
// of amount_text (its digits before the decimal point) right-aligned in
// positions, each position's digit (a blank one counting as zero) as the
// index of its word (0 to 9). More digits than positions keep the last
// ones.
void slc_cheque_digits(const char* amount_text, int positions, int* digits);

// The check digit of a numbered payment: weights 7, 3, 1, 7, 3, 1 over the
// six digits of number, the sum modulo 10.
int slc_check_digit(long number);
