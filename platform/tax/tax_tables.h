// The rows of the sales-tax library's tables (data/tables/tax.tbl) and
// their reading. Internal to the library.
#pragma once
#include <cstddef>
#include <string_view>

struct taxgeo_row {
    char postcode[11];
    char plus4[5];
    char geo_code[12];
    char city[31];
};
static_assert(sizeof(taxgeo_row) == 59);
static_assert(offsetof(taxgeo_row, geo_code) == 16);
static_assert(offsetof(taxgeo_row, city) == 28);

struct taxjur_row {
    char geo_code[12];
    char state_code[3];
    char county_code[4];
    char city_code[5];
    char state_desc[31];
    char county_desc[31];
    char city_desc[31];
    char filler[3];
    double state_rate;
    double county_rate;
    double city_rate;
};
static_assert(sizeof(taxjur_row) == 144);
static_assert(offsetof(taxjur_row, state_code) == 12);
static_assert(offsetof(taxjur_row, county_code) == 15);
static_assert(offsetof(taxjur_row, city_code) == 19);
static_assert(offsetof(taxjur_row, state_desc) == 24);
static_assert(offsetof(taxjur_row, county_desc) == 55);
static_assert(offsetof(taxjur_row, city_desc) == 86);
static_assert(offsetof(taxjur_row, state_rate) == 120);
static_assert(offsetof(taxjur_row, county_rate) == 128);
static_assert(offsetof(taxjur_row, city_rate) == 136);

// Opens the tables when they are not open. true when both are open.
bool tax_tables_open();
void tax_tables_close();

// The row of a postcode and extension; false when there is none.
bool taxgeo_read(std::string_view postcode, std::string_view plus4, taxgeo_row& row);
// The jurisdiction of a geo code; false when there is none.
bool taxjur_read(std::string_view geo_code, taxjur_row& row);
// The country indicator text (4 bytes) of a customer's extension row;
// false when the customer has none.
bool taxcust_country(std::string_view customer, char (&country)[5]);
