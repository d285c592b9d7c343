// The edition's product families: a product code is the family code
// followed by the size code and the colour code, each of a length fixed for
// the company (system keys VXFAMCODE, VXSIZCODE, VXCOLCODE; together at most
// 20 characters). Every program that shows, prints or moves products of
// size and colour families loads the configuration block once at its
// start; it also names the size and colour tables (opprdsiz.m and
// opprdcol.m in the sales order directory).
#pragma once
#include <cstdint>

struct opprdsiz_row;

struct vestra_code_config {
    char family_length_text[4];    // first three characters of VXFAMCODE
    char family_field_format[5];   // "S" and the length text (form field format)
    char family_print_format[32];  // "%-6.6s" for a length text of 6
    char size_length_text[4];
    char size_field_format[5];
    char size_print_format[32];
    char size_table_path[52];      // sales order directory and "opprdsiz.m"
    char colour_length_text[4];
    char colour_field_format[5];
    char colour_print_format[32];
    char colour_table_path[56];    // sales order directory and "opprdcol.m"
    char variant_key_format[48];   // "%-2.2s" and the three print formats
    char op_directory[32];         // OPFILESDD, trailing blanks removed
    char po_directory[32];         // POFILESDD
    char st_directory[32];         // STFILESDD
    char work_directory[32];       // WORKDD
    char program_name[12];         // set by the calling program
    int32_t family_length;         // F, 1 to 16
    int32_t size_length;           // S, 1 to 10
    int32_t colour_length;         // C, 1 to 10
    int32_t family_from_alpha;     // -1 when VX17773 is YES
    int32_t po_matrix_print;       // 0 when VXPOMATPRT is NO, else -1
    int32_t epvx_installed;        // -1 when EPVXINSTAL is YES
    int32_t matrix_reversed;       // -1 when VXMATREV is YES
};

// Fills the block from the system keys and makes the size and colour
// tables when they are missing (the status of a creation is left in
// errcode). A missing directory or length key ends the program after the
// pop-up "syskey_not_found"; a length out of range or a sum above 20 ends
// it after a pop-up list of the fault's text. The program name is not
// touched.
void sizecol_load_config(vestra_code_config* block);

// Splits a product code into its family, size and colour codes (each out
// buffer holds 21 bytes), cut at the configured lengths and kept as they
// stand, blanks included.
void sizecol_split_product(const vestra_code_config* block, const char* product, char* family, char* size,
                           char* colour);

// Browse of the open size table (kind 'S') or colour table (any other
// kind) from the code in the row on: -1 when a row was chosen (it is left
// in the row), else 0.
int sizecol_browse(int handle, opprdsiz_row* row, char kind);

// Browse of the families on the lines of one order (source "po": purchase
// order lines, else sales order lines), each family and warehouse once
// with the description of its first line's product. -1 with the chosen
// warehouse and family (22 characters) in family_out (23 bytes); else 0
// and an empty text.
int sizecol_order_family_browse(const vestra_code_config* block, const char* order, char* family_out,
                                const char* source);
// True when the product is at least a family long and its stock record
// exists in the warehouse; its description (22 bytes) is then copied out.
bool sizecol_line_family_ok(const vestra_code_config* block, const char* warehouse, const char* product,
                            char* description_out);
// Browse of the family products of stock.m (product codes exactly a
// family long). The buffer gives the start and receives the choice:
// warehouse and product (23 bytes) with with_warehouse, else the product
// (21 bytes). The key that ended the browse (9 = chosen).
int sizecol_choose_family(char* buffer, int with_warehouse);
// Row filter of that browse: 1 to show the stock row, 0 to hide it.
int sizecol_family_row_filter(const char* row);

// The family code of a product (family_out holds 21 bytes): its first F
// characters, or with VX17773 the family of its stock record's alpha
// code (see the edition's rules).
void sizecol_family_of_product(const vestra_code_config* block, const char* warehouse, const char* product,
                               char* family_out);
// Splits the product: -1 when its family is a whole family long and the
// family product's stock record exists, else 0. family_out (21 bytes)
// gets the family; colour_out (11 bytes) the colour code, only when the
// family is a whole family long.
int sizecol_check_product(const vestra_code_config* block, const char* warehouse, const char* product,
                          char* family_out, char* colour_out);

// Appends an entry to the edition's daily run log (VXLOGGING YES; one
// file a day in the directory of VXLOGDD): the date, time, user and
// program, and the two texts each on its own line when not empty. Never
// fails its caller: errcode is the same afterwards.
void edition_log(const char* text1, const char* text2);
