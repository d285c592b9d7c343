#include "records/tables/journal_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/layout_calls.h"
#include "records/tables/table_wrappers.h"

namespace {

int truth() { return errcode >= 0 ? 1 : 0; }

void aread(int handle, int mode, char* key, int keyno, int lock, void* record) {
    layout_read(journal_layout, record,
                [&](void* row, int length) { ARead(handle, mode, key, keyno, lock, row, length); });
}

void readx(int handle, char mode, char* key, int keyno, int lock, void* record, void* x) {
    layout_read(journal_layout, record, [&](void* row, int length) {
        FXMarkColumns(NLJRN_FILE, -1);
        FileReadx(NLJRN_FILE, -1, handle, mode, keyno, key, lock, row, x, 0, length, NLJRN_X_SIZE);
    });
}

// table names the table in a refusal.
void awrite(int handle, const void* record, int flag, const char* table) {
    layout_write(journal_layout, table, record,
                 [&](const void* row, int length) { AWrite(handle, row, length, flag); });
}

void arewrite(int handle, const void* record, const char* table) {
    layout_write(journal_layout, table, record,
                 [&](const void* row, int length) { ARewrite(handle, row, length, 1); });
}

void writex(int handle, const void* record, const void* x, int flag) {
    layout_write(journal_layout, journal_layout.table, record, [&](const void* row, int length) {
        FXMarkColumns(NLJRN_FILE, -1);
        FileWritex(NLJRN_FILE, -1, handle, row, x, flag, length, NLJRN_X_SIZE);
    });
}

// A mode letter that names no read is shown, and nothing is read (the
// table not even opened): the caller's answer stays that of the call
// before.
bool valid_mode(char mode) {
    if (std::strchr("DFLNP", mode) && mode) return true;
    const int saved = errcode;
    poplist({fmsg("invalid_read_mode")});
    errcode = saved;
    return false;
}

// The slot read of either table, by mode letter.
int slot_read(int file, void* record, int lock, int slot, char mode, int keyno, char* key) {
    if (!valid_mode(mode)) return truth();
    const int handle = FileOpen(file, slot);
    switch (mode) {
        case 'D': nljrn_aread_key(handle, key, keyno, lock, record); break;
        case 'F': nljrn_aread_key_first(handle, key, keyno, lock, record); break;
        case 'L': nljrn_aread_key_last(handle, key, keyno, lock, record); break;
        case 'N': nljrn_aread_key_next(handle, key, keyno, lock, record); break;
        case 'P': nljrn_aread_key_prev(handle, key, keyno, lock, record); break;
        default: break;
    }
    return truth();
}

int slot_findkey(int file, char* key, int slot, char mode, int keyno) {
    std::vector<char> scratch(NLJRN_NATIVE_LENGTH);
    return slot_read(file, scratch.data(), 0, slot, mode, keyno, key);
}

void ref_pack(char* text, const nljrn_ref* ref) {
    if (ref->sequence == 0)
        std::snprintf(text, 15, "%*.*s", 10, 10, ref->journal);
    else
        std::snprintf(text, 15, "%*.*s/%0*d", 10, 10, ref->journal, 3, static_cast<int>(ref->sequence));
}

int ref_unpack(const char* text, nljrn_ref* ref) {
    const size_t n = strnlen(text, 14);
    const size_t j = n < 10 ? n : 10;
    std::memcpy(ref->journal, text, j);
    ref->journal[j] = '\0';
    char digits[4] = {};
    if (n > 11) std::memcpy(digits, text + 11, n - 11 < 3 ? n - 11 : 3);
    bool blank = true;
    for (const char* c = digits; *c; ++c)
        if (*c != ' ') blank = false;
    ref->sequence = blank ? 0 : static_cast<int32_t>(std::strtol(digits, nullptr, 10));
    return ref->sequence;
}

}  // namespace

// ---------------------------------------------------------------- by handle

void nljrn_aread(int handle, char* key, int lock, void* record) { aread(handle, 1, key, 1, lock, record); }
void nljrn_aread_next(int handle, char* key, int lock, void* record) { aread(handle, 2, key, 1, lock, record); }
void nljrn_aread_prev(int handle, char* key, int lock, void* record) { aread(handle, 3, key, 1, lock, record); }
void nljrn_aread_first(int handle, char* key, int lock, void* record) { aread(handle, 4, key, 1, lock, record); }
void nljrn_aread_last(int handle, char* key, int lock, void* record) { aread(handle, 5, key, 1, lock, record); }

void nljrn_aread_key(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 1, key, keyno, lock, record);
}
void nljrn_aread_key_next(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 2, key, keyno, lock, record);
}
void nljrn_aread_key_prev(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 3, key, keyno, lock, record);
}
void nljrn_aread_key_first(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 4, key, keyno, lock, record);
}
void nljrn_aread_key_last(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 5, key, keyno, lock, record);
}

void nljrn_readx(int handle, char* key, int lock, void* record, void* x) { readx(handle, 'D', key, 1, lock, record, x); }
void nljrn_readx_next(int handle, char* key, int lock, void* record, void* x) {
    readx(handle, 'N', key, 1, lock, record, x);
}
void nljrn_readx_prev(int handle, char* key, int lock, void* record, void* x) {
    readx(handle, 'P', key, 1, lock, record, x);
}
void nljrn_readx_key(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'D', key, keyno, lock, record, x);
}
void nljrn_readx_key_next(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'N', key, keyno, lock, record, x);
}
void nljrn_readx_key_prev(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'P', key, keyno, lock, record, x);
}
void nljrn_readx_key_first(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'F', key, keyno, lock, record, x);
}
void nljrn_readx_key_last(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'L', key, keyno, lock, record, x);
}

void nljrn_awrite(int handle, const void* record) { awrite(handle, record, 1, journal_layout.table); }
void nljrn_awrite0(int handle, const void* record) { awrite(handle, record, 0, journal_layout.table); }
void nljrn_writex1(int handle, const void* record, const void* x) { writex(handle, record, x, 1); }
void nljrn_writex(int handle, const void* record, const void* x) { writex(handle, record, x, 0); }

void nljrn_arewrite(int handle, const void* record) { arewrite(handle, record, journal_layout.table); }

void nljrn_rewritex(int handle, const void* record, const void* x) {
    layout_write(journal_layout, journal_layout.table, record, [&](const void* row, int length) {
        FXMarkColumns(NLJRN_FILE, -1);
        FileRewritex(NLJRN_FILE, -1, handle, row, x, nullptr, length, NLJRN_X_SIZE);
    });
}

// ---------------------------------------------------------------- by slot

int nljrn_handle(int request, int slot) { return tw_handle(NLJRN_FILE, request, slot); }
int nljaud_handle(int request, int slot) { return tw_handle(NLJAUD_FILE, request, slot); }
int nljrn_erase(int slot) { return FileErase(NLJRN_FILE, slot); }
int nljaud_erase(int slot) { return FileErase(NLJAUD_FILE, slot); }
int nljrn_erasex(int slot, const char* key) { return FileErasex(NLJRN_FILE, slot, -1, key, -1); }

int nljrn_read(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return slot_read(NLJRN_FILE, record, lock, slot, mode, keyno, key);
}
int nljaud_read(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return slot_read(NLJAUD_FILE, record, lock, slot, mode, keyno, key);
}

int nljrn_slot_readx(void* record, void* x, int lock, int slot, char mode, int keyno, char* key) {
    if (!valid_mode(mode)) return truth();
    const int handle = FileOpen(NLJRN_FILE, slot);
    switch (mode) {
        case 'D': nljrn_readx_key(handle, key, keyno, lock, record, x); break;
        case 'F': nljrn_readx_key_first(handle, key, keyno, lock, record, x); break;
        case 'L': nljrn_readx_key_last(handle, key, keyno, lock, record, x); break;
        case 'N': nljrn_readx_key_next(handle, key, keyno, lock, record, x); break;
        case 'P': nljrn_readx_key_prev(handle, key, keyno, lock, record, x); break;
        default: break;
    }
    return truth();
}

int nljrn_findkey(char* key, int slot, char mode, int keyno) { return slot_findkey(NLJRN_FILE, key, slot, mode, keyno); }
int nljaud_findkey(char* key, int slot, char mode, int keyno) {
    return slot_findkey(NLJAUD_FILE, key, slot, mode, keyno);
}

int nljrn_rewrite(const void* record, int slot) {
    arewrite(FileOpen(NLJRN_FILE, slot), record, FileName(NLJRN_FILE));
    return truth();
}
int nljaud_rewrite(const void* record, int slot) {
    arewrite(FileOpen(NLJAUD_FILE, slot), record, FileName(NLJAUD_FILE));
    return truth();
}
int nljrn_slot_rewritex(const void* record, const void* x, int slot) {
    nljrn_rewritex(FileOpen(NLJRN_FILE, slot), record, x);
    return truth();
}

int nljrn_write(const void* record, int slot) {
    awrite(FileOpen(NLJRN_FILE, slot), record, 1, FileName(NLJRN_FILE));
    return truth();
}
int nljaud_write(const void* record, int slot) {
    awrite(FileOpen(NLJAUD_FILE, slot), record, 1, FileName(NLJAUD_FILE));
    return truth();
}
int nljrn_slot_writex(const void* record, const void* x, int slot) {
    nljrn_writex1(FileOpen(NLJRN_FILE, slot), record, x);
    return truth();
}

int nljrn_unlock(int slot) { return tw_unlock(NLJRN_FILE, slot); }
int nljaud_unlock(int slot) { return tw_unlock(NLJAUD_FILE, slot); }

// ---------------------------------------------------------------- helpers

int nljrn_max_lines() { return Ansisql() ? 10 : 30; }
int nljrn_line_slots() { return Ansisql() ? 10 : 31; }
int nljrn_native_layout() { return Ansisql() ? 0 : 1; }

int nljrn_convert(int direction, void* sql, void* native) {
    if (direction == 0) {
        row_layout_to_native(journal_layout, sql, native);
        return 1;
    }
    return row_layout_to_sql(journal_layout, journal_layout.table, native, sql) ? 1 : 0;
}

int nljrn_key1_pack(char* key, const void* row) {
    const char* r = static_cast<const char*>(row);
    return std::snprintf(key, 15, "%*.*s%*.*s", 10, 10, r, 4, 4, r + 11);
}

void nljrn_ref_pack(char* text, const nljrn_ref* ref) { ref_pack(text, ref); }
void nljaud_ref_pack(char* text, const nljrn_ref* ref) { ref_pack(text, ref); }
int nljrn_ref_unpack(const char* text, nljrn_ref* ref) { return ref_unpack(text, ref); }
int nljaud_ref_unpack(const char* text, nljrn_ref* ref) { return ref_unpack(text, ref); }
