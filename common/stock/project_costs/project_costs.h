// Project cost lists and stock-to-project transactions.
//
// While stock moves to or from a project its value is split into material,
// overhead, labour and outwork, each under an expense code, and collected
// per project, expense code and reference in two in-memory lists: the list
// of the layers' projects (where the stock came from) and the list of the
// movement's project (where it goes). The movement posting turns a list
// into stock-to-project transactions (stprtr.m), one row per entry, each
// with the next sequence of its code and reference.
//
// The lists live from prcost_lists_init to prcost_lists_free within one
// movement; they are process state, fed by the stock movement (its value
// and parts, project, expense codes, references).
#pragma once
#include <cstdint>

#include "tables/project_costs.h"

struct ll_list;
struct stock_movement;
struct stquepr_row;

// One entry of a project cost list (66 bytes): the key "%-20.20s%-20.20s
// %-16.16s" of project, expense code and reference, a NUL and a spare
// byte, and the amount collected under the key.
#pragma pack(push, 1)
struct prcost_entry {
    char key[56];
    char nul;
    char spare;
    double amount;
};
#pragma pack(pop)
static_assert(sizeof(prcost_entry) == 66);

constexpr int PRCOST_PROJECT = 20;   // project part of an entry's key
constexpr int PRCOST_EXPENSE = 20;   // expense-code part
constexpr int PRCOST_REFERENCE = 16; // reference part
constexpr int PRCOST_KEY = PRCOST_PROJECT + PRCOST_EXPENSE + PRCOST_REFERENCE;
constexpr int PRCOST_CODE_SIZE = 22; // the callers' expense-code buffers

// The movement's transaction record that a stock-to-project transaction
// is made from: the movement posting record of the stock posting (127
// bytes). Fields read: a 16-character code at 0 and a 10-character
// reference at 18 (they head the key), the description at 30, the date
// text at 92, the project flag text at 102 and the amount (double) at 104.
constexpr int PRCOST_TEMPLATE_SIZE = 127;

// Fills blank expense codes (buffers of PRCOST_CODE_SIZE bytes; null
// skips one) from the defaults: a blank material code takes STPRMATEXP.
// Unless BMPRMATBRK is "TOTAL", blank overhead, labour and outwork codes
// take STPROVREXP, STPRLABEXP and STPROUTEXP; with "TOTAL" those three are
// blanked, because the whole value goes to the material code. Codes that
// are not blank stay. errcode: untouched.
void prcost_expense_codes(char* material, char* overhead, char* labour, char* outwork);

// The project expense code of a works-order item, in a text held here
// until the next call: type 'P' or 'p' reads the stock record of the stock
// key item_code with its project extension and gives the extension's
// expense code (material category); type 'S' or 's' reads the
// bill-of-materials item whose key is item_code without its first two
// characters (20 characters) with its project extension; any other type,
// or a row that cannot be read, gives "" . errcode: that of the read.
const char* prcost_item_expense_code(char item_type, const char* item_code);

// Creates both lists empty, dropping what they held.
void prcost_lists_init();
// Frees both lists; they must be made again with prcost_lists_init.
void prcost_lists_free();
// The list of the layers' projects and the list of the movement's project.
ll_list* prcost_list_layer();
ll_list* prcost_list_move();

// Adds the movement block (its value, overhead, labour and outwork
// parts, project, expense codes and references) to both lists, with the
// layer's project and expense codes taken from layer. The layer's value
// goes under its project when that project differs from the movement's,
// exists and is of type 'P' or 'O' (either case) or of no type; otherwise
// under a blank key. The movement's value goes under its project when it
// differs from the layer's, under a blank project with its references
// when they are equal, and under a blank key when it has no project. Blank
// expense codes of the block are filled from the defaults
// (prcost_expense_codes); the layer record is not changed. Without
// "TOTAL" in BMPRMATBRK the value is split: material is the value less
// the three parts. errcode: that of the project read.
void prcost_add_movement(const stquepr_row& layer, stock_movement& block);

// Rounds amount as every posted value is rounded (movement_value_round:
// the decimals of the base currency); when the result is not 0,
// adds it to the list's entry of project, expense code and reference
// (each blank-padded or cut to its width), creating the entry when there
// is none. -1 when something was added, 0 when the amount rounded to 0 or
// the list was not made.
int prcost_list_add(ll_list* list, const char* project, const char* expense_code, const char* reference,
                    double amount);

// Writes one stock-to-project transaction per entry of list whose amount
// is not 0, in key order, made from the template (stprtr_init): the
// entry's amount for direction 1, its negation for any other; a project
// entry carries its project, expense code and the flag 'P'; an entry with
// a reference is keyed by the reference in place of the template's code.
// The last row made is left in out. With project DA0552 each row is also
// handed to the project bill-of-materials link (a hook; none registered:
// a run-log line "pbom_link_unavailable" names the row). Each write is checked: 1 when every row was written, 0 at
// the first that was not (errcode its status; no further row is written,
// and the caller's transaction must be aborted).
int prcost_post_list(int direction, char type, ll_list* list, const char* tmpl, stprtr_row& out);

// Clears out and fills it from the template: type letter, description,
// the day number of the date text, the project flag text, the amount, a
// blank project flag, and the key of the template's code and reference
// with their next sequence (stprtr_next_seq). errcode: that of the
// sequence lookup.
void stprtr_init(char type, const char* tmpl, stprtr_row& out);

// The next sequence for the key head of code (16) and reference (10): the
// last row's sequence of that head plus 1, or 0 when the head has no row.
// A head whose sequences are used up (999999) gives -1 with errcode
// DUPLICATE, so that nothing is written over a row.
int stprtr_next_seq(const char* code, const char* reference);

// Writes row to stprtr.m in slot, taking the next sequence of its head and
// writing again while another process took the sequence first (DUPLICATE),
// within the range of sequences. The generated stprtr_write is the plain
// write; this one is what the posting uses. The result of the last write
// (1 written, 0 not; errcode its status). On success row holds the key
// written.
int stprtr_write_next(stprtr_row& row, int slot);

// Hook of project DA0552: hands a written stock-to-project row and its
// template to the project bill-of-materials posting link.
using prcost_pbom_post_fn = void (*)(const stprtr_row& row, const char* tmpl);
void prcost_set_pbom_post(prcost_pbom_post_fn fn);
