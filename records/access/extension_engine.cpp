// The extension contexts: the definition calls that build one, the
// questions the record layer asks about a file, and the selection marks.
// The reads and writes are in extension_engine_io.cpp.
#include "records/access/extension_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dictionary.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/fx_define.h"
#include "records/lists/linked_list.h"
#include "records/tables/dbfuncs.h"

namespace {

// The stock queue's extension table is never rolled: its columns are
// named like the queue's own.
constexpr int kNeverRolled = 448;  // stquea.m

// The bytes of a column entry the list sorts and searches on.
constexpr int kNameKey = 20;

bool row_key_item(const fx_definition* context, const fx_item* item) {
    return context->row_key_mode && !context->items.empty() && item == &context->items[0];
}

// Base files whose definitions use each extension table, from the registry.
const std::map<int, std::vector<int32_t>>& users_of_tables() {
    static const std::map<int, std::vector<int32_t>> users = [] {
        std::map<int, std::vector<int32_t>> m;
        for (const fx_def& d : fx_registry_get().defs) {
            for (const fx_item_def& it : d.items) {
                std::vector<int32_t>& bases = m[it.file];
                for (int32_t f : d.files)
                    if (f != it.file && std::find(bases.begin(), bases.end(), f) == bases.end()) bases.push_back(f);
            }
        }
        return m;
    }();
    return users;
}

void find_sharing_bases(fx_definition* context) {
    const auto& users = users_of_tables();
    for (fx_item& item : context->items) {
        if (item.file == context->file) continue;
        auto it = users.find(item.file);
        if (it == users.end()) continue;
        for (int32_t base : it->second)
            if (base != context->file) item.sharing_bases.push_back(base);
    }
}

// The rolled columns of an extension table: its columns outside its key
// that the base table's description also holds behind the programs' row,
// in description order. A column of the programs' own row is the base's
// own field even where it bears the same name (the invoice's payment
// method beside the letters' category of four characters): taken for a
// rolled one, each would overwrite the other, cut to the narrower width.
// A column that the base lacks after one that it holds means the roll was
// left half done, which the program cannot work with.
void roll_check(fx_definition* context, fx_item* item) {
    const db_description* ext = FileDbt(item->file);
    const db_description* base = FileDbt(context->file);
    const int key_end = item->row_key_offset + item->row_key_length;
    bool matched = false;
    std::vector<fx_rolled_column> rolled;
    for (const db_column& c : ext->columns) {
        if (c.position >= item->row_key_offset && c.position < key_end) continue;
        const db_column* b = db_findcol(base, c.name.c_str());
        if (b && b->position < context->base_row_length) b = nullptr;
        if (!b) {
            if (matched) aborterr(fmsg("fx_roll_incomplete", FileName(context->file), FileName(item->file)));
            continue;
        }
        matched = true;
        rolled.push_back({std::min(c.width, b->width), c.position, b->position});
    }
    if (rolled.empty()) return;
    item->rolled = 1;
    item->rolled_columns = std::move(rolled);
    if (context->full_base_row.empty())
        context->full_base_row.assign(static_cast<size_t>(FileRecLen(context->file)), '\0');
}

// Files whose context is being built, so that a definition that reaches
// its own file again ends the program instead of recursing for ever.
std::vector<int>& building() {
    static std::vector<int> files;
    return files;
}

}  // namespace

// ---------------------------------------------------------------- definition calls

fx_item* FXInit(fx_definition* context, int struct_size, int base_row_length, ll_list* columns) {
    context->struct_size = struct_size;
    context->base_row_length = base_row_length;
    context->items.assign(static_cast<size_t>(std::max(context->item_count, 0)), fx_item{});
    *columns = ll_list{};
    columns->data_size = sizeof(fx_column);
    columns->dup_mode = 'U';
    columns->key_count = 1;
    columns->key_offset[0] = 0;
    columns->key_length[0] = kNameKey;
    ll_create(columns);
    return context->items.empty() ? nullptr : &context->items[0];
}

void FXSetRowKey(fx_definition* context, int whole_row_copy, fx_row_key_fn fn) {
    context->row_key_mode = 1;
    context->whole_row_copy = whole_row_copy ? 1 : 0;
    context->row_key = fn;
    if (context->items.empty()) return;
    fx_item& first = context->items[0];
    first.selected = 1;
    first.always_selected = 1;
    first.rolled = 1;
}

void FXDisk(fx_definition* context, fx_item* item, int file, int installed) {
    item->file = file;
    item->installed = installed;
    if (!installed && !syskey_yes("FILEXROLL", "00")) return;
    if (row_key_item(context, item)) {
        const int length = std::max(context->base_row_length, FileRecLen(context->file));
        item->row.assign(static_cast<size_t>(length), '\0');
        return;
    }
    int first = 0, length = 0;
    PrimaryKeyProperties(FileDbt(file), &first, &length, nullptr);
    item->row_key_offset = first;
    item->row_key_length = length;
    if (file != kNeverRolled) roll_check(context, item);
    if (item->installed || item->rolled) item->row.assign(static_cast<size_t>(FileRecLen(file)), '\0');
}

void FXAddColumn(ll_list* columns, const char* name, int struct_pos, int struct_start, int row_pos, int row_start,
                 int width, int file) {
    fx_column c;
    std::snprintf(c.name.data(), c.name.size(), "%.20s", name);
    c.width = width;
    c.struct_offset = struct_pos - struct_start;
    c.row_offset = row_pos - row_start;
    if (!ll_write_quiet(columns, &c)) {
        char text[96];
        std::snprintf(text, sizeof text, "Extension file %d : duplicate column name %s", file, c.name.data());
        aborterr(text);
    }
}

void TransferFXCols(fx_item* item, ll_list* columns) {
    item->columns.clear();
    fx_column c;
    for (int ok = ll_read0(columns, 'F', &c); ok; ok = ll_read0(columns, 'N', &c)) {
        // A column the table's row cannot hold would be moved past it.
        if (!item->row.empty() && (c.row_offset < 0 || c.width < 0 ||
                                   static_cast<size_t>(c.row_offset) + static_cast<size_t>(c.width) > item->row.size())) {
            char text[128];
            std::snprintf(text, sizeof text, "Extension file %d : column %s lies outside its row of %zu bytes",
                          item->file, c.name.data(), item->row.size());
            aborterr(text);
        }
        item->columns.push_back(c);
    }
    ll_clear(columns);
}

void FXFree(fx_definition* context) { delete context; }

// ---------------------------------------------------------------- the record layer's questions

fx_definition* fx_context_make(int file) {
    std::vector<int>& now = building();
    if (std::find(now.begin(), now.end(), file) != now.end())
        aborterr(std::string("Extension definition of ") + FileName(file) + " needs itself");
    now.push_back(file);
    auto* context = new fx_definition;
    context->file = file;
    fx_define(file, context);
    // The base row's key finds the extension rows; a site without any
    // installed or rolled extension table never needs it (nor the table's
    // description, which a table made by path may lack).
    bool keyed = false;
    for (const fx_item& item : context->items) keyed = keyed || !item.row.empty();
    if (keyed) PrimaryKeyProperties(FileDbt(file), &context->key_offset, &context->key_length, nullptr);
    find_sharing_bases(context);
    now.pop_back();
    return context;
}

void fx_context_free(fx_definition* context) { FXFree(context); }

int FXTableCount(int file) {
    if (!FileExtensionsDefined(file)) return 0;
    const fx_definition* c = Fxi(file);
    return c->installed_count - (c->row_key_mode ? 1 : 0);
}

bool FileRowKeyMode(int file) { return FileExtensionsDefined(file) && Fxi(file)->row_key_mode; }

bool FileHasRolledColumns(int file) { return FileExtensionsDefined(file) && !Fxi(file)->full_base_row.empty(); }

bool FileRowKeyNoCopy(int file) {
    if (!FileExtensionsDefined(file)) return false;
    const fx_definition* c = Fxi(file);
    return c->row_key_mode && !c->whole_row_copy;
}

// ---------------------------------------------------------------- selection

int FXMarkColumns(int file, int ext_file) {
    if (!FileExtensionsDefined(file)) return 1;
    for (fx_item& item : Fxi(file)->items)
        if (item.installed && (ext_file == -1 || item.file == ext_file)) item.selected = 1;
    return 1;
}

void FXClearMarks(fx_definition* context) {
    for (fx_item& item : context->items)
        if (!item.always_selected) item.selected = 0;
}

fx_definition* FileExtensionContext(int file) {
    if (!FileNumberValid(file) || !FileExtensionsDefined(file)) return nullptr;
    return FileEntry(file, "FileExtensionContext").extension;
}

void FileClearExtensionMarks(int file) {
    if (fx_definition* c = FileExtensionContext(file)) FXClearMarks(c);
}

std::vector<int32_t> SaveSelected(int file) {
    std::vector<int32_t> marks;
    if (!FileExtensionsDefined(file)) return marks;
    for (const fx_item& item : Fxi(file)->items) marks.push_back(item.selected);
    return marks;
}

void RestoreSelected(int file, const std::vector<int32_t>& marks) {
    if (marks.empty()) return;
    fx_definition* c = Fxi(file);
    for (size_t i = 0; i < c->items.size() && i < marks.size(); ++i) c->items[i].selected = marks[i];
}

const char* FXExtKey(const fx_definition* context, const void* base) {
    if (context->key_fn) return context->key_fn(static_cast<const char*>(base));
    static char key[RECORD_KEY_MAX + 1];
    const int length = std::clamp(context->key_length, 0, RECORD_KEY_MAX);
    std::memcpy(key, static_cast<const char*>(base) + context->key_offset, static_cast<size_t>(length));
    key[length] = '\0';
    return key;
}
