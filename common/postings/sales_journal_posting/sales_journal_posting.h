// The sales-ledger journal posting run: posts one batch of journals of
// sljrn.m. Each journal transaction (the rows sharing batch, account and
// reference; the first line has the suffix "/001") allocates amounts to
// the account's open items: the run checks it, creates its own ledger item
// "JRN", reduces and closes the items it allocates to (erasing their
// slinvx.m rows), writes cross references, VAT register entries and letter
// settlements, marks its rows posted and sends the nominal postings to the
// nominal ledger through posting work files.
//
// Two modes (intphase_check): contra mode (INTPHASE not 4), where the
// control and journal accounts come from cecont.m and the postings go into
// one work file per nominal year and period; fixed-account mode (INTPHASE
// 4), where they are system keys SLNLCONTRL and SLNLJRNACC and one work
// file of two lines carries the whole batch.
//
// Journal rows are rows of the sales cash layout (records/tables/
// sales_cash_io.h, struct sljrn_row of tables/cash.h): write them with
// slcash_write(handle, row, nullptr, 0) on a handle of SLJRN_FILE (the run
// reads and closes its own handles in slot 3, so any other slot of the
// caller stays open). The fields the run reads are at the offsets below.
#pragma once

struct slitem_row;
struct slitem_x;

constexpr int SLJRN_FILE = 792;  // sljrn.m
constexpr int SLINVX_FILE = 390;  // slinvx.m

// The journal row: key = batch (6) account (8) reference (10) suffix
// ("/001" for the first line, 4 and its NUL).
constexpr int SLJRN_BATCH = 0;
constexpr int SLJRN_ACCOUNT = 6;
constexpr int SLJRN_REFERENCE = 14;
constexpr int SLJRN_SUFFIX = 24;
constexpr int SLJRN_TRANSACTION_KEY = 24;  // batch, account and reference
constexpr int SLJRN_DATE = 30;             // 8 characters and a NUL
constexpr int SLJRN_SECOND_REFERENCE = 92;  // 10 and a NUL
constexpr int SLJRN_CURRENCY = 88;          // 3 and a NUL; blank = base
constexpr int SLJRN_CURRENCY_AMOUNT = 106;  // double
constexpr int SLJRN_BASE_AMOUNT = 114;      // double
constexpr int SLJRN_OPEN_AMOUNT = 122;      // double: left open on the journal's item
constexpr int SLJRN_ITEMS = 30;
// Item p (1 to 30): its reference (10 and a NUL, blank = not used) and
// the amount allocated to it (double).
constexpr int sljrn_item_at(int p) { return 162 + 12 * p; }
constexpr int sljrn_allocation_at(int p) { return 534 + 8 * p; }
constexpr int SLJRN_POSTED = 844;           // "N" waiting, "Y" posted
// Seven analysis fields: four of 10, two of 8 characters (each with its
// NUL) and one character.
constexpr int SLJRN_ANALYSIS[7] = {846, 857, 868, 879, 890, 899, 908};
constexpr int SLJRN_CONTRA_CODE = 1467;      // 3 and a NUL
constexpr int SLJRN_POSTING_DATE = 1471;     // 8 and a NUL
constexpr int SLJRN_PERIOD = 1480;           // 2 and a NUL
constexpr int SLJRN_YEAR = 1483;             // 4 and a NUL
constexpr int SLJRN_CONTROL_ACCOUNT = 1807;  // 16 and a NUL, written back in contra mode

// What sl_jrn_post did.
enum sl_jrn_outcome {
    SL_JRN_POSTED = 0,    // the batch was gone through and committed (rejected
                          // transactions are on the log and stay "N")
    SL_JRN_LEFT = 1,      // the clerk left the confirmation with function key 1
    SL_JRN_LOCKED = 2,    // the batch's first row is held by another user
    SL_JRN_STOPPED = -1,  // a stopping failure (nominal file or accounts,
                          // a failed write): nothing of the batch is kept
};

// Posts the journals of the batch (its first 6 characters) on the form
// "post_batch": function key 9 posts, key 1 leaves. The whole run is one
// database transaction (joining the caller's, when one is open). Every
// check of a journal transaction is made, its items held locked, before
// the first write of it, so that a rejected transaction leaves none of its
// rows, items, cross references or VAT register entries; the posting work
// files are written and posted before the commit. The screen asks a key
// for each pop-up: F9, "posting", "posting_to_nl" (with nominal postings)
// and "press_return" at the end; the last two are met after the batch's
// writes, so they wait for the end of the transaction (the caller's when
// one is open) and keep no other clerk from writing. Run log on print
// form "sys_form1". A run that fails after it began writing
// (a failed write, a refused posting file) aborts the transaction, the
// caller's too when one was open, and answers SL_JRN_STOPPED; the other
// outcomes leave the caller's transaction open. The run works under the
// application context "sl"/"journal_entry" (selected again after the
// nominal posting); the caller's context is restored on return.
sl_jrn_outcome sl_jrn_post(const char* batch);

// Pops up the text of a stopping failure: 1 "nlfile_not_available", 2
// "control_account", 3 "journal_account".
void sl_jrn_stop_message(int number);

// The rate columns (sliteme.m) of a ledger item from its booked amounts:
// exrate2 0 and exop2 blank; exrate1 1 and exop1 '*' for an item in base
// currency (blank currency), 0 and blank when either booked amount is 0,
// else the pair's rate (base / currency for '*', currency / base stored
// as '/'), positive and at 9 decimals.
void sl_item_set_rates(const slitem_row& item, slitem_x& extension, const char* base_currency);
