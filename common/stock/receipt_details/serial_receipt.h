// Serial-numbered receipts: one layer of quantity 1 per unit, each with
// its serial number, taken from the serial-number series or entered by the
// clerk on the form "serial_numbers" (a range generated on
// "serial_number_range"), every number checked against the queue so that
// a serial still in stock never comes in twice and one that left stock
// comes back only by the kinds BMSNREUSE and POSNREUSE allow.
#pragma once

struct stock_row;
struct stque_row;
struct stque_x;
struct stock_movement;

constexpr int SERIAL_ENTRY_SIZE = 22;  // 20 characters, NUL and a spare byte
constexpr int SERIAL_ENTRY_ROWS = 40;  // rows of the entry form at most

// Receives the layer's quantity (whole units) of a serial-numbered product
// unit by unit, each unit a layer of its own with a stock history row.
// automatic non-zero takes every number from the series without asking;
// otherwise the clerk chooses between the series (key 4) and entered
// numbers (key 8) until all are received or key 1. The number of units
// received. move is the receipt's (project references of the layers,
// fiscal value of the history rows). errcode: the status of the last table
// call.
int fifo_serial_receipt(const char* module, char kind, stock_row& stock, stque_row& layer, stque_x& layer_x,
                        const char* receipt_date, const char* batch, const char* history_type,
                        const char* description, int automatic, const char* receipt_time, int decimals,
                        const char* project, const stock_movement& move);

// The next pallet number of the receipt's pallet work table into pallet
// (21 bytes): with reset the list starts again (-1 when it holds a row);
// otherwise -1 with the number given, 0 when the list is used up.
int fifo_pallet_next(char* pallet, int reset);

// The form "serial_numbers" for up to needed numbers into entries (one
// SERIAL_ENTRY_SIZE-byte text per row, as many rows as the form shows, at
// most SERIAL_ENTRY_ROWS). Duplicates on the page and numbers refused by
// fifo_serial_reuse_check are marked and keep the clerk on the form. The
// number of non-blank numbers when accepted with key 9; 0 when left.
int fifo_serial_entry(char kind, int queue_handle, const stock_row& stock, char (*entries)[SERIAL_ENTRY_SIZE],
                      int needed);

// The form "serial_number_range": a start, an optional end and quantity,
// checked against format (SERIAL_ENTRY_SIZE bytes; read from the form on
// the first call), fill the free rows of entries from the first blank row
// on (at most rows rows, at most limit numbers). The number of rows added
// after the start row, or limit when the limit stopped the filling; 0 when
// left or when no row was free ("serial_page_full").
int serial_range_entry(int rows, int limit, char (*entries)[SERIAL_ENTRY_SIZE], char* format, int first_call);

// 0 when serial may be received for product by kind: no layer of it is in
// stock, and one that left stock comes back only by the kinds allowed
// ('A', 'J', 'K', 'R', 'V'; 'F' with BMSNREUSE YES, 'G' with POSNREUSE
// YES, after the clerk confirms unless writing is set, as while the layer
// itself is written under the serial lock). -1 refused. queue_handle is
// an open stque.m handle, or -1 for one opened here.
int fifo_serial_reuse_check(char kind, int queue_handle, const char* product, const char* serial, int writing = 0);
