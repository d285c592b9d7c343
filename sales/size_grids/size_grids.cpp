// Size by colour grids: the builder core, the grid rows and the two
// document runs' grids.
#include "sales/size_grids/size_grids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/edition/edition_paths.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/document_print/engine_lines.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Offsets in an order line row of the fields the grid reads and sums.
constexpr int LINE_LENGTH = 899;
// Byte offsets into the stored line. They must match the layout of opdet_row, since whole lines
// are copied between the two.
constexpr int AT_WAREHOUSE = 18;
constexpr int AT_PRODUCT = 22;
constexpr int AT_SHORT_DESC = 44;
constexpr int AT_DESC = 92;
constexpr int AT_QTY = 202;
constexpr int AT_ALLOCATED = 210;
constexpr int AT_DESPATCH = 218;
constexpr int AT_PRICE = 234;
constexpr int AT_VALUE = 250;
constexpr int AT_VAT_AMOUNT = 443;
constexpr int AT_VAT_RATE = 451;
constexpr int AT_ORIGINAL = 459;
constexpr int AT_ORIGINAL_SELL = 499;
constexpr int AT_SELL_QTY = 507;
constexpr int AT_SELL_ALLOCATED = 515;
constexpr int AT_SELL_DESPATCH = 523;

// Work table rows.
constexpr int SUMMARY_LENGTH = 951;
// A summary row is its key, then from byte 52 the full image of an order line: 52 + 899 = 951.
constexpr int SUMMARY_IMAGE_AT = 52;
constexpr int ACK_MEMBER_LENGTH = 16;
constexpr int NOTE_MEMBER_LENGTH = 68;
// A member row starts with the 14-byte key of its line. Notes add the summary key from byte 16;
// acknowledgements stop at 16 bytes.
constexpr int MEMBER_SUMMARY_AT = 16;
// A size row is the summary key and a 4-character sequence (54 bytes), the heading at 56 and the
// quantity at 68, whose 8 bytes end the row at 76.
constexpr int SIZE_LENGTH = 76;
constexpr int SIZE_DESC_AT = 56;
constexpr int SIZE_QTY_AT = 68;

// The double at offset at of a row (rows keep them unaligned).
double get_double(const char* row, int at) {
    // Offsets such as 443 are no multiple of eight, so the bytes are copied; reading through a
    // cast pointer would be undefined behaviour.
    double d;
    std::memcpy(&d, row + at, sizeof d);
    return d;
}
// Sets the double at offset at of a row.
void put_double(char* row, int at, double d) { std::memcpy(row + at, &d, sizeof d); }
// Adds the line's double at offset at to the row's.
void add_double(char* row, int at, const char* line) { put_double(row, at, get_double(row, at) + get_double(line, at)); }

// Text of a fixed field from offset at, width bytes, cut at its NUL.
std::string_view text_at(const char* row, int at, size_t width) { return field_text(row + at, width); }

// True for the grids of despatch and ship notes.
bool is_note(const sizecol_grid* g) { return g->document != SIZECOL_ACKNOWLEDGEMENT; }

// Opens a code table of the configuration for reading; -1 when it cannot.
int open_code_table(const char* path) {
    int handle = -1;
    if (AOpen(path, nullptr, 0, &handle, 0, 0) < 0) return -1;
    return handle;
}
// Closes a handle that is open and marks it closed: the grid's work
// tables, which live from its build to its drop, across calls.
void close_handle(int* handle) {
    // Handle 0 counts as open. Marking the handle -1 lets a second close pass without effect.
    if (*handle >= 0) dbi_close(*handle, 0);
    *handle = -1;
}

// Reads a code table row (size or colour) by code; true when found.
bool read_code(int handle, std::string_view code, opprdsiz_row* row) {
    // A table that did not open reads as "code not found", so a grid is still built, with star
    // headings or without colour text.
    if (handle < 0) return false;
    char key[16] = {};
    // The view need not end in a NUL, hence the string. The key is blank-padded to ten characters,
    // as the codes are stored.
    std::snprintf(key, sizeof key, "%-10.10s", std::string(code).c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

// Makes a work table at a fresh name of the prefix and opens it.
int make_table(const sizecol_grid* g, const char* prefix, char* path, size_t pathsize, int reclen, dbi_keyspec key,
               int* handle) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%ld.t", prefix, uniqueno());
    // The path is filled in before the create, so after a failed create or open sizecol_grid_drop
    // still has a name to remove.
    edition_path(path, pathsize, g->config->work_directory, name);
    const int status = dbi_create(path, 0, reclen, 0, 1, {key});
    if (status < 0) return status;
    *handle = dbi_open(path, 1, 0, 1);
    return *handle < 0 ? *handle : 0;
}

// Writes row, or rewrites the row just read; the status.
int put_row(int handle, const void* row, int length, bool exists) {
    return exists ? ARewrite(handle, row, length, 0) : AWrite(handle, row, length, 0);
}

// Adds one order line to the grid; 0, or the status of a failed write.
int add_line(sizecol_grid* g, int stock, const char* line, const char* family, const char* colour, int colour_handle,
             int size_handle) {
    // Each line goes into three tables in turn: a member row marks it as part of the grid, a
    // summary row gathers the lines of one family, colour, price and VAT rate, and a size row
    // gathers the quantity of one column. The first failed write ends the work, and grid_build
    // then drops all three tables.
    const vestra_code_config* c = g->config;
    const std::string warehouse(text_at(line, AT_WAREHOUSE, 2));
    // With the price out of the key, lines that differ in price alone share one summary row.
    const double price = g->price_in_key ? get_double(line, AT_PRICE) : 0.0;
    char key[SIZECOL_KEY_LENGTH + 1];
    sizecol_summary_key(g, warehouse.c_str(), family, colour, price, get_double(line, AT_VAT_RATE), key);

    char member[NOTE_MEMBER_LENGTH] = {};
    std::memcpy(member, line, 14);
    // For notes the summary key makes the member row a way back from a line to its grid row, which
    // sizecol_grid_key_of_line follows.
    if (is_note(g)) std::memcpy(member + MEMBER_SUMMARY_AT, key, SIZECOL_KEY_LENGTH);
    int status = AWrite(g->member, member, is_note(g) ? NOTE_MEMBER_LENGTH : ACK_MEMBER_LENGTH, 0);
    if (status < 0) return status;

    char summary[SUMMARY_LENGTH] = {};
    char read_key[SIZECOL_KEY_LENGTH + 1];
    // The read gets a copy, because key is still needed unchanged for the new summary row and for
    // the size key.
    std::memcpy(read_key, key, sizeof read_key);
    const bool exists = ARead(g->summary, DBI_EQUAL, read_key, 1, 0, summary, SUMMARY_LENGTH) >= 0;
    char* image = summary + SUMMARY_IMAGE_AT;
    if (!exists) {
        std::memset(summary, 0, sizeof summary);
        std::memcpy(summary, key, SIZECOL_KEY_LENGTH);
        // The first line of a group lends the row its whole image. Its own line key stays in the
        // first 14 bytes, and sizecol_grid_summary_of_line relies on that to recognise the first
        // line.
        std::memcpy(image, line, LINE_LENGTH);
        field_set(image + AT_PRODUCT, 21, family);
        // The family's own stock row, when there is one, supplies the description; otherwise the
        // line's short description stays.
        if (stock >= 0) {
            char skey[24];
            std::snprintf(skey, sizeof skey, "%-2.2s%-20.20s", warehouse.c_str(), family);
            stock_row s{};
            if (ARead(stock, DBI_EQUAL, skey, 1, 0, &s, sizeof s) >= 0)
                field_set(image + AT_SHORT_DESC, 21, field_text(s.description));
        }
        // Taken from the line, not the image, whose product field already holds just the family.
        const std::string_view product = text_at(line, AT_PRODUCT, 21);
        // With lengths 6, 3 and 3, "JUMPERMEDRED" has its colour at 6 + 3 = 9, "RED". The length
        // test below matters because substr throws when it starts beyond the end.
        const size_t from = static_cast<size_t>(c->family_length + c->size_length);
        const std::string_view code =
            from < product.size() ? product.substr(from, static_cast<size_t>(c->colour_length)) : "";
        opprdsiz_row col{};
        if (read_code(colour_handle, code, &col)) {
            std::string text(rtrim(text_at(image, AT_SHORT_DESC, 21)));
            text += ' ';
            text += rtrim(field_text(col.description));
            field_set(image + AT_SHORT_DESC, 21, text);
            // The long description is replaced too, so both fields name family and colour rather
            // than the first line's single size.
            field_set(image + AT_DESC, 41, text);
        }
    } else {
        // Later lines add their quantities and amounts. Price and VAT rate are not summed: they
        // stay as the first line had them.
        for (int at : {AT_QTY, AT_ALLOCATED, AT_DESPATCH, AT_SELL_QTY, AT_SELL_ALLOCATED, AT_VAT_AMOUNT, AT_VALUE})
            add_double(image, at, line);
        if (is_note(g))
            for (int at : {AT_ORIGINAL, AT_ORIGINAL_SELL, AT_SELL_DESPATCH}) add_double(image, at, line);
    }
    status = put_row(g->summary, summary, SUMMARY_LENGTH, exists);
    if (status < 0) return status;

    // The size's column: its sequence, or first with a heading of stars.
    const std::string_view product = text_at(line, AT_PRODUCT, 21);
    // The size sits between family and colour: characters 6 to 8 of "JUMPERMEDRED", "MED", with
    // lengths 6, 3 and 3.
    const size_t size_from = static_cast<size_t>(c->family_length);
    const std::string_view size_code =
        size_from < product.size() ? product.substr(size_from, static_cast<size_t>(c->size_length)) : "";
    char size_row[SIZE_LENGTH] = {};
    opprdsiz_row siz{};
    char size_key[64];
    if (read_code(size_handle, size_code, &siz)) {
        const std::string sequence(field_text(siz.sequence, 4));
        // The sequence ends the key, so the columns of one summary row lie together in sequence
        // order. It is right-aligned: "10" becomes two blanks and "10", ahead of one blank and
        // "100". Sizes with the same sequence share a column under the first one's heading.
        std::snprintf(size_key, sizeof size_key, "%-50.50s%4s", key, sequence.c_str());
        field_set(size_row + SIZE_DESC_AT, 12, field_text(siz.description));
    } else {
        // Sizes without a code row all share this one column, so their quantity still counts in
        // the grid.
        std::snprintf(size_key, sizeof size_key, "%-50.50s0000", key);
        field_set(size_row + SIZE_DESC_AT, 12, "**********");
    }
    // Acknowledgements show the ordered quantity. On notes the caller's line_quantity decides when
    // it is set; without it a ship note shows the despatched quantity and a despatch note the
    // allocated one.
    double qty = get_double(line, AT_QTY);
    if (is_note(g) && g->line_quantity) {
        opdet_row row{};
        std::memcpy(static_cast<void*>(&row), line, LINE_LENGTH);
        qty = g->line_quantity(&row, g->line_quantity_context);
    } else if (g->document == SIZECOL_SHIP_NOTE) {
        qty = get_double(line, AT_DESPATCH);
    } else if (g->document == SIZECOL_DESPATCH_NOTE) {
        qty = get_double(line, AT_ALLOCATED);
    }
    char found[SIZE_LENGTH] = {};
    const bool size_exists = ARead(g->size, DBI_EQUAL, size_key, 1, 0, found, SIZE_LENGTH) >= 0;
    if (size_exists) {
        // The column exists already: its heading stays and only the quantity grows, so 4 and then
        // 6 give 10.
        put_double(found, SIZE_QTY_AT, get_double(found, SIZE_QTY_AT) + qty);
        return put_row(g->size, found, SIZE_LENGTH, true) < 0 ? errcode : 0;
    }
    // 54 bytes are the 50 of the summary key and the 4 of the sequence, without the closing NUL.
    std::memcpy(size_row, size_key, 54);
    put_double(size_row, SIZE_QTY_AT, qty);
    return put_row(g->size, size_row, SIZE_LENGTH, false) < 0 ? errcode : 0;
}

}  // namespace

namespace {

// Work tables dropped inside a transaction come back when the transaction
// is aborted: their paths are kept until a drop is seen to last, and
// dropped again at the next build and when the program ends.
std::vector<std::string> drops_owed;

void drop_owed_tables() {
    // errcode is put back at the end, so that clearing up does not hide the status a caller is
    // about to read.
    const int kept = errcode;
    const bool in_transaction = dbi_intrans() != 0;
    std::vector<std::string> still;
    for (const std::string& path : drops_owed) {
        if (dbi_exists(path.c_str()) == 1) dbi_drop(path.c_str(), 0, 0);
        // A drop made inside a transaction may still be undone, so the path stays owed; outside
        // one the path is let go.
        if (in_transaction) still.push_back(path);
    }
    drops_owed.swap(still);
    errcode = kept;
}

// At the program's end an open transaction leaves nothing of it: it is
// ended first, so that the drops last.
void drop_owed_at_end() {
    while (dbi_intrans()) dbi_abortx();
    // No transaction is open by now, so the list empties.
    drop_owed_tables();
}

// The hook for the program's end is registered once, at the first owed path.
void owe_drop(const char* path) {
    static bool registered = false;
    if (!registered) {
        onfinish(0, drop_owed_at_end);
        registered = true;
    }
    drops_owed.emplace_back(path);
}

}  // namespace

// Settles everything a build depends on but creates no table, so it must come before
// sizecol_grid_build. It also resets the warehouse and table letter choices, so
// sizecol_grid_no_warehouse has to be called after it, not before.
void sizecol_grid_start(sizecol_grid* grid, const vestra_code_config* config, int document, const char* form) {
    const int kept = errcode;
    grid->config = config;
    grid->document = document;
    grid->price_in_key = true;
    grid->warehouse_in_key = true;
    grid->table_letter = 0;
    if (document != SIZECOL_ACKNOWLEDGEMENT) {
        char value[40] = {};
        if (syskey_copy("VXDESPVAL", value) && std::string(rtrim(field_text(value, sizeof value))) == "NO")
            grid->price_in_key = false;
    }
    char head[32];
    // Doubled percent signs survive this first formatting: a family length of 6 gives
    // "%-2.2s%6.6s". The next call appends the colour, price and VAT rate parts, passed as an
    // argument so that they are not formatted yet.
    std::snprintf(head, sizeof head, "%%-2.2s%%%d.%ds", config->family_length, config->family_length);
    std::snprintf(grid->key_format, sizeof grid->key_format, "%s%s", head, "%-10.10s%12.2f%12.2f");
    // Decimals are held to one digit. With 2, acknowledgements get "%20.2f", right-aligned, and
    // notes "%-20.2f", left-aligned.
    const int decimals = std::clamp(syskey_int("STQTYDEC", "00"), 0, 9);
    std::snprintf(grid->quantity_format, sizeof grid->quantity_format,
                  document == SIZECOL_ACKNOWLEDGEMENT ? "%%20.%df" : "%%-20.%df", decimals);
    // The form decides how many sizes fit on a printed row: a "size" field numbered 1 to 8 gives 8
    // columns, an unnumbered one gives 1. Without a form or such a field the maximum applies.
    int columns = SIZECOL_MAX_COLUMNS;
    field_info info;
    if (form && *form && PFieldenq(form, "size", &info) == 1)
        columns = info.first > 0 ? info.last - info.first + 1 : 1;
    // The count must not pass SIZECOL_MAX_COLUMNS, the size of the arrays in sizecol_grid_print.
    grid->columns = columns < 1 || columns > SIZECOL_MAX_COLUMNS ? SIZECOL_MAX_COLUMNS : columns;
    errcode = kept;
}

// The key format loses its leading warehouse, so lines from different warehouses fall into one
// summary row. Format and flag must change together, because sizecol_summary_key picks its
// argument list by the flag.
void sizecol_grid_no_warehouse(sizecol_grid* grid, char table_letter) {
    const int f = grid->config ? grid->config->family_length : 0;
    std::snprintf(grid->key_format, sizeof grid->key_format, "%%%d.%ds%s", f, f, "%-10.10s%12.2f%12.2f");
    grid->warehouse_in_key = false;
    grid->table_letter = table_letter;
}

// Lines belong to one grid row when this text is equal. With family length 6, the parts take 2 + 6
// + 10 + 12 + 12 = 42 characters and blanks fill the key to 50. Price and rate are compared as
// printed to two decimals, so 9.991 and 9.99 give the same key.
void sizecol_summary_key(const sizecol_grid* grid, const char* warehouse, const char* family, const char* colour,
                         double price, double vat_rate, char* key_out) {
    char full[160];
    // The format is the grid's own, made from the family length only.
    if (grid->warehouse_in_key)
        std::snprintf(full, sizeof full, grid->key_format, warehouse, family, colour, price, vat_rate);
    else
        std::snprintf(full, sizeof full, grid->key_format, family, colour, price, vat_rate);
    std::snprintf(key_out, SIZECOL_KEY_LENGTH + 1, "%-50.50s", full);
}

namespace {

// The build of sizecol_grid_build.
int grid_build(sizecol_grid* grid, int opdet, int stock, const char* order) {
    // A rebuild first removes the tables of the build before, whose handles and paths would
    // otherwise be overwritten.
    sizecol_grid_drop(grid);
    if (!drops_owed.empty()) drop_owed_tables();
    // The first letter tells the grids apart, the second the table: a despatch note makes names
    // starting DA, DB and DC.
    const char letter = grid->table_letter ? grid->table_letter : is_note(grid) ? 'D' : 'C';
    const char summary_prefix[3] = {letter, 'A', '\0'}, member_prefix[3] = {letter, 'B', '\0'},
               size_prefix[3] = {letter, 'C', '\0'};
    int status = make_table(grid, summary_prefix, grid->summary_path, sizeof grid->summary_path,
                            SUMMARY_LENGTH, {0, SIZECOL_KEY_LENGTH}, &grid->summary);
    if (status == 0)
        status = is_note(grid) ? make_table(grid, member_prefix, grid->member_path, sizeof grid->member_path,
                                            NOTE_MEMBER_LENGTH, {0, MEMBER_SUMMARY_AT + SIZECOL_KEY_LENGTH},
                                            &grid->member)
                               : make_table(grid, member_prefix, grid->member_path, sizeof grid->member_path,
                                            ACK_MEMBER_LENGTH, {0, 14}, &grid->member);
    if (status == 0)
        status = make_table(grid, size_prefix, grid->size_path, sizeof grid->size_path, SIZE_LENGTH,
                            {0, 54}, &grid->size);
    {
        const dbi_handle colours(open_code_table(grid->config->colour_table_path));
        const dbi_handle sizes(open_code_table(grid->config->size_table_path));
        dbi_handle own_stock;
        // Without a stock handle from the caller the grid opens its own for the length of this
        // block. If that fails too, stock stays negative and add_line skips the lookup.
        if (stock < 0) {
            char path[64];
            edition_path(path, sizeof path, grid->config->st_directory, "stock.m");
            *own_stock.out() = open_code_table(path);
            stock = own_stock.get();
        }

        char order_key[16];
        std::snprintf(order_key, sizeof order_key, "%-10.10s", order ? order : "");
        char line[LINE_LENGTH];
        if (status == 0) {
            char key[32];
            std::memcpy(key, order_key, 11);
            // Only sets the position: line keys are longer than the order number, so the status is
            // ignored and the DBI_NEXT reads below go on to the order's lines.
            ARead(opdet, DBI_EQUAL, key, 1, 0, line, LINE_LENGTH);
            char found[32];
            while (ARead(opdet, DBI_NEXT, found, 1, 0, line, LINE_LENGTH) >= 0) {
                // Lines come in key order, so the first one of another order ends the walk.
                if (std::memcmp(line, order_key, 10) != 0) break;
                char family[21] = {}, colour[11] = {};
                const std::string warehouse(text_at(line, AT_WAREHOUSE, 2));
                const std::string product(text_at(line, AT_PRODUCT, 21));
                // A product the check does not accept as a size and colour code gets no member
                // row, and sizecol_grid_member therefore answers false for its line.
                if (!sizecol_check_product(grid->config, warehouse.c_str(), product.c_str(), family, colour)) continue;
                status = add_line(grid, stock, line, family, colour, colours.get(), sizes.get());
                if (status < 0) break;
            }
        }
    }
    if (status < 0) {
        sizecol_grid_drop(grid);
        // The drop has put errcode back to its earlier value; the status of the failure is set
        // after it.
        errcode = status;
        return status;
    }
    // State 1 means built and ready to be walked; 2 means ended or dropped. The read below sets
    // the position sizecol_grid_next steps on from.
    grid->state = 1;
    char start[SIZECOL_KEY_LENGTH + 1] = {};
    ARead(grid->summary, DBI_EQUAL, start, 1, 0, nullptr, 0);
    errcode = 0;
    return 0;
}

}  // namespace

int sizecol_grid_build(sizecol_grid* grid, int opdet, int stock, const char* order) {
    // The grid's work tables are private to the run: their writes commit
    // at once in a discrete transaction, so that the work directory's
    // store, which every clerk's grid writes, is never held with the
    // document's writes while the run waits on its clerk.
    dbi_discrete_beginx();
    // The build hands back a status on failure as well, so the discrete transaction is ended
    // either way. The drops inside it open a discrete transaction of their own, so the two nest.
    const int status = grid_build(grid, opdet, stock, order);
    dbi_discrete_commitx();
    // Set last, so that callers see the build's own status and not one left by the commit.
    errcode = status;
    return status;
}

// Steps through the summary rows by the position of the table's handle.
// sizecol_grid_summary_of_line reads by the same handle and so moves that position; a walk should
// not be mixed with it. After the last row the answer stays 0 until the next build.
int sizecol_grid_next(sizecol_grid* grid, opdet_row* line, char* key_out) {
    if (grid->state != 1 || grid->summary < 0) {
        grid->state = 2;
        return 0;
    }
    char row[SUMMARY_LENGTH];
    char key[SIZECOL_KEY_LENGTH + 1];
    if (ARead(grid->summary, DBI_NEXT, key, 1, 0, row, SUMMARY_LENGTH) < 0) {
        grid->state = 2;
        return 0;
    }
    if (line) std::memcpy(static_cast<void*>(line), row + SUMMARY_IMAGE_AT, LINE_LENGTH);
    if (key_out) {
        std::memcpy(key_out, row, SIZECOL_KEY_LENGTH);
        key_out[SIZECOL_KEY_LENGTH] = '\0';
    }
    return 1;
}

namespace {

// Reads the member row of a line; true when found.
bool read_member(const sizecol_grid* g, const char* line_key, char* row) {
    // Acknowledgement rows are keyed by the 14-byte line key alone, so the exact read finds them.
    // Note rows have the summary key behind it in their key: the exact read misses, the next row
    // is taken, and its first 14 bytes tell whether it belongs to the line.
    if (!g || g->member < 0 || !line_key) return false;
    char key[80] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    const int length = is_note(g) ? NOTE_MEMBER_LENGTH : ACK_MEMBER_LENGTH;
    if (ARead(g->member, DBI_EQUAL, key, 1, 0, row, length) >= 0) return true;
    char found[80];
    if (ARead(g->member, DBI_NEXT, found, 1, 0, row, length) < 0) return false;
    return std::memcmp(row, key, 14) == 0;
}

}  // namespace

bool sizecol_grid_member(const sizecol_grid* grid, const char* line_key) {
    // A miss is an ordinary answer here, so errcode is kept from showing it to the caller.
    const int kept = errcode;
    char row[NOTE_MEMBER_LENGTH];
    const bool found = read_member(grid, line_key, row);
    errcode = kept;
    return found;
}

bool sizecol_grid_key_of_line(const sizecol_grid* grid, const char* line_key, char* key_out) {
    const int kept = errcode;
    char row[NOTE_MEMBER_LENGTH] = {};
    // Only note grids keep the summary key in the member row; for an acknowledgement the answer is
    // false.
    const bool found = is_note(grid) && read_member(grid, line_key, row);
    errcode = kept;
    if (!found) return false;
    std::memcpy(key_out, row + MEMBER_SUMMARY_AT, SIZECOL_KEY_LENGTH);
    key_out[SIZECOL_KEY_LENGTH] = '\0';
    return true;
}

bool sizecol_grid_summary_of_line(const sizecol_grid* grid, const char* line_key, opdet_row* line, char* key_out) {
    char key[SIZECOL_KEY_LENGTH + 1];
    if (!sizecol_grid_key_of_line(grid, line_key, key) || grid->summary < 0) return false;
    const int kept = errcode;
    char row[SUMMARY_LENGTH];
    char read_key[SIZECOL_KEY_LENGTH + 1];
    std::memcpy(read_key, key, sizeof read_key);
    // True just for the line whose image opened the summary row. If three lines share a row, the
    // first finds it and the other two get false, so a caller going through the lines meets the
    // row once.
    const bool found = ARead(grid->summary, DBI_EQUAL, read_key, 1, 0, row, SUMMARY_LENGTH) >= 0 &&
                       std::strncmp(row + SUMMARY_IMAGE_AT, line_key, 14) == 0;
    errcode = kept;
    if (!found) return false;
    if (line) std::memcpy(static_cast<void*>(line), row + SUMMARY_IMAGE_AT, LINE_LENGTH);
    if (key_out) std::memcpy(key_out, key, sizeof key);
    return true;
}

// Prints the sizes of one summary row and returns the number of printed rows. A group wider than
// the form runs on: 20 sizes on 8 columns print as 8, 8 and 4, three rows.
int sizecol_grid_print(sizecol_grid* grid, const char* summary_key, sizecol_page_break_fn page_break, void* context) {
    if (!grid || grid->size < 0 || !summary_key) return 0;
    const int kept = errcode;
    const vestra_code_config* c = grid->config;
    char key[SIZECOL_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-50.50s", summary_key);
    // The colour is cut back out of the key: behind 2 characters of warehouse and 6 of family it
    // starts at 8, or at 6 when the warehouse is left out.
    const std::string colour_code(
        std::string_view(key).substr(static_cast<size_t>((grid->warehouse_in_key ? 2 : 0) + c->family_length),
                                     static_cast<size_t>(c->colour_length)));
    std::string colour_desc;
    {
        const dbi_handle colours(open_code_table(c->colour_table_path));
        opprdsiz_row col{};
        if (read_code(colours.get(), rtrim(colour_code), &col)) colour_desc = rtrim(field_text(col.description));
    }

    char position[SIZECOL_KEY_LENGTH + 1];
    std::memcpy(position, key, sizeof position);
    // The summary key lacks the sequence, so this read just places the table ahead of the group's
    // first size.
    ARead(grid->size, DBI_EQUAL, position, 1, 0, nullptr, 0);
    int rows = 0;
    bool at_end = false;
    while (!at_end) {
        std::string headings[SIZECOL_MAX_COLUMNS], quantities[SIZECOL_MAX_COLUMNS];
        int taken = 0;
        for (int i = 0; i < grid->columns; ++i) {
            char row[SIZE_LENGTH];
            char found[64];
            // The table's end and the first row of another summary key both end the group; columns
            // already taken are still printed.
            if (ARead(grid->size, DBI_NEXT, found, 1, 0, row, SIZE_LENGTH) < 0 ||
                std::memcmp(row, key, SIZECOL_KEY_LENGTH) != 0) {
                at_end = true;
                break;
            }
            headings[i] = std::string(rtrim(text_at(row, SIZE_DESC_AT, 12))).substr(0, 11);
            char qty[64];
            std::snprintf(qty, sizeof qty, grid->quantity_format, get_double(row, SIZE_QTY_AT));
            quantities[i] = std::string(qty).substr(0, 21);
            ++taken;
        }
        // When the sizes fill the last row exactly, say 16 on 8 columns, a third pass takes none
        // and must not print an empty row.
        if (taken == 0) break;
        // Bound afresh for the second try: the page break binds fields of its own.
        auto bind_row = [&] {
            int number = 0;
            // Columns beyond those taken are bound as well, with empty text, so a short last row
            // overwrites the values of the row before.
            for (int i = 0; i < grid->columns; ++i) {
                usefield_text(++number, "size", i + 1, headings[i]);
                usefield_text(++number, "size_qty", i + 1, quantities[i]);
            }
            usefield_text(++number, "colour_code", 1, rtrim(colour_code));
            usefield_text(++number, "colour_desc", 1, colour_desc);
            return number;
        };
        // -1 means the row was not printed. After the caller's page break it is tried once more,
        // and that second result is not looked at.
        if (printout("sizes", bind_row()) == -1) {
            if (page_break) page_break(context);
            printout("sizes", bind_row());
        }
        ++rows;
    }
    errcode = kept;
    return rows;
}

double sizecol_grid_quantity(const sizecol_grid* grid, const char* summary_key) {
    if (!grid || grid->size < 0 || !summary_key) return 0;
    const int kept = errcode;
    char key[SIZECOL_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-50.50s", summary_key);
    char position[SIZECOL_KEY_LENGTH + 1];
    std::memcpy(position, key, sizeof position);
    ARead(grid->size, DBI_EQUAL, position, 1, 0, nullptr, 0);
    double total = 0;
    char row[SIZE_LENGTH];
    char found[64];
    // The same walk as in sizecol_grid_print: add up the sizes until the table ends or another
    // summary key begins.
    while (ARead(grid->size, DBI_NEXT, found, 1, 0, row, SIZE_LENGTH) >= 0 &&
           std::memcmp(row, key, SIZECOL_KEY_LENGTH) == 0)
        total += get_double(row, SIZE_QTY_AT);
    errcode = kept;
    return total;
}

void sizecol_grid_drop(sizecol_grid* grid) {
    if (!grid) return;
    const int kept = errcode;
    // Asked before the discrete transaction starts, because it is the caller's transaction whose
    // abort could bring the tables back.
    const bool in_transaction = dbi_intrans() != 0;
    struct table {
        int* handle;
        char* path;
    } tables[] = {{&grid->summary, grid->summary_path}, {&grid->member, grid->member_path},
                  {&grid->size, grid->size_path}};
    // Dropped as they were written, in a discrete transaction of their own.
    dbi_discrete_beginx();
    for (const table& t : tables) {
        // The handle is closed before its table is dropped. An empty path means there is nothing
        // to drop, so a second call for the same grid does no more work.
        close_handle(t.handle);
        if (*t.path) {
            dbi_drop(t.path, 0, 0);
            if (in_transaction) owe_drop(t.path);
        }
        *t.path = '\0';
    }
    dbi_discrete_commitx();
    grid->state = 2;
    errcode = kept;
}

// ---------------------------------------------------------------- the two runs' grids

namespace {

// One grid for each kind of run, kept between calls: the opack_ functions use the first, the
// opdprint_ functions the second.
sizecol_grid ack_grid;
sizecol_grid note_grid;

// The configuration of a run that did not start its grid itself.
vestra_code_config loaded_block{};
bool block_loaded = false;

// Loaded at first use and shared by both grids, which keep a pointer to it, so the block has to be
// static.
const vestra_code_config* loaded_config() {
    if (!block_loaded) {
        sizecol_load_config(&loaded_block);
        block_loaded = true;
    }
    return &loaded_block;
}

// The code lengths, formats and columns the grids settled are the company
// open's: one opened anew settles its own at its first grid. Work tables of
// the company before are only let go, their handles closed with it.
void forget_company_grids() {
    // An empty config is what makes the next build start its grid afresh, and the cleared flag
    // makes it load the configuration again.
    ack_grid = sizecol_grid{};
    note_grid = sizecol_grid{};
    block_loaded = false;
}
// The initialiser runs for its side effect of registering the callback; the comma supplies the
// value of a constant nobody reads.
[[maybe_unused]] const bool grids_forgotten_on_open =
    (db_on_company_open("size grids", forget_company_grids), true);

}  // namespace

sizecol_grid* opack_sizecol_grid() { return &ack_grid; }

int opack_sizecol_build(int opdet, int stock, const char* header_row) {
    // A caller that started the grid through opack_sizecol_grid keeps its own configuration;
    // otherwise the loaded one is used.
    if (!ack_grid.config) sizecol_grid_start(&ack_grid, loaded_config(), SIZECOL_ACKNOWLEDGEMENT, "print_form_2");
    char order[11] = {};
    // The order number is the first ten bytes of the header row.
    if (header_row) std::snprintf(order, sizeof order, "%.10s", header_row);
    return sizecol_grid_build(&ack_grid, opdet, stock, order);
}

// Yes and no are given as -1 and 0, as in opdprint_sizecol_summary.
int opack_sizecol_member(const char* line_row) { return sizecol_grid_member(&ack_grid, line_row) ? -1 : 0; }

sizecol_grid* opdprint_sizecol_grid() { return &note_grid; }

int opdprint_sizecol_build(int opdet, int stock, int note_kind, const char* order_key,
                           double (*line_quantity)(const opdet_row* line, void* context), void* context) {
    const int document = note_kind == 3 ? SIZECOL_SHIP_NOTE : SIZECOL_DESPATCH_NOTE;
    // Changing between ship and despatch notes starts the grid again, since columns and quantities
    // depend on the document, but keeps a configuration set earlier.
    if (!note_grid.config || note_grid.document != document)
        sizecol_grid_start(&note_grid, note_grid.config ? note_grid.config : loaded_config(), document,
                           document == SIZECOL_SHIP_NOTE ? "ship_note_detail" : "despatch_note_detail");
    // Set before the build, because add_line calls it for each line it adds. Null falls back to
    // the document's own quantity.
    note_grid.line_quantity = line_quantity;
    note_grid.line_quantity_context = context;
    const int status = sizecol_grid_build(&note_grid, opdet, stock, order_key);
    // The print engine gets the member table's handle, or -1 after a failed build, when that table
    // is gone.
    opdprint_grid_set_member_table(status == 0 ? note_grid.member : -1);
    return status;
}

int opdprint_sizecol_summary(const char* line_key, opdet_row* line) {
    return sizecol_grid_summary_of_line(&note_grid, line_key, line, nullptr) ? -1 : 0;
}

int opdprint_sizecol_print(const char* line_key, sizecol_page_break_fn page_break, void* context) {
    char key[SIZECOL_KEY_LENGTH + 1];
    // A line outside the grid prints nothing and counts 0 rows.
    if (!sizecol_grid_key_of_line(&note_grid, line_key, key)) return 0;
    return sizecol_grid_print(&note_grid, key, page_break, context);
}

double opdprint_sizecol_quantity(const char* line_key) {
    char key[SIZECOL_KEY_LENGTH + 1];
    if (!sizecol_grid_key_of_line(&note_grid, line_key, key)) return 0;
    return sizecol_grid_quantity(&note_grid, key);
}

void opdprint_sizecol_drop() {
    // The engine gives up the member handle before the drop closes it.
    opdprint_grid_set_member_table(-1);
    sizecol_grid_drop(&note_grid);
    // The callback and its context belong to the run that passed them and must not outlast it.
    note_grid.line_quantity = nullptr;
    note_grid.line_quantity_context = nullptr;
}
