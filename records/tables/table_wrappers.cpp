#include "records/tables/table_wrappers.h"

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
