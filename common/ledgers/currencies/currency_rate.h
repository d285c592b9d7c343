// The exchange rate of a currency against a second currency for a rate
// type, by financial year, period or date, published with the currency's
// properties in the shared current-rate block that the currency services
// and the converting programs read right after the call. Currencies come
// from cencur.m, or from the currency pair tables when the company uses
// them; rates from cerate.m; any of them may be another company's. When no
// rate is stored for the exact date or period, the latest earlier one of
// the same pair and type is taken.
#pragma once
#include <cstdint>

// The shared current-rate block: set by each call that finds the currency.
struct current_rate_block {
    char second_currency[4];
    char description[32];
    char amount_format[16];  // "%20.<decimals>f"
    char field_format[16];   // "N20.<decimals>"
    char operator_;          // '*' or '/'
    char frequency;          // 'S' dated, 'P' by period, other yearly
    double rate;
    int32_t decimals;
    char text[30];           // the currency's texts (cheque language and further text)
};
extern current_rate_block curr_rate_now;

// Finds the rate of currency against second for the rate type, year (a
// two-digit text), period and date (DD/MM/YY), in company ("" or null:
// the current one). 0: found (1.0 for the same currency); -2: a rate by
// period taken from an earlier period or year; -1: no currency record or
// no rate (the block keeps the currency's properties with the previous
// rate); -3: one of the first six arguments is empty (block untouched).
// A stored rate of 0 is published as 1.0. A dated rate type takes its year
// from the financial calendar when the date lies in it. errcode holds the
// status of the last table call.
int currency_period_rate(const char* currency, const char* year, const char* second, const char* type,
                         const char* period, const char* date, const char* company);

// The latest rate before key (a 29-byte cerate.m key: currency, year,
// second currency, type, date, period) on the open cerate.m handle: 0
// (dated rates) or -2 (other frequencies) when one of the same currency,
// pair and type was found in that year or an earlier one: its rate goes
// into the block and its two-digit year into year (3 bytes); -1 when there
// is none. The walk through the years is bounded and never cycles.
int currency_rate_find(const char* key, char frequency, int handle, char* year);
