// The display sequence of an order's lines: the rows of opdeth.m read in
// the order of their sequence key (key 2).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_insert/line_insert.h"
#include "sales/line_insert/line_sequence.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"

namespace {

constexpr int ANCHOR_CHARS = 14;
constexpr int ORDER_CHARS = 10;

// A row of the sequence that takes another sequence key.
struct sequence_move {
    std::string line_key;
    std::string sequence_key;
};

std::string sequence_of(const opdeth_row& row) {
    std::string s(field_text(row.line_key));
    s.resize(LINE_SEQUENCE_KEY_SIZE, ' ');
    return s;
}

// The four-digit number of a sequence key; 0 for an anchor (blank).
int sequence_number(const std::string& sequence) {
    const std::string digits = sequence.substr(ANCHOR_CHARS, 4);
    if (digits.find_first_not_of(' ') == std::string::npos) return 0;
    return std::atoi(digits.c_str());
}

std::string sequence_key(const std::string& anchor, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%-14.14s%04d", anchor.c_str(), number % 10000);
    return text;
}

// Reads the sequence row of a line key (key 1). The status of the read.
int read_own_row(int handle, const char* line_key, opdeth_row& row, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    return ARead(handle, DBI_EQUAL, key, 1, lock, &row, sizeof row);
}

// The rows that follow the row of sequence key from in the sequence and
// carry the same anchor, in sequence order.
std::vector<opdeth_row> rows_after(int handle, const std::string& from) {
    std::vector<opdeth_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from.c_str());
    opdeth_row row{};
    if (ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) < 0) return rows;
    const std::string anchor = from.substr(0, ANCHOR_CHARS);
    while (ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0) {
        if (sequence_of(row).compare(0, ANCHOR_CHARS, anchor) != 0) break;
        rows.push_back(row);
    }
    return rows;
}

// Gives the row of line_key the sequence key (writing the row when it is
// missing). 0 or the failing status.
int put_sequence(int handle, const std::string& line_key, const std::string& sequence) {
    opdeth_row row{};
    const int read = read_own_row(handle, line_key.c_str(), row, 1);
    if (read < 0 && read != MISSING) return read;
    field_set(row.line_key, sequence);
    if (read == MISSING) {
        row = opdeth_row{};
        field_set(row.link_key, line_key);
        field_set(row.line_key, sequence);
        return AWrite(handle, &row, sizeof row, 0) < 0 ? errcode : 0;
    }
    return ARewrite(handle, &row, sizeof row, 0) < 0 ? errcode : 0;
}

int apply_moves(int handle, const std::vector<sequence_move>& moves) {
    for (const sequence_move& m : moves) {
        const int status = put_sequence(handle, m.line_key, m.sequence_key);
        if (status < 0) return status;
    }
    return 0;
}

// Erases the order line of key with its extension rows; a line already
// gone is no fault. 0 or the failing status.
int erase_order_line(const std::string& line_key) {
    const std::string order = line_key.substr(0, ORDER_CHARS);
    const int number = std::atoi(line_key.substr(ORDER_CHARS, 4).c_str());
    if (opdet_erase(-1, order.c_str(), number)) return 0;
    return errcode == MISSING ? 0 : errcode;
}

// Places new_line_key after the row at (or before) line_key's row.
int shift_insert(int handle, const opdeth_row& own, const std::string& new_line_key, int from_here) {
    std::string before = sequence_of(own);
    if (!from_here) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", before.c_str());
        opdeth_row row{};
        if (ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) < 0) return 0;
        if (ARead(handle, DBI_PREVIOUS, key, 2, 0, &row, sizeof row) < 0) return 0;
        // The first line of an order has nothing of its order before it.
        if (sequence_of(row).compare(0, ORDER_CHARS, before, 0, ORDER_CHARS) != 0) return 0;
        before = sequence_of(row);
    }
    const std::string anchor = before.substr(0, ANCHOR_CHARS);
    const int number = sequence_number(before) + 1;
    std::vector<sequence_move> moves;
    int next = number + 1;
    for (const opdeth_row& row : rows_after(handle, before)) {
        const std::string key(field_text(row.link_key));
        if (key == new_line_key) continue;
        moves.push_back({key, sequence_key(anchor, next++)});
    }
    // Four digits number the lines after one anchor: no more fit.
    if (next - 1 > 9999) return 0;
    // The last row moves first, so that no two rows share a number on the way.
    std::vector<sequence_move> ordered(moves.rbegin(), moves.rend());
    ordered.push_back({new_line_key, sequence_key(anchor, number)});
    dbi_transaction transaction;
    if (transaction.status() < 0) return 1;
    const int status = apply_moves(handle, ordered);
    if (status < 0) {
        errcode = status;
        return 1;
    }
    return transaction.commit() < 0 ? 1 : -1;
}

// Takes the line and its row out of the sequence and closes the gap.
int shift_delete(int handle, const opdeth_row& own) {
    const std::string line_key(field_text(own.link_key));
    const std::string own_sequence = sequence_of(own);
    std::vector<sequence_move> moves;
    std::string previous = own_sequence;
    for (const opdeth_row& row : rows_after(handle, own_sequence)) {
        moves.push_back({std::string(field_text(row.link_key)), previous});
        previous = sequence_of(row);
    }
    dbi_transaction transaction;
    if (transaction.status() < 0) return 1;
    int status = erase_order_line(line_key);
    if (status == 0) {
        opdeth_row row{};
        status = read_own_row(handle, line_key.c_str(), row, 1);
        if (status >= 0) status = AErase(handle) < 0 ? errcode : 0;
    }
    if (status == 0) status = apply_moves(handle, moves);
    if (status < 0) {
        errcode = status;
        return 1;
    }
    return transaction.commit() < 0 ? 1 : -1;
}

}  // namespace

void opdet_anchor_sequence_key(const char* line_key, char* key_out) {
    std::snprintf(key_out, LINE_SEQUENCE_KEY_SIZE + 1, "%-14.14s%-4s", line_key ? line_key : "", "");
}

int opdet_sequence_neighbour(const char* line_key, int direction, char* key_out) {
    key_out[0] = '\0';
    const int handle = FileOpen(OPDETH_FILE, 2);
    if (handle < 0) return 0;
    opdeth_row own{};
    if (read_own_row(handle, line_key, own, 0) < 0) return 0;
    const std::string sequence = sequence_of(own);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", sequence.c_str());
    opdeth_row row{};
    if (ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) < 0) return 0;
    // Rows of one sequence key follow the order they were written in: go
    // to the line's own row among them first.
    while (std::strncmp(row.link_key, own.link_key, ANCHOR_CHARS) != 0)
        if (ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) < 0) return 0;
    if (ARead(handle, direction < 0 ? DBI_PREVIOUS : DBI_NEXT, key, 2, 0, &row, sizeof row) < 0) return 0;
    if (sequence_of(row).compare(0, ORDER_CHARS, sequence, 0, ORDER_CHARS) != 0) return 0;
    std::snprintf(key_out, ANCHOR_CHARS + 1, "%s", std::string(field_text(row.link_key)).c_str());
    return 1;
}

int opdet_sequence_row_exists(const char* line_key) {
    const int handle = FileOpen(OPDETH_FILE, 2);
    if (handle < 0) return 0;
    opdeth_row row{};
    return read_own_row(handle, line_key, row, 0) >= 0 ? 1 : 0;
}

int opdet_sequence_shift(const char* line_key, const char* new_line_key, int delete_switch, int from_here) {
    const int handle = FileOpen(OPDETH_FILE, 2);
    if (handle < 0) return 1;
    opdeth_row own{};
    const int read = read_own_row(handle, line_key ? line_key : "", own, 0);
    if (read == MISSING || read == ENDFILE) return 0;
    if (read < 0) return 1;
    if (delete_switch) return shift_delete(handle, own);
    char new_key[16] = {};
    std::snprintf(new_key, sizeof new_key, "%-14.14s", new_line_key ? new_line_key : "");
    return shift_insert(handle, own, new_key, from_here);
}
