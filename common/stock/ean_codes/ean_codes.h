// EAN codes of products: up to four per product in a warehouse (receipt,
// stock, despatch and consumer unit), kept in ceean.m with their check
// digits, and one per purchase or sales service. A product screen keeps
// one work entry per code: it reads the rows, binds the entries to its
// form, validates what the clerk typed (digits, length, check digit,
// duplicates by CEDUPEAN) and saves or erases the rows with the product.
//
// Everything here is in force only with the EAN project (using_da0658):
// otherwise reads find nothing, validations accept, nothing is written and
// no field is bound. Truth values are -1 and 0.
#pragma once

// EAN types.
constexpr int EAN_RECEIPT = 1;
constexpr int EAN_STOCK = 2;
constexpr int EAN_DESPATCH = 3;
constexpr int EAN_CONSUMER = 4;
constexpr int EAN_PO_SERVICE = 5;
constexpr int EAN_OP_SERVICE = 6;

// One EAN being shown or entered.
struct ean_entry {
    char code[14] = {};        // the digits without the check digit
    char check_digit[2] = {};
    char saved_code[14] = {};  // the code as last read, to tell a change
    int found = 0;             // the row exists
    int last_field = 0;        // field number of the check digit once bound
    int field_attr = 0;        // third argument of the field binding
    int screen_access = 0;     // bind through AccessScreen instead of usefield
    char warehouse[3] = {};
    char product[21] = {};
    int type = 0;
};

// The four product entries of one warehouse and product.
struct ean_set {
    ean_entry receipt;
    ean_entry stock;
    ean_entry despatch;
    ean_entry consumer;
};

// The name of a type ("receipt", ... "op_service"; "undefined" otherwise)
// and the form field of its code ("receipt_ean", ..., "ean").
const char* ean_type_name(int type);
const char* ean_field_name(int type);

// Clears the entry's codes and sets its type, warehouse and product;
// nothing is read. The field number, attribute and access are kept.
void ean_init(int type, const char* warehouse, const char* product, ean_entry* entry);
// Reads the entry's row (key 1, with lock when lock is set): -1 when found,
// its code split into code and check digit; 0 otherwise, with empty codes.
// errcode holds the status of the read.
int ean_read(int lock, ean_entry* entry);
// Validates the code the clerk entered: an empty or unchanged code is
// accepted; otherwise it is trimmed, must be digits ("invalid_ean") of
// length 7, 12 or 13 ("ean_bad_length"), gets its check digit, and must
// not stand on another product (CEDUPEAN "ALLOW" lets it, "WARN" asks with
// F9/F1, anything else refuses with "duplicate_ean"). -1 accepts.
int ean_validate(ean_entry* entry);
// Brings the entry's row in line with it: erased when the code was
// cleared, rewritten when it changed, written when new. Returns 0; the
// status of the last table call is in errcode (and ean_save_failed tells
// whether a write, rewrite or erase failed).
int ean_save(ean_entry* entry);
// True when the last ean_save or ean_delete failed to change its row.
bool ean_save_failed();
// Erases the entry's row when it was found.
void ean_delete(ean_entry* entry);
// Sets the check digit of the entry's code (empty for an empty code).
void ean_set_check_digit(ean_entry* entry);
// The check digit of a string of digits, counted from the left: 3 x the
// digits at even places plus the others, to the next multiple of 10.
int ean_check_digit(const char* digits);
// The code without leading blanks followed by its check digit (one
// shared buffer); the entry's code is right-trimmed in place.
const char* ean_full_code(ean_entry* entry);
// Binds the code ("S13") and its check digit ("S1", field "<name>_chk")
// as the next two field numbers after *count, which is advanced.
void ean_bind_fields(int* count, ean_entry* entry);

// The same over a product's four entries.
void ean_set_field_attr(ean_entry* entry, int value);
void ean_set_screen_access(ean_entry* entry, int value);
void ean_init_all(const char* warehouse, const char* product, ean_set* set);
void ean_read_all(int lock, ean_set* set);
void ean_save_all(ean_set* set);
void ean_delete_all(ean_set* set);
void ean_bind_all_fields(int* count, ean_set* set);
void ean_set_field_attr_all(ean_set* set, int value);
void ean_set_screen_access_all(ean_set* set, int value);
// The last field number of the entry of type 1 to 4 (0 for another type).
int ean_field_number(const ean_set* set, int type);
// Splits key 1 of a row into its type, warehouse (3 bytes) and product (21).
void ean_key_unpack(const char* key, int* type, char* warehouse, char* product);

// Print forms. Binds the code of one type of the warehouse and product
// (one static entry, read without lock) as the next two fields after
// *count, only when its row exists; service lines use type 6.
void ean_load_fields(int* count, int type, const char* warehouse, const char* product);
// Binds the four codes of a product (static entries) as the next eight
// fields, receipt, despatch, stock, consumer, found or not: a missing
// code prints empty.
void ean_load_all_fields(int* count, const char* warehouse, const char* product);

// Reads what a row of ceean.m names (key 1 packed at its start): the stock
// record of types 1 to 4 (description, and the purchase, stock, selling
// or consumer unit), the purchase (5) or sales (6) service. The results
// stay for ean_item_description and ean_item_unit; blank when not found.
void ean_item_lookup(const void* row);
const char* ean_item_description();
const char* ean_item_unit();
