// The size rows of a printed purchase order: the lines of one warehouse,
// family, colour and price gathered into one matrix row with the summed
// quantities, followed by rows of its sizes and their quantities.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "purchasing/print_run/print_run_internal.h"
#include "records/access/record_access.h"
#include "tables/edition.h"
#include "tables/stock.h"

namespace {

// A full key is warehouse 2, family f, colour 10, price 12 and a zero of 12 characters, which
// makes exactly 50 at f = 14. The code that stores or looks up a key pads or cuts it to this
// length.
constexpr int ROW_KEY = 50;

// A matrix row: its key, then a copy of its first line with the sums.
struct matrix_row {
    char key[52];
    // Starts as a copy of the first line gathered. Its order and line number stay those of that
    // line, and poprint_matrix_row_of and poprint_matrix_sizes find the row again by them.
    podet_row line;
};
static_assert(sizeof(matrix_row) == 692);

struct matrix_size {
    char key[54];  // matrix key (50) and size sequence (4)
    char gap[2];
    char description[12];
    // Held as bytes because it starts at offset 68, which is no multiple of 8; read and write it
    // through field_double and field_put_double.
    char quantity[8];  // double
};
static_assert(sizeof(matrix_size) == 76);
static_assert(offsetof(matrix_size, description) == 56);

// One row for each order line that was gathered. Only its presence matters: poprint_line_in_matrix
// asks whether the key exists.
struct matrix_line {
    char key[16];  // the line's key (14)
};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The work table's path in WORKDD: "<dir>/<prefix><letter><number>.t".
std::string work_path(char letter, long number) {
    char dir[512];
    buildpath(dir, "WORKDD", "");
    std::string path(dir);
    if (!path.empty() && path.back() != '/') path += '/';
    char name[32];
    // Letter U and number 42 give "poU42.t".
    std::snprintf(name, sizeof name, "po%c%ld.t", letter, number);
    return path + name;
}

// path is set before the table is created, so poprint_matrix_drop can still remove the file when a
// later step fails. A negative result means there is no usable table.
int open_work(std::string& path, char letter, long number, int reclen, int keylen) {
    path = work_path(letter, number);
    if (dbi_create(path.c_str(), 0, reclen, 0, 1, {{0, keylen}}) < 0) return -1;
    return dbi_open(path.c_str(), 1, 0, 1);
}

// The matrix key of a line: warehouse, family, colour, the price at the
// order's decimals (so that prices apart beyond two decimals stay apart).
std::string matrix_key(const poprint_run& run, const podet_row& line, const char* family, const char* colour) {
    const int f = run.matrix.family_length;
    char format[64];
    // The doubled percent signs survive this first formatting: with f = 6 the result is
    // "%-2.2s%-6.6s%-10.10s%12.*f%12.2f". The remaining star takes run.value_dp, so the order's
    // currency must be settled before keys are built.
    std::snprintf(format, sizeof format, "%%-2.2s%%-%d.%ds%%-10.10s%%12.*f%%12.2f", f, f);
    char key[128];
    // A price that is not a finite number counts as 0, so such lines gather under an ordinary
    // numeric key.
    const double price = std::isfinite(line.foreign_exp_cost) ? line.foreign_exp_cost : 0;
    std::snprintf(key, sizeof key, format, line.warehouse, family, colour, run.value_dp, price, 0.0);
    return std::string(key);
}

// The description (11) of a size or colour code, and its sequence (4).
bool code_row(const char* table, const std::string& code, std::string* sequence, std::string* description) {
    // The table is opened and closed again on each call. False means that the table or the code is
    // missing, and the outputs are then left as they were; a caller passes null for an output it
    // does not want.
    char path[512];
    buildpath(path, "OPFILESDD", table);
    dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    opprdsiz_row row{};
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return false;
    if (sequence) *sequence = std::string(field_text(row.sequence, sizeof row.sequence)).substr(0, 4);
    if (description) *description = text_of(row.description, sizeof row.description).substr(0, 11);
    return true;
}

// Only the quantities are summed. Prices, dates and other fields stay those of the first line; the
// unit price agrees within a row because it is part of the key.
void add_quantities(podet_row& sum, const podet_row& line) {
    sum.qty_ordered += line.qty_ordered;
    sum.qty_received += line.qty_received;
    sum.qty_invoiced += line.qty_invoiced;
    sum.orig_qty += line.orig_qty;
    sum.tran_orig_orderq += line.tran_orig_orderq;
    sum.tran_order_qty += line.tran_order_qty;
    sum.tran_recd_qty += line.tran_recd_qty;
    sum.tran_inv_qty += line.tran_inv_qty;
}

// Gathers one matrix line into its row and its size.
bool gather(poprint_run& run, podet_row& line, const char* family, const char* colour) {
    poprint_matrix& m = run.matrix;
    matrix_line member{};
    std::memcpy(member.key, line.order_no, 14);
    // A line that is already a member is accepted, but any other write error ends the gathering.
    if (dbi_write(m.lines, &member, sizeof member, 0) < 0 && errcode != DUPLICATE) return false;
    const std::string key = matrix_key(run, line, family, colour);
    matrix_row row{};
    char read_key[64];
    std::snprintf(read_key, sizeof read_key, "%-50.50s", key.c_str());
    // Read with lock, because the sums are written back to the same row.
    if (dbi_read(m.rows, DBI_EQUAL, read_key, 1, 1, &row, sizeof row) >= 0) {
        add_quantities(row.line, line);
        if (dbi_rewrt(m.rows, &row, sizeof row, 0) < 0) return false;
    } else {
        row = matrix_row{};
        std::snprintf(row.key, sizeof row.key, "%-50.50s", key.c_str());
        row.line = line;
        // The row prints under the family code in place of the full product code.
        field_set(row.line.product, family);
        std::string description = text_of(line.description, sizeof line.description);
        stock_row stock{};
        char stock_key[40];
        // The family is looked up as if it were a product. If the warehouse has such a stock
        // record, its description replaces that of the first line.
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, family);
        if (run.stock >= 0 && ARead(run.stock, DBI_EQUAL, stock_key, 1, 0, &stock, sizeof stock) >= 0)
            description = text_of(stock.description, sizeof stock.description);
        std::string colour_desc;
        // With "Shirt" and the colour "Blue" the row reads "Shirt Blue", cut to 21 characters.
        if (code_row("opprdcol.m", colour, nullptr, &colour_desc))
            description = (std::string(rtrim(description)) + " " + colour_desc).substr(0, 21);
        field_set(row.line.description, description);
        field_set(row.line.long_description, description);
        if (dbi_write(m.rows, &row, sizeof row, 0) < 0) return false;
    }
    // The size of the line.
    const int f = m.family_length, s = run.s.sizecol.size_length;
    const std::string product = text_of(line.product, sizeof line.product);
    // The size code directly follows the family: with lengths 6 and 2, "ABCDEF10RED" gives "10". A
    // product no longer than the family gives an empty code.
    const std::string size_code = product.size() > static_cast<size_t>(f) ? product.substr(f, s) : std::string();
    std::string sequence, description;
    matrix_size size{};
    char size_key[64];
    if (code_row("opprdsiz.m", std::string(rtrim(size_code)), &sequence, &description)) {
        // The sequence at the end of the key makes the sizes of a row come back in sequence order.
        // Two size codes with the same sequence share one entry: their quantities add up under the
        // first description.
        std::snprintf(size_key, sizeof size_key, "%-50.50s%-4.4s", key.c_str(), sequence.c_str());
    } else {
        // A size without its code sorts first and shares one column.
        std::snprintf(size_key, sizeof size_key, "%-50.50s0000", key.c_str());
        description = "**********";
    }
    // Copies the 54 key characters without a terminator, as the field has no room for one.
    std::memcpy(size.key, size_key, sizeof size.key);
    field_set(size.description, description);
    matrix_size old{};
    if (dbi_read(m.sizes, DBI_EQUAL, size_key, 1, 1, &old, sizeof old) >= 0) {
        field_put_double(old.quantity, field_double(old.quantity) + line.qty_ordered);
        return dbi_rewrt(m.sizes, &old, sizeof old, 0) >= 0;
    }
    // The size cells use qty_ordered, the same quantity that the sum above adds to.
    field_put_double(size.quantity, line.qty_ordered);
    return dbi_write(m.sizes, &size, sizeof size, 0) >= 0;
}

}  // namespace

// Gathers all size lines of the order before any line is printed, so that a matrix row already
// carries its full sums when the print reaches its first line. False means that the order cannot
// be printed.
bool poprint_matrix_build(poprint_run& run) {
    poprint_matrix& m = run.matrix;
    m.family_length = run.s.sizecol.family_length;
    // Without a family length there is nothing to gather, and no work tables are made.
    if (m.family_length <= 0) return true;
    // One number serves all three tables; the letter tells their files apart.
    const long number = uniqueno();
    m.rows = open_work(m.row_path, 'U', number, sizeof(matrix_row), ROW_KEY);
    m.lines = open_work(m.line_path, 'V', number, sizeof(matrix_line), 14);
    m.sizes = open_work(m.size_path, 'W', number, sizeof(matrix_size), 54);
    if (m.rows < 0 || m.lines < 0 || m.sizes < 0) {
        poprint_matrix_drop(run);
        return false;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_no);
    // The order's lines through a handle of its own; the member lines are
    // rewritten through the run's handle with their amended flag cleared.
    char path[512];
    buildpath(path, "POFILESDD", "podet.m");
    dbi_handle scan(dbi_open(path, 0, 0, 0));
    if (!scan.ok()) return false;
    podet_row line{};
    // Positions on the order number alone, with no buffer and no look at the result, because the
    // stored keys also hold the line number. The loop then steps through the lines until the order
    // number changes.
    dbi_read(scan.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(scan.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, run.header.order_no, 10) == 0) {
        if (line.line_type[0] == 'C') continue;
        char family[24] = {}, colour[16] = {};
        if (!sizecol_check_product(&run.s.sizecol, line.warehouse, line.product, family, colour)) continue;
        // In a run for amendments an unchanged line stays out of the sums, and the print loop
        // later skips it by the same test.
        if (run.amended[0] == 'Y' && line.new_rec_this_run[0] != 'Y') continue;
        char line_key[24];
        std::memcpy(line_key, line.order_no, 14);
        line_key[14] = '\0';
        podet_row held{};
        // The line is read again with lock, and this fresh copy is what gets gathered, not the one
        // from the scan.
        const int status = poprint_wait_row(
            [&] { return dbi_read(run.lines, DBI_EQUAL, line_key, 1, 1, &held, sizeof held); });
        if (status < 0) {
            if (status == LOCKED) printlog(fmsg("po_locked", text_of(run.header.order_no, 10)));
            poprint_matrix_drop(run);
            return false;
        }
        // Once cleared, the flag no longer shows the line as amended, so the print loop has to
        // recognise members by the work table.
        field_set(held.new_rec_this_run, "N");
        if (ARewrite(run.lines, &held, sizeof held, 0) < 0 || !gather(run, held, family, colour)) {
            poprint_matrix_drop(run);
            return false;
        }
    }
    return true;
}

// Searches the rows one by one for the line that started a row. For a later member of the same row
// the answer is false, and this is how the caller prints each row once.
bool poprint_matrix_row_of(const poprint_run& run, const podet_row& line, podet_row& row_line) {
    const poprint_matrix& m = run.matrix;
    if (m.rows < 0) return false;
    matrix_row row{};
    char key[64] = {};
    for (int status = dbi_read(m.rows, DBI_FIRST, key, 1, 0, &row, sizeof row); status >= 0;
         status = dbi_read(m.rows, DBI_NEXT, key, 1, 0, &row, sizeof row))
        if (std::memcmp(row.line.order_no, line.order_no, 14) == 0) {
            row_line = row.line;
            return true;
        }
    return false;
}

bool poprint_line_in_matrix(const poprint_run& run, const podet_row& line) {
    if (run.matrix.lines < 0) return false;
    char key[24];
    std::memcpy(key, line.order_no, 14);
    key[14] = '\0';
    // Asks for the key alone, with no row buffer.
    return dbi_read(run.matrix.lines, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

void poprint_matrix_sizes(poprint_run& run, const podet_row& row_line) {
    const poprint_matrix& m = run.matrix;
    if (m.sizes < 0) return;
    // The row's matrix key: found again from its first line.
    matrix_row row{};
    char key[64] = {};
    bool found = false;
    for (int status = dbi_read(m.rows, DBI_FIRST, key, 1, 0, &row, sizeof row); status >= 0;
         status = dbi_read(m.rows, DBI_NEXT, key, 1, 0, &row, sizeof row))
        if (std::memcmp(row.line.order_no, row_line.order_no, 14) == 0) {
            found = true;
            break;
        }
    if (!found) return;
    const std::string row_key(row.key, ROW_KEY);
    // Leave the row table positioned on this row for the next one.
    char row_read_key[64];
    std::snprintf(row_read_key, sizeof row_read_key, "%s", row_key.c_str());
    dbi_read(m.rows, DBI_EQUAL, row_read_key, 1, 0, nullptr, 0);
    const int f = m.family_length, c = run.s.sizecol.colour_length;
    // The colour follows warehouse and family in the key: with f = 6 it starts at offset 8.
    const std::string colour = std::string(row.key + 2 + f, 10).substr(0, c);
    std::string colour_desc;
    code_row("opprdcol.m", std::string(rtrim(colour)), nullptr, &colour_desc);
    char size_key[64];
    std::snprintf(size_key, sizeof size_key, "%s", row_key.c_str());
    // The 50-character row key sorts before its 54-character size keys, so the reads that follow
    // start at the row's first size.
    dbi_read(m.sizes, DBI_EQUAL, size_key, 1, 0, nullptr, 0);
    const int n = run.size_columns;
    // Each pass prints one batch of up to n sizes. With n = 5 and 7 sizes there are two batches,
    // of 5 and 2, and the second leaves three cells empty.
    for (bool more = true; more;) {
        std::string names[10], quantities[10];
        int filled = 0;
        matrix_size size{};
        while (filled < n) {
            if (dbi_read(m.sizes, DBI_NEXT, size_key, 1, 0, &size, sizeof size) < 0 ||
                std::memcmp(size.key, row_key.data(), ROW_KEY) != 0) {
                more = false;
                break;
            }
            names[filled] = text_of(size.description, sizeof size.description);
            char qty[32];
            std::snprintf(qty, sizeof qty, run.s.qty_format, field_double(size.quantity));
            quantities[filled] = std::string(trim(qty));
            ++filled;
        }
        // Reached without sizes when the previous batch held exactly the last ones, as with n = 5
        // and 5 sizes; no empty row is printed.
        if (filled == 0) return;
        // If the section does not fit, the page is closed, a new one is started, and the same
        // batch is bound and printed a second time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            print_clear_fields();
            int number = 0;
            // Binds all n columns, also the unfilled ones, so that their cells come out blank.
            for (int i = 0; i < n; ++i) {
                usefield_text(++number, "size", i + 1, names[i]);
                usefield_text(++number, "size_qty", i + 1, quantities[i]);
            }
            usefield_text(++number, "colour_code", 1, std::string(rtrim(colour)));
            usefield_text(++number, "colour_desc", 1, colour_desc);
            if (printout("sizes", number) != -1) break;
            poprint_continuation(run);
            poprint_page_header(run);
        }
        // A batch that filled every column may have more sizes after it.
        if (filled < n) more = false;
    }
    // The row table stands on this row again for the next matrix row.
    dbi_read(m.rows, DBI_EQUAL, row_read_key, 1, 0, nullptr, 0);
}

// The matrix work tables are filled and read across the order's lines.
void poprint_matrix_drop(poprint_run& run) {
    poprint_matrix& m = run.matrix;
    // Each table is closed before its file is dropped. Handles and paths are reset as well, so a
    // second call does nothing; the failure exits and the closing trailer can both call this.
    for (auto [handle, path] : {std::pair{&m.rows, &m.row_path}, {&m.lines, &m.line_path}, {&m.sizes, &m.size_path}}) {
        if (*handle >= 0) dbi_close(*handle, 0);
        *handle = -1;
        if (!path->empty()) dbi_drop(path->c_str(), 0, 0);
        path->clear();
    }
}
