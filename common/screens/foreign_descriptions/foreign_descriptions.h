// Foreign-language descriptions of a product in a warehouse: a short and
// a long description per language (narrative codes of type 001), kept in
// stfdesc.m (afdesc.m for archived stock records, chosen by the archive
// flag). The document prints look a description up; the stock record
// program maintains them on their own screen, copies them to a new
// product and removes them with the product.
#pragma once

// Modes of st_foreign_desc.
constexpr int FDESC_LOOKUP = 0;
constexpr int FDESC_MAINTAIN = 1;
constexpr int FDESC_ENQUIRE = 2;

// Mode 0: the descriptions of warehouse, product and language (null: the
// blank language) into short_out (21 bytes) and long_out (41), each made
// empty first; -1 when found, 0 when not. Modes 1 and 2: the maintenance
// or enquiry screen of the product's descriptions, until the clerk leaves
// the language prompt; the last language goes back into language (11
// bytes) when given; -1. errcode holds the status of the last table call.
int st_foreign_desc(const char* warehouse, const char* product, char* language, char* short_out, char* long_out,
                    int mode, int archive);
// Erases every description of the product; a row held by another user is
// asked about ("record_locked") and tried again. -1.
int st_foreign_desc_delete(const char* warehouse, const char* product, int archive);
// Copies the descriptions of one stock key (22 characters) to another:
// each row of the source written under the new key with its language.
// -1 when every row was written (also when there are none); 0 when a
// write failed, with its status in errcode (the rows before it stay).
int st_foreign_desc_copy(const char* source_key, const char* new_key);
