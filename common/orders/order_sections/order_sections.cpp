/*
 * Keeps the sections of an order: their keys, records, codes and status, and the lines that belong
 * to them. A section is stored under its base order, so sect_key turns a derived order into its
 * base before a lookup. Membership is held in the original-order link records, which are read by
 * line key, original key or section key, while the section record holds texts, dates and status.
 * The public functions that touch records first ask sections_off and then answer 0, an empty list
 * or a blank code; -1 means yes or done.
 */
#include "common/orders/order_sections/order_sections.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

// Rows are read and written as raw bytes of sizeof row, so a change of size or offset would
// misread the records on file.
static_assert(sizeof(opsect_row) == 302);
static_assert(offsetof(opsect_row, status) == 270 && offsetof(opsect_row, shipped_date) == 292);

namespace {

// True when the switch is off; errcode is left as it was before the
// question either way.
bool sections_off() {
    // sect_read and sect_write can answer from the errcode of an earlier call, which asking for
    // the switch must not disturb.
    const int before = errcode;
    const bool off = !using_da0277();
    errcode = before;
    return off;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

bool blank(std::string_view s) { return rtrim(s).empty() || s.find_first_not_of(' ') == std::string_view::npos; }

// Two quantities differ when either exceeds the other by more than the
// rounding noise of stored doubles.
bool qty_differs(double a, double b) { return a + 5e-11 - b > 1e-8 || b + 5e-11 - a > 1e-8; }

bool read_section(int handle, const std::string& key, opsect_row& row) {
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row) == 0;
}

bool read_line(const char* line_key, opdet_row& line) {
    opdet_x x{};
    const std::string key(field_text(line_key, OO_LINE_KEY));
    if (key.size() < OO_LINE_KEY) return false;
    return opdet_read(-1, key.substr(0, 10).c_str(), std::atoi(key.substr(10).c_str()), 0, line, x) != 0;
}

std::string code_of(const oporigx_row& r) {
    const std::string key(field_text(r.section_key));
    return key.size() > 10 ? key.substr(10) : "";
}

}  // namespace

// The key has 20 characters, blanks included: order ORD1/1 with code S1 gives ORD1 padded to ten
// and S1 padded to ten. A null code becomes ten blanks, the key of no section.
std::string sect_key(const char* order, const char* code) {
    char b[OO_KEY_BUFFER];
    std::snprintf(b, sizeof b, "%-10.10s%-10.10s", oo_base_of(order).c_str(), code ? code : "");
    return b;
}

int sect_read(int op, int keyno, int handle, char* key, opsect_row* record) {
    if (sections_off()) return 0;
    // Ops 4 and 5 are writes and are not carried out here; the answer then tells whether the last
    // errcode was 0. sect_write does the reverse for the other ops.
    if (op == 4 || op == 5) return errcode == 0 ? -1 : 0;
    return oo_io(op, keyno, handle, key, record, sizeof *record);
}

int sect_write(int op, int handle, opsect_row* record) {
    if (sections_off()) return 0;
    if (op != 4 && op != 5) return errcode == 0 ? -1 : 0;
    return oo_io(op, 0, handle, nullptr, record, sizeof *record);
}

int sect_delete(int handle, opsect_row* record) {
    if (sections_off()) return 0;
    char k[OO_KEY_BUFFER] = {};
    // The key is copied out first because the read overwrites record. The row is read with lock
    // before the erase, and errcode covers both steps, so a missing section also gives 0.
    std::memcpy(k, record, OO_SECTION_KEY);
    if (ARead(handle, DBI_EQUAL, k, 1, 1, record, sizeof *record) == 0) AErase(handle);
    return errcode == 0 ? -1 : 0;
}

int sect_exists(int handle, const char* code, const char* order) {
    if (sections_off()) return 0;
    // A blank code stands for no section and is accepted without a lookup.
    if (blank(code ? code : "")) return -1;
    opsect_row row{};
    return read_section(handle, sect_key(order, code), row) ? -1 : 0;
}

int sect_read_fields(int handle, const char* key, char* code, char* description, char* status, char* promise,
                     char* due, char* shipped) {
    if (sections_off()) return 0;
    opsect_row row{};
    if (!read_section(handle, std::string(field_text(key, OO_SECTION_KEY)), row)) return 0;
    // The limits are the sizes of the row's own fields, so the caller's buffers must be at least
    // that large. When the section is not found they are left unwritten.
    std::snprintf(code, SECT_CODE_SIZE, "%-10.10s", std::string(field_text(row.section_code)).c_str());
    std::snprintf(description, sizeof row.description1, "%s", std::string(field_text(row.description1)).c_str());
    std::snprintf(status, sizeof row.status, "%s", std::string(field_text(row.status)).c_str());
    std::snprintf(promise, sizeof row.promise_date, "%s", std::string(field_text(row.promise_date)).c_str());
    std::snprintf(due, sizeof row.due_date, "%s", std::string(field_text(row.due_date)).c_str());
    std::snprintf(shipped, sizeof row.shipped_date, "%s", std::string(field_text(row.shipped_date)).c_str());
    return -1;
}

std::vector<opsect_row> sect_rows(int handle, const char* order) {
    std::vector<opsect_row> rows;
    if (sections_off()) return rows;
    errcode_kept kept;
    const std::string base = oo_base_of(order);
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", base.c_str());
    opsect_row row{};
    // The key holds only the base order, so an equal read normally misses and the next read lands
    // on the first key after it. The loop ends at the first row of another order; the comparison
    // takes all ten characters, blanks included.
    int status = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    while (status >= 0 && std::string_view(row.base_order, 10) == base) {
        rows.push_back(row);
        status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    }
    return rows;
}

void sect_last_code(int handle, const char* order, char* code) {
    std::snprintf(code, SECT_CODE_SIZE, "%-10.10s", "");
    if (sections_off()) return;
    errcode_kept kept;
    const std::string base = oo_base_of(order);
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", base.c_str());
    opsect_row row{};
    int status = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    while (status >= 0 && std::string_view(row.base_order, 10) == base) {
        // Each row overwrites the code, so the last one in key order remains; with no section it
        // stays ten blanks.
        std::snprintf(code, SECT_CODE_SIZE, "%-10.10s", std::string(field_text(row.section_code)).c_str());
        status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    }
}

int sect_code_match(const char* picture, const char* markers, const char* code) {
    const std::string_view p(picture ? picture : ""), c(code ? code : "");
    if (blank(p) && blank(c)) return 0;
    const char letter = markers && markers[0] ? markers[0] : '\0';
    const char digit = markers && markers[0] && markers[1] ? markers[1] : '\0';
    // Letter and digit places also accept a blank, and other places must be equal. With markers A9
    // and picture A99, B12 matches and BX2 does not. Only the shorter length is compared, so B1
    // matches as well.
    for (size_t i = 0; i < p.size() && i < c.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(c[i]);
        if (letter && p[i] == letter) {
            if (!std::isalpha(ch) && ch != ' ') return 0;
        } else if (digit && p[i] == digit) {
            if (!std::isdigit(ch) && ch != ' ') return 0;
        } else if (c[i] != p[i]) {
            return 0;
        }
    }
    return -1;
}

bool sect_code_step(char place, const char* markers, char& c) {
    const char letter = markers && markers[0] ? markers[0] : '\0';
    const char digit = markers && markers[0] && markers[1] ? markers[1] : '\0';
    // True means a carry into the place on the left. A blank becomes the character just before 'A'
    // or '0', so the increment turns it into the first letter or digit. Upper and lower case wrap
    // within their own range, and a fixed place passes the carry on unchanged.
    if (letter && place == letter) {
        if (c == ' ') c = '@';
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (++c > 'Z') {
                c = 'A';
                return true;
            }
            return false;
        }
        if (++c > 'z') {
            c = 'a';
            return true;
        }
        return false;
    }
    if (digit && place == digit) {
        if (c == ' ') c = '/';
        if (++c > '9') {
            c = '0';
            return true;
        }
        return false;
    }
    return true;
}

void sect_code_increment(const char* picture, const char* markers, char* code) {
    const size_t places = std::min<size_t>(std::strlen(picture ? picture : ""), SECT_CODE_SIZE - 1);
    // Code and picture are aligned from the left: a short code is padded.
    for (size_t i = std::strlen(code); i < places; ++i) code[i] = ' ';
    if (std::strlen(code) < places) code[places] = '\0';
    // Places are stepped from the right until one gives no carry. With picture A99 and markers A9,
    // A09 becomes A10 and A99 becomes B00; Z99 wraps round to A00.
    for (size_t i = places; i-- > 0;)
        if (!sect_code_step(picture[i], markers, code[i])) return;
}

int sect_next_code(int handle, const char* order, const char* picture, const char* markers, const char* first,
                   char* code) {
    sect_last_code(handle, order, code);
    // A blank last code means that the order has no section yet, or that sections are off, and the
    // first code is used as given.
    if (blank(code)) {
        std::snprintf(code, SECT_CODE_SIZE, "%-10.10s", first ? first : "");
        return -1;
    }
    sect_code_increment(picture, markers, code);
    opsect_row row{};
    // A wrapped code can meet an existing section. The user is told and 0 returned, with the code
    // already changed.
    if (!sections_off() && read_section(handle, sect_key(order, code), row)) {
        fpopmsg("os_section_exists", trimmed(code), trimmed(oo_base_of(order)));
        return 0;
    }
    return -1;
}

int sect_ensure(int handle, const char* section_key) {
    if (sections_off()) return 0;
    const std::string key(field_text(section_key, OO_SECTION_KEY));
    opsect_row row{};
    if (read_section(handle, key, row)) return -1;
    row = opsect_row{};
    std::memcpy(row.base_order, key.data(), std::min<size_t>(10, key.size()));
    field_set(row.section_code, key.size() > 10 ? key.substr(10) : "");
    field_set(row.description1, fmsg("os_back_order_sect"));
    // gettime runs before sysdate is used for both dates. The blank status keeps the new section
    // from passing oo_section_check without a look at its lines.
    gettime();
    field_set(row.promise_date, sysdate);
    field_set(row.due_date, sysdate);
    field_set(row.status, " ");
    return sect_write(4, handle, &row);
}

void sect_status_refresh(int oo_handle, int sect_handle, const char* section_key, int) {
    if (sections_off()) return;
    const std::string key(field_text(section_key, OO_SECTION_KEY));
    const auto rows = oo_rows_with_key(oo_handle, 3, key);
    if (rows.empty()) return;
    char status = 'A';
    for (const oporigx_row& r : rows) {
        opdet_row line{};
        if (!read_line(r.line_key, line)) {
            fpopmsg("oo_gone", trimmed(field_text(r.line_key)));
            break;
        }
        // The last line in state 'B' or 'D' decides: a 'B' followed by a 'D' gives 'D'. Without
        // such a line the status is 'A'.
        if (line.line_state[0] == 'B' || line.line_state[0] == 'D') status = line.line_state[0];
    }
    opsect_row row{};
    if (!read_section(sect_handle, key, row)) return;
    row.status[0] = status;
    row.status[1] = '\0';
    sect_write(5, sect_handle, &row);
}

int oo_section_check(int oo_handle, const char* section_key) {
    if (sections_off()) return 0;
    const int sh = FileOpen(OPSECT_FILE, 2);
    const std::string key(field_text(section_key, OO_SECTION_KEY));
    opsect_row row{};
    const bool found = read_section(sh, key, row);
    // A stored 'A' is believed without reading the lines, so it holds until something rewrites the
    // section's status.
    if (found && row.status[0] == 'A') return -1;
    const auto rows = oo_rows_with_key(oo_handle, 3, key);
    if (rows.empty()) {
        fpopmsg("os_gone", trimmed(key));
        return 0;
    }
    for (const oporigx_row& r : rows) {
        opdet_row line{};
        if (!read_line(r.line_key, line)) {
            fpopmsg("oo_gone", trimmed(field_text(r.line_key)));
            break;
        }
        // One line short of its allocation is enough for 0, as with 5 ordered and 4 allocated.
        // Lines of type 'C' are not compared.
        if (line.line_type[0] != 'C' &&
            qty_differs(static_cast<double>(line.ordered_qty), static_cast<double>(line.allocated_qty)))
            return 0;
    }
    // The row is read again just before its rewrite. A section without a record can still pass,
    // but its status is then stored nowhere.
    if (found && read_section(sh, key, row)) {
        row.status[0] = 'A';
        row.status[1] = '\0';
        sect_write(5, sh, &row);
    }
    return -1;
}

int sect_remove(int sect_handle, int oo_handle, const char* code, const char*, const opdet_row& line) {
    if (sections_off()) return 0;
    const std::string line_key(field_text(line.line_key, OO_LINE_KEY));
    const auto own = oo_rows_with_key(oo_handle, 1, line_key);
    if (own.empty()) aborterr(fmsg("oo_gone", trimmed(line_key)));
    // The base order comes from the link's original key, because line may belong to a derived
    // order.
    const std::string base(field_text(own[0].original_key).substr(0, 10));
    const std::string key = sect_key(base.c_str(), code);
    dbi_transaction tx;
    opsect_row row{};
    // A section record that is already missing does not stop the removal; one that is there but
    // cannot be deleted does.
    if (read_section(sect_handle, key, row) && !sect_delete(sect_handle, &row)) return 0;
    for (const oporigx_row& r : oo_rows_with_key(oo_handle, 3, key)) {
        opdet_row moved{};
        std::memcpy(moved.line_key, r.line_key, OO_LINE_KEY);
        // Each link is rewritten with a blank code. moved carries nothing but the line key, and a
        // failure leaves the transaction uncommitted, so the section record returns too.
        if (!oo_link_write(5, oo_handle, moved, base.c_str(), r.line_key, sect_handle, "", 0)) return 0;
    }
    return tx.commit() >= 0 ? -1 : 0;
}

int sect_key_of_line(int oo_handle, const char* line_key, char* section_key) {
    if (sections_off()) return 0;
    const auto rows = oo_rows_with_key(oo_handle, 1, std::string(field_text(line_key, OO_LINE_KEY)));
    if (rows.empty()) return 0;
    // The key is written even when its code is blank and 0 is returned; only a line without a link
    // record leaves the buffer alone.
    std::snprintf(section_key, OO_SECTION_KEY + 1, "%-20.20s", std::string(field_text(rows[0].section_key)).c_str());
    return blank(code_of(rows[0])) ? 0 : -1;
}

int sect_of_original_line(int oo_handle, const char* original_key, char* section_key) {
    if (sections_off()) return 0;
    const auto rows = oo_rows_with_key(oo_handle, 2, std::string(field_text(original_key, OO_LINE_KEY)));
    if (rows.empty()) return 0;
    std::snprintf(section_key, OO_SECTION_KEY + 1, "%-20.20s", std::string(field_text(rows[0].section_key)).c_str());
    return blank(code_of(rows[0])) ? 0 : -1;
}

int oo_section_differs(char* code, int oo_handle, const char* line_key, int copy) {
    if (sections_off()) return 0;
    const auto rows = oo_rows_with_key(oo_handle, 1, std::string(field_text(line_key, OO_LINE_KEY)));
    if (rows.empty()) return 0;
    const std::string recorded = code_of(rows[0]);
    if (trimmed(recorded) == trimmed(code)) return 0;
    // With copy set, the caller's code is replaced by the recorded one, and -1 still reports that
    // they differed.
    if (copy) std::snprintf(code, SECT_CODE_SIZE, "%-10.10s", recorded.c_str());
    return -1;
}

int sect_original_order(int oo_handle, const char* code, const char* order, char* line_key) {
    if (sections_off()) return 0;
    const auto rows = oo_rows_with_key(oo_handle, 3, sect_key(order, code));
    if (rows.empty()) return 0;
    // Only the section's first link is looked at. If its order is not a derived one, the answer is
    // 0 and line_key stays untouched.
    const std::string number(field_text(rows[0].line_key).substr(0, 10));
    if (!oo_is_derived_order(oo_handle, number.c_str())) return 0;
    std::snprintf(line_key, OO_LINE_KEY + 1, "%s", std::string(field_text(rows[0].line_key)).c_str());
    return -1;
}

int sect_count_for_line(int oo_handle, int sect_handle, const char* line_key) {
    if (sections_off()) return 0;
    const auto rows = oo_rows_with_key(oo_handle, 1, std::string(field_text(line_key, OO_LINE_KEY)));
    if (rows.empty()) return 0;
    errcode_kept kept;
    // Taking the base from the original key lets a derived line count the sections of its base
    // order.
    const std::string base(field_text(rows[0].original_key).substr(0, 10));
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", base.c_str());
    opsect_row row{};
    int count = 0;
    int status = ARead(sect_handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(sect_handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    while (status >= 0 && std::string_view(row.base_order, 10) == base) {
        ++count;
        status = ARead(sect_handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    }
    return count;
}
