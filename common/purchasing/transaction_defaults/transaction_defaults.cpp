/*
 * Fills the three transaction codes of a purchase order header or line from the supplier row or
 * the header, as a setting letter for each code directs. The letters are read from system keys on
 * first use and kept until a company is opened. The remaining functions stand apart: two pick text
 * out of a raw project row by byte offset, and one sets the message route before a warning.
 */
#include "common/purchasing/transaction_defaults/transaction_defaults.h"

#include <cstring>

#include "common/projects/project_posting/project_posting.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/message_routing.h"
#include "tables/purchase_orders.h"

namespace {

// The transaction codes of a supplier row: 10 characters each.
constexpr int SUPPLIER_CODES[3] = {380, 392, 404};
constexpr size_t CODE_WIDTH = 10;

// Where a code comes from, by the setting letter.
bool header_from_supplier(char letter) { return letter == 'S' || letter == 'H' || letter == 'B'; }
// Taken together: 'S' goes supplier to header to line, 'H' fills the header only, 'I' the line
// from the header, 'B' both from the supplier, 'D' the line from the supplier, and 'N' nothing.
bool line_from_header(char letter) { return letter == 'S' || letter == 'I'; }
bool line_from_supplier(char letter) { return letter == 'B' || letter == 'D'; }

// Always copies 10 bytes and adds the NUL, so the target needs 11.
void copy_code(char* to, const char* from) {
    std::memcpy(to, from, CODE_WIDTH);
    to[CODE_WIDTH] = '\0';
}

// The first character of each of the project row's elements 1-9 and the
// width of its field (its NUL included).
struct element_place {
    int offset;
    int width;
};
constexpr element_place ELEMENTS[9] = {{21, 11}, {0, 21}, {32, 11}, {43, 11}, {54, 17},
                                       {71, 11}, {82, 21}, {103, 21}, {124, 21}};

// The setting letters, read once of the company open: the company's, so a
// company opened anew reads its own keys, as a program starts.
struct kept_letters {
    // NUL means not read yet.
    char letter[3] = {};
};

// A static inside the function exists as soon as anyone asks for it, whatever the order of
// start-up.
kept_letters& kept() {
    static kept_letters k;
    return k;
}

// The comma expression is there for its side effect: initialising the constant registers the
// callback.
[[maybe_unused]] const bool letters_forgotten_on_open =
    (db_on_company_open("purchase transaction code settings", [] { kept() = kept_letters{}; }), true);

}  // namespace

char potranco_letter(int n) {
    if (n < 1 || n > 3) return 'S';
    char& letter = kept().letter[n - 1];
    if (letter == '\0') {
        static const char* const keys[3] = {"POTRANCOA", "POTRANCOB", "POTRANCOC"};
        const char* value = syskey_get(keys[n - 1], "00");
        const char first = value && *value ? value[0] : 'S';
        // An unknown letter is kept as 'S', so the key isn't read again.
        letter = std::strchr("SHDNIB", first) ? first : 'S';
    }
    return letter;
}

// With a line only the line is written, so the header's codes must be filled before its lines. The
// header is needed in both cases. Without a supplier, codes that would come from it stay as they
// are.
void potranco_code(pohead_row* header, podet_row* line, const void* supplier) {
    const char* s = static_cast<const char*>(supplier);
    char* head_codes[3] = {header->tran_code_1, header->tran_code_2, header->tran_code_3};
    for (int n = 1; n <= 3; ++n) {
        const char letter = potranco_letter(n);
        const char* from_supplier = s ? s + SUPPLIER_CODES[n - 1] : nullptr;
        if (line) {
            char* line_codes[3] = {line->tran_code_1, line->tran_code_2, line->tran_code_3};
            if (line_from_header(letter)) copy_code(line_codes[n - 1], head_codes[n - 1]);
            else if (line_from_supplier(letter) && from_supplier) copy_code(line_codes[n - 1], from_supplier);
        } else if (header_from_supplier(letter) && from_supplier) {
            copy_code(head_codes[n - 1], from_supplier);
        }
    }
}

void char_fields_join(const void* row, char* output) {
    const char* r = static_cast<const char*>(row);
    // Nine single characters at offsets 46, 48 and so on to 62; output needs 10 bytes.
    for (int i = 0; i < 9; ++i) output[i] = r[46 + 2 * i];
    output[9] = '\0';
}

int pr_element_append(int element, const void* row, char* output, int size) {
    if (element < 1 || element > 9) return 0;
    const element_place& place = ELEMENTS[element - 1];
    const char* text = static_cast<const char*>(row) + place.offset;
    const size_t length = strnlen(text, static_cast<size_t>(place.width - 1));
    const size_t used = strnlen(output, static_cast<size_t>(size));
    // The NUL is counted: with 10 characters used and 11 to add, size must be at least 22.
    // Otherwise output stays as it was.
    if (size <= 0 || used + length + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(output + used, text, length);
    output[used + length] = '\0';
    return -1;
}

void pr_warn_route(int result, const char* level, int to_log, int as_popup) {
    // Set first so that the route is in place for the warning; it is not put back here.
    msg_set_route(to_log, as_popup);
    pr_warn_level(result, level);
}
