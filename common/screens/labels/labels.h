// Product labels printed with despatch notes and ship notes: one label
// form per product chosen by its traceability, filled with the product's
// stock details, the order's shipping details, the traced stock unit (a
// batch or serial) and the quantity, printed as many times as asked. Also
// the tick-over form that print and picking runs show while they spool.
#pragma once

struct stock_row;
struct stque_row;
struct ophead_row;
struct opdet_row;

// The formatted texts of one label run, filled once (label_texts); the
// print fields take their values from it.
constexpr int LABEL_BLOCK_SIZE = 1118;
struct label_text_block {
    char text[LABEL_BLOCK_SIZE];
};

// Registers the print fields of an order line (warehouse, analysis,
// package, ship category, contract and excise fields, from its print line
// when the caller has one, else from the line and its stock record) and of
// the order header (shipping, payer, shipper, tax-address fields, from the
// caller's print context or one gathered from the order), numbered from
// *field_count + 1 with *field_count raised by one a field. Put in place
// by the bundle that prints despatch and ship notes.
using label_line_fields_fn = void (*)(const opdet_row* line, const stock_row* stock, const void* print_line,
                                      int* field_count);
using label_ship_fields_fn = void (*)(const ophead_row* header, const void* print_context, int* field_count);
void label_set_line_fields(label_line_fields_fn fn);
void label_set_ship_fields(label_ship_fields_fn fn);

// Prints the labels of one line, or of one traced unit of it (unit may be
// null), on the caller's spool (spool handle above 0 and spool_mode not 1)
// or a spool of its own (spool type 21, closed at the end in spool mode 1).
// document_kind 4 is a despatch note, anything else a ship note. A
// label_count of 0 asks the clerk (label_quantity_ask); F1 there prints
// nothing for the line. With a language code, or customer_language set
// (the header's language at offset 558), the count is asked in the user's
// own language and the note goes on in that language. Result: the number
// of labels printed.
int label_print_note(const stock_row* stock, const stque_row* unit, const ophead_row* header, const opdet_row* line,
                     const void* product_group, const void* print_line, const void* print_context, int document_kind,
                     int customer_language, const char* language, const char* quantity_text,
                     const char* quantity_unit_text, int spool, int spool_mode, long label_count);

// Asks the number of labels on form "get_label_quantity" (op/product_labels)
// with the product, warehouse, order, quantity and, for a traced unit, its
// batch, lot and serial number. A negative number is refused with
// "invalid_label_qty" and asked again. F1 gives 0. The caller's
// application comes back.
long label_quantity_ask(const stock_row* stock, const char* order, const stque_row* unit, const char* quantity_text,
                        const char* quantity_unit_text);

// The label form of a product: "no_trace_label" without a traced unit;
// serial-numbered (serial 'S'): "sno_label_full" for traceability 'F',
// else "sno_label_batch"; otherwise "batch_trace_label" ('B'),
// "full_trace_label" ('F') or "no_trace_label".
const char* label_form_name(char traceability, char serial, const stque_row* unit);
// Attaches (useprint) / ends (endprint) that form on the spool. Results as
// useprint and endprint.
int label_form_open(char traceability, char serial, int spool, const stque_row* unit);
int label_form_close(char traceability, char serial, int spool, const stque_row* unit);

// Registers the product's print fields from field 1 on; the result is the
// number of fields registered. The three below register theirs after
// *count and return how many they added (none without a unit or header).
int label_fields(const stock_row* stock, const opdet_row* line, const void* product_group,
                 const label_text_block* block, const void* print_line, const void* print_context);
int label_trace_fields(const stque_row* unit, const label_text_block* block, int count);
int label_order_fields(const ophead_row* header, const void* print_context, int count);
int label_qty_fields(const char* quantity_text, const char* quantity_unit_text, int count);

// Fills the block from the stock record and the traced unit (may be null).
void label_texts(const stock_row* stock, const stque_row* unit, label_text_block* block);
// Sets the label number and the total ("%-10.10ld" each).
void label_number_set(label_text_block* block, long number, long total);

// The tick-over form "spool_tickover": shows the text of the message key
// in its field "action" / the count in "records_spooled"; each flushes the
// screen. spool_tickover_close closes the form.
void spool_tickover(const char* message_key);
void spool_tickover_count(const char* text);
void spool_tickover_close();
