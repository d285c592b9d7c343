/*
 * Works out which dictionary joins lead from one row to rows of other tables and lets the user
 * open them from a browse. au_join_lines goes through the join table twice, first for the joins of
 * the row's own table and then for those of other tables that point to it, and join_line turns
 * each into a key built from the row's values. au_related_rows lists the results and, on F9, shows
 * one row or browses a key range. The number in a screen line is the index into that result
 * vector, which must therefore stay unchanged while the browse runs.
 */
#include "records/audit/related_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_browse.h"
#include "records/audit/audit_rows.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/system_keys.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/enquiry/enquiry_engine.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr const char* kForm = "Ajoins";
constexpr int kJoinRow = 417;
// Each place is 20 characters and a separator, so the first eight end at 65 + 8 * 21 = 233, where
// the related table's begin.
constexpr int kJoinColumnsAt = 65;   // this table's eight, 21 apart
constexpr int kJoinRelatedAt = 233;  // the related table's eight
constexpr int kJoinPlaces = 8;

std::string text_at(const char* row, int at, int width) { return std::string(rtrim(field_text(row + at, width))); }

// One join row of the dictionary.
struct join_row {
    std::string table, name, type, related;
    std::string columns[kJoinPlaces], related_columns[kJoinPlaces];
};

join_row join_of(const char* row) {
    join_row j;
    j.table = text_at(row, 0, 20);
    j.name = text_at(row, 20, 20);
    j.type = text_at(row, 41, 3);
    j.related = text_at(row, 44, 21);
    for (int p = 0; p < kJoinPlaces; ++p) {
        j.columns[p] = text_at(row, kJoinColumnsAt + 21 * p, 20);
        j.related_columns[p] = text_at(row, kJoinRelatedAt + 21 * p, 20);
    }
    return j;
}

// Decides whether a missing table or column is reported; the join gives no line either way.
bool pops() { return syskey_yes("AUJOINPOP", "00") != 0; }

// The value of the row's column as the related key part holds it: a text
// blank-padded, anything else byte for byte, cut or padded to the part.
bool append_value(const db_description* d, const char* row, const std::string& column, const db_keypart& part,
                  std::string& key) {
    // With a false return the key is left as it was, and join_line drops the whole join.
    const db_column* c = nullptr;
    if (dd_column_check(d, column.c_str(), ' ', pops() ? 1 : 0, &c, nullptr) == 0 || !c) return false;
    std::string value;
    if (c->type == DB_TEXT) {
        value = std::string(field_text(row + c->position, static_cast<size_t>(c->width)));
        // Pads or cuts to the length of the key part, not of the column: R1 for a part of 6
        // becomes R1 and four blanks, as the key stores it.
        value.resize(static_cast<size_t>(part.length), ' ');
    } else {
        // Numbers are copied as raw bytes, so the key may hold zero bytes and must be handled by
        // its size, not as a C string.
        value.assign(row + c->position, static_cast<size_t>(std::min(c->width, part.length)));
        value.resize(static_cast<size_t>(part.length), '\0');
    }
    key += value;
    return true;
}

// Works out the line of one join: direction 0 the join is this table's,
// -1 this table is its related table. False when no key of the related
// table fits or a column is missing.
bool join_line(const db_description* d, const char* row, const join_row& j, int direction, au_join_line& line) {
    // Read the other way, the two column lists change places, so the rest of the function need not
    // know the direction.
    const std::string* own = direction == 0 ? j.columns : j.related_columns;
    const std::string* other = direction == 0 ? j.related_columns : j.columns;
    line.related = direction == 0 ? j.related : j.table;
    line.shown = direction == 0 ? j.name : j.table;
    line.first_column = own[0];
    // The type has one letter for each side, and the letter of the side being looked up counts. An
    // OM join from orders to lines gives many lines seen from an order (second letter M) but one
    // order seen from a line (first letter O).
    line.single = j.type.size() >= 2 && (direction == 0 ? j.type[1] == 'O' : j.type[0] == 'O');
    // Counts the join columns up to the first blank place; anything after a gap is not used.
    int named = 0;
    while (named < kJoinPlaces && !other[named].empty()) ++named;
    // Freed on every return below by the deleter.
    std::unique_ptr<db_description, void (*)(db_description*)> related(db_describe(line.related.c_str(), 0),
                                                                       db_undescribe);
    if (!related) {
        if (pops()) fpopmsg("table_not_described", line.related);
        return false;
    }
    // The first key that fits is taken. The join columns must be its leading parts in the same
    // order, so a join on order_code fits the key order_code, line, while one on text does not.
    for (const db_key& k : related->keys) {
        const int parts = static_cast<int>(k.parts.size());
        if (named > parts || named == 0) continue;
        bool fits = true;
        for (int p = 0; p < named && fits; ++p) fits = other[p] == k.parts[static_cast<size_t>(p)].column;
        // One row can only be promised when the join names the whole key; a leading part could
        // match several.
        if (!fits || (line.single && named != parts)) continue;
        std::string key;
        // A blank own column ends the key early, which leaves a shorter key and a wider range.
        for (int p = 0; p < named && !own[p].empty(); ++p)
            if (!append_value(d, row, own[p], k.parts[static_cast<size_t>(p)], key)) return false;
        line.key_number = k.number;
        line.key = key;
        // For a range the upper end is filled to the full key length. Order R1 gives R1 and four
        // blanks as the lower end and the same plus four highest characters as the upper, which
        // covers each line number. A single join or a full key has equal ends.
        line.key_high = key;
        if (!line.single && static_cast<int>(key.size()) < k.length)
            line.key_high.append(static_cast<size_t>(k.length) - key.size(), HighChar());
        return true;
    }
    return false;
}

// True when a row of the table lies in the key range from..to on key
// keyno (the key text as the parts lie side by side).
bool range_has_rows(const db_description* d, int keyno, const std::string& from, const std::string& to) {
    const db_key* key = nullptr;
    for (const db_key& k : d->keys)
        if (k.number == keyno) key = &k;
    // Without the key's parts the row found could not be compared with the upper end.
    if (!key) return false;
    const dbi_handle table(au_table_open(d));
    if (!table.ok()) return false;
    const int handle = table.get();
    std::vector<char> row(static_cast<size_t>(d->reclen) + 1);
    char probe[RECORD_KEY_MAX + 1] = {};
    std::memcpy(probe, from.data(), std::min(from.size(), sizeof probe - 1));
    // A row with exactly the lower key settles it. Otherwise the next row in key order is the only
    // candidate, since any later one lies further up.
    bool found = dbi_read(handle, DBI_EQUAL, probe, keyno, 0, row.data(), d->reclen) >= 0;
    if (!found && dbi_read(handle, DBI_NEXT, probe, keyno, 0, row.data(), d->reclen) >= 0) {
        std::string text;
        // The key is put together from the row's own bytes, part by part, to match the layout of
        // the range ends.
        for (const db_keypart& p : key->parts) text.append(row.data() + p.position, static_cast<size_t>(p.length));
        // For order R5 without lines the next row may belong to R9, which sorts above R5 and the
        // highest characters, so the range is empty.
        found = std::memcmp(text.data(), to.data(), std::min(text.size(), to.size())) <= 0;
    }
    return found;
}

// The lines of the browse: number (the order found), shown name, related
// table, first column and key as the form shows them.
struct screen_line {
    char number[4];
    char shown[21];
    char related[21];
    char first_column[21];
    char key[79];
};

}  // namespace

std::vector<au_join_line> au_join_lines(const db_description* d, const char* row) {
    const app_context_scope context("au", "tables", 0);
    std::vector<au_join_line> lines;
    // This line has no key or related table; the flag alone tells the screen what to do with it.
    if (enq_table_has_enquiries(d->name.c_str())) {
        au_join_line l;
        l.shown = std::string(fmsg("linked_enquiries")).substr(0, 20);
        l.linked_enquiries = true;
        lines.push_back(l);
    }
    const dbi_handle join_table(dd_dict_open(DD_JOINS, 0));
    if (!join_table.ok()) return lines;
    const int joins = join_table.get();
    char name20[32];
    // Padded to the full 20 characters, so the comparison in the loop cannot take a longer table
    // name with the same beginning for this one.
    std::snprintf(name20, sizeof name20, "%-20.20s", d->name.c_str());
    char key[64];
    char buffer[kJoinRow + 1];
    std::snprintf(key, sizeof key, "%s", name20);
    // Only sets the position, so the result is not needed; the loop reads from there until the
    // table name changes.
    dbi_read(joins, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(joins, DBI_NEXT, key, 1, 0, buffer, kJoinRow) >= 0 && std::strncmp(buffer, name20, 20) == 0) {
        au_join_line l;
        if (join_line(d, row, join_of(buffer), 0, l)) lines.push_back(l);
    }
    // The joins of other tables to this one: the join table has no key on
    // the related table, and few rows.
    key[0] = '\0';
    for (int st = dbi_read(joins, DBI_FIRST, key, 1, 0, buffer, kJoinRow); st >= 0;
         st = dbi_read(joins, DBI_NEXT, key, 1, 0, buffer, kJoinRow)) {
        const join_row j = join_of(buffer);
        // A table joined to itself passes here too and so gets a line in each direction, the first
        // under the join's name, this one under the table's.
        if (j.related != d->name) continue;
        au_join_line l;
        if (join_line(d, row, j, -1, l)) lines.push_back(l);
    }
    return lines;
}

void au_related_rows(const db_description* d, const char* row, const char* decimals) {
    const app_context_scope context("au", "tables", 0);
    fkeys(fmsg("search_joins"));
    // Brings the message to the screen before the search starts.
    flushscr();
    const std::vector<au_join_line> lines = au_join_lines(d, row);
    fkeys("");
    // Returns before the list is created, so there is nothing to destroy.
    if (lines.empty()) {
        fpopmsg("no_joins");
        return;
    }
    ll_list list{};
    list.data_size = sizeof(screen_line);
    list.dup_mode = 'U';
    list.key_count = 1;
    // The list is keyed on the three-character number. Right-aligned, it sorts as text in the
    // order found: blank, blank, 9 comes before blank, 1, 0.
    list.key_offset[0] = 0;
    list.key_length[0] = 3;
    ll_create(&list);
    for (size_t i = 0; i < lines.size(); ++i) {
        screen_line s{};
        std::snprintf(s.number, sizeof s.number, "%3d", static_cast<int>(i));
        std::snprintf(s.shown, sizeof s.shown, "%s", lines[i].shown.c_str());
        std::snprintf(s.related, sizeof s.related, "%s", lines[i].related.c_str());
        std::snprintf(s.first_column, sizeof s.first_column, "%s", lines[i].first_column.c_str());
        std::string shown_key(rtrim(lines[i].key));
        // Raw number bytes cannot be shown, and a zero byte would cut off the key parts behind it.
        // The cast keeps characters above 127 from counting as negative. Only this copy changes;
        // the key used for reading stays as built.
        for (char& c : shown_key)
            if (static_cast<unsigned char>(c) < ' ') c = ' ';
        std::snprintf(s.key, sizeof s.key, "%s", shown_key.c_str());
        ll_write(&list, &s);
    }
    std::string field(rtrim(syskey_get("AUJOINHI", "00")));
    if (field.empty()) field = "join_or_table";
    // Declared outside the loop, while the browse itself is set up anew on each pass.
    screen_line current{};
    for (;;) {
        lb_browse b;
        lb_init(&b, &list, &current, kForm, field.c_str());
        lb_column(&b, current.shown, "join_or_table");
        lb_column(&b, current.related, "related_table");
        lb_column(&b, current.first_column, "first_column");
        lb_column(&b, current.key, "key");
        lb_clear_action(&b, 2);
        lb_clear_action(&b, 10);
        putfield(kForm, "table_name", d->name);
        const int chosen = lb_run(&b);
        // Any result but F9 leaves the screen.
        if (chosen != 9) break;
        // Turns the number back into the index it was made from.
        const au_join_line& l = lines[static_cast<size_t>(std::atoi(current.number))];
        if (l.linked_enquiries) {
            char name[21] = "";
            // Comes back to the choice of enquiries after each run, until none is chosen; then the
            // joins are shown again.
            while (enq_browse_enquiries(name, fmsg("browse_enquiry_calls").c_str(), d->name.c_str(), 0, "")) {
                enq_request request{};
                request.enquiry_name = name;
                request.parent_table = d->name.c_str();
                request.parent_row = row;
                enq_run(request);
            }
            continue;
        }
        db_description* related = dd_describe(l.related.c_str(), "ShowRelatedRows");
        if (l.single) {
            au_show_row_by_key(related, l.key_number, l.key.c_str(), 1, "Y", decimals, 2, 0);
        } else {
            au_browse_options options{};
            options.decimals = decimals;
            // Both ends belong to lines, which outlives the browse.
            options.range_from = l.key.c_str();
            options.range_to = l.key_high.c_str();
            std::vector<char> buffer(static_cast<size_t>(related->reclen) + 1);
            char key_text[256] = {};
            std::memcpy(key_text, l.key.data(), std::min(l.key.size(), sizeof key_text - 1));
            // Checked beforehand so that an empty range gives a message instead of an empty
            // browse.
            if (range_has_rows(related, l.key_number, l.key, l.key_high))
                au_browse_rows(related, -1, l.key_number, key_text, buffer.data(), 0, &options);
            else
                fpopmsg("no_data_found");
        }
        // The description is used by both branches, so it is released only after the user has come
        // back from them.
        db_undescribe(related);
    }
    ll_destroy(&list);
}
