/*
 * Lets the clerk choose an enquiry or one of its windows in a browse, and works out levels from
 * the references and joins between windows. The browse callbacks receive just a raw row, so the
 * two browse functions first fill a file-scope filter and then call browse(), during which the
 * callback reads that filter. The level functions take windows and columns from a model when one
 * is given and otherwise read the stored rows, putting errcode back afterwards so that a lookup
 * that finds nothing leaves it unchanged.
 */
#include "records/enquiry/enquiry_definitions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/enquiry/enquiry_model.h"
#include "tables/generic_enquiry.h"

namespace {

// The filter of one browse of the headers (the browse's filter takes no
// data of its own).
struct header_filter {
    std::string table, exclude;
    bool unrelated = false;
} filter;

// The excluded name is tested first, so it stays hidden whatever its table. A header without a
// related table depends on unrelated alone; for the others an empty filter.table lets any table
// through.
int header_shown(const char* row) {
    const ceenqh_row& h = *reinterpret_cast<const ceenqh_row*>(row);
    const std::string name(rtrim(field_text(h.enquiry_name)));
    const std::string related(rtrim(field_text(h.related_table)));
    if (!filter.exclude.empty() && name == filter.exclude) return 0;
    if (related.empty()) return filter.unrelated ? 1 : 0;
    return filter.table.empty() || related == filter.table ? 1 : 0;
}

std::string trimmed(const char* text) { return text ? std::string(rtrim(text)) : std::string(); }

}  // namespace

bool enq_browse_enquiries(char* name, const char* title, const char* table, int include_unrelated,
                          const char* exclude) {
    const int handle = FileOpen(ENQ_HEADER_FILE, 1);
    if (handle < 0) return false;
    // The filter has to be complete before browse() starts calling header_shown, and all three
    // members are set so that nothing remains from an earlier browse.
    filter.table = trimmed(table);
    filter.exclude = trimmed(exclude);
    filter.unrelated = include_unrelated != 0;
    ceenqh_row row{};
    BrFormat(1, fmsg("enquiry_name"), BR_TEXT, 20, 0, row.enquiry_name);
    BrFormat(2, fmsg("description"), BR_TEXT, 50, 0, row.description);
    BrFormat(3, fmsg("related_table"), BR_TEXT, 20, 0, row.related_table);
    BrFormat(4, fmsg("application"), BR_TEXT, 20, 0, row.application);
    BrSelrec(header_shown);
    if (title && *title) BrTitle(title);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", name ? name : "");
    const int key_pressed = browse(4, handle, key, 20, 1, &row, sizeof row);
    if (key_pressed != 9) return false;
    if (name) std::snprintf(name, 21, "%s", std::string(rtrim(field_text(row.enquiry_name))).c_str());
    return true;
}

bool enq_table_has_enquiries(const char* table) {
    const int handle = FileOpen(ENQ_HEADER_FILE, 1);
    if (handle < 0) return false;
    const std::string wanted = trimmed(table);
    // A blank name would match the headers that have no related table, so it is turned away here.
    if (wanted.empty()) return false;
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s", wanted.c_str());
    ceenqh_row row{};
    // This read fetches no row; it places the file where the table's headers begin in key 2, so
    // its result is not looked at. The next read fetches the first header from there. One row is
    // enough, but it may belong to another table, hence the comparison of names.
    dbi_read(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    const int saved = errcode;
    const bool found = dbi_read(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0 &&
                       std::string(rtrim(field_text(row.related_table))) == wanted;
    errcode = saved;
    return found;
}

namespace {

// The window named by a reference item (the part before its first "."),
// "" for a literal.
std::string referenced_window(const std::string& item) {
    const size_t dot = item.find('.');
    // ORDERS.NUMBER yields ORDERS, while 12.5 starts with a digit and counts as a literal, as does
    // an item without a dot. The cast keeps isdigit defined for characters above 127.
    if (dot == std::string::npos || (!item.empty() && std::isdigit(static_cast<unsigned char>(item[0])))) return "";
    return std::string(trim(item.substr(0, dot)));
}

// The level of a window of enquiry: from the model when given, else from
// its stored row; -1 when there is none.
int window_level(const char* enquiry, const std::string& window, enq_model* model) {
    if (model) {
        const enq_window* w = model->window(window);
        return w ? w->level : -1;
    }
    const int handle = FileOpen(ENQ_WINDOW_FILE, 1);
    if (handle < 0) return -1;
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", enquiry, window.c_str());
    ceenqw_row row{};
    const int saved = errcode;
    const bool found = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = saved;
    if (!found) return -1;
    // A blank level, which marks a cross-reference window, converts to 0; that still ranks above
    // the -1 of a window that is not found.
    return std::atoi(std::string(field_text(row.level, 3)).c_str());
}

// The selection values of a window's columns.
std::vector<std::string> selection_values(const char* enquiry, const char* window, enq_model* model) {
    std::vector<std::string> values;
    const std::string name = trimmed(window);
    if (model) {
        for (const enq_column& c : model->columns)
            if (c.window == name) values.push_back(std::string(rtrim(field_text(c.row.selection_value))));
        return values;
    }
    const int handle = FileOpen(ENQ_COLUMN_FILE, 1);
    if (handle < 0) return values;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-20.20s", enquiry, name.c_str());
    char key[128];
    std::snprintf(key, sizeof key, "%s", prefix);
    ceenqc_row row{};
    const int saved = errcode;
    // The equal read fetches no row; it sets the starting point for the next reads, which go on
    // until the first 40 bytes, enquiry name and window name at 20 each, differ from the prefix.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(&row, prefix, 40) == 0)
        values.push_back(std::string(rtrim(field_text(row.selection_value))));
    errcode = saved;
    return values;
}

}  // namespace

int enq_reference_level(const char* enquiry, const char* window, enq_model* model, std::string* window_out) {
    int highest = -1;
    for (const std::string& value : selection_values(enquiry, window, model)) {
        // A value may be a range: A.X:B.Y gives the items A.X and B.Y. A value without a colon
        // gives itself and an empty item, which is skipped below.
        const size_t colon = value.find(':');
        for (const std::string& item : {colon == std::string::npos ? value : value.substr(0, colon),
                                        colon == std::string::npos ? std::string() : value.substr(colon + 1)}) {
            const std::string referenced = referenced_window(item);
            if (referenced.empty()) continue;
            const int level = window_level(enquiry, referenced, model);
            // With levels 2, 5 and 5 the first window at 5 is kept, since an equal level does not
            // replace it. A window that is not found has -1 and so cannot be taken, and window_out
            // stays untouched when nothing is.
            if (level > highest) {
                highest = level;
                if (window_out) *window_out = referenced;
            }
        }
    }
    return highest;
}

int enq_joining_level(const char* enquiry, const char* window, enq_model* model) {
    const std::string name = trimmed(window);
    std::vector<std::pair<int, ceenqw_row>> chain;
    if (model) {
        for (const enq_window& w : model->windows) chain.push_back({w.level, w.row});
    } else {
        const int handle = FileOpen(ENQ_WINDOW_FILE, 1);
        if (handle < 0) return 0;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%-20.20s", enquiry);
        char key[64];
        std::snprintf(key, sizeof key, "%s", prefix);
        ceenqw_row row{};
        const int saved = errcode;
        // The equal read finds a window without level itself.
        bool more = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ||
                    ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0;
        for (; more && std::memcmp(row.level_enquiry, prefix, 20) == 0;
             more = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0)
            chain.push_back({std::atoi(std::string(field_text(row.level, 3)).c_str()), row});
        errcode = saved;
    }
    std::stable_sort(chain.begin(), chain.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Windows of level 0 sort first but are no part of the chain, so their joins do not count. If
    // the windows at levels 2 and 4 both join to name, the answer is 3.
    for (const auto& [level, row] : chain)
        if (level > 0 && row.join_type[0] == 'W' && std::string(rtrim(field_text(row.join_target))) == name)
            return level + 1;
    return 0;
}

int enq_attribute(const char* key, int fallback) {
    const std::string value(trim(syskey_get(key, "00")));
    return value.empty() ? fallback : syskey_int(key, "00");
}

std::string enq_message_key(const std::string& prefix, const char* key) {
    const std::string prefixed = std::string(rtrim(prefix)) + "_" + key;
    return msg_exists(prefixed) ? prefixed : std::string(key);
}

// ---------------------------------------------------------------- windows

namespace {

struct window_filter {
    char mode = 'S';
    int level = 0;
    std::string enquiry;
    enq_model* model = nullptr;
} windows_shown;

int window_shown(const char* raw) {
    const ceenqw_row& w = *reinterpret_cast<const ceenqw_row*>(raw);
    const std::string level_text(trim(field_text(w.level, 3)));
    const int level = std::atoi(level_text.c_str());
    const std::string name(rtrim(field_text(w.window_name)));
    if (windows_shown.mode == 'D') {
        if (!level_text.empty() || rtrim(field_text(w.detail_form)).empty()) return 0;
        // No reference gives -1, so such a window passes at level 0 and above. Without a model
        // this reads the stored columns and windows again for each cross-reference row that gets
        // this far.
        return enq_reference_level(windows_shown.enquiry.c_str(), name.c_str(), windows_shown.model, nullptr) <=
                       windows_shown.level
                   ? 1
                   : 0;
    }
    if (level_text.empty()) return 0;
    // The limit itself is excluded: level 3 lists the windows at 1 and 2.
    return windows_shown.level == 0 || level < windows_shown.level ? 1 : 0;
}

}  // namespace

bool enq_browse_windows(char* window, const char* title, const char* enquiry, char mode, int level, char* table,
                        enq_model* model) {
    const int handle = FileOpen(ENQ_WINDOW_FILE, 1);
    if (handle < 0) return false;
    windows_shown = {mode, level, trimmed(enquiry), model};
    ceenqw_row row{};
    BrFormat(1, fmsg("window_name"), BR_TEXT, 20, 0, row.window_name);
    BrFormat(2, fmsg("table_name"), BR_TEXT, 20, 0, row.table_name);
    BrFormat(3, fmsg("description"), BR_TEXT, 50, 0, row.description);
    BrSelrec(window_shown);
    if (title && *title) BrTitle(title);
    // window_shown does not look at the enquiry name, so this range is what keeps other enquiries'
    // windows out: it runs from the bare enquiry name to the same name followed by 20 of the
    // highest character.
    char from[64], to[64];
    std::snprintf(from, sizeof from, "%-20.20s", windows_shown.enquiry.c_str());
    std::snprintf(to, sizeof to, "%-20.20s%s", windows_shown.enquiry.c_str(), std::string(20, HighChar()).c_str());
    brrange(from, to);
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%s", windows_shown.enquiry.c_str(), window ? window : "");
    if (browse(3, handle, key, 40, 1, &row, sizeof row) != 9) return false;
    if (window) std::snprintf(window, 21, "%s", std::string(rtrim(field_text(row.window_name))).c_str());
    if (table) std::snprintf(table, 21, "%s", std::string(rtrim(field_text(row.table_name))).c_str());
    return true;
}
