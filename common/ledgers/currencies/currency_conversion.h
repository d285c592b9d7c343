// Exchange rates and currency conversion.
//
// A conversion has two steps. A set-up fills a rate record for a target
// and a source currency, from the rate tables (for a currency type, year,
// period and date) or from rates the caller holds; it finds the rate
// definitions, applies a cross currency where the pair converts through
// one, and leaves its result in the process-wide last rate record, which
// callers copy into their documents. Amounts are then converted with a
// kept rate record, forwards or backwards, rounded by a decimals rule
// (see curr_decimals_rule in currencies.h).
//
// A set-up that fails returns its failure code (1 to 15), leaves a reset
// record holding the failure text, and tells the user: a pop-up when the
// caller asks for one, a run-log line when the caller asks for it or asks
// for neither. A record whose set-up failed converts nothing (0) until its
// rates are entered on the rate screen: a failed look-up never converts
// at 1:1 behind the caller's back.
//
// Currency codes are texts; the year a text whose number is the two-digit
// year of the rate definitions (only its first two characters count); of
// the period only the first two characters count; the date is a date text
// (DD/MM/YY); the company a company code, blank for the current company;
// the pop-up and log arguments are flags (non-zero = yes).
#pragma once
#include "common/ledgers/currencies/currency_records.h"

// Failure codes of the set-ups.
enum curr_failure : int {
    CURR_OK = 0,
    CURR_NO_TARGET = 1,             // the target currency does not exist
    CURR_NO_SOURCE = 2,             // the source currency does not exist
    CURR_NO_DEFINITION = 3,         // no rate definition (or pair) for source and target
    CURR_NO_RATE = 4,               // no rate for that definition
    CURR_NO_SOURCE_CROSS = 5,       // no definition (or pair) for source and cross currency
    CURR_NO_RATE_SOURCE_CROSS = 6,  // no rate for source and cross currency
    CURR_NO_CROSS_TARGET = 7,       // no definition (or pair) for cross currency and target
    CURR_NO_RATE_CROSS_TARGET = 8,  // no rate for cross currency and target
    CURR_NO_TYPE = 9,               // pair tables: no such currency type
    CURR_NO_PAIR = 10,              // pair tables: no pair row for target and source
    CURR_NO_OPERATOR = 11,          // pair tables: no operator row for target and source
    CURR_NO_PAIR_SOURCE_CROSS = 12,
    CURR_NO_OPERATOR_SOURCE_CROSS = 13,
    CURR_NO_PAIR_CROSS_TARGET = 14,
    CURR_NO_OPERATOR_CROSS_TARGET = 15,
};

// ---------------------------------------------------------------- set-ups

// The set-up. With op null the rates are looked up for type, year, period
// and date; with op given the record takes rate, op, cross rate and cross
// op as given and only the pair's facts are read. 0 or the failure code.
int curr_convert(const char* target, const char* source, const char* type, const char* year, const char* period,
                 double rate, const char* op, double cross_rate, const char* cross_op, const char* date,
                 const char* company, int popup, int log);
// Rates looked up. For a dated type ('S') whose date lies in the financial
// calendar, the year is the date's financial year; otherwise the first two
// characters of year.
int curr_convert_by_type(const char* target, const char* source, const char* type, const char* year,
                         const char* period, const char* date, const char* company, int popup, int log);
// Rates given; blank type, year and period.
int curr_convert_with_rates(const char* target, const char* source, double rate, const char* op, double cross_rate,
                            const char* cross_op, const char* date, const char* company, int popup, int log);
// The last rate record, written by every set-up.
const rate_record& curr_last_rate();
// Makes record the last rate record: a caller that keeps a document's rate
// record hands it back this way, or restores the one it found.
void curr_set_last_rate(const rate_record& record);

// ---------------------------------------------------------------- applying a rate

// The amount in the record's target currency, rounded to the decimals that
// rule gives with the target's decimals (unrounded when it gives none). A
// rate of 0 in the record is first set to 1. 0 when the record is
// unusable: a blank code, negative decimals, a rate not above 0, an
// operator other than '*' or '/', a negative cross rate, a cross rate
// without a valid cross operator, or a record whose set-up failed.
double curr_apply_rate(double amount, rate_record* record, int rule);
// The amount converted from the record's target back into its source.
double curr_apply_rate_inverse(double amount, const rate_record* record, int rule);
// The record that converts the other way: target and source, their
// decimals and the operators of both legs swapped, the rates kept. What
// curr_apply_rate does with it is what curr_apply_rate_inverse does with
// the record given.
rate_record curr_rate_inverse(const rate_record& record);
// Decimals under a rule, given the currency's decimals; -1: no rounding.
int curr_decimals_rule_of(int rule, int decimals);
// The single rate equivalent to both legs (9 decimals); the rate itself
// without a cross rate.
double curr_effective_rate(const rate_record* record);
// The operator that goes with curr_effective_rate (static text).
const char* curr_rate_operator(const rate_record* record);
// The rate a user may still change: the unfixed leg's, or the effective
// rate when both or neither leg is fixed; its operator and significant
// digits (0 for an effective rate), and its text (static buffer).
double curr_variable_rate(const rate_record* record);
const char* curr_variable_rate_operator(const rate_record* record);
int curr_variable_rate_digits(const rate_record* record);
const char* curr_variable_rate_text(const rate_record* record);

// ---------------------------------------------------------------- currency pairs

// The operator for converting with a rate of the pair A/B: the stored one;
// B/A's exchanged when only B/A has one; "" when neither has. Kept for the
// last pair asked.
const char* curr_pair_operator(const char* a, const char* b);
// Loads the operator row of A/B into the operator cache: -1 found, else 0.
int curr_operator_load(const char* a, const char* b);
bool curr_operator_cached(const char* a, const char* b);
// The cached operator of A/B, "" when it has none.
const char* curr_pair_operator_stored(const char* a, const char* b);
// Loads the facts of the pair A/B into the pair cache: -1 found, else 0.
int curr_pair_load(const char* a, const char* b);
// True when the cache holds A/B or B/A, or A/B loads.
bool curr_pair_cached(const char* a, const char* b);
// Facts of a cached pair; "" and 0 when the pair has none.
const char* curr_pair_fixed_flag(const char* a, const char* b);
long curr_pair_fixed_date(const char* a, const char* b);
const char* curr_pair_cross(const char* a, const char* b);
long curr_pair_cross_date(const char* a, const char* b);
int curr_pair_digits(const char* a, const char* b);
const char* curr_pair_sub_denomination(const char* a, const char* b);
// "N" before the pair's fixed date, else its fixed indicator.
const char* curr_pair_fixed_at(const char* a, const char* b, const char* date);
// "" before the pair's cross date, else its cross currency.
const char* curr_pair_cross_at(const char* a, const char* b, const char* date);
// "Y" or "N": with a cross currency C in force at the date, "Y" only when
// both C/A and C/B are fixed at the date.
const char* curr_pair_fixed(const char* a, const char* b, const char* date);
// The cencur.m key (11 bytes out) of the rate definition of A/B, found by
// its pair key A+B, else B+A, in cencure.m. True when found.
bool curr_pair_definition_key(const char* a, const char* b, char* key);
// The same through slot 3, reading equal (flag set) or next; true only
// when the row read has the pair key A+B.
bool curr_pair_definition_key_by(const char* a, const char* b, int equal, char* key);
// "%-3.3s%-3.3s" of characters 1-3 and 6-8 of a cencur.m key (7 bytes out).
void curr_pair_key_of(const currency_rec* record, char* key);

// ---------------------------------------------------------------- building blocks

// Decimals of a currency read through slot 1: true when it exists.
bool curr_decimals_read(const char* code, const char* company, int* decimals);
// The rate definition of first/second for type and year (either order in
// the classic tables; reversed tells). code (in and out) is the failure to
// report: 3, 5 or 7 for the leg, changed by the pair tables to 9 to 15.
bool curr_rate_definition_read(const char* first, const char* second, const char* type, int year, long day,
                               const char* company, int* code, currency_rec* definition, pair_facts* facts,
                               int* reversed);
bool curr_rate_definition_from_pair_tables(const char* first, const char* second, const char* type, int year,
                                           long day, int* code, currency_rec* definition, pair_facts* facts,
                                           int* reversed);
// Which operator row of the pair tables defines the pair's rates: the row
// first/second when rates are stored under it or no second/first row
// exists, else second/first. False when neither row exists.
bool curr_operator_direction(const char* first, const char* second, const char* type, int year, cecuop_rec* row);
// The rate of a definition for the period or date: the exact one, else
// for dated and per-period rates the latest earlier one, never a later
// one. op (2 bytes) gets the operator of the definition it belongs to.
bool curr_rate_value_read(const currency_rec* definition, const char* period, const char* date,
                          const char* company, double* rate, char* op);
// The facts of the pair first/second (the pair tables in this order only).
bool curr_pair_read(const char* first, const char* second, const char* company, pair_facts* facts);
// Copies the operator (2 bytes out), exchanged ('*' and '/') when swap.
void curr_operator_copy(char* out, const char* op, int swap);
// The last rate record after a failure: codes as given; the given rates,
// else rate 1 '*'; decimals LOCALDEC; indicators "N".
void curr_rate_reset(const char* target, const char* source, double rate, const char* op, double cross_rate,
                     const char* cross_op);
// Reports failure code (nothing for 0) as the set-up describes and closes
// the other company's tables. type null: the texts without a type.
// Returns the code.
int curr_conversion_failure(int code, int popup, int log, const char* target, const char* source,
                            const char* cross, const char* type, const char* year, const char* company);
// The facts of a currency against itself: digits 1, fixed "Y" from
// 01/01/90, sub-denomination "Y".
void curr_pair_same(currency_ext* ext);
