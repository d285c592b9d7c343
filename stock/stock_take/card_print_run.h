// The state of one print run of stock-take cards and the steps that the
// freeze (card_freeze.cpp) shares with the run (card_print.cpp).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "stock/stock_take/stock_take_cards.h"
#include "tables/stock_queue.h"

struct stque_x;

struct take_print_run {
    // Settings.
    bool queue = false;  // STLIFOFIFO begins with L or F
    int qty_dec = 0;     // STQTYDEC
    int val_dec = 2;     // STVALDEC
    bool show_bin = false;
    bool pallets = false;  // DA0405
    bool statuses = false; // DA0545
    bool groups_d_f = false;  // DA0512
    // Tables.
    int stock = -1;
    int headers = -1;
    int lines = -1;
    int layers = -1;
    // Parameters.
    char first_key[8] = "C";
    char last_key[8] = "C";
    char order = 'p';
    bool first_print = true;
    bool print = true;
    bool refreeze = false;
    std::string screen;  // "main" or "tickover"
    // The card in work.
    sttakeh_row h{};
    sttakeh_x hx{};
    long frozen_count = 0;
    long marker_count = 0;
    // The consolidation index of the card: product, bin and lot of a
    // consolidated line to its key.
    std::map<std::string, std::string> consol;
    int failed = 0;  // the status of the card's first failed write, 0 while none
    int page = 0;
    int items_on_card = 0;
    long today = 0;
    int minutes = 0;
};

// Whether the card's consolidation flags P, B, L are set.
bool take_cons_prod(const take_print_run& r);
bool take_cons_bin(const take_print_run& r);
bool take_cons_lot(const take_print_run& r);
bool take_any_cons(const take_print_run& r);

// The stock record of the card's warehouse and product: true when read.
bool take_stock_read(take_print_run& r, std::string_view product, stock_row& row, stock_x& x);
// The card's lines (of every kind) in key order.
std::vector<sttaked_row> take_card_lines(take_print_run& r);
// Writes, rewrites (by key) and erases a line with its extension rows; a
// failure is kept in r.failed (the first only) and answered false.
bool take_line_write(take_print_run& r, const sttaked_row& line, const sttaked_x* x);
bool take_line_rewrite(take_print_run& r, const sttaked_row& line);
bool take_line_erase(take_print_run& r, const char* key);
// A status line of the run's screen.
void take_status(take_print_run& r, const char* field, const std::string& text);

// The freeze steps of one card.
void st_take_phys_update(take_print_run& r);
void st_take_batch_gen(take_print_run& r);
void st_take_batch_freeze(take_print_run& r);
// Turns a consolidated line's summed values into unit costs.
void st_take_consol_average(take_print_run& r, sttaked_row& line);
