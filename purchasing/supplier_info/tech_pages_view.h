// The technical pages of a product as a purchase order clerk sees them:
// the product's details with the supplier's long description, then the
// pages of sttech.m one at a time (first, next, previous, a typed page),
// and on the receipt screen the choice of the line whose product to show.
#pragma once
#include <cstddef>
#include <cstdint>

struct pohead_row;
struct stock_row;

// The lines of a receipt screen, as the screen keeps them: up to twenty
// lines' warehouses, products and line types, then the number of elements
// of the screen's product array and the number of lines filled.
struct potech_line_list {
    char warehouse[20][4];
    char product[20][22];
    char line_type[20][2];
    int32_t elements;
    int32_t filled;
};
static_assert(sizeof(potech_line_list) == 568);
static_assert(offsetof(potech_line_list, product) == 80);
static_assert(offsetof(potech_line_list, line_type) == 520);
static_assert(offsetof(potech_line_list, elements) == 560);

// Shows form "stock_details" of po/po_tech_pages for the stock row (the
// supplier's long description when the header's supplier has a posinf.m
// row with one, else the product's), then potech_pages_view. The caller's
// application context is given back. errcode is left as it was.
void potech_show(const stock_row& stock, const pohead_row& header);

// Lets the clerk choose lines of the list on the caller's form (its array
// field "product") until F1: F9 on a comment line says "comment_line", on a
// service line "service_line", on a product missing from the stock file
// (read through stock_handle) "stock_gone", otherwise shows its pages. The
// form's product array is filled again at the end. Answers 1 (F1).
int potech_line_choose(const pohead_row& header, const potech_line_list& lines, int stock_handle,
                       const char* form_name);

// The page viewer over the product's sttech.m pages on form "tech_details":
// opens on the product's first page; F3 the first, F6 the next and F7 the
// previous page (both wrap), F9 a typed page ("page_range_err" below the
// first or above 999, "page_does_not_exist" for a gap), F1 leaves. A
// product without pages gets "no_tech_recs" and returns at once. Answers 0
// when pages were shown, 1 when there were none, a negative status when
// the table could not be opened.
int potech_pages_view(const stock_row& stock);
