// Stock queue records: the keys of the queue layers (stque.m) and their
// date keys, the dates a layer carries when it is written, and the
// six-character sequences that order the layers of one product: numeric
// ("000000" up under FIFO, "999999" down under LIFO) or date-based
// (printable characters that encode the receipt moment).
#pragma once

struct stque_row;

constexpr int STQUE_KEY_SIZE = 29;  // stock key (22), sequence (6), NUL
constexpr int STQUE_SEQ_SIZE = 7;   // sequence (6), NUL

// The layer key "%-22.22s%-6.6s" of stock key and sequence into out
// (STQUE_KEY_SIZE bytes).
void stque_key(char* out, const char* stock_key, const char* sequence);
// A date key "%-22.22s%06d": stock key and the day number of date (8
// characters; 0 for a blank date) into out (STQUE_KEY_SIZE bytes).
void stque_date_key(char* out, const char* stock_key, const char* date);
// Gives a layer about to be written its dates: a blank sell-by or
// best-before date takes the expiry date, and each of the three date keys
// that is still blank is built from the stock key and its date.
void stque_layer_dates(stque_row& row);

// Makes a date-based sequence of the receipt moment (seconds) for the
// layer of key into out (STQUE_SEQ_SIZE bytes): characters counted up from
// '!' for FIFO (fifo non-zero), down from '~' for LIFO, the last one a
// repeat counter for layers of the same key in the same second. 0 when
// made; -1 when the 93 sequences of this key and second are used (out
// unchanged); -2 when the moment needs more than five base-93 digits.
int fifo_seq_encode(char* out, const char* key, double moment, int fifo);

// 1 when the stock queue of the company uses date-based sequences (one of
// its first five keys holds a non-digit sequence, or an empty queue of the
// master database), else 0; worked out once per process.
int fifo_seqdate_mode();
// Forgets the kind, so that the next fifo_seqdate_mode looks again.
void fifo_seqdate_reset();
// The next free sequence of the stock key's queue, as the stock settings'
// lifo_fifo orders it; a text held here until the next call, or null when
// none can be given ("fifoseqdate_error_1" or "fifoseqdate_error_2" for
// date-based sequences; a full numeric queue gives null silently).
// handle is an open stque.m handle, or -1 for one opened here and kept.
// The receipt date and time (null for none) count only with project
// DA0526; otherwise the clock's.
const char* fifo_seqdate_next(int handle, const char* stock_key, const char* receipt_date,
                              const char* receipt_time);
// The sequence (STQUE_SEQ_SIZE bytes, in and out) made free for the stock
// key: stepped while its layer exists (date-based), or the next numeric
// sequence. The sequence, or null when none is free.
const char* fifo_seq_next_key(int handle, const char* stock_key, char* sequence);
// Steps a date-based sequence (6 characters) one place in its order: up
// for FIFO, a '~' turning into '!' with a carry to the left; down for LIFO,
// a '!' turning into '~' with a borrow. 0, or -2 when the carry runs past
// the first character.
int fifo_seq_step(char* sequence, int fifo);
