// The page of a stock transaction as goods in, transfers and the stock
// transaction report see it: one 2459-byte row of the stock audit trail
// (key: type 1 + number 5 + page 4), up to ten lines. Texts are
// NUL-terminated; numbers are doubles unless said otherwise. The material
// part of a cost is never stored: it is the cost less labour, overhead and
// subcontract.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int GRN_LINES = 10;

#pragma pack(push, 1)
struct goods_in_page {
    char key[11];              // type, number, page "%04.4d"
    char gap_11;
    char date[9];              // the runtime's date text
    char gap_21;
    char source[11];           // supplier, customer or works order, "%-10.10s"
    char gap_33;
    char source_name[33];
    char gap_67;
    char warehouse[3];
    char gap_71;
    char warehouse2[3];        // the source warehouse of a transfer
    char gap_75;
    char comment[61];
    char gap_137;
    char warehouse_name[21];
    char gap_159;
    char warehouse2_name[21];
    char gap_181;
    char product[GRN_LINES][22];
    double quantity[GRN_LINES];         // in the entry unit
    char unit[GRN_LINES][12];           // 6 characters used
    char description[GRN_LINES][22];
    char back_ind[GRN_LINES][2];        // 'B' when the product has back orders
    char decimals[GRN_LINES][2];        // stock-unit decimals digit, or 'S' (serial)
    double unit_cost[GRN_LINES];
    double posted_value[GRN_LINES];
    double posted_labour[GRN_LINES];
    double posted_overhead[GRN_LINES];
    double posted_sub[GRN_LINES];
    double unit_labour[GRN_LINES];
    double unit_overhead[GRN_LINES];
    double unit_sub[GRN_LINES];
    char bin[GRN_LINES][12];
    char lot[GRN_LINES][12];
    int32_t expiry[GRN_LINES];          // day number, -1 none
    double factor[GRN_LINES];           // entry unit to stock unit
    char op[GRN_LINES][2];              // '*', '/' or 'R'
    char unit_decimals[GRN_LINES][2];   // entry-unit decimals digit
    char rest[557];                     // not used by goods in
};
#pragma pack(pop)
static_assert(sizeof(goods_in_page) == 2459);
static_assert(offsetof(goods_in_page, date) == 12);
static_assert(offsetof(goods_in_page, source) == 22);
static_assert(offsetof(goods_in_page, source_name) == 34);
static_assert(offsetof(goods_in_page, warehouse) == 68);
static_assert(offsetof(goods_in_page, warehouse2) == 72);
static_assert(offsetof(goods_in_page, comment) == 76);
static_assert(offsetof(goods_in_page, warehouse_name) == 138);
static_assert(offsetof(goods_in_page, warehouse2_name) == 160);
static_assert(offsetof(goods_in_page, product) == 182);
static_assert(offsetof(goods_in_page, quantity) == 402);
static_assert(offsetof(goods_in_page, unit) == 482);
static_assert(offsetof(goods_in_page, description) == 602);
static_assert(offsetof(goods_in_page, back_ind) == 822);
static_assert(offsetof(goods_in_page, decimals) == 842);
static_assert(offsetof(goods_in_page, unit_cost) == 862);
static_assert(offsetof(goods_in_page, posted_value) == 942);
static_assert(offsetof(goods_in_page, posted_labour) == 1022);
static_assert(offsetof(goods_in_page, posted_overhead) == 1102);
static_assert(offsetof(goods_in_page, posted_sub) == 1182);
static_assert(offsetof(goods_in_page, unit_labour) == 1262);
static_assert(offsetof(goods_in_page, unit_overhead) == 1342);
static_assert(offsetof(goods_in_page, unit_sub) == 1422);
static_assert(offsetof(goods_in_page, bin) == 1502);
static_assert(offsetof(goods_in_page, lot) == 1622);
static_assert(offsetof(goods_in_page, expiry) == 1742);
static_assert(offsetof(goods_in_page, factor) == 1782);
static_assert(offsetof(goods_in_page, op) == 1862);
static_assert(offsetof(goods_in_page, unit_decimals) == 1882);
