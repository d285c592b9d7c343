// Free texts of documents: up to 999 lines of 70 characters, each with a
// two-character print code (blank, "d", "di", "ds", "dx"; a blank code is
// stored and loaded as "di"). One table per document type:
//
//   1 customer standard texts  slctxt.m (+ slcxtxt.m)  text key "%-8.8s"
//   2 sales history doc header sohtxt.m                 28-character key
//   3 sales history doc line   soxtxt.m                 18-character key
//   5 order header texts       ophtxt.m                 order number
//   6 invoice header texts     opihtxt.m                order number
//   7 order line texts         opxtxt.m                 order number, "%4d" line
//
// Type 4 names the sales history module as the source of a copy. Texts
// travel between the tables and the programs in a text list: an unkeyed
// ll_list of xtext_line elements, element n being line n.
//
// Results: 0, or the failing status of the record layer (also in errcode).
#pragma once
#include <cstdint>

struct ll_list;

constexpr int XTEXT_MAX_LINES = 999;
constexpr int XTEXT_WIDTH = 70;
constexpr int XTEXT_CUSTOMER = 1;
constexpr int XTEXT_SO_HEADER = 2;
constexpr int XTEXT_SO_LINE = 3;
constexpr int XTEXT_SO_SOURCE = 4;
constexpr int XTEXT_ORDER_HEADER = 5;
constexpr int XTEXT_INVOICE_HEADER = 6;
constexpr int XTEXT_ORDER_LINE = 7;

// One line of a text list: the text and its print code.
struct xtext_line {
    char text[71];
    char prin[4];
};
static_assert(sizeof(xtext_line) == 75);

// Runs the text maintenance of the document (types 1, 2, 3, 5, 6, 7; any
// other type returns at once) on form "main" of "sy"/"xtext_maintenance":
// F9 saves the texts, F1 leaves them as they were. A non-zero statement
// flag offers (type 1) the switch between including and excluding the
// texts on statements. The caller's application is selected again at the
// end. errcode: the status of a failed save, else as it was.
void xtext_maintenance(int type, const char* document_key, int statement);

// Makes list an empty created text list (a list created before is
// destroyed first).
void xtext_list_init(ll_list* list);

// Appends the stored texts of the document of the type to list (blank
// print codes as "di"). For type 1 and statement given, *statement becomes
// 1 when the first row includes the texts on statements, else 0.
int xtext_load(int type, ll_list* list, const char* document_key, int* statement);
int xtext_load_customer(ll_list* list, const char* text_key, int* statement);
int xtext_load_so_header(ll_list* list, const char* document_key);
int xtext_load_so_line(ll_list* list, const char* document_key);
int xtext_load_header(ll_list* list, const char* order_number);
int xtext_load_invoice_header(ll_list* list, const char* order_number);
int xtext_load_line(ll_list* list, const char* line_key);

// Replaces the stored texts of the document by list in one transaction
// (the caller's, when one is open): the old rows are erased, blank lines
// at the end of the list are dropped (from the list too), and line n is
// written as text n. statement (type 1) is 1 to include the texts on
// statements. On a failure nothing of the replacement is kept.
int xtext_save(int type, ll_list* list, const char* document_key, int statement);
int xtext_save_customer(ll_list* list, const char* text_key, int statement);
int xtext_save_so_header(ll_list* list, const char* document_key);
int xtext_save_so_line(ll_list* list, const char* document_key);
int xtext_save_order_header(ll_list* list, const char* order_number);
int xtext_save_invoice_header(ll_list* list, const char* order_number);
int xtext_save_line(ll_list* list, const char* line_key);

// Erases the stored texts of the document. A row held by another user is
// waited for (a second between tries); a run without a clerk gives up
// after about a minute with "xtext_locked" in the run log, and the
// status is LOCKED.
int xtext_delete(int type, const char* document_key);
int xtext_delete_customer(const char* text_key);
int xtext_delete_so_header(const char* document_key);
int xtext_delete_so_line(const char* document_key);
int xtext_delete_header(const char* order_number);
int xtext_delete_invoice_header(const char* order_number);
int xtext_delete_line(const char* line_key);

// Type 5: erases the order's header texts and the texts of all its lines.
// Other types do nothing.
int xtext_delete_by_type(int type, const char* order_number);

// Header texts onto the order: type 4 from the sales history document
// source_key (28 characters), type 5 from the order source_key; numbered
// from 1. Other types do nothing.
int xtext_copy_header(int source_type, const char* order_number, const char* source_key);

// Line texts: type 4 copies the texts of the sales history document line
// source_key (18 characters) onto the order line target (14 characters);
// type 5 copies the texts of every line of the order source_key onto the
// order target, each under its own line number, the text numbers running
// on over the whole order. Other types do nothing.
int xtext_copy_lines(int source_type, const char* target, const char* source_key);

// A customer's standard texts (text key) onto the order's header texts
// (type 5, pages chosen by OPTEXTPG) or invoice header texts (type 6,
// OPINVTXT), replacing those stored. A page is 10 lines; a blank key
// copies every page. A key that is no valid page list shows
// "syskey_invalid" with the key's name, changes nothing and gives
// DBI_ERROR. Blank lines at the end are not kept. Other types do nothing.
int xtext_copy_by_type(int type, const char* order_number, const char* text_key);

// Parses a page list ("1,3-4": numbers 1 to 100, "a-b" with b not below
// a) into pages: a keyed ll_list of 4-byte "%03d" page numbers, each once
// (created here). -1 when valid; 0 when not (pages then left empty).
int xtext_page_list_parse(const char* value, ll_list* pages);
