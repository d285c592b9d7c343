// Payment terms of documents paid in instalments: the header (method,
// class, sales type and values taken from the customer) and the terms, one
// row per instalment, of sales orders (file 268, oplttrm.m), rental
// contracts (538, rbconp.m) and service contracts (1214, sbcservp.m); the
// shared entry screen and the replacement of a document's rows.
//
// With the letters module (using_da0417) the terms use payment categories
// and types and a page holds 5 terms of seven fields (form
// "pay_dets_417"); without it payment methods and 10 terms of two fields
// (form "payment_details").
#pragma once
#include <cstddef>
#include <vector>

struct slcust_row;
struct slcust_x;
struct cmpayt_row;
struct slpayt_row;
struct cmpaycat_row;
struct slpaym_row;

constexpr int PAYDET_ORDER_FILE = 268;
constexpr int PAYDET_RENTAL_FILE = 538;
constexpr int PAYDET_SERVICE_FILE = 1214;

#pragma pack(push, 1)
// The terms header of a document. A blank method: no terms.
struct payterms_header {
    char method[5];
    char terms_class[9];
    char sales_type[3];
    double minimum_amount;
    char due_days[3][4];
    char charge[2];  // 'I', 'E' or blank
    char description[21];
};
// One term.
struct paydet_record {
    char term_no[4];  // "%03d"
    char terms[4];    // days, or month * 32 + day ("%-3d") for terms type 'D'
    double apportion;
    double amount;
    char balance_ind[2];
    char payment_type[5];
    char status[2];
};
#pragma pack(pop)
static_assert(sizeof(payterms_header) == 60 && offsetof(payterms_header, minimum_amount) == 17 &&
              offsetof(payterms_header, description) == 39);
static_assert(sizeof(paydet_record) == 33 && offsetof(paydet_record, apportion) == 8 &&
              offsetof(paydet_record, payment_type) == 26);

// A node of the term list built by GetPaymentTerms.
struct payterm_node {
    int sequence = 0;
    paydet_record record{};
    payterm_node* next = nullptr;
};

// ---------------------------------------------------------------- the entry

// The terms of a document on their screen. header is read and changed in
// place; customer and its extension give the defaults (the extension's
// payment category is the method with the letters module); header_on_file
// false marks a new order (file 268); document_date ("DD/MM/YY") dates the
// currency conversion of rebuilt rows. -1 when the user ended with F9
// (the rows then stored), else 0 (header as passed, rows as before).
int payterms_entry(int file, const char* document_key, int header_on_file, payterms_header* header,
                   const slcust_row* customer, const slcust_x* customer_x, const char* document_date, int view_only,
                   int consol_warning);
// The term pages of the document; on F9 the rows are replaced by the
// entered terms (one transaction: the caller's or its own). terms_type is
// the category's due rule (' ' without one), number_of_terms the count F9
// demands. -1 on F9, 0 on F1.
int GetPaymentTerms(int file, const char* document_key, payterms_header* header, char terms_type, int consol_warning,
                    int number_of_terms);
// One page of terms from node; *row_counter is the row number before the
// page. The node where the next page starts: after the page on F6, the
// head on F3, else the page's first node. fnkey holds the key that ended.
payterm_node* InputPaymentTerms(payterm_node* node, int* row_counter, char terms_type, int consol_warning,
                                int number_of_terms);
// Checks the page of terms shown (texts as entered) and copies each row
// into its node; on a fault the pop-up of the fault, the cursor field in
// *cursor and 0. key is the key that asked (F3, F6, F9).
struct payterms_page;
int payterms_page_valid(payterms_page* page, int key, int* cursor);

// ---------------------------------------------------------------- rows of a document

// Replaces the document's rows by the lines of the header's terms code,
// the description copied into the header when copy_description; amounts
// converted into customer_currency with the letters module and rate
// records (using_da0659, using_da0766). 1 when every row was written.
int paydet_from_terms(int file, const char* document_key, payterms_header* header, const char* customer_currency,
                      const char* document_date, int copy_description);
// Shows the header and page (from 1) of the rows on the current form. 1
// when the page's last row exists.
int paydet_page_show(int file, const char* document_key, const payterms_header* header, int page);
// The first terms line at or after the code (14 characters, cmpayt.m; 12,
// slpayt.m) into row; 1 when it carries that code. The table is opened
// and closed by the caller (cm_payterm_file).
int payterms_read(const char* code, int lock, cmpayt_row* row);
int payterms_read_sl(const char* code, int lock, slpayt_row* row);
// Erases every row of the document. 1 when all were erased.
int paydet_delete_all(int file, const char* document_key);
// Opens (mode 1, slot 1) or closes the payment-detail table of file.
int paydet_file_open(int file);
int paydet_file_close(int file);
// The row routines of the three tables: mode 'D' the term number given,
// 'N' the next row of the document. Another file reads nothing (0).
int paydet_read_by_file(int file, char mode, const char* document_key, const char* term_no, int lock,
                        payterms_header* header, paydet_record* record);
int paydet_write_by_file(int file, const char* document_key, const payterms_header* header,
                         const paydet_record* record);
int paydet_erase_by_file(int file, const char* document_key, const paydet_record* record);
// paydet_read_by_file without lock: 1 when the row was read.
int paydet_read(int file, char mode, const char* document_key, const char* term_no, payterms_header* header,
                paydet_record* record);
// The first row of the document ('D' blank term, then 'N', with lock when
// asked); fills the header from the row for the contract tables.
int paydet_first_read(int file, const char* document_key, payterms_header* header, paydet_record* record,
                      int lock = 0);
// True for file 268, whose header lives in the order record.
int paydet_header_in_document(int file);
// Writes the row "001" with terms "1". 1 when written.
int paydet_write_default(int file, const char* document_key, const payterms_header* header);

// The rows of a document kept aside while they are rebuilt.
struct paydet_saved_list {
    payterms_header header{};
    std::vector<paydet_record> rows;
};
// Copies every row of the document into list.
void paydet_save_list(int file, const char* document_key, paydet_saved_list* list);
// Replaces the document's rows by the list's (none when write_back is 0),
// in one transaction. 1 when every row was written.
int paydet_restore_list(int file, const char* document_key, const paydet_saved_list* list, int write_back);

// ---------------------------------------------------------------- header

// The customer's defaults into header: minimum amount, due-day codes,
// charge indicator; with with_method also method (the extension's payment
// category with the letters module), class and sales type.
void payterms_header_defaults(payterms_header* header, const slcust_row* customer, const slcust_x* customer_x,
                              int with_method);
// Blanks every field (method 4 blanks, class 8, sales type 2, ...).
void payterms_header_clear(payterms_header* header);
// Shows method, class, sales type and description on the current form,
// and the category's description when given.
void payterms_header_show(const payterms_header* header, const char* category_description);
// The form "confirm_default": 1 when the user takes the defaults with F9,
// 0 on F1.
int payterms_confirm_default();
// 4, or 5 with the charge field.
int payterms_header_fields(const payterms_header* header);
// Checks the header as the entry's F9 does; a fault shows its pop-up, sets
// *cursor to the field and answers 0. Blank method: 1 at once. The method
// or category row read is left in method_row / category_row when given.
int payterms_header_valid(const payterms_header* header, int* cursor, slpaym_row* method_row,
                          cmpaycat_row* category_row);
// -1 when payment charges are in use (CMCHARGE "YES", without the letters
// module), else 0.
int cm_charge_on();
// The application context of the entry of file: "op"/"order_terms" for
// 268, "cm"/"payment_terms" otherwise.
void payterms_setapp(int file);
