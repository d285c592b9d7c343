// Lots: lot numbers of ten characters chosen or generated at receipt, the
// lot detail records of stlot.m (the table "st_lot_detail", whose columns
// beyond warehouse, product, lot number, product group and entry time are
// the site's and are reached by name), their browse and maintenance, the
// stock batches of a lot, the copy of a lot record to another stock item,
// the check of a code against a format mask (lot and serial numbers), and
// the purge of lot records that no queue layer uses.
//
// Settings: STFORMLOT (mask), STCHARLOT (letter and digit placeholders),
// STLASTLOT (last number generated), STLOTGROUP ('A', 'B' or 'C': which
// analysis code of the stock record is the lot's product group). The
// screens run in application st/st_lot_detail and give the caller's back.
#pragma once
#include <cstddef>

struct stock_row;
struct db_description;

constexpr int STLOT_FILE = 449;
constexpr int LOT_NUMBER_SIZE = 11;   // 10 characters and the NUL
constexpr int LOT_GROUP_SIZE = 11;

// 0 when code fits mask or the mask is blank; 2 when not. chars holds the
// letter and the digit placeholder. Mask and code (trailing blanks
// ignored) are walked together: at a letter placeholder the code needs a
// letter or a blank, at a digit placeholder a digit or a blank, elsewhere
// the mask's own character; both must end together.
int lot_number_check(const char* mask, const char* chars, const char* code);

// -1 when STLOTGROUP is A, B or C; group (LOT_GROUP_SIZE bytes, when
// given) then receives the stock record's analysis code of that letter
// without trailing blanks ("" without a record). Else 0 and group "".
int lot_group_code(const stock_row* stock, char* group);

// The lot choice of a receipt (form "choose_lot"): the lot starts as
// default_lot; F6 takes the next number of STLASTLOT by STFORMLOT and
// STCHARLOT and accepts it; F9 accepts a lot that is not blank
// ("lot_number_invalid"); F1 leaves. -1 with the lot ("%-10.10s" in lot,
// LOT_NUMBER_SIZE bytes) when accepted, else 0.
int lot_choose(const char* stock_key, const char* default_lot, char* lot);

// Browses the lot records (mode 0 lets the clerk pick the order, 1 by
// product from start, 2 by lot number from its lot). With a stock record
// only its own lots of its product group are shown. -1 when one was
// chosen: start (at least 33 bytes) then holds warehouse, product and lot
// number. A missing "st_lot_detail" ends the program ("bad_dbtable_name").
int lot_browse(const stock_row* stock, int mode, char* start);

// Copies the lot record of the lot of from_key (22 characters) to the
// stock item of to_stock. A different product group of the target
// ("lot_transfer_warning") writes nothing. -1 when written, else 0.
int lot_transfer(const char* from_key, const stock_row& to_stock, const char* lot);

// The lot detail maintenance through the generic table maintenance, with
// parameter as its mode. With a stock record its warehouse and product are
// fixed, a non-blank lot fixes the lot, F2 browses its lots and F8 shows
// the stock batches of the lot; the forms are those of its product group
// ("screen_<group>", "print_<group>"; else "screen", "print", "list").
// Without a record the lot must be blank (else the program ends with
// "bad_stlot_parameters") and warehouse and product are entered. An
// invalid STLOTGROUP gives "bad_STLOTGROUP" and 0; else the maintenance's
// result.
int lot_maintain(const stock_row* stock, const char* parameter, const char* lot);

// Browses the stock queue layers of the stock item that carry the lot.
void lot_stock_batches(const stock_row& stock, const char* lot);

// A column of a row of the description by name, as text (value: size
// bytes) or from text; 0 when the description has no such column (or the
// text does not suit it), else -1.
int lot_column_read(const db_description* description, const char* column, char* value, size_t size,
                    const char* row);
int lot_column_write(const db_description* description, const char* column, const char* value, char* row);

// The purge of unused lot records: lot_rows_extract notes in the lot work
// table the lot record of every layer of the open stque.m handle that has
// one; lot_rows_restore then erases, in one transaction, every lot record
// not noted and drops the work table. Each the status (0 or more success).
int lot_rows_extract(int queue_handle);
int lot_rows_restore();
// The purge's work table "lot<n>.t" in the work directory: created anew
// with create set, else opened. The handle, or a negative status.
int lot_work_table(int create);
