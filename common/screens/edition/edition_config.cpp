// Loading the edition's configuration and splitting product codes.
#include "common/screens/edition/edition_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_paths.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock.h"

namespace {

// Reads the key into syrec through the open sysdir.m handle: true when
// found.
bool read_key(int handle, const char* name) {
    char key[16];
    std::snprintf(key, sizeof key, "%-12.12s", name);
    // syrec is shared by all key reads. Clearing it keeps the value of the key before from passing
    // for this one, and a caller must take its value before the next read.
    std::memset(&syrec, 0, sizeof syrec);
    return ARead(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) >= 0;
}

// The program ends here: the table is closed before the message.
[[noreturn]] void missing_key(dbi_handle& sysdir, const char* name) {
    sysdir.reset();
    fpopmsg("syskey_not_found", name);
    finish(1);
}

// For a key that is present but whose value cannot be used; like missing_key, it does not return.
[[noreturn]] void bad_configuration(dbi_handle& sysdir, const char* message) {
    sysdir.reset();
    poplist({fmsg(message)});
    finish(1);
}

// A directory key's value, trailing blanks removed, at most 31 characters.
void read_directory(dbi_handle& sysdir, const char* name, char (&out)[32]) {
    if (!read_key(sysdir.get(), name)) missing_key(sysdir, name);
    field_set(out, rtrim(field_text(syrec.value)).substr(0, 31));
}

// A length key: its first three characters as text and their value, which
// must lie within 1 and the maximum.
int read_length(dbi_handle& sysdir, const char* name, int maximum, const char* message, char (&text)[4]) {
    if (!read_key(sysdir.get(), name)) missing_key(sysdir, name);
    field_set(text, field_text(syrec.value).substr(0, 3));
    const int value = std::atoi(text);
    // Text that is not a number counts as 0 and so fails the lower bound. The text is kept beside
    // the value because the field and print formats are built from it.
    if (value < 1 || value > maximum) bad_configuration(sysdir, message);
    return value;
}

// -1 when the key exists and holds exactly text, else 0.
int32_t key_is(int handle, const char* name, const char* text) {
    // A missing key gives 0, the same as a different value.
    return read_key(handle, name) && rtrim(field_text(syrec.value)) == text ? -1 : 0;
}

// Opens the size or colour table; one that cannot be opened is made.
void ensure_code_table(const char* path) {
    if (const dbi_handle table(dbi_open(path, 0, 0, 0)); table.ok()) return;
    // Two indexes: 10 characters at offset 0, and 4 at offset 12. The outcome is not returned;
    // sizecol_load_config looks at errcode instead.
    dbi_create(path, 0, 78, 0, 1, {{0, 10}, {12, 4}});
}

// Opens stock.m of the stock directory for reading: the handle or negative.
int open_stock(const vestra_code_config* block) {
    char path[64];
    edition_path(path, sizeof path, block->st_directory, "stock.m");
    return dbi_open(path, 0, 0, 0);
}

}  // namespace

// Adds a slash unless the directory ends in one: "op" and "opdet.m" give "op/opdet.m". An empty
// directory gives the bare name, since a slash would turn it into a path from the root.
void edition_path(char* out, size_t size, const char* directory, const char* name) {
    const size_t n = std::strlen(directory);
    const bool slash = n == 0 || directory[n - 1] == '/';
    std::snprintf(out, size, "%s%s%s", directory, slash ? "" : "/", name);
}

// Fills the whole block or ends the program: each directory and length key must exist. The order
// matters, as the table paths need the directories and the formats need the length texts.
void sizecol_load_config(vestra_code_config* block) {
    dbi_handle h;
    if (AOpen("sysdir.m", nullptr, 0, h.out(), 1, 0) < 0) {
        fpopmsg("syskey_not_found", "OPFILESDD");
        finish(1);
    }
    read_directory(h, "OPFILESDD", block->op_directory);
    read_directory(h, "STFILESDD", block->st_directory);
    read_directory(h, "POFILESDD", block->po_directory);
    read_directory(h, "WORKDD", block->work_directory);
    edition_path(block->size_table_path, sizeof block->size_table_path, block->op_directory, "opprdsiz.m");
    edition_path(block->colour_table_path, sizeof block->colour_table_path, block->op_directory, "opprdcol.m");

    block->family_length = read_length(h, "VXFAMCODE", 16, "vxfamcode_invalid", block->family_length_text);
    block->size_length = read_length(h, "VXSIZCODE", 10, "vxsizcode_invalid", block->size_length_text);
    block->colour_length = read_length(h, "VXCOLCODE", 10, "vxcolcode_invalid", block->colour_length_text);
    // Lengths that pass one by one can still be too long together: 16, 10 and 10 make 36, but a
    // product code has 20 characters.
    if (block->family_length + block->size_length + block->colour_length > 20)
        bad_configuration(h, "vxcodes_too_long");

    block->family_from_alpha = key_is(h.get(), "VX17773", "YES");
    // The reverse of its neighbours: a missing key or any value other than "NO" leaves this at -1,
    // while the others need "YES" to be set.
    block->po_matrix_print = key_is(h.get(), "VXPOMATPRT", "NO") ? 0 : -1;
    block->epvx_installed = key_is(h.get(), "EPVXINSTAL", "YES");
    block->matrix_reversed = key_is(h.get(), "VXMATREV", "YES");
    h.reset();

    struct part {
        const char* length_text;
        char* field_format;
        size_t field_size;
        char* print_format;
    };
    const part parts[] = {
        {block->family_length_text, block->family_field_format, sizeof block->family_field_format,
         block->family_print_format},
        {block->size_length_text, block->size_field_format, sizeof block->size_field_format,
         block->size_print_format},
        {block->colour_length_text, block->colour_field_format, sizeof block->colour_field_format,
         block->colour_print_format},
    };
    for (const part& p : parts) {
        // A length text of "4" gives the field format "S4" and the print format "%-4.4s", which
        // both pads and cuts to four characters.
        std::snprintf(p.field_format, p.field_size, "S%s", p.length_text);
        std::snprintf(p.print_format, 32, "%%-%s.%ss", p.length_text, p.length_text);
    }
    // Lengths 3, 2 and 2 give "%-2.2s%-3.3s%-2.2s%-2.2s": the warehouse, then family, size and
    // colour at fixed widths, as they lie in a stock key.
    const std::string variant = std::string("%-2.2s") + block->family_print_format + block->size_print_format +
                                block->colour_print_format;
    field_set(block->variant_key_format, variant);

    ensure_code_table(block->size_table_path);
    // The second call may overwrite errcode, so the first table's error is put back if the second
    // left none. When both fail, the second error stands. The program goes on either way.
    const int status = errcode;
    ensure_code_table(block->colour_table_path);
    if (status < 0 && errcode >= 0) errcode = status;
}

// Cuts by position: with lengths 3, 2 and 2, "ABC12RD" gives "ABC", "12" and "RD". A null output
// is skipped; the others need 21 bytes each.
void sizecol_split_product(const vestra_code_config* block, const char* product, char* family, char* size,
                           char* colour) {
    const std::string_view p = field_text(product, 20);
    // substr throws when it starts beyond the end, so a part that a short product does not reach
    // comes out empty.
    auto part = [&](size_t from, size_t length) { return from < p.size() ? p.substr(from, length) : std::string_view(); };
    const size_t f = static_cast<size_t>(block->family_length);
    const size_t s = static_cast<size_t>(block->size_length);
    const size_t c = static_cast<size_t>(block->colour_length);
    if (family) field_set(family, 21, part(0, f));
    if (size) field_set(size, 21, part(f, s));
    if (colour) field_set(colour, 21, part(f + s, c));
}

// Normally the first characters of the product. With family_from_alpha set, the alpha code of a
// stock row supplies them instead, and the product's own characters remain the fallback when no
// row fits or stock.m cannot be opened.
void sizecol_family_of_product(const vestra_code_config* block, const char* warehouse, const char* product,
                               char* family_out) {
    const size_t f = static_cast<size_t>(block->family_length);
    family_out[0] = 0;
    std::string_view family = field_text(product, 20).substr(0, f);
    if (block->family_from_alpha) {
        const dbi_handle stock(open_stock(block));
        const int h = stock.get();
        if (h >= 0) {
            char key[24];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
            stock_row row{};
            if (dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
                field_set(family_out, 21, field_text(row.alpha_code).substr(0, f));
                return;
            }
            char next_key[24] = {};
            // The exact product is not in stock, so the row that follows its key stands in,
            // provided it has the same warehouse and family. With a family length of 3 the first 5
            // characters must agree.
            if (dbi_read(h, DBI_NEXT, next_key, 1, 0, &row, sizeof row) >= 0 &&
                std::memcmp(next_key, key, f + 2) == 0) {
                field_set(family_out, 21, field_text(row.alpha_code).substr(0, f));
                return;
            }
        }
    }
    field_set(family_out, 21, family);
}

// Gives -1 when the family itself exists as a product in the warehouse. family_out is filled even
// when the result is 0; colour_out is written once the family has proved to have its full length.
int sizecol_check_product(const vestra_code_config* block, const char* warehouse, const char* product,
                          char* family_out, char* colour_out) {
    sizecol_family_of_product(block, warehouse, product, family_out);
    s_rspace(family_out);
    if (static_cast<int>(std::strlen(family_out)) != block->family_length) return 0;
    const std::string_view p = field_text(product, 20);
    const size_t from = static_cast<size_t>(block->family_length + block->size_length);
    // The colour length is at most 10, so 11 bytes hold it with its end.
    field_set(colour_out, 11, from < p.size() ? p.substr(from, static_cast<size_t>(block->colour_length)) : "");
    const dbi_handle stock(open_stock(block));
    const int h = stock.get();
    if (h < 0) return 0;
    char key[24];
    // The key holds the family alone, blank-padded to 20, not the full product; no record is
    // fetched, as its existence is all that counts.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, family_out);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
    return found ? -1 : 0;
}

// Unlike sizecol_check_product, this looks up the full product of the line, so the description is
// the product's own. description_out may be null, otherwise needs 22 bytes, and is left alone when
// the result is false.
bool sizecol_line_family_ok(const vestra_code_config* block, const char* warehouse, const char* product,
                            char* description_out) {
    const std::string_view family = rtrim(field_text(product, 20).substr(0, static_cast<size_t>(block->family_length)));
    // A product shorter than the family length is turned down before stock.m is opened.
    if (static_cast<int>(family.size()) < block->family_length) return false;
    const dbi_handle stock(open_stock(block));
    const int h = stock.get();
    if (h < 0) return false;
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    stock_row row{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (found && description_out) field_set(description_out, 22, field_text(row.description));
    return found;
}
