// Purchase contracts and schedules: the header (posched.m) with its terms,
// the lines (poschedd.m) with theirs (poschddc.m), the index of contract
// lines by product (poschddm.m) and the links from contract lines to the
// purchase-order lines raised from them (poconpo.m); the record services
// that every line operation uses and the running total of a contract's
// line values.
//
// A line key is the contract ("%-10.10s"), the blanket-schedule date
// ("%6.6s", "000000" on contract and product-schedule lines) and the line
// number ("%4.4d"): 20 characters. The index and the links are kept only in
// contract mode.
#pragma once

#include <cstdint>
#include <string>

#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "tables/purchase_contracts.h"
#include "tables/purchasing_order_browses.h"

using contract_header = posched_row;
using contract_header_terms = posched_x;
using contract_line = poschedd_row;
using contract_line_terms = poschedd_x;
using contract_line_index = poschddm_row;
using contract_po_link = poconpo_row;

constexpr int POSCHED_FILE = 414;
constexpr int POSCHAD_FILE = 415;
constexpr int POSCHX1_FILE = 454;
constexpr int POSCHAD2_FILE = 1072;
constexpr int POSCHDC_FILE = 552;
constexpr int POSCHEDD_FILE = 553;
constexpr int POSCHDDC_FILE = 554;
constexpr int POSCHDDM_FILE = 555;
constexpr int POCONPO_FILE = 558;
constexpr int POSCHEDE_FILE = 907;
constexpr int CONTRACT_LINE_KEY = 20;
constexpr int CONTRACT_LINE_MAX = 9999;

// ---------------------------------------------------------------- small helpers

// "%-10.10s" of a number.
std::string contract_number_key(const char* number);
// The key of a line: contract, schedule date (null: "000000") and number.
std::string contract_line_key(const char* contract, const char* schedule_date, int line_number);
// The key of a line row (its first 20 characters).
std::string contract_line_key_of(const contract_line& line);
// The line number of a row (0 when not a number).
int contract_line_number(const contract_line& line);

// ---------------------------------------------------------------- header

// Reads a header by its number with its terms (the contract tables marked
// when DA0534 is on); lock 1 locks it. errcode: the status.
int contract_header_read(int slot, const char* number, int lock, contract_header& header,
                         contract_header_terms& terms);
// Rewrites a header read before, with its terms. errcode.
int contract_header_rewrite(int slot, const contract_header& header, const contract_header_terms& terms);
// A new contract's terms: all zero, complete 'N', last activity today.
void contract_terms_init(contract_header_terms& terms);

// ---------------------------------------------------------------- mode and totals

// Contract mode: the index and links are kept, the terms read and written.
void contract_mode_set(bool on);
bool contract_mode();
void contract_total_set(double value);
// Adds value (negative to subtract), rounded to the value decimals.
void contract_total_add(double value);
double contract_total();
void contract_lines_changed_set(bool on);
bool contract_lines_changed();
// The decimals of costs and values of the contract being worked on: the
// entry program sets them from the contract's currency; STVALDEC until then.
void contract_decimals_set(int cost_decimals, int value_decimals);
int contract_cost_decimals();
int contract_value_decimals();

// ---------------------------------------------------------------- lines

// A new terms record: all zero, complete 'N'.
void contract_line_x_init(contract_line_terms& terms);
// With a null line only positions the handle on the key (true). Otherwise
// reads line and terms by key 1 without lock; "record_gone" (MISSING) or
// "record_error" with the key and false when it cannot.
bool contract_line_read(int handle, const char* key, contract_line* line, contract_line_terms* terms);
// Writes a line with its terms and keeps its index row. slot_key (21 bytes)
// names an existing line; empty, the line's own key decides (and is put
// there). errcode: the status of the line's write, or of its index row's
// when that failed (the line is then not to be kept).
int contract_line_write(int handle, char* slot_key, const contract_line& line, const contract_line_terms& terms);
// The number after the last line of the contract and schedule date (1 when
// there is none); 0 after the pop-up "too_many_lines" when the last is 9999.
int contract_line_next_number(int handle, const char* contract, const char* schedule_date);
// Deletes one line and closes the gap: the lines behind it move down one
// number with their index rows, order links and nominal coding, all in one
// transaction. false (nothing changed) when a step fails.
bool contract_line_delete(const char* slot_key);
// price x max_qty x (100 - discount) / 100.
double contract_line_value(const contract_line& line);
int contract_price_decimals(const contract_line& line);
// "%-20.*f" of the price at its decimals, "" for no fixed price (-1).
std::string contract_price_text(const contract_line& line);
// The index row of a line (38 bytes with its NUL).
contract_line_index contract_index_row_build(const contract_line& line);
