// The register list of one transaction: the lines of a posting gathered by
// register key (company, credit indicator, VAT code, transaction type,
// currency) and written as one VAT register row each; the entries of a
// posted sales invoice; the spread of a purchase payment's VAT over its
// allocations; and the unpacking of stored register rows into entries.
#pragma once

#include "common/ledgers/vat_analysis/vat_register.h"

struct cevatrg_row;
struct cevatreg_row;

// The sales-ledger invoice table's ten distribution slots of one row.
constexpr int SLINV_SLOTS = 10;
constexpr int SLINV_ROW = 1376;

// Starts the list of one transaction: keeps a copy of base (its directory
// set to the current company directory) and the multi-company flag, and
// empties the list. -1; 0 when the list could not be made.
int vatreg_list_start(const vat_register_entry& base, int multi_company);

// Adds the four amounts of base under its register key. The entry's
// protocol number: with VATPROTSAM "YES" the first entry's once the list
// holds one; else the run's counter while deferred numbering is on
// (using_da0651), else the next number of the ledger's series for the
// transaction type (vatprot_increment). account gives the company of a
// multi-company "N" source; indicator is the credit indicator (' ' or
// 'C'/'N' with registers). -1 when added; 0 when no protocol number could
// be taken or the company could not be told ("badmodul").
int vatreg_list_add(const vat_register_entry& base, const char* account, char indicator);

// The number of entries the list holds (0 when none was started).
int vatreg_list_count();

// Writes every entry of the list in key order (vat_register_write) and
// ends the list. -1 when all were written; 0 when any failed (the others
// are still written).
int vatreg_write_all();

// The register entries of one posted sales invoice (the 24-character
// document key: batch 6, account 8, number 10): every slot with a nominal
// code of every row of the invoice, goods as net and other lines as VAT,
// type "INV" or "CRN" by the sign of the first row's gross (always "INV"
// with registers and letter 'Y'), a code with a partner adding the line a
// second time under the partner. year and period are the posting's;
// protocol and protocol2 the register protocols (registers only). The
// result of vatreg_write_all; 0 when the invoice has no row.
int vatreg_invoice_entries(const char* invoice_key, const char* year, const char* period, int multi_company,
                           int slinv_handle, char letter, const char* protocol, const char* protocol2, int decimals,
                           int decimals2);

// Fills entry from a cevatrg.m row (key and amounts, dates, waiting
// amounts and registers) and its 42-byte extension struct (may be null).
void vatreg_key_unpack(vat_register_entry* entry, const cevatrg_row& row, const void* extension);
// The same from a cevatreg.m row.
void vatreg_row_unpack(vat_register_entry* entry, const cevatreg_row& row);

// The register entry's fields on a screen: binds the 24 fields "year",
// "period", "company", "wdname", "vatcode", "source", "trantype", "tranno",
// "corscode", "tcurrcode", "defer", "protno", "trannoind", "trandate",
// "trandate_s", "regdate", "regdate_s", "batno", "vatrate", "netbase",
// "vatbase", "nettran", "vattran" and "vattype" of the current form to
// record: the rate with 3 decimals, the base amounts with LOCALDEC's, the
// transaction amounts with 6, the three one-letter fields as upper-case
// letters ("U1"). The one-letter fields and the day numbers of the
// transaction and register dates are held beside the record (the letters
// as read when bound, the register date today). 24.
int vatreg_screen_fields(vat_register_entry* record);

// Spreads the VAT register entries of the list over the allocations of a
// purchase payment (supplier, reference): one cecpvat.m row
// "CP<supplier><VAT code>PL" per entry and allocation, each the entry's
// amounts times the allocation over their total (the last allocation
// taking what remains), then writes the list. The allocations come from
// the registered source (vatreg_set_allocations); with none registered
// nothing is spread and the list is written as it stands. The result of
// vatreg_write_all.
int vatreg_apportion_payment(const char* supplier, const char* invoice, int decimals, int decimals2);

// The allocations of a purchase payment: fills amounts (at most max) and
// answers their count. Purchase cash allocation is kept by the purchase
// ledger; until it registers its reader the spread is not offered.
using vatreg_allocations_fn = int (*)(const char* supplier, const char* reference, double* amounts, int max);
void vatreg_set_allocations(vatreg_allocations_fn fn);

// Positions plcash.m (the record-access slot) on key by a keyed read into
// a scratch buffer, so that the next positional read goes on from there.
// The read's truth value; errcode: its status. The other purchase ledger
// wrappers of the register code (plsupp_*, plcash_handle, plcash_erase)
// are the generated table functions of "table_modules/ledger_wrappers.h".
int pl_item_position(char* key, int slot, char mode, int keyno);
