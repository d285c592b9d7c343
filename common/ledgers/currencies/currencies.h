// Currencies and currency types: reading them from either table family,
// their decimals, descriptions and operators, the cached current currency
// and type, the base currency, other companies' currencies, the browses,
// the currency selection table and the ledgers' currency settings.
//
// The family is chosen at every call by using_currency_pair_tables: the
// classic cencur.m (with cencure.m) or the pair tables cecucod.m,
// cecutyp.m, cecuop.m and cecupai.m. Callers see the same 112-byte
// records either way. Codes are texts: a currency has 3 characters, a
// type 2; a code is blank when it compares equal to "".
//
// Results of pointer type point into static buffers that the next call of
// the same function (or a reload of the cache they show) overwrites.
#pragma once
#include <cstddef>

#include "common/ledgers/currencies/currency_records.h"

// ---------------------------------------------------------------- by handle

// Reads a currency. A blank code is first replaced, in the caller's buffer
// (4 bytes), by the base currency. 1 found, 0 missing (record cleared).
// Classic: read equal on key 2 of the cencur.m handle; pair family:
// cecucod.m, with the operator of the first cecuop.m row whose second
// currency is the code ("*" without one). errcode: the read's status.
int currency_read(int handle, char* code, currency_rec* record);
// Reads a currency type: 1 found, 0 missing or blank (record cleared).
int currency_type_read(int handle, const char* type, currency_rec* record);
// Decimals of a currency; LOCALDEC for a blank or missing code.
int currency_decimals(int handle, const char* code);
int currency_decimals_compat(int handle, const char* ignored, const char* code);
int currency_dec_places(const char* code);
// The currency's operator ("*" or "/"); "*" when it is missing.
const char* currency_operator(int handle, const char* code);
// The handle of cencur.m opened by path in the directory of CEFILESDD:
// action 1 opens it (argument: open mode), 2 closes it (status to
// errcode), 4 stores the argument as the handle. Returns the handle (-1
// when closed). With the pair family it does nothing and returns -1.
int cencur_file(int action, int argument);
// The same for cerate.m, for both families.
int cerate_file(int action, int argument);

// ---------------------------------------------------------------- cached

// Loads a currency into the cache (classic: with its extension). -1 when
// found, 0 otherwise.
int curr_load(const char* code);
int currency_load(const char* code);
// True when the code is cached or loads.
bool curr_cached(const char* code);
// Fields of a currency; "" (0 for the number) when it is missing.
const char* curr_description(const char* code);
const char* curr_cheque_language(const char* code);
const char* curr_text(const char* code);
double curr_number(const char* code);
const char* curr_obsolete_indicator(const char* code);
// Decimals of a currency: its own when the code is not blank and exists,
// else LOCALDEC.
int curr_decimals(const char* code);
// Decimals under a rule: 0 or more the rule itself; -1 the currency's;
// -2 STVALDEC; -3 the currency's when OPCURECDEC is YES, else STVALDEC;
// -4 the same with POCURECDEC; any other negative -1 (no rounding).
int curr_decimals_rule(const char* code, int rule);
// "%20.<d>f" with the decimals under the rule (9 when it gives none).
const char* curr_amount_format(const char* code, int rule);
// "N20.<d>" with the decimals under the rule, "N20." when it gives none.
const char* curr_amount_picture(const char* code, int rule);
// Loads a currency type into the cache: -1 found, 0 otherwise.
int curr_type_load(const char* type);
int currency_type_load(const char* type);
bool curr_type_cached(const char* type);
const char* curr_type_description(const char* type);
// The type's rate frequency letter: 'S' dated, 'P' per period, 'Y' per
// year; "" when the type is missing.
const char* curr_type_frequency(const char* type);
// The cached currency's extension (the facts of its own pair key).
const currency_ext* curr_cached_ext();
// Forgets the cached currency and type, the other company's records and
// the base currency (after the current company changed).
void curr_cache_clear();

// ---------------------------------------------------------------- other companies

// A currency of company (blank: the current one); a blank code is the
// company's base currency. 1 found, 0 missing or when the company's
// BASECURR cannot be read.
int curr_read_company(const char* company, const char* code, currency_rec* record);
// The currency's decimals in company; the company's LOCALDEC when the
// code is blank or missing; 0 when that cannot be read either.
int curr_decimals_company(const char* company, const char* code);
// A currency type of company: 1 found, 0 missing.
int curr_type_read_company(const char* company, const char* type, currency_rec* record);

// ---------------------------------------------------------------- browses

// Currencies, each code once, from code (in: where to start; out: the
// chosen code, 4 bytes). True when F9 chose one (record filled); otherwise
// the record is cleared and fnkey set to 0.
bool currency_browse(int handle, char* code, currency_rec* record);
// Browse of cecucod.m; true when F9 chose a row that could be read again.
bool cecucod_browse(char* code, cecucod_row* row);
// Currency types, each once; as currency_browse (type: 3 bytes).
bool currency_type_browse(int handle, char* type, currency_rec* record);
// Browse of cecutyp.m; a non-blank filter shows only types whose frequency
// letter is one of its letters.
bool cecutyp_browse(char* type, cecutyp_row* row, const char* filter);
// Creates the currency selection table and fills it with one row per
// currency; with popup -1 the pop-up "creating_temp" is shown meanwhile.
// The handle goes to *handle; the number of rows written.
int currency_select_table_fill(int* handle, int popup);
// Lets the user mark up to most currencies: 0 at once when most is 0 or
// on F1; else the chosen rows get the flag "Y" and the number chosen is
// returned, with the code (4 bytes) when exactly one was chosen, else "".
int currency_select_browse(int handle, int most, char* code);
// 'C' names, creates and opens the selection table in the work directory;
// 'D' closes and drops it. Returns the handle (-1 after 'D').
int currency_select_table(char action);
int currency_select_table_drop();

// ---------------------------------------------------------------- ledger settings

// Reads PLYEAR, PLCURRTYPE and BASECURR through the sysdir.m handle into
// year, type and base (32 bytes each). A type or base currency that does
// not exist ends the program ("curr_type_invalid", "base_curr_invalid").
void pl_currency_setup(int handle, char* year, char* type, char* base);
// The same with SLYEAR and SLCURRTYPE.
void sl_currency_setup(int handle, char* year, char* type, char* base);
// Copies PLYEAR, PLCURRTYPE, BASECURR and PLPERIOD (those that exist,
// trailing blanks cut; 32 bytes each) without any check.
void pl_currency_settings(int handle, char* year, char* type, char* base, char* period);

// ---------------------------------------------------------------- layouts

// The currency record of a cecucod.m row.
void curr_record_from_cecucod(currency_rec* record, const cecucod_row* row);
// The currency-type record of a cecutyp.m row.
void curr_type_record_from_cecutyp(currency_rec* record, const cecutyp_row* row);
