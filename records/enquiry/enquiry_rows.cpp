#include "records/enquiry/enquiry_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr size_t kKeyMax = 120;
constexpr size_t kValueMax = 78;
constexpr int kWidestReferenced = 200;
constexpr int kMarkedKeys = 6;
constexpr int kMarkedColumns = 8;

const enq_column* column_of(const enq_model& model, const enq_window& w, const std::string& name) {
    for (const enq_column& c : model.columns)
        if (c.window == w.name && c.name == name) return &c;
    return nullptr;
}

enq_table_entry& table_of(enq_model& model, const enq_window& w) { return model.tables[static_cast<size_t>(w.table)]; }

bool bounded_below(const enq_column& c) { return c.from_reference || !trim(c.resolved_from).empty(); }
bool bounded_above(const enq_column& c) { return c.to_reference || !trim(c.resolved_to).empty(); }

// The key text of the row on the window's key: its parts side by side.
std::string row_key(const enq_window& w, const db_description* d, const char* row) {
    const db_key& k = d->keys[static_cast<size_t>(w.key_number - 1 < 0 ? 0 : w.key_number - 1)];
    std::string text;
    for (const db_keypart& p : k.parts) text.append(row + p.position, static_cast<size_t>(p.length));
    return text;
}

// Beyond the limit of the range in the direction of a step.
bool beyond(const enq_window& w, const std::string& key, bool forward) {
    const std::string& limit = forward ? w.end_key : w.start_key;
    const bool flag = forward ? w.end_limit : w.start_limit;
    const std::string significant(rtrim(limit));
    if (!flag && significant.empty()) return false;
    const std::string part = key.substr(0, significant.size());
    return forward ? significant < part : significant > part;
}

// A stored value of the column from its selection text, in a buffer of
// the column's width.
std::vector<char> stored_value(const db_column* column, const std::string& text) {
    std::vector<char> value(static_cast<size_t>(std::max(column->width, 8)) + 1, '\0');
    char converted[256] = {};
    dd_value_convert(converted, sizeof converted, text.c_str(), column->type, 'I');
    switch (column->type) {
        case DB_LONG:
        case DB_INT:
        case DB_DATE: {
            const int32_t v = static_cast<int32_t>(std::atol(converted));
            std::memcpy(value.data(), &v, sizeof v);
            break;
        }
        case DB_DOUBLE:
        case DB_MONEY:
        case DB_NUMBER: {
            const double v = std::atof(converted);
            std::memcpy(value.data(), &v, sizeof v);
            break;
        }
        default:
            std::snprintf(value.data(), value.size(), "%-*.*s", column->width, column->width, converted);
    }
    return value;
}

}  // namespace

bool enq_value_resolve(std::string& out, const std::string& value, const enq_column& column,
                       const db_column* reference, const enq_request& request, enq_model& model) {
    if (!reference) {
        out = value;
        return true;
    }
    if (reference->width > kWidestReferenced) return false;
    const char* row = nullptr;
    if (value == "P" && !model.window("P")) {
        row = request.parent_row;
    } else {
        const enq_window* w = model.window(value);
        if (!w) aborterr("error 5");
        if (w->current_line < 0) return false;
        row = w->page[static_cast<size_t>(w->current_line)].data();
    }
    if (!row) return false;
    char text[256] = {};
    dd_value_text(reference, text, sizeof text, row + reference->position, 25);
    std::string resolved(text);
    if (resolved.size() > kValueMax) resolved.resize(kValueMax);
    if (column.column && dd_value_check(column.column, resolved.c_str(), 0) == 0) return false;
    out = std::string(rtrim(resolved));
    return true;
}

int enq_key_choose(const enq_window& w, const enq_model& model) {
    const db_description* d = model.table_of(w);
    const int keys = std::min(static_cast<int>(d->keys.size()), kMarkedKeys);
    int best = -1, best_small = 0, best_large = 0;
    int any = -1, any_sum = 0;
    for (int k = 0; k < keys; ++k) {
        const db_key& key = d->keys[static_cast<size_t>(k)];
        int below = 0, above = 0;
        bool below_run = true, above_run = true;
        for (int p = 0; p < static_cast<int>(key.parts.size()) && p < kMarkedColumns; ++p) {
            const enq_column* c = column_of(model, w, key.parts[static_cast<size_t>(p)].column);
            below_run = below_run && c && bounded_below(*c);
            above_run = above_run && c && bounded_above(*c);
            below += below_run ? 1 : 0;
            above += above_run ? 1 : 0;
        }
        const int small = std::min(below, above), large = std::max(below, above);
        if (small > 0 && (small > best_small || (small == best_small && large > best_large))) {
            best = k;
            best_small = small;
            best_large = large;
        }
        if (below + above > any_sum) {
            any = k;
            any_sum = below + above;
        }
    }
    if (best >= 0) return best;
    if (any >= 0) return any;
    return 0;
}

bool enq_key_build(const enq_request& request, enq_window& w, char direction, enq_model& model) {
    for (enq_column& c : model.columns) {
        if (c.window != w.name) continue;
        if (!enq_value_resolve(c.resolved_from, c.from_value, c, c.from_reference, request, model) ||
            !enq_value_resolve(c.resolved_to, c.to_value, c, c.to_reference, request, model))
            return false;
        if (c.row.case_flag[0] == 'N') {
            for (char& ch : c.resolved_from) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            for (char& ch : c.resolved_to) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    const db_description* d = model.table_of(w);
    const int chosen_number = std::atoi(w.key_number_text.c_str());
    int index = 0;
    if (chosen_number > 0) {
        index = -1;
        for (size_t k = 0; k < d->keys.size(); ++k)
            if (d->keys[k].number == chosen_number) index = static_cast<int>(k);
        if (index < 0) aborterr("error 6");
    } else {
        index = enq_key_choose(w, model);
    }
    const db_key& key = d->keys[static_cast<size_t>(index)];
    w.key_number = key.number;
    w.unique_key = !key.duplicates;
    w.key_offset = key.parts.empty() ? 0 : key.parts.front().position;
    w.key_length = key.length;
    w.start_key.clear();
    w.end_key.clear();
    w.start_limit = w.end_limit = false;
    w.request_start_key.clear();
    const bool whole_start = direction == 'Z' && request.value_a && !request.key_column_a;
    if (whole_start) w.request_start_key = std::string(request.value_a).substr(0, kKeyMax);
    for (size_t p = 0; p < key.parts.size(); ++p) {
        const db_keypart& part = key.parts[p];
        const enq_column* c = column_of(model, w, part.column);
        const db_column* described = c ? c->column : db_findcol(d, part.column.c_str());
        if (!described) break;
        std::string from = c ? c->resolved_from : std::string();
        std::string to = c ? c->resolved_to : std::string();
        const bool has_to_reference = c && c->to_reference;
        const bool has_from_reference = c && c->from_reference;
        if (described->type == DB_DATEDIGITS) {
            char converted[64] = {};
            if (!trim(from).empty() && dd_value_convert(converted, sizeof converted, from.c_str(), DB_DATEDIGITS, 'I'))
                from = converted;
            if (!trim(to).empty() && dd_value_convert(converted, sizeof converted, to.c_str(), DB_DATEDIGITS, 'I'))
                to = converted;
        }
        const int width = part.length;
        char text[256];
        std::snprintf(text, sizeof text, "%-*.*s", width, width, from.c_str());
        w.start_key += text;
        if (to.empty() && !has_to_reference)
            w.end_key += std::string(static_cast<size_t>(width), HighChar());
        else {
            std::snprintf(text, sizeof text, "%-*.*s", width, width, to.c_str());
            w.end_key += text;
        }
        if (direction == 'Z' && !whole_start) {
            std::string start = from;
            if (request.value_a && request.key_column_a && part.column == rtrim(request.key_column_a))
                start = request.value_a;
            else if (request.value_b && request.column_b && part.column == rtrim(request.column_b))
                start = request.value_b;
            std::snprintf(text, sizeof text, "%-*.*s", width, width, start.c_str());
            w.request_start_key += text;
        }
        if (p == 0) {
            w.start_limit = has_from_reference && trim(from).empty();
            w.end_limit = has_to_reference && trim(to).empty();
        } else {
            if (!has_from_reference || !trim(from).empty()) w.start_limit = false;
            if (!has_to_reference || !trim(to).empty()) w.end_limit = false;
        }
    }
    if (w.start_key.size() > kKeyMax) w.start_key.resize(kKeyMax);
    if (w.end_key.size() > kKeyMax) w.end_key.resize(kKeyMax);
    return true;
}

bool enq_row_selected(const enq_window& w, const char* row, enq_model& model) {
    for (const enq_column& c : model.columns) {
        if (c.window != w.name || !c.column) continue;
        const int case_sensitive = c.row.case_flag[0] == 'Y' ? 1 : 0;
        const char* value = row + c.column->position;
        if (bounded_below(c)) {
            const std::vector<char> from = stored_value(c.column, c.resolved_from);
            if (dd_compare_values(c.column, from.data(), value, c.decimals, case_sensitive) > 0) return false;
        }
        if (bounded_above(c)) {
            const std::vector<char> to = stored_value(c.column, c.resolved_to);
            if (dd_compare_values(c.column, to.data(), value, c.decimals, case_sensitive) < 0) return false;
        }
    }
    return true;
}

namespace {

constexpr long kSortEstimate = 100000;
constexpr int kSortRowCost = 87;
constexpr size_t kSortText = 30;

// The next row of the sort list in direction ('F' first, 'L' last, 'N',
// 'P'), read back by its unique key and passed through the filter.
bool read_sorted(char direction, enq_window& w, enq_model& model) {
    if (w.row.sort_direction[0] == 'D')
        direction = direction == 'F' ? 'L' : direction == 'L' ? 'F' : direction == 'N' ? 'P' : 'N';
    enq_table_entry& t = table_of(model, w);
    const db_description* d = t.description.get();
    const long size = static_cast<long>(w.sort_list.size());
    long at = direction == 'F' ? 0 : direction == 'L' ? size - 1 : w.sort_at + (direction == 'N' ? 1 : -1);
    const long step = direction == 'F' || direction == 'N' ? 1 : -1;
    const int key_number = d->keys[static_cast<size_t>(t.unique_key)].number;
    for (; at >= 0 && at < size; at += step) {
        w.sort_at = at;
        char key[256] = {};
        const std::string& saved = w.sort_list[static_cast<size_t>(at)].second;
        std::memcpy(key, saved.data(), std::min(saved.size(), sizeof key - 1));
        enq_count_read(w, model);
        if (dbi_read(w.handle, DBI_EQUAL, key, key_number, 0, t.record.data(), d->reclen) >= 0 &&
            enq_row_selected(w, t.record.data(), model))
            return true;
    }
    w.sort_at = at < 0 ? -1 : size;
    return false;
}

}  // namespace

namespace {
void fill_forward(enq_window& w, enq_model& model);
}  // namespace

void enq_count_read(const enq_window& w, enq_model& model) {
    constexpr int kReadsBeforeSearching = 20;
    if (++model.reads == kReadsBeforeSearching || w.start_at_start_key) fkeys(fmsg("searching"));
}

void enq_popdown(enq_model& model) {
    fkeys("");
    model.reads = 0;
}

bool enq_read_row(char direction, enq_window& w, enq_model& model) {
    if (w.handle < 0) return false;
    if (w.sorted) return read_sorted(direction, w, model);
    enq_table_entry& t = table_of(model, w);
    const db_description* d = t.description.get();
    char key[256] = {};
    if (direction == 'F' || direction == 'Z') {
        const std::string& start =
            direction == 'Z' && !w.request_start_key.empty() && w.request_start_key > w.start_key ? w.request_start_key
                                                                                                 : w.start_key;
        std::memcpy(key, start.data(), std::min(start.size(), sizeof key - 1));
        enq_count_read(w, model);
        if (dbi_read(w.handle, DBI_EQUAL, key, w.key_number, 0, t.record.data(), d->reclen) >= 0 &&
            !beyond(w, row_key(w, d, t.record.data()), true) && enq_row_selected(w, t.record.data(), model))
            return true;
        if (enq_read_row('N', w, model)) return true;
        if (direction == 'Z') return enq_read_row('P', w, model);
        return false;
    }
    const bool forward = direction != 'P';
    for (;;) {
        enq_count_read(w, model);
        if (dbi_read(w.handle, forward ? DBI_NEXT : DBI_PREVIOUS, key, w.key_number, 0, t.record.data(), d->reclen) < 0)
            return false;
        if (beyond(w, row_key(w, d, t.record.data()), forward)) return false;
        if (enq_row_selected(w, t.record.data(), model)) return true;
    }
}

void enq_first_page(const enq_request& request, enq_window& w, bool rebuild, char direction, enq_model& model) {
    w.last_line = w.current_line = -1;
    if (rebuild && w.sort_column) w.sorted = enq_sort_build(request, w, model);
    if (w.sorted) {
        if (!enq_read_row('F', w, model)) return;
    } else {
        if (rebuild && !enq_key_build(request, w, direction, model)) return;
        if (!enq_read_row(direction, w, model)) return;
    }
    fill_forward(w, model);
}

bool enq_sort_text(std::string& out, const char* row, const db_column* c) {
    const int type = c->type;
    const bool sortable = type == DB_TEXT || type == DB_DATEDIGITS || type == DB_LONG || type == DB_DATE ||
                          type == DB_INT || type == DB_DOUBLE || type == DB_DATETEXT;
    if (!row || !sortable) return sortable;
    const int width = static_cast<int>(kSortText);
    out.assign(kSortText, ' ');
    char text[64] = {};
    const char* value = row + c->position;
    if (type == DB_TEXT || type == DB_DATEDIGITS) {
        const std::string_view v = field_text(value, static_cast<size_t>(c->width));
        out.replace(0, std::min(v.size(), kSortText), v.substr(0, kSortText));
        return true;
    }
    if (type == DB_LONG || type == DB_DATE || type == DB_INT) {
        int32_t v = 0;
        std::memcpy(&v, value, sizeof v);
        if (v < 0 && v > -1000000000) {
            std::snprintf(text, sizeof text, "%*ld", width, static_cast<long>(v) + 1000000000L);
        } else if (v >= 0 && v <= 1000000000) {
            std::snprintf(text, sizeof text, "%*ld", width, static_cast<long>(v));
            text[0] = HighChar();
        } else {
            return true;
        }
        out = text;
        return true;
    }
    if (type == DB_DOUBLE) {
        double v = 0;
        std::memcpy(&v, value, sizeof v);
        if (v < 0 && v > -1e14) {
            std::snprintf(text, sizeof text, "%*f", width, v + 1e14);
        } else if (v >= 0 && v <= 1e14) {
            std::snprintf(text, sizeof text, "%*f", width, v);
            text[0] = HighChar();
        } else {
            return true;
        }
        out = std::string(text).substr(0, kSortText);
        return true;
    }
    std::snprintf(text, sizeof text, "%*ld", width, datchk(std::string(field_text(value, static_cast<size_t>(c->width))).c_str()));
    out = text;
    return true;
}

bool enq_sort_build(const enq_request& request, enq_window& w, enq_model& model) {
    w.sort_list.clear();
    w.sort_at = -1;
    w.sorted = false;
    if (!enq_key_build(request, w, 'F', model)) return true;
    enq_table_entry& t = table_of(model, w);
    const db_description* d = t.description.get();
    const db_key& unique = d->keys[static_cast<size_t>(t.unique_key)];
    long estimate = 0;
    for (bool more = enq_read_row('F', w, model); more; more = enq_read_row('N', w, model)) {
        estimate += unique.length + kSortRowCost;
        if (estimate > kSortEstimate) {
            w.sort_list.clear();
            fpopmsg(enq_message_key(w.prefix, "cannot_sort"));
            return false;
        }
        std::string text;
        enq_sort_text(text, t.record.data(), w.sort_column);
        std::string key;
        for (const db_keypart& p : unique.parts) key.append(t.record.data() + p.position, static_cast<size_t>(p.length));
        w.sort_list.emplace_back(text, key);
    }
    std::stable_sort(w.sort_list.begin(), w.sort_list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

namespace {

void fill_forward(enq_window& w, enq_model& model) {
    enq_table_entry& t = table_of(model, w);
    const size_t length = static_cast<size_t>(t.description->reclen);
    int line = 0;
    std::memcpy(w.page[0].data(), t.record.data(), length);
    while (line + 1 < w.lines && enq_read_row('N', w, model))
        std::memcpy(w.page[static_cast<size_t>(++line)].data(), t.record.data(), length);
    w.last_line = line;
    w.current_line = 0;
    w.direction = 'N';
    w.at_end = line + 1 < w.lines;
}

// The row just read is the page's last line; the lines above it are read
// backward. Rows running out before the first line give the first page.
void fill_backward(enq_window& w, const enq_request& request, enq_model& model) {
    enq_table_entry& t = table_of(model, w);
    const size_t length = static_cast<size_t>(t.description->reclen);
    int line = w.lines - 1;
    std::memcpy(w.page[static_cast<size_t>(line)].data(), t.record.data(), length);
    while (line > 0 && enq_read_row('P', w, model))
        std::memcpy(w.page[static_cast<size_t>(--line)].data(), t.record.data(), length);
    if (line > 0) {
        enq_first_page(request, w, false, 'F', model);
        return;
    }
    w.last_line = w.lines - 1;
    w.current_line = 0;
    w.direction = 'P';
    w.at_end = false;
}

}  // namespace

bool enq_page_move(enq_window& w, const enq_request& request, int key, enq_model& model) {
    if (key == 3) {
        enq_first_page(request, w, false, 'F', model);
        return true;
    }
    if (key != 6 && key != 7) return false;
    const bool forward = key == 6;
    const char direction = forward ? 'N' : 'P';
    bool more = w.last_line >= 0;
    if (more && forward && w.last_line + 1 < w.lines) {
        more = false;
    } else if (more && w.direction == direction) {
        // The table stands where the last read in this direction left it.
    } else if (more && !w.sorted && w.unique_key && w.handle >= 0) {
        enq_table_entry& t = table_of(model, w);
        const std::string at = row_key(w, t.description.get(), w.page[static_cast<size_t>(forward ? w.last_line : 0)].data());
        char k[256] = {};
        std::memcpy(k, at.data(), std::min(at.size(), sizeof k - 1));
        dbi_read(w.handle, DBI_EQUAL, k, w.key_number, 0, t.record.data(), t.description->reclen);
    } else if (more) {
        const int steps = w.last_line + (w.at_end ? 1 : 0);
        for (int i = 0; i < steps && more; ++i) more = enq_read_row(direction, w, model);
    }
    if (more) more = enq_read_row(direction, w, model);
    if (!more) {
        w.direction = direction;
        w.at_end = true;
        fpopmsg(enq_message_key(w.prefix, forward ? "end_of_file" : "file_start"));
        return false;
    }
    if (forward)
        fill_forward(w, model);
    else
        fill_backward(w, request, model);
    return true;
}

void enq_dependents_refresh(const enq_window& window, int current_level, const enq_request& request,
                            enq_model& model, std::vector<std::string>* refreshed) {
    if (window.level >= current_level) return;
    std::vector<std::string> names = {window.name};
    const auto refers = [&](const enq_window& w) {
        for (const enq_column& c : model.columns) {
            if (c.window != w.name) continue;
            for (const std::string& n : names)
                if ((c.from_reference && c.from_value == n) || (c.to_reference && c.to_value == n)) return true;
        }
        return false;
    };
    for (const enq_window& w : model.windows)
        if (w.level > window.level && w.level <= current_level && refers(w)) names.push_back(w.name);
    names.erase(names.begin());
    for (enq_window& w : model.windows) {
        if (w.level <= window.level || w.level > current_level) continue;
        if (std::find(names.begin(), names.end(), w.name) == names.end()) continue;
        enq_first_page(request, w, true, 'F', model);
        if (refreshed) refreshed->push_back(w.name);
    }
}
