#include "records/tables/table_wrappers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"

namespace {

int truth() { return errcode >= 0 ? 1 : 0; }

}  // namespace

int tw_handle(int file, int request, int slot) { return request == 3 ? FileOpen(file, slot) : -1; }

int tw_unlock(int file, int slot) {
    const int handle = FileOpen(file, slot);
    if (handle < 0) {
        errcode = handle;
        return 0;
    }
    errcode = dbi_unlock(handle, 0);
    return truth();
}

int tw_code_read(const char* type, void* record, const char* code) {
    const int ok = narr_code_check(type, code, 0, 0);
    if (ok == 0) {
        errcode = MISSING;
        return 0;
    }
    const char* description = narr_code_desc(type, code);
    const size_t n = strnlen(description, 60);
    char* out = static_cast<char*>(record) + 11;
    std::memcpy(out, description, n);
    out[n] = '\0';
    return ok;
}

int tw_switched_erase(int file, int ext_file, int on, int slot) {
    if (!on) return FileErase(file, slot);
    // The extension rows are keyed by the base row's key, which the erase
    // finds in the slot's current row; copied, as FXExtKey's buffer is
    // shared.
    const int handle = FileOpen(file, slot);
    std::string key;
    bool have_key = false;
    if (handle >= 0) {
        if (const char* row = HandleCurrentRow(handle, nullptr)) {
            if (const fx_definition* context = Fxi(file)) {
                key = FXExtKey(context, row);
                have_key = true;
            }
        }
    }
    FXMarkColumns(file, ext_file);
    return FileErasex(file, slot, -1, have_key ? key.c_str() : nullptr, -1);
}

int tw_switched_read(int file, int ext_file, int on, void* record, int lock, int slot, char mode, int keyno,
                     char* key, void* x) {
    if (!on) return FileRead(file, slot, mode, keyno, key, lock, record, 0);
    FXMarkColumns(file, ext_file);
    return FileReadx(file, slot, -1, mode, keyno, key, lock, record, x, 0, 0, 0);
}

int tw_switched_rewrite(int file, int ext_file, int on, const void* record, int slot, const void* x) {
    if (!on) return FileRewrite(file, slot, record);
    FXMarkColumns(file, ext_file);
    return FileRewritex(file, slot, -1, record, x, nullptr, 0, 0);
}

int tw_switched_write(int file, int ext_file, int on, const void* record, int slot, int flag, const void* x) {
    if (!on) return FileWrite(file, slot, record, flag);
    FXMarkColumns(file, ext_file);
    return FileWritex(file, slot, -1, record, x, flag, 0, 0);
}

namespace {

bool key_begins(const char* key, const char* prefix) { return std::strncmp(key, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// An equal read of the prefix (blank-padded to the key's length) finds a
// row whose key is the prefix and blanks, and otherwise leaves the handle
// where the prefix would stand, so that the next read gives the first row
// at or after it.
int tw_scan_first(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, char* key) {
    const char* p = prefix ? prefix : "";
    if (!*p) return read(record, 0, slot, 'F', keyno, key);
    std::snprintf(key, 128, "%s", p);
    if (read(record, 0, slot, 'D', keyno, key)) return 1;
    if (errcode != MISSING) return 0;
    return tw_scan_next(read, record, slot, keyno, p, key);
}

int tw_scan_next(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, char* key) {
    if (!read(record, 0, slot, 'N', keyno, key)) return 0;
    if (key_begins(key, prefix ? prefix : "")) return 1;
    errcode = ENDFILE;
    return 0;
}
