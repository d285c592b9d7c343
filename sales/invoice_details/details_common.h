// What the invoice detail units share among themselves: the document's
// lists, table paths, the run-log line of a failed write and small field
// helpers.
#pragma once
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/print/print.h"
#include "records/lists/linked_list.h"
#include "sales/invoice_run/invoice_run_context.h"

// The lists of one document: the returned stock of a credit note and the
// three lists of the size and colour grid.
struct invp_details_state {
    char order[13] = {};          // the order and document the lists belong to
    char document[13] = {};
    ll_list returned_stock{};     // stock key (22) -> queue key read last
    ll_list grid_lines{};         // grid key (50) + order line image
    ll_list grid_members{};       // order line keys (14)
    ll_list grid_sizes{};         // grid key (50) + size sequence (4), description, quantity
    bool grid_mode = false;       // the grid lines are being printed
    bool grid_positioned = false; // the next read of the grid lines is a first
    char current_grid_key[51] = {};
    int family_length = 0, size_length = 0, colour_length = 0;
    char qty_format[16] = {};
    ~invp_details_state();
};

// The document's state, made for the current order and document on first
// use; the lists of an earlier document are freed then.
invp_details_state& invp_details(invoice_run_context& ctx);

// The path of a table in the directory of the context's directory (or,
// when that is empty, of the system key).
std::string invp_table_path(const std::string& ctx_dir, const char* dir_key, const char* name);

// A run-log error line "errmess" with the text, its time and date, on the
// run log's "sys_form"; the run's error count goes up.
void invp_details_log_error(invoice_run_context& ctx, const std::string& text);

// Reads the rows of a table from a key on: with first, the row whose key
// is key or else the first after it; otherwise the row after the one read
// last. true when a row was read into row.
bool invp_read_on(int handle, const char* key, int keyno, void* row, int length, bool first);

// Prints the block with the fields setup binds (it answers their count),
// continuing a full page through ctx.units.page_tail and binding the
// fields again, until the block fits. A block printed without a page tail
// entry, or refused too often, is left as the runtime printed it.
template <class Setup>
void invp_print_fitting(invoice_run_context& ctx, const char* block, Setup setup);

// The double at offset at of a row (rows keep them unaligned).
inline double row_double(const void* row, int at) {
    double d;
    std::memcpy(&d, static_cast<const char*>(row) + at, sizeof d);
    return d;
}
inline void row_put_double(void* row, int at, double d) { std::memcpy(static_cast<char*>(row) + at, &d, sizeof d); }

// Copies the text (cut at width - 1) with its NUL into a field of width
// bytes; the rest of the field is left zero.
inline void put_text(char* field, size_t width, std::string_view text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

template <class Setup>
void invp_print_fitting(invoice_run_context& ctx, const char* block, Setup setup) {
    // The runtime prints a block refused twice on one page on a new page,
    // so this ends; the bound keeps a faulty page tail from looping.
    for (int tries = 0; tries < 100; ++tries) {
        const int fields = setup();
        const int status = fields < 0 ? printtxt(block) : printout(block, fields);
        if (status != -1 || printerr != -1 || !ctx.units.page_tail) return;
        ctx.units.page_tail(ctx);
    }
}
