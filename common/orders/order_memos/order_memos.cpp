#include "common/orders/order_memos/order_memos.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

constexpr int MEMO_SLOT = 2;          // updates, opened on first use
constexpr int MEMO_LINE_KEY = 2;      // the order line key at 48
constexpr int LINE_KEY_LENGTH = 14;   // order number (10) and line number (4)
constexpr int MEMO_EXT_KEY_LENGTH = 35;  // layer key and memo number
constexpr int QUEUE_KEY_LENGTH = 28;

// Reads the memo row of the line key (mode 'D' the first one, 'N' the one
// after the last read, lock for a change) and tells whether it is one of
// the line's: 1 a row of the line, 0 no more rows of the line (errcode
// ENDFILE or MISSING, or the row of another line), -1 a failed read.
int memo_read(char mode, const char* line_key, int lock, opmem_row& row, opmem_x& x) {
    char wanted[LINE_KEY_LENGTH + 1] = {};
    std::snprintf(wanted, sizeof wanted, "%-14.14s", line_key);
    // The read gives back the key it found in its key buffer.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, wanted, LINE_KEY_LENGTH);
    FXMarkColumns(OPMEM_FILE, -1);
    if (!FileReadx(OPMEM_FILE, MEMO_SLOT, -1, mode, MEMO_LINE_KEY, key, lock, &row, &x, 0, sizeof row, sizeof x))
        return errcode == MISSING || errcode == ENDFILE ? 0 : -1;
    if (std::strncmp(row.document_number, wanted, LINE_KEY_LENGTH) != 0) {
        FileUnlock(OPMEM_FILE, MEMO_SLOT);
        errcode = ENDFILE;
        return 0;
    }
    return 1;
}

// Erases the memo row just read with lock, and its extension row.
bool memo_erase(const opmem_row& row) {
    char key[MEMO_EXT_KEY_LENGTH + 1] = {};
    std::memcpy(key, row.layer_key, MEMO_EXT_KEY_LENGTH);
    FXMarkColumns(OPMEM_FILE, -1);
    return FileErasex(OPMEM_FILE, MEMO_SLOT, -1, key, 1) && errcode >= 0;
}

}  // namespace

int oi_memo_delete(const char* line_key) {
    opmem_row row{};
    opmem_x x{};
    for (;;) {
        const int found = memo_read('D', line_key, 1, row, x);
        if (found < 0) return 0;
        if (found == 0) break;
        if (!memo_erase(row)) return 0;
    }
    errcode = 0;
    return 1;
}

int oi_memo_consume(const char* line_key, double qty) {
    opmem_row row{};
    opmem_x x{};
    int found = memo_read('D', line_key, 1, row, x);
    while (found > 0 && qty > 0) {
        if (qty >= row.quantity) {
            qty -= row.quantity;
            if (!memo_erase(row)) return 0;
            // The row is gone: the line's next row is its first one now.
            found = memo_read('D', line_key, 1, row, x);
            continue;
        }
        row.quantity -= qty;
        qty = 0;
        FXMarkColumns(OPMEM_FILE, -1);
        if (!FileRewritex(OPMEM_FILE, MEMO_SLOT, -1, &row, &x, nullptr, sizeof row, sizeof x) || errcode < 0)
            return 0;
    }
    if (found < 0) return 0;
    FileUnlock(OPMEM_FILE, MEMO_SLOT);
    errcode = 0;
    return 1;
}

int oi_line_queue_record(const char* order_number, const char* line_text, stque_row& out) {
    errcode_kept kept;
    std::memset(&out, 0, sizeof out);
    char key[LINE_KEY_LENGTH + 1] = {};
    const char* number = line_text && std::strlen(line_text) > 10 ? line_text + 10 : "";
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", order_number ? order_number : "", number);

    char layer[QUEUE_KEY_LENGTH + 1] = {};
    opmem_row row{};
    opmem_x x{};
    for (int found = memo_read('D', key, 0, row, x); found > 0; found = memo_read('N', key, 0, row, x)) {
        char this_layer[QUEUE_KEY_LENGTH + 1] = {};
        std::memcpy(this_layer, row.layer_key, QUEUE_KEY_LENGTH);
        if (std::strspn(this_layer, " ") == QUEUE_KEY_LENGTH || this_layer[0] == 0) continue;
        if (layer[0] == 0) {
            std::memcpy(layer, this_layer, sizeof layer);
        } else if (std::memcmp(layer, this_layer, QUEUE_KEY_LENGTH) != 0) {
            return 0;  // the goods came from more than one layer
        }
    }
    if (layer[0] == 0) return 0;

    const std::string path = st_table_path("stque.m");
    dbi_handle queue;
    AOpen(path.c_str(), nullptr, 0, queue.out(), 0, 0);
    const int handle = queue.get();
    if (handle < 0) return 0;
    stque_row found{};
    const bool read = ARead(handle, DBI_EQUAL, layer, 1, 0, &found, sizeof found) >= 0;
    if (!read) return 0;
    out = found;
    return -1;
}
