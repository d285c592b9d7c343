#include "common/postings/cash_book/purchase_cash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"
#include "tables/cash.h"

namespace {

char batch_kept[7] = "";
int lock_kept = 0;
int slot_kept = 0;
int item_handle = -1;
char item_path[256] = "";

bool read_mode_valid(char mode) { return mode == 'D' || mode == 'F' || mode == 'L' || mode == 'N' || mode == 'P'; }

}  // namespace

bool pl_item_read(void* buffer, int lock, int slot, char mode, int keyno, char* key) {
    if (!read_mode_valid(mode)) {
        poplist({fmsg("invalid_read_mode")});
        errcode = -1;
        return false;
    }
    layout_read(purchase_cash_layout, buffer,
                [&](void* row, int) { FileRead(PL_CASH_FILE, slot, mode, keyno, key, lock, row, 0); });
    return errcode >= 0;
}

bool pl_cash_write(const void* buffer, int slot) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, buffer,
                 [&](const void* row, int) { FileWrite(PL_CASH_FILE, slot, row, 0); });
    return errcode >= 0;
}

bool pl_cash_rewrite(const void* buffer, int slot) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, buffer,
                 [&](const void* row, int) { FileRewrite(PL_CASH_FILE, slot, row); });
    return errcode >= 0;
}

bool pl_cash_unlock(int slot) {
    const int handle = FileOpen(PL_CASH_FILE, slot);
    errcode = handle >= 0 ? dbi_unlock(handle, 0) : handle;
    return errcode >= 0;
}

int pl_cash_key_split(const char* key, std::string& batch, std::string& account, std::string& reference) {
    char k[32];
    std::snprintf(k, sizeof k, "%-28.28s", key ? key : "");
    batch.assign(k, 6);
    account.assign(k + 6, 8);
    reference.assign(k + 14, 10);
    return std::atoi(std::string(k + 25, 3).c_str());
}

int pl_batch_first(const char* key, int lock, int slot) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    std::snprintf(batch_kept, sizeof batch_kept, "%-6.6s", k);
    lock_kept = lock;
    slot_kept = slot;
    char row[PL_CASH_ROW];
    FileRead(PL_CASH_FILE, slot, 'D', 1, k, 0, row, 0);
    return -1;
}

int pl_batch_next(void* buffer) {
    char key[RECORD_KEY_MAX] = {};
    std::memcpy(key, buffer, 30);
    int read = 0;
    layout_read(purchase_cash_layout, buffer,
                [&](void* row, int) { read = FileRead(PL_CASH_FILE, slot_kept, 'N', 1, key, lock_kept, row, 0); });
    if (!read) return 0;
    return std::memcmp(buffer, batch_kept, 6) == 0 ? 1 : 0;
}

int pl_item_file(int operation, int mode) {
    switch (operation) {
        case 1:
            if (!item_path[0]) evalpath(item_path, syskey_plfilesdd(), "plitem.m");
            if (item_handle < 0) {
                AOpen(item_path, nullptr, mode, &item_handle, 1, 0);
                if (errcode < 0) item_handle = -1;
            }
            break;
        case 2:
            // The item table stays open across calls until asked to close.
            if (item_handle >= 0) dbi_close(item_handle, 0);
            item_handle = -1;
            break;
        case 4: item_handle = mode; break;
        default: break;
    }
    return item_handle;
}

std::string pl_cash_date(const void* buffer) {
    const plcash_row* row = static_cast<const plcash_row*>(buffer);
    return std::string(rtrim(field_text(row->trans_date, sizeof row->trans_date)));
}
