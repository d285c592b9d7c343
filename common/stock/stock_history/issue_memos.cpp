// The issue memos of queue layers and the order line key kept across a
// return.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_history/history_reports.h"
#include "common/stock/stock_history/stock_history.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock_history.h"

namespace {

constexpr int STOCK_MEMO_FILE = 63;   // stmem.m
constexpr int SALES_MEMO_FILE = 46;   // opmem.m
constexpr int WORKS_MEMO_FILE = 512;  // bmmem.m
constexpr int OU_MOVEMENT_FILE = 955; // ouppm.m
constexpr int SERIAL_FILE = 104;      // opserial.m
constexpr int SERIAL_SLOT = 2;
constexpr int SERIAL_ROW = 42;
// The serial number takes the rest of the row, 42 - 21 = 21 bytes.
constexpr int SERIAL_AT = 21;
constexpr int LAYER_KEY = 28;
constexpr int FIRST_MEMO = 999999;

// One stmem_row and one stmem_x serve all three memo tables, so the extension structs must agree
// in size; a change to one of them stops the build here.
static_assert(sizeof(stmem_row) == 204 && sizeof(stmem_x) == sizeof(opmem_x) && sizeof(stmem_x) == sizeof(bmmem_x));

// The memo table of the mode last used; another mode closes it and opens
// its own.
struct memo_table {
    // Expects the lowered mode, since it is compared as text. file goes with handle because the
    // extension calls need the catalogue number of the table that is open.
    std::string mode;
    int file = 0;
    int handle = -1;
};

memo_table& memo() {
    static memo_table m;
    return m;
}

std::string text(const char* s) { return s ? s : ""; }

std::string lower(const char* mode) {
    std::string m = text(mode);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return m;
}

// The handle of the memo table of mode, or a negative status.
int memo_open(const std::string& mode) {
    memo_table& m = memo();
    if (m.handle >= 0 && m.mode == mode) return m.handle;
    // The memo table stays open across calls until another mode is asked.
    if (m.handle >= 0) dbi_close(m.handle, 0);
    // Cleared before the open so that a failed one is not taken for an open table and the next
    // call tries again.
    m.handle = -1;
    m.mode = mode;
    // Modes other than "bm" and "op", an empty one included, go to the stock memo table.
    const char* dirkey = mode == "bm" ? "BMFILESDD" : mode == "op" ? "OPFILESDD" : "STFILESDD";
    const char* name = mode == "bm" ? "bmmem.m" : mode == "op" ? "opmem.m" : "stmem.m";
    m.file = mode == "bm" ? WORKS_MEMO_FILE : mode == "op" ? SALES_MEMO_FILE : STOCK_MEMO_FILE;
    char path[512];
    buildpath(path, dirkey, name);
    AOpen(path, nullptr, 1, &m.handle, 1, 1);
    return m.handle;
}

// The next memo number of the layer: 999999 for its first memo, else the
// last five digits of its lowest number less one (-1 when used up).
int next_memo_number(int handle, const char* layer_key) {
    char key[40];
    std::snprintf(key, sizeof key, "%-28.28s", layer_key);
    // Only sets the position: the key has the layer but no memo number, so the status is ignored
    // and the following DBI_NEXT brings the layer's lowest memo.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stmem_row lowest{};
    if (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, &lowest, sizeof lowest) < 0) return FIRST_MEMO;
    // The row found belongs to another layer, so this one has no memo yet.
    if (std::memcmp(lowest.layer_key, key, LAYER_KEY) != 0) return FIRST_MEMO;
    // The first digit is skipped: "999999" gives 99999 - 1 = 99998, written as "099998", and then
    // 099997 and so on. Each new number sorts before the older ones, so the newest memo is found
    // first. After "000000" the result is -1.
    return std::atoi(std::string(field_text(lowest.memo_number + 1, 5)).c_str()) - 1;
}

// Fills all but the memo number, which fifo_memo_write sets anew for each attempt. Null texts
// become blanks, and the snprintf fields are cut or padded to a fixed width.
void fill(stmem_row& row, const char* layer_key, double quantity, const fifo_memo_texts& t) {
    char key[LAYER_KEY + 1];
    std::snprintf(key, sizeof key, "%-28.28s", layer_key);
    // Copies exactly 28 bytes without a NUL, matching the memcmp in next_memo_number.
    std::memcpy(row.layer_key, key, LAYER_KEY);
    std::snprintf(row.account, sizeof row.account, "%-10.10s", text(t.account).c_str());
    std::snprintf(row.document_number, sizeof row.document_number, "%-14.14s", text(t.document).c_str());
    std::snprintf(row.second_reference, sizeof row.second_reference, "%-10.10s", text(t.second_reference).c_str());
    field_set(row.lot_number, text(t.lot));
    std::snprintf(row.movement_date, sizeof row.movement_date, "%-8.8s", text(t.date).c_str());
    std::snprintf(row.batch_narrative, sizeof row.batch_narrative, "%-8.8s", text(t.batch_narrative).c_str());
    field_set(row.serial_number, text(t.serial));
    std::snprintf(row.reserved_130, sizeof row.reserved_130, "%-3.3s", "");
    row.quantity = quantity;
    std::snprintf(row.reserved_142, sizeof row.reserved_142, "%-48.48s", "");
    field_fill(row.full_reference, sizeof row.full_reference, text(t.full_reference).c_str());
}

}  // namespace

int fifo_memo_write(const char* mode, const char* layer_key, double quantity, const fifo_memo_texts& texts) {
    app_context_scope app("st", "st_history", 10);
    const std::string layer(field_text(layer_key ? layer_key : "", LAYER_KEY));
    if (quantity <= 0) {
        history_message("bad_memo_qty", "");
        return -1;
    }
    const std::string m = lower(mode);
    const int handle = memo_open(m);
    if (handle < 0) return -1;
    // Read after memo_open, which may just have switched to another table.
    const int file = memo().file;

    stmem_row row{};
    stmem_x x{};
    fill(row, layer.c_str(), quantity, texts);
    if (using_da0526()) field_set(x.txntime, text(texts.time));
    const bool shared = using_da0651() != 0;
    // The number is worked out again in each round, because another process may have added a memo
    // to the layer since the last one.
    for (;;) {
        const int number = next_memo_number(handle, layer.c_str());
        if (number < 0) {
            history_message("no_more_queue", layer);
            return -1;
        }
        std::snprintf(row.memo_number, sizeof row.memo_number, "%06d", number % 1000000);  // 999999 at most
        FXMarkColumns(file, -1);
        writex(file, handle, &row, &x, 0, sizeof row, sizeof x);
        if (errcode >= 0) break;
        // Kept because showing a message may change errcode; it is put back before the return so
        // that the caller sees the cause.
        const int status = errcode;
        // A duplicate under shared locking is another process's memo of the
        // same layer: the next number is taken.
        if (shared && status == DUPLICATE) continue;
        // LOCKED is the store giving way to another writer: the caller
        // takes its transaction back and runs it again, nothing told.
        if (status == LOCKED) return -1;
        // Under shared locking other failures end the program; otherwise they are shown and
        // returned, a duplicate among them.
        if (shared) aborterr(fmsg("memo_write_error", layer, status));
        history_message("memo_write_failed", layer + " (status " + std::to_string(status) + ")");
        errcode = status;
        return -1;
    }
    // Reached only once the memo is stored, so the feed gets no row that failed.
    if (m == "op" && OuInstalled()) ou_feed_change(OU_MOVEMENT_FILE, reinterpret_cast<const char*>(&row), nullptr, 0);
    return 0;
}

// Turns up to units serial rows of an order line into memos of quantity 1 and removes each row it
// used. Returns how many were written, so 3 units with two serial rows give 2; it is 0 when
// serials are off or the table does not open, and -1 when a memo fails.
int fifo_serial_memos(const char* mode, const char* layer_key, const char* line_key, int units,
                      const fifo_memo_texts& texts) {
    if (!stock_po_serials_on()) return 0;
    const int handle = FileOpen(SERIAL_FILE, SERIAL_SLOT);
    if (handle < 0) return 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key ? line_key : "");
    int written = 0;
    char serial_row[SERIAL_ROW + 1] = {};
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The count is tested first so that no further row is read and locked once enough are written.
    // The loop ends at the first row whose 14-character line key differs.
    while (written < units && dbi_read(handle, DBI_NEXT, nullptr, 1, 1, serial_row, SERIAL_ROW) >= 0 &&
           std::memcmp(serial_row, key, 14) == 0) {
        char serial[SERIAL_ROW - SERIAL_AT + 1] = {};
        std::memcpy(serial, serial_row + SERIAL_AT, SERIAL_ROW - SERIAL_AT);
        fifo_memo_texts one = texts;
        // Points into this round's buffer, which is good only until the round ends.
        one.serial = serial;
        // Memos and erases of earlier rounds are not undone here; on -1 that is left to the
        // caller.
        if (fifo_memo_write(mode, layer_key, 1, one) < 0) {
            const int status = errcode;
            dbi_unlock(handle, 0);
            errcode = status;
            return -1;
        }
        // Erased only after its memo is stored, so a failed memo keeps its serial row. The memo
        // table has its own handle, which leaves the position in this one alone.
        dbi_erase(handle, 0);
        ++written;
    }
    return written;
}

// Keeps one text for the whole process: kind 2 stores it, kind 1 copies it out, and other kinds
// just return it. Storing null empties it.
const char* fifo_saved_key(int kind, char* text_io) {
    // Holds 63 characters and a NUL; longer text is cut. A buffer passed with kind 1 must have
    // room for all 64 bytes, and the returned pointer shows whatever is stored later.
    static char kept[64] = {};
    if (kind == 2) std::snprintf(kept, sizeof kept, "%s", text_io ? text_io : "");
    else if (kind == 1 && text_io) std::snprintf(text_io, sizeof kept, "%s", kept);
    return kept;
}
