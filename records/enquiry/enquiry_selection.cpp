#include "records/enquiry/enquiry_selection.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr size_t kNameMax = 20;
constexpr int kWidestReferenced = 200;
constexpr size_t kSelectionMax = 78;

bool is_reference(const std::string& item) {
    return item.find('.') != std::string::npos && !(item.size() > 0 && std::isdigit(static_cast<unsigned char>(item[0])));
}

std::string trimmed(const std::string& s) { return std::string(trim(s)); }

// One item: a reference becomes its window's name with its column; a
// literal is checked against the column.
bool check_item(const enq_run_context& context, std::string& item, const db_column* column, const db_column** reference,
                int decimals, int reference_level, enq_model& model) {
    *reference = nullptr;
    if (is_reference(item)) {
        const size_t dot = item.find('.');
        const std::string window = trimmed(item.substr(0, dot));
        const std::string name = trimmed(item.substr(dot + 1));
        if (window.size() > kNameMax) {
            fpopmsg("xref_window_missing", window);
            return false;
        }
        const db_description* table = nullptr;
        const bool parent = window == "P" && context.related;
        if (parent) {
            table = context.related.get();
        } else {
            const enq_window* w = model.window(window);
            if (!w) {
                fpopmsg("xref_window_missing", window);
                return false;
            }
            if (w->level == 0) {
                fpopmsg("xref_window_detail", window);
                return false;
            }
            if (reference_level != 0 && w->level >= reference_level) {
                fpopmsg("xref_window_too_late", window);
                return false;
            }
            table = model.table_of(*w);
        }
        if (!table) {
            fpopmsg("xref_window_missing", window);
            return false;
        }
        if (name.size() > kNameMax) {
            fpopmsg("column_missing", name, table->name);
            return false;
        }
        const db_column* referenced = nullptr;
        if (dd_column_check(table, name.c_str(), 'E', 1, &referenced, nullptr) == 0 || !referenced) return false;
        if (referenced->width > kWidestReferenced) {
            fpopmsg("col_too_long", name);
            return false;
        }
        item = window;
        *reference = referenced;
        return true;
    }
    if (item.empty()) return true;
    if (!column || dd_value_check(column, item.c_str(), 1) == 0) return false;
    if (column->type == DB_DOUBLE && decimals != -1 && numchk(item, decimals, nullptr) == -2) {
        fpopmsg("too_many_dec", decimals);
        return false;
    }
    return true;
}

}  // namespace

enq_window* enq_model::window(const std::string& name) {
    for (enq_window& w : windows)
        if (w.name == name) return &w;
    return nullptr;
}

const db_description* enq_model::table_of(const enq_window& w) const {
    if (w.table < 0 || static_cast<size_t>(w.table) >= tables.size()) return nullptr;
    return tables[static_cast<size_t>(w.table)].description.get();
}

bool enq_selection_parse(const enq_run_context& context, const std::string& text, std::string& from, std::string& to,
                         const db_column* column, const db_column** from_reference,
                         const db_column** to_reference, int decimals, int reference_level, enq_model& model) {
    const size_t colon = text.find(':');
    from = colon == std::string::npos ? text : text.substr(0, colon);
    to = colon == std::string::npos ? text : text.substr(colon + 1);
    const db_column* a = nullptr;
    const db_column* b = nullptr;
    const bool ok = check_item(context, from, column, &a, decimals, reference_level, model) &&
                    check_item(context, to, column, &b, decimals, reference_level, model);
    if (from_reference) *from_reference = a;
    if (to_reference) *to_reference = b;
    return ok;
}

bool enq_selection_format(std::string& out, const std::string& text, int type, char direction) {
    const size_t colon = text.find(':');
    const std::string items[2] = {colon == std::string::npos ? text : text.substr(0, colon),
                                  colon == std::string::npos ? std::string() : text.substr(colon + 1)};
    std::string joined;
    for (int i = 0; i < (colon == std::string::npos ? 1 : 2); ++i) {
        const std::string& item = items[i];
        std::string converted = item;
        if (!item.empty() && !is_reference(item)) {
            char buffer[256] = {};
            if (dd_value_convert(buffer, sizeof buffer, item.c_str(), type, direction) == 0) return false;
            converted = buffer;
        }
        if (i == 1) joined += ':';
        joined += converted;
    }
    if (joined.size() > kSelectionMax) {
        fpopmsg("too_large_formatted");
        return false;
    }
    out = joined;
    return true;
}
