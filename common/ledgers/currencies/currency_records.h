// The records of the currency library: the 112-byte currency record that
// callers see whatever table family is in use (a row of cencur.m), its
// 33-byte extension (the facts of a currency pair), the rows of the pair
// family, and the 135-byte rate record that a conversion set-up fills and
// every program keeps in its own documents.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tables/currencies.h"

// A currency, a currency type or a rate definition (layout of cencur.m).
using currency_rec = cencur_row;

// File numbers of the currency tables in the catalogue.
constexpr int FILE_CENCUR = 66;
constexpr int FILE_CERATE = 478;
constexpr int FILE_CENCURE = 892;
constexpr int FILE_CECUCOD = 1021;
constexpr int FILE_CECUTYP = 1022;
constexpr int FILE_CECUOP = 1023;
constexpr int FILE_CECUPAI = 1024;

// The extension of a cencur.m row: the facts of its currency pair.
#pragma pack(push, 1)
struct currency_ext {
    char currency_pair_key[7];   // currency A and B, "%-3.3s%-3.3s"
    int32_t significant_digits;  // digits of a rate worth showing
    char cross_currency[4];      // blank for none
    int32_t cross_date;          // day number from which the cross applies
    char fixed_indicator[2];     // "Y" when the rate is fixed
    int32_t fixed_date;          // day number from which it is fixed
    char sub_denomination[2];    // "Y": one is a sub-denomination of the other
    char obsolete_indicator[2];  // "Y": the currency is obsolete
    int32_t price_decplaces;     // decimals of prices in the currency
};
#pragma pack(pop)
static_assert(sizeof(currency_ext) == 33, "currency extension is 33 bytes");
static_assert(offsetof(currency_ext, significant_digits) == 7);
static_assert(offsetof(currency_ext, cross_currency) == 11);
static_assert(offsetof(currency_ext, cross_date) == 15);
static_assert(offsetof(currency_ext, fixed_indicator) == 19);
static_assert(offsetof(currency_ext, fixed_date) == 21);
static_assert(offsetof(currency_ext, sub_denomination) == 25);
static_assert(offsetof(currency_ext, obsolete_indicator) == 27);
static_assert(offsetof(currency_ext, price_decplaces) == 29);

// The operator row of a currency pair as the record layer hands it out
// (cecuop.m): the codes of the stored pair key, then the operator.
#pragma pack(push, 1)
struct cecuop_rec {
    char first_currency[4];
    char second_currency[4];
    char currconv[2];  // '*' or '/'
};
#pragma pack(pop)
static_assert(sizeof(cecuop_rec) == 10, "operator records are 10 bytes");

// The facts of a currency pair: a cecupai.m record as the record layer
// hands it out, or the same values taken from the extension of the pair's
// rate definition.
#pragma pack(push, 1)
struct pair_facts {
    char first_currency[4];
    char second_currency[4];
    int32_t significant_digits;
    char cross_currency[4];
    int32_t cross_date;
    char fixed_indicator[2];
    int32_t fixed_date;
    char sub_denomination[2];
};
#pragma pack(pop)
static_assert(sizeof(pair_facts) == 28, "pair records are 28 bytes");
static_assert(offsetof(pair_facts, significant_digits) == 8);
static_assert(offsetof(pair_facts, cross_currency) == 12);
static_assert(offsetof(pair_facts, cross_date) == 16);
static_assert(offsetof(pair_facts, fixed_indicator) == 20);
static_assert(offsetof(pair_facts, fixed_date) == 22);
static_assert(offsetof(pair_facts, sub_denomination) == 26);

// The result of a conversion set-up. An amount in the source currency
// converts into the target currency as amount op rate, then op2 cross
// rate when a cross rate is present.
#pragma pack(push, 1)
struct rate_record {
    char target[4];
    int32_t target_decimals;
    char source[4];
    int32_t source_decimals;
    double rate;
    char op[2];  // '*' or '/'
    double cross_rate;  // 0 when no cross currency applies
    char cross_op[2];
    char message[79];  // text of the last conversion failure
    char cross_currency[4];
    int32_t digits;
    char fixed[2];
    char sub_denomination[2];
    int32_t cross_digits;
    char cross_fixed[2];
    char cross_sub_denomination[2];
};
#pragma pack(pop)
static_assert(sizeof(rate_record) == 135, "rate record is 135 bytes");
static_assert(offsetof(rate_record, rate) == 16);
static_assert(offsetof(rate_record, op) == 24);
static_assert(offsetof(rate_record, cross_rate) == 26);
static_assert(offsetof(rate_record, cross_op) == 34);
static_assert(offsetof(rate_record, message) == 36);
static_assert(offsetof(rate_record, cross_currency) == 115);
static_assert(offsetof(rate_record, digits) == 119);
static_assert(offsetof(rate_record, fixed) == 123);
static_assert(offsetof(rate_record, sub_denomination) == 125);
static_assert(offsetof(rate_record, cross_digits) == 127);
static_assert(offsetof(rate_record, cross_fixed) == 131);
static_assert(offsetof(rate_record, cross_sub_denomination) == 133);

// A row of the currency selection table (a work table).
#pragma pack(push, 1)
struct currency_select_row {
    char code[4];
    char description[32];
    char selected[2];  // "Y" when chosen
};
#pragma pack(pop)
static_assert(sizeof(currency_select_row) == 38, "selection rows are 38 bytes");
