// The state of one matrix call, shared by the files of the matrix: the
// family, the two lists, the window shown and the quantities typed.
#pragma once
#include <cstdint>

#include "records/lists/linked_list.h"
#include "sales/matrix/matrix.h"

struct matrix_state {
    int32_t mode;              // mode word kept for the whole call
    int32_t family_length;     // F
    int32_t size_length;       // S
    int32_t colour_length;     // C
    int32_t by_alpha;          // families by alpha code (VX17773)
    int32_t reversed;          // sizes down, colours across (VXMATREV)
    int32_t supersede;         // VXSTSUP
    int32_t family_input;      // VXGETFAMCD: the family field takes input
    char size_path[64];
    char colour_path[64];
    char warehouse[3];
    char family[21];
    char family_desc[21];
    char family_field[21];     // the family field of the form
    int32_t decimals;          // quantity decimals d of the family's unit
    char display_format[12];   // "%10.<d>f"
    char input_picture[12];    // "N10.<d>"
    char letters[32];          // parsed STCALCFQTY
    char signs[32];
    int32_t formula;           // STCALCFQTY is set
    double current_free;       // the last free quantity computed
    ll_list axes;
    ll_list cells;
    // The window: first entry of each axis shown and how many are shown.
    int32_t vert_start;
    int32_t horiz_start;
    int32_t vert_shown;
    int32_t horiz_shown;
    char vert_seq[MATRIX_ROWS][5];
    char horiz_seq[MATRIX_COLUMNS][5];
    double shown[MATRIX_ROWS][MATRIX_COLUMNS];
    char texts[MATRIX_ROWS][MATRIX_COLUMNS][13];
    double total;
    int32_t input_fields;
    int32_t resume_field;
    // The cell position of each input field (from field 1).
    int32_t field_vert[MATRIX_ROWS * MATRIX_COLUMNS + 1];
    int32_t field_horiz[MATRIX_ROWS * MATRIX_COLUMNS + 1];
};

// Steps 2 to 8 of an entry: the free-quantity formula (a bad one ends the
// program), the form, the family and its decimals, the lists loaded. 0
// ready; -1 refused (form closed, lists gone).
int matrix_begin(order_entry_context& context, line_entry_work& work, product_work& product,
                 const vestra_code_config& config);
// Destroys the lists and closes the form.
void matrix_end();

// The state of the call running now.
matrix_state& matrix_now();

// The cell of the two sequences; true (cell filled) when there is one.
// The list cursor is left on it, so that ll_rewrite replaces it.
bool matrix_find_cell(const char* vert_seq, const char* horiz_seq, matrix_cell* cell);
