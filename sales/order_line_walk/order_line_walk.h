// The lines of an order as a printed acknowledgement or quotation walks
// them: first the summary rows of the order's size by colour grid, then
// every line of the order in the order of its line source, which is the
// line history (opdeth.m by its key 2) where the site keeps it and the
// order lines (opdet.m) in key order elsewhere; and the document texts of
// the order and of its lines. What a document does with a line or a text
// is the caller's; the walk only reads.
#pragma once
#include <functional>
#include <string>

struct opdet_row;
struct opdet_x;
struct sizecol_grid;

// The line history of the orders opened when wanted and the site keeps it
// (DA0514 or DA0619): its handle, which the caller closes; else -1 (the
// lines then come from opdet.m).
int order_line_history_open(bool wanted);

struct order_line_walk {
    const char* order = "";      // the order number (10 characters)
    sizecol_grid* grid = nullptr; // the order's grid, built; none: no summary rows
    int lines = -1;              // opdet.m
    int history = -1;            // opdeth.m, or -1
    // The extension columns of opdet.m are marked before every step of the
    // line source, also one that reads no line (a site whose documents
    // print the lines' extension columns).
    bool mark_every_step = false;
    // Each summary row of the grid with its summary key; lx is blank.
    std::function<void(opdet_row& l, opdet_x& lx, const char* summary_key)> summary_row;
    // Each line of the line source (the grid's members too: the caller
    // passes over them); false ends the walk. None: the line source is not
    // walked.
    std::function<bool(opdet_row& l, opdet_x& lx)> line;
};

// Walks the order: the summary rows of the grid that belong to the order,
// then the lines of the line source from the order's first, l and lx
// holding each in turn.
void order_lines_walk(const order_line_walk& walk, opdet_row& l, opdet_x& lx);

// The document texts of the order (ophtxt.m, key_text the order number) or
// of one of its lines (opxtxt.m, key_text the line key).
enum order_text_source { ORDER_TEXTS, ORDER_LINE_TEXTS };
// Hands each text row of the source whose key begins with key_text, whose
// document code is "d", "di" or "ds" and whose text is not blank to each,
// in key order. Nothing when the table does not open.
void order_texts_walk(order_text_source source, const char* key_text,
                      const std::function<void(const std::string& text)>& each);
