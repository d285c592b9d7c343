// The extended calls: a base row read, written, rewritten or erased
// together with its extension rows.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int kExtensionSlot = 2;
constexpr int kClearDownSlot = 0;
constexpr int kRewriteFlag = 1;

int truth(int status) { return status >= 0 ? 1 : 0; }

// A key of at most RECORD_KEY_MAX characters, as the record layer uses it.
struct key_text {
    char text[RECORD_KEY_MAX + 1] = {};
    key_text() = default;
    explicit key_text(const char* key) {
        if (key) std::memcpy(text, key, strnlen(key, RECORD_KEY_MAX));
    }
};

bool is_row_key_item(const fx_definition* c, const fx_item& item) {
    return c->row_key_mode && &item == &c->items.front();
}

char* full_row(fx_definition* c) { return c->full_base_row.empty() ? nullptr : c->full_base_row.data(); }

// The length of the base row on disk: the caller's when given and nothing
// is rolled into it, else the table's.
int disk_length(const fx_definition* c, int file, int base_length) {
    return base_length && c->full_base_row.empty() ? base_length : FileRecLen(file);
}

void check_size(const fx_definition* c, int x_size, const char* routine) {
    if (x_size && x_size != c->struct_size)
        aborterr(std::string(routine) + " : size of x struct differs from definition for " + FileName(c->file));
}

void move_rolled(fx_item& item, char direction, char* full) {
    for (const fx_rolled_column& r : item.rolled_columns) {
        char* in_row = item.row.data() + r.row_offset;
        char* in_base = full + r.base_offset;
        if (direction == 'I')
            std::memcpy(in_row, in_base, static_cast<size_t>(r.width));
        else
            std::memcpy(in_base, in_row, static_cast<size_t>(r.width));
    }
}

// The extension key of the base record at the item row's key: at most the
// key's length, so that the columns after it are never touched.
void put_extension_key(const fx_definition* c, fx_item& item, const char* base) {
    const char* key = FXExtKey(c, base);
    const size_t room = item.row.size() - static_cast<size_t>(item.row_key_offset);
    const size_t limit = item.row_key_length > 0 ? std::min(room, static_cast<size_t>(item.row_key_length)) : room;
    const size_t n = strnlen(key, limit);
    std::memcpy(item.row.data() + item.row_key_offset, key, n);
    if (n < limit) item.row[static_cast<size_t>(item.row_key_offset) + n] = '\0';
}

void move_columns(const fx_definition* c, fx_item& item, char direction, const char* base, char* memory) {
    char* row = item.row.data();
    for (const fx_column& col : item.columns) {
        if (direction == 'I')
            std::memcpy(memory + col.struct_offset, row + col.row_offset, static_cast<size_t>(col.width));
        else
            std::memcpy(row + col.row_offset, memory + col.struct_offset, static_cast<size_t>(col.width));
    }
    if (direction == 'O' && !item.rolled) put_extension_key(c, item, base);
    if (is_row_key_item(c, item)) {
        if (c->whole_row_copy) {
            const size_t n = static_cast<size_t>(c->base_row_length);
            if (direction == 'I')
                std::memcpy(memory, row, n);
            else
                std::memcpy(row, memory, n);
        }
        if (c->row_key) c->row_key(row, memory, direction, 0);
    }
    if (item.move) item.move(row, memory, direction);
}

// A missing or new row as the item's default-row function makes it.
void default_row(fx_item& item) {
    std::fill(item.row.begin(), item.row.end(), '\0');
    for (const fx_fill& f : *item.defaults) {
        const size_t at = static_cast<size_t>(f.row_offset);
        const size_t room = at < item.row.size() ? item.row.size() - at : 0;
        if (f.kind == fx_fill_kind::real) {
            if (room >= sizeof f.value) std::memcpy(item.row.data() + at, &f.value, sizeof f.value);
            continue;
        }
        const size_t n = std::min(f.chars.size(), room);
        std::memcpy(item.row.data() + at, f.chars.data(), n);
        if (f.kind == fx_fill_kind::text && n < room) item.row[at + n] = '\0';
    }
}

void read_item(fx_definition* c, fx_item& item, const char* read_buffer, char* memory, int clrdwn) {
    if (item.row.empty()) return;
    bool found = true;
    if (item.rolled) {
        if (!is_row_key_item(c, item)) move_rolled(item, 'I', full_row(c));
    } else {
        key_text key(FXExtKey(c, read_buffer));
        const int handle = FileOpen(item.file, clrdwn ? kClearDownSlot : kExtensionSlot);
        found = FileReadDisk(item.file, handle, 'D', 1, key.text, 0, item.row.data(), static_cast<int>(item.row.size()),
                             clrdwn && item.installed);
        if (!found && item.defaults) {
            default_row(item);
            found = true;
        }
    }
    if (found) move_columns(c, item, 'I', read_buffer, memory);
}

// Sets the rolled columns of the full base row (and, in row-key mode, the
// row itself) before a write or rewrite: from the caller's struct for
// selected items; else a new row takes the defaults and a rewritten one
// keeps what the handle's current row holds.
void prepare_base(fx_definition* c, const char* base, const char* x, int handle, bool write) {
    char* full = full_row(c);
    if (full) {
        std::fill(c->full_base_row.begin(), c->full_base_row.end(), '\0');
        if (!c->row_key_mode) std::memcpy(full, base, static_cast<size_t>(c->base_row_length));
    }
    for (fx_item& item : c->items) {
        if (!item.rolled || item.row.empty()) continue;
        const bool row_key = is_row_key_item(c, item);
        bool got = true;
        if (item.selected && x) {
            if (!row_key) std::fill(item.row.begin(), item.row.end(), '\0');
            move_columns(c, item, 'O', base, const_cast<char*>(x));
        } else if (write) {
            got = item.defaults != nullptr;
            if (got) default_row(item);
        } else {
            const char* current = HandleCurrentRow(handle, nullptr);
            if (!current) aborterr(fmsg("fx_no_row_rewrite", FileName(c->file)));
            if (row_key)
                std::memcpy(item.row.data(), current, std::min(item.row.size(), static_cast<size_t>(FileRecLen(c->file))));
            else
                move_rolled(item, 'I', const_cast<char*>(current));
        }
        if (!got) continue;
        if (row_key) {
            if (full) std::memcpy(full, item.row.data(), static_cast<size_t>(c->base_row_length));
        } else {
            move_rolled(item, 'O', full);
        }
    }
}

// The base row's key as the messages name it: at most 50 characters.
std::string base_key_text(const fx_definition* c, const char* base) {
    const size_t n = strnlen(base + c->key_offset, static_cast<size_t>(std::min(c->key_length, 50)));
    return std::string(base + c->key_offset, n);
}

// True when another base table that shares the item's extension table
// holds a row under key: that row's extension row is not this one's to
// take. Each such table is read through a handle of its own, so that no
// caller's position or current row moves; the handles are kept by the
// table's path, so that another company's table never answers for the
// current one's.
bool held_by_other_base(const fx_item& item, const char* key) {
    static std::map<std::string, int> handles;  // kept current by the runtime
    const int saved = errcode;
    bool held = false;
    for (int base : item.sharing_bases) {
        const std::string path = std::string(FilePrefix(base)) + FileName(base);
        int& h = handles.try_emplace(path, -1).first->second;
        // A table that cannot be opened holds no row.
        if (h < 0 && copenr(path.c_str(), 0, &h) < 0) {
            h = -1;
            continue;
        }
        key_text k(key);
        if (dbi_read(h, DBI_EQUAL, k.text, 1, 0, nullptr, 0) >= 0) {
            held = true;
            break;
        }
    }
    errcode = saved;
    return held;
}

// Rewrites an item's row under the new base row's key, found by the old
// key when one is given, and adds it when there is none. False when the
// row could not be written.
bool rewrite_item(fx_definition* c, fx_item& item, const char* base, const char* x, const char* old_key) {
    std::fill(item.row.begin(), item.row.end(), '\0');
    move_columns(c, item, 'O', base, const_cast<char*>(x));
    key_text new_key(FXExtKey(c, base));
    key_text search(old_key ? old_key : new_key.text);
    // A row that another base table still holds under the old key stays
    // where it is; this base row's columns go under its new key.
    if (old_key && std::strcmp(old_key, new_key.text) != 0 && held_by_other_base(item, old_key))
        search = new_key;
    const int size = static_cast<int>(item.row.size());
    return FileFindKey(item.file, kExtensionSlot, 'D', 1, search.text)
               ? FileRewriteDisk(item.file, FileOpen(item.file, kExtensionSlot), item.row.data(), size)
               : FileWrite(item.file, kExtensionSlot, item.row.data(), kRewriteFlag);
}

// Whether an extended write will touch extension rows, which then go in
// one transaction with the base row.
bool writes_extension_rows(const fx_definition* c, const void* x) {
    if (!x) return false;
    for (const fx_item& item : c->items)
        if (item.selected && !item.rolled) return true;
    return false;
}

// Ends the transaction of an extended change; a failed commit is the
// call's status.
int end_transaction(dbi_transaction* t, int status) {
    if (t && t->commit() < 0 && status >= 0) return errcode;
    return status;
}

// One write or rewrite of a base row with its extension rows: the base
// (in row-key mode the row the memory record is packed into), the row that
// goes to disk (the full base row when columns are rolled into it), and the
// transaction that keeps the extension rows with the base row.
struct base_change {
    fx_definition* c;
    const char* base;
    const char* row;
    std::unique_ptr<dbi_transaction> transaction;
    std::vector<int> failed;  // extension tables whose row was not written

    base_change(int file, int handle, const void* caller_base, const void* x, bool write)
        : c(Fxi(file)), base(static_cast<const char*>(caller_base)) {
        if (c->row_key_mode) {
            std::vector<char>& own = c->items.front().row;
            std::fill(own.begin(), own.end(), '\0');
            base = own.data();
        }
        row = full_row(c) ? full_row(c) : base;
        if (writes_extension_rows(c, x)) transaction = std::make_unique<dbi_transaction>();
        prepare_base(c, base, static_cast<const char*>(x), handle, write);
    }
    // Ends the call: the transaction, then the pop-ups of the rows that
    // were not written (never while the store is held), the marks and the
    // change-as-add mode. The result of the base row's status.
    int end(int status) {
        status = end_transaction(transaction.get(), status);
        for (int file : failed) fpopmsg("write_ext_failed", FileName(file), base_key_text(c, row));
        FXClearMarks(c);
        AuditChangeAsAddOff();
        errcode = status;
        return truth(status);
    }
};

}  // namespace

int FileReadx(int file, int slot, int handle, char mode, int keyno, char* key, int lock, void* base, void* x, int clrdwn,
              int base_length, int x_size) {
    if (handle < 0) handle = FileOpen(file, slot);
    return readx(file, handle, mode, keyno, key, lock, base, x, clrdwn, base_length, x_size);
}

int readx(int file, int handle, char mode, int keyno, char* key, int lock, void* base, void* x, int clrdwn,
          int base_length, int x_size) {
    fx_definition* c = Fxi(file);
    key_text work(key);
    char* target = c->row_key_mode ? c->items.front().row.data() : static_cast<char*>(base);
    char* read_buffer = full_row(c) ? full_row(c) : target;
    FileReadDisk(file, handle, mode, keyno, work.text, lock, read_buffer, disk_length(c, file, base_length), clrdwn);
    const int status = errcode;
    if (status >= 0) {
        if (key && mode != 'D') std::strcpy(key, work.text);
        if (full_row(c)) std::memcpy(target, full_row(c), static_cast<size_t>(c->base_row_length));
        if (x) {
            char* memory = static_cast<char*>(x);
            std::memset(memory, 0, static_cast<size_t>(x_size ? x_size : c->struct_size));
            for (fx_item& item : c->items) {
                if (!item.selected && !(clrdwn && item.installed)) continue;
                check_size(c, x_size, "readx");
                read_item(c, item, read_buffer, memory, clrdwn);
            }
        }
    }
    FXClearMarks(c);
    errcode = status;
    return truth(status);
}

int FileWritex(int file, int slot, int handle, const void* base, const void* x, int flag, int base_length, int x_size) {
    if (handle < 0) handle = FileOpen(file, slot);
    return writex(file, handle, base, x, flag, base_length, x_size);
}

int writex(int file, int handle, const void* base, const void* x, int flag, int base_length, int x_size) {
    base_change change(file, handle, base, x, true);
    fx_definition* c = change.c;
    FileWriteDisk(file, handle, change.row, disk_length(c, file, base_length), flag);
    const int status = errcode;
    if (status >= 0 && x) {
        for (fx_item& item : c->items) {
            if (!item.selected || item.rolled) continue;
            check_size(c, x_size, "writex");
            std::fill(item.row.begin(), item.row.end(), '\0');
            move_columns(c, item, 'O', change.row, const_cast<char*>(static_cast<const char*>(x)));
            if (!FileWriteDisk(item.file, FileOpen(item.file, kExtensionSlot), item.row.data(),
                               static_cast<int>(item.row.size()), flag))
                change.failed.push_back(item.file);
        }
    }
    return change.end(status);
}

int FileRewritex(int file, int slot, int handle, const void* base, const void* x, const char* old_key, int base_length,
                 int x_size) {
    if (handle < 0) handle = FileOpen(file, slot);
    return rewritex(file, handle, base, x, old_key, base_length, x_size);
}

int rewritex(int file, int handle, const void* base, const void* x, const char* old_key, int base_length, int x_size) {
    const key_text old(old_key);
    base_change change(file, handle, base, x, false);
    fx_definition* c = change.c;
    FileRewriteDisk(file, handle, change.row, disk_length(c, file, base_length));
    const int status = errcode;
    // The extension rows follow the base row only when it was rewritten:
    // a refused rewrite (locked, gone, a key taken) changes nothing.
    if (status >= 0 && x) {
        for (fx_item& item : c->items) {
            if (!item.selected || item.rolled) continue;
            check_size(c, x_size, "rewritex");
            if (!rewrite_item(c, item, change.row, static_cast<const char*>(x), old_key ? old.text : nullptr))
                change.failed.push_back(item.file);
        }
    }
    return change.end(status);
}

int FileErasex(int file, int slot, int handle, const char* key, int erase_base) {
    fx_definition* c = Fxi(file);
    if (handle < 0) handle = FileOpen(file, slot);
    dbi_transaction t;
    int status = 0;
    if (erase_base) {
        FileEraseDisk(file, handle);
        status = errcode;
    }
    // A base row that could not be erased keeps its extension rows.
    bool keyless = false;
    if (status >= 0) {
        for (fx_item& item : c->items) {
            if (!item.installed || item.rolled) continue;
            if (!key) {
                keyless = true;
                continue;
            }
            if (held_by_other_base(item, key)) continue;
            key_text k(key);
            if (FileFindKey(item.file, kExtensionSlot, 'D', 1, k.text))
                FileEraseDisk(item.file, FileOpen(item.file, kExtensionSlot));
        }
    }
    status = end_transaction(&t, status);
    if (keyless) fpopmsg("fx_no_key_erase", FileName(file));
    FXClearMarks(c);
    AuditChangeAsAddOff();
    errcode = status;
    return truth(status);
}
