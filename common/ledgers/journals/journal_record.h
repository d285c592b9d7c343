// The nominal journal record (nljrn.m) in its native layout: 3487 bytes,
// 31 line slots. Under the SQL back end the stored row holds slots 0 to 9
// only; records/tables/journal_io.h converts.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int NLJRN_SLOTS = 31;

#pragma pack(push, 1)
struct nljrn_record {
    char key[16];               // journal number, or "%10.10s/%03d" on continuation records
    char journal_date[10];
    char description[22];
    char hold[2];               // "H" awaiting authorisation
    char header_field[4];
    char posting_period[4];
    char creation_period[4];
    char expiry_date[10];
    double debit_total;
    double credit_total;        // positive
    char record_lines[4];       // "%3d": lines on this record
    char journal_lines[6];      // lines of the journal so far
    char code[NLJRN_SLOTS][18];
    double base_amount[NLJRN_SLOTS];  // debit positive, credit negative
    char line_field[NLJRN_SLOTS][4];
    double line_amount[NLJRN_SLOTS];
    char narrative[NLJRN_SLOTS][22];
    char year_indicator[4];     // 'O', 'N', 'A' or blank
    char line_date[10];
    char header_text[2][26];
    char account_currency[NLJRN_SLOTS][4];
    char currency[NLJRN_SLOTS][4];
    char currency_type[NLJRN_SLOTS][4];
    char line_kind[NLJRN_SLOTS][2];
    char line_flag[NLJRN_SLOTS][2];
    char rate_operator[NLJRN_SLOTS][2];
    char rate_flag[NLJRN_SLOTS][2];
    char header_fields[3][12];  // the first: the source ledger code
    double currency_amount[NLJRN_SLOTS];
    double second_amount[NLJRN_SLOTS];
    double rate[NLJRN_SLOTS];
    char header_flag1[2];
    char batch_ref[11];
    char header_flag2[2];       // "N" at creation
    int32_t header_number;
    char unused[44];
};
#pragma pack(pop)
static_assert(sizeof(nljrn_record) == 3487);
static_assert(offsetof(nljrn_record, debit_total) == 72);
static_assert(offsetof(nljrn_record, journal_lines) == 92);
static_assert(offsetof(nljrn_record, code) == 98);
static_assert(offsetof(nljrn_record, base_amount) == 656);
static_assert(offsetof(nljrn_record, line_field) == 904);
static_assert(offsetof(nljrn_record, line_amount) == 1028);
static_assert(offsetof(nljrn_record, narrative) == 1276);
static_assert(offsetof(nljrn_record, year_indicator) == 1958);
static_assert(offsetof(nljrn_record, line_date) == 1962);
static_assert(offsetof(nljrn_record, header_text) == 1972);
static_assert(offsetof(nljrn_record, account_currency) == 2024);
static_assert(offsetof(nljrn_record, currency) == 2148);
static_assert(offsetof(nljrn_record, currency_type) == 2272);
static_assert(offsetof(nljrn_record, line_kind) == 2396);
static_assert(offsetof(nljrn_record, line_flag) == 2458);
static_assert(offsetof(nljrn_record, rate_operator) == 2520);
static_assert(offsetof(nljrn_record, rate_flag) == 2582);
static_assert(offsetof(nljrn_record, header_fields) == 2644);
static_assert(offsetof(nljrn_record, currency_amount) == 2680);
static_assert(offsetof(nljrn_record, second_amount) == 2928);
static_assert(offsetof(nljrn_record, rate) == 3176);
static_assert(offsetof(nljrn_record, header_flag1) == 3424);
static_assert(offsetof(nljrn_record, batch_ref) == 3426);
static_assert(offsetof(nljrn_record, header_flag2) == 3437);
static_assert(offsetof(nljrn_record, header_number) == 3439);
