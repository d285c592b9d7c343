/*
 * Turns a registry definition into a filled extension context. fx_define looks up the file number,
 * sets the item count and hands over to run, which calls the engine in a fixed order: FXInit, the
 * row key, the key function, then for each item its table, defaults, move function and columns.
 * One column list serves all items; TransferFXCols is called with it before the next item adds its
 * own.
 */
#include "records/extensions/fx_define.h"

#include <string>

#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/fx_registry.h"
#include "records/extensions/fx_switches.h"
#include "records/extensions/stock_services.h"
#include "records/lists/linked_list.h"

namespace {

[[noreturn]] void missing_function(const fx_def& def, const std::string& name) {
    aborterr("Extension function " + name + " of " + def.tables.front() + " is not available");
}

// The base row length the definition passes: the first of two lengths on
// the SQL back end or while the stock audit is converted.
int row_length(const fx_def& def) {
    switch (def.row_choice) {
        case fx_row_choice::fixed: return def.row_length;
        case fx_row_choice::ansisql: return fx_def_row_length(def, Ansisql());
        case fx_row_choice::st_audit_converted: return fx_def_row_length(def, st_audit_converted());
    }
    return def.row_length;
}

void run(const fx_def& def, fx_definition* context) {
    fx_switches_connected();
    ll_list columns{};
    fx_item* item = FXInit(context, def.struct_size, row_length(def), &columns);
    if (def.row_key_mode) {
        fx_row_key_fn fn = nullptr;
        // An empty name leaves fn null, and FXSetRowKey receives that; a name that finds no
        // function ends the program.
        if (!def.row_key_fn.empty() && !(fn = fx_row_key_function(def.row_key_fn))) missing_function(def, def.row_key_fn);
        FXSetRowKey(context, def.whole_row_copy, fn);
    }
    if (!def.key_fn.empty() && !(context->key_fn = fx_key_function(def.key_fn))) missing_function(def, def.key_fn);
    for (const fx_item_def& it : def.items) {
        FXDisk(context, item, it.file, fx_rule_eval(it.installed));
        if (item->installed) ++context->installed_count;
        if (!it.default_fn.empty()) item->defaults = &it.default_fills;
        // Looked up even when the item's installed rule gives 0, so a definition needs its move
        // functions at every site.
        if (!it.move_fn.empty() && !(item->move = fx_move_function(it.move_fn))) missing_function(def, it.move_fn);
        if (item->installed || item->rolled) {
            for (const fx_column_def& c : it.columns) {
                // A column without a guard is registered with its item; a guarded one is left out
                // when the guard gives 0.
                if (!c.guard.all_of.empty() && !fx_rule_eval(c.guard)) continue;
                FXAddColumn(&columns, c.column.name.data(), c.column.struct_offset, 0, c.column.row_offset, 0,
                            c.column.width, it.file);
            }
        }
        TransferFXCols(item, &columns);
        ++item;
    }
    ll_destroy(&columns);
}

}  // namespace

int fx_define(int file, fx_definition* context) {
    const fx_def* def = fx_def_find(file);
    if (!def) {
        if (context) aborterr(std::string("No file extension definition specified for ") + FileName(file));
        return 0;
    }
    if (!context) return 1;
    context->item_count = static_cast<int>(def->items.size());
    run(*def, context);
    return 1;
}
