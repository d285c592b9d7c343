// The row of the work tables that list the products of an archive code,
// shared by the contents program and the archive run.
#pragma once

constexpr int NS_LIST_ROW = 189;

struct ns_list_row {
    char stock_key[24];     // the product
    char source[24];        // the product it was copied from (itself when none)
    char description[21];
    char archive_date[11];  // blank while live or not yet confirmed
    char bin[11];
    char group_a[11];
    char group_b[11];
    char group_c[11];
    char instock[21];       // where its record stands
    char reference[43];     // archive code and source, "%-20.20s%-22.22s"
    char filler[1];
};
static_assert(sizeof(ns_list_row) == NS_LIST_ROW);
