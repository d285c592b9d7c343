// The three transaction codes of order headers and lines: where each takes
// its default from and at which level it is asked and validated.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_values/order_values.h"
#include "common/screens/transaction_codes/transaction_codes.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// Handles the three transaction codes by position, with one index selecting the narrative type,
// the form field and the row member alike. A mode string built once from the system keys drives
// the rest: it decides where a default comes from and at which level a code is asked and
// validated. Header codes must be filled before line codes, because several modes copy them down
// to the line. Code 1 can be moved from the narrative codes to a separate table by a switch that
// the caller passes in.
const char* const narrative_types[3] = {"011", "012", "013"};
const char* const form_fields[3] = {"tran_code1", "tran_code2", "tran_code3"};

// Returns a pointer into the row itself, so callers change the row through it. An index other than
// 0 or 1 gives the third code.
char* header_code(ophead_row& h, int i) { return i == 0 ? h.tran_code1 : i == 1 ? h.tran_code2 : h.tran_code3; }
char* line_code(opdet_row& l, int i) { return i == 0 ? l.tran_code1 : i == 1 ? l.tran_code2 : l.tran_code3; }
const char* customer_code(const slcust_row& c, int i) {
    return i == 0 ? c.tran_code1 : i == 1 ? c.tran_code2 : c.tran_code3;
}

// The code of the line when one is given, else of the header (11 bytes).
char* code_of(ophead_row* h, opdet_row* l, int i) { return l ? line_code(*l, i) : header_code(*h, i); }

// The initial value the form gives the code's field.
std::string form_default(const char* form, int i) {
    if (form && *form) openform(form);
    char value[32] = {};
    getinitval(form_fields[i], value);
    return value;
}

std::string code_text(const char* code) { return std::string(rtrim(field_text(code, 11))); }

// Code 1 is kept in the transaction-code table when its mode is 'M' and
// the table switch is on.
bool in_table(int i, const char* modes, int table_switch) { return i == 0 && modes[0] == 'M' && table_switch; }

const char* table_directory() { return "op"; }

}  // namespace

// Writes five bytes including the final zero. Values of "", NONE and b, for example, give MNCY.
void oi_tran_code_keys(char* modes) {
    static const char* const keys[3] = {"OPTRANCOA", "OPTRANCOB", "OPTRANCOC"};
    for (int i = 0; i < 3; ++i) {
        const std::string_view v = trim(syskey_exists(keys[i]) ? syskey_value(keys[i]) : "");
        char m = v.empty() ? 'M' : v[0];
        if (m != 'M' && !std::strchr("CHDNIB", m)) m = 'C';
        modes[i] = m;
    }
    modes[3] = (modes[0] == 'M' && modes[1] == 'M' && modes[2] == 'M') ? 'N' : 'Y';
    modes[4] = '\0';
}

int oi_tran_code_applies(int line_level, char mode) {
    if (mode == 'B' || mode == 'C' || mode == 'M') return -1;
    if (mode == 'D') return line_level ? -1 : 0;
    if (mode == 'H') return line_level ? 0 : -1;
    return 0;
}

void oi_default_tran_codes(ophead_row& header, opdet_row* line, const slcust_row& customer, const char* form,
                           const char* modes) {
    for (int i = 0; i < 3; ++i) {
        const char m = modes[i];
        if (!line) {
            char* code = header_code(header, i);
            // A code that is asked on the header starts from the customer's; one that is not takes
            // the initial value of the form.
            if (oi_tran_code_applies(0, m))
                field_set(code, 11, rtrim(field_text(customer_code(customer, i), 12)));
            else
                field_set(code, 11, form_default(form, i));
            continue;
        }
        char* code = line_code(*line, i);
        char text[12];
        switch (m) {
        // In mode D the header is not asked, so its code is no customer default; the line goes to
        // the customer directly.
        case 'B':
        case 'D':
            field_set(code, 11, rtrim(field_text(customer_code(customer, i), 12)));
            break;
        case 'C':
        case 'I':
        case 'M':
            field_set(code, 11, rtrim(field_text(header_code(header, i), 11)));
            break;
        case 'H':
        case 'N':
            // Pads or cuts the default to exactly ten characters, which fit the buffer with their
            // final zero.
            std::snprintf(text, sizeof text, "%-10.10s", form_default(form, i).c_str());
            field_set(code, 11, text);
            break;
        default:
            break;
        }
    }
}

// Returns -1 once a code has been chosen and stored, or 0 with the row unchanged when the list is
// left or the code is not asked at this level.
int oi_tran_code_prompt(ophead_row* header, opdet_row* line, int field1, int field2, int current, int table_switch,
                        const char* modes) {
    const int i = current == field1 ? 0 : current == field2 ? 1 : 2;
    char* code = code_of(header, line, i);
    // Tested before the general rule, because code 1 in the table has a list of its own.
    if (in_table(i, modes, table_switch)) {
        char chosen[11] = {};
        field_set(chosen, code_text(code));
        if (tranco_browse(table_directory(), chosen, fmsg("tran_code1").c_str()) != -1) return 0;
        field_set(code, 11, rtrim(chosen));
        return -1;
    }
    if (!oi_tran_code_applies(line != nullptr, modes[i])) return 0;
    char chosen[11] = {};
    // The browse fills in a description, which is not used here.
    char description[61] = {};
    field_set(chosen, code_text(code));
    if (!narr_code_browse(narrative_types[i], chosen, description)) return 0;
    field_set(code, 11, rtrim(chosen));
    return -1;
}

// Checks the codes in order and stops at the first bad one, putting its field number in failing so
// that the caller can return to it. When all pass, failing is left untouched.
int oi_check_tran_code(const ophead_row* header, const opdet_row* line, const int fields[3], int* failing,
                       int table_switch, const char* modes) {
    for (int i = 0; i < 3; ++i) {
        // The accessors take writable rows, hence the casts; the codes are just copied into a
        // string here.
        const std::string code = line ? code_text(line_code(const_cast<opdet_row&>(*line), i))
                                      : code_text(header_code(const_cast<ophead_row&>(*header), i));
        bool ok = true;
        if (in_table(i, modes, table_switch)) {
            ok = tranco_check(table_directory(), code.c_str()) == -1;
            if (!ok) fpopmsg("tranco1_invalid", code);
        } else if (oi_tran_code_applies(line != nullptr, modes[i])) {
            ok = narr_code_check(narrative_types[i], code.c_str(), 1, 1) != 0;
        }
        if (!ok) {
            *failing = fields[i];
            return 0;
        }
    }
    return -1;
}
