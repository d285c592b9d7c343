// Packaging of stock records (system key WP_INSTAL YES): a product's
// recovery flag and default packaging structure (in the stock record's
// extension struct), and the packaging structure of each of its units of
// measure (wppkuom.m in the stock directory). Structures are the rows of
// wpshead.m in the packaging directory (WPFILESDD) of the packaging
// company named in the extension row of the product's warehouse.
#pragma once

struct stock_row;
struct stock_x;

// A new record's packaging defaults: the initial values that the form
// "alternatives" of the current application gives "recover_packaging"
// and "default_structure" go into the extension struct (recover,
// structure). The form is opened for this and closed again.
void wp_default_structure(stock_row* record, stock_x* x);

// Puts the texts of "packaging_msg", "packaging_help", "structure_msg" and
// "struct_desc_msg" into the fields of those names on the open form
// "alternatives".
void wp_show_labels();

// Binds "recover_packaging" ("S1") and "default_structure" ("S10") of the
// current form to the extension struct's recovery flag and structure as
// the field numbers after *field_number, which is left at the last one
// bound; their numbers go to *recover_field and *structure_field.
void wp_bind_fields(int* field_number, stock_x* x, int* recover_field, int* structure_field);

// The packaging directory of the product's warehouse (the first two
// characters of the stock key), with a trailing "/"; "" when the warehouse
// or its packaging company is not on file. A blank packaging company is
// the current company.
bool wp_pack_directory(const char* stock_key, char* out, int size);

// -1 when code is a packaging structure of the warehouse's packaging
// company; 1 when it is blank, not on file, or the structures cannot be
// read ("record_in_use" for a structure held by another user, "end_file"
// past the last structure). x: the stock record's extension struct.
int wp_structure_valid(const char* stock_key, const stock_x* x, const char* code);

// Browse of those structures from code on; F9 copies the chosen code (11
// bytes) and description (31 bytes). -1 when chosen, else 0.
int wp_structure_browse(const char* stock_key, const stock_x* x, char* code, char* description);

// The structure screen (form "uom_struct" of the current application) over
// the product's wppkuom.m rows in stock_dir. The clerk moves over the
// units with the arrows; F9 edits the unit under the bar (F8 first for a
// new unit), F5 removes it after a confirmation, F3, F6, F7 page. F1
// leaves: outside enquiry (mode "ENQ") the product's rows are then
// replaced by the list on the screen, in one transaction (joining the
// caller's). 0 when done (or in enquiry); the negative status of a failed
// open, erasure or write after the pop-up "uom_struct_failed" (the
// transaction is then aborted, the caller's with it).
int wp_uom_struct_maint(stock_x* x, const char* stock_key, const char* stock_dir, const char* mode);

// Erases every wppkuom.m row of the stock key in stock_dir. A row held by
// another process is waited for a second at a time (none with SLEEP) for
// about a minute. 1 when the rows are gone; 0 (errcode the status) when
// the table cannot be opened, a row stayed held or an erasure failed.
int wp_uom_struct_erase_all(const char* stock_key, const char* stock_dir);
