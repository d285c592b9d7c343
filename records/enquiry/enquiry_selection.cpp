/*
 * Lets the clerk type a window's selection values and turns them into the from and to items that
 * the window's columns keep. A column's current text is put into displayed form as its entry,
 * which the clerk edits or fills through the F2 and F3 browses. F9 converts each entry to stored
 * form, splits it and checks both items, and current takes the new text only when the whole window
 * has passed. The functions work on pointers into the vectors of the shared enq_model, so nothing
 * may add or remove windows or columns while an entry is running.
 */
#include "records/enquiry/enquiry_selection.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/enquiry/enquiry_chain.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/enquiry/enquiry_engine.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/dbfuncs.h"

namespace {

// Names of 20 characters and a terminator just fill the char[21] buffers used for them.
constexpr size_t kNameMax = 20;
constexpr int kWidestReferenced = 200;
// Has to agree with the "S78" the selection fields are declared with, and fits the 80-character
// value buffers of enq_browse_run.
constexpr size_t kSelectionMax = 78;

bool is_reference(const std::string& item) {
    // The cast matters for accented characters: a negative char passed to isdigit is undefined
    // behaviour.
    return item.find('.') != std::string::npos && !(item.size() > 0 && std::isdigit(static_cast<unsigned char>(item[0])));
}

std::string trimmed(const std::string& s) { return std::string(trim(s)); }

// One item: a reference becomes its window's name with its column; a
// literal is checked against the column.
bool check_item(const enq_run_context& context, std::string& item, const db_column* column, const db_column** reference,
                int decimals, int reference_level, enq_model& model) {
    *reference = nullptr;
    // The first "." divides window from column, and blanks around either part are dropped, so "W1
    // . code" reads as "W1.code".
    if (is_reference(item)) {
        const size_t dot = item.find('.');
        const std::string window = trimmed(item.substr(0, dot));
        const std::string name = trimmed(item.substr(dot + 1));
        if (window.size() > kNameMax) {
            fpopmsg("xref_window_missing", window);
            return false;
        }
        const db_description* table = nullptr;
        // "P" means the parent row only when the enquiry has a related table; otherwise it is
        // looked up like any other window name.
        const bool parent = window == "P" && context.related;
        if (parent) {
            table = context.related.get();
        } else {
            const enq_window* w = model.window(window);
            if (!w) {
                fpopmsg("xref_window_missing", window);
                return false;
            }
            // Tested before the level limit, because level 0 would pass that limit and be taken
            // for an earlier window.
            if (w->level == 0) {
                fpopmsg("xref_window_detail", window);
                return false;
            }
            // With reference_level 2 a window of level 1 may be referenced, while levels 2 and 3
            // are refused. This keeps a window from depending on itself or on a later one.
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
        // From here on item holds the window's name alone and the column is known only through
        // reference. The result cannot be parsed a second time, since "W1" without its "." would
        // count as a literal.
        item = window;
        *reference = referenced;
        return true;
    }
    // An empty item is an open limit and is accepted before the column is looked at, so it passes
    // even where column is null.
    if (item.empty()) return true;
    if (!column || dd_value_check(column, item.c_str(), 1) == 0) return false;
    // Only floating columns have their decimals counted: with decimals 2, "1.25" passes and
    // "1.255" is refused.
    if (column->type == DB_DOUBLE && decimals != -1 && numchk(item, decimals, nullptr) == -2) {
        fpopmsg("too_many_dec", decimals);
        return false;
    }
    return true;
}

}  // namespace

// The pointer leads into the windows vector and is good only until that vector changes size. With
// two windows of one name the first is found; null means there is none.
enq_window* enq_model::window(const std::string& name) {
    for (enq_window& w : windows)
        if (w.name == name) return &w;
    return nullptr;
}

// Null for an index outside tables, a negative one included, or for an entry without a
// description. The model keeps ownership of what is returned.
const db_description* enq_model::table_of(const enq_window& w) const {
    if (w.table < 0 || static_cast<size_t>(w.table) >= tables.size()) return nullptr;
    return tables[static_cast<size_t>(w.table)].description.get();
}

bool enq_selection_parse(const enq_run_context& context, const std::string& text, std::string& from, std::string& to,
                         const db_column* column, const db_column** from_reference,
                         const db_column** to_reference, int decimals, int reference_level, enq_model& model) {
    // Without a colon the text serves as both limits, so "AB" selects from "AB" to "AB". Any later
    // colon stays in the to item: "A:B:C" gives "A" and "B:C".
    const size_t colon = text.find(':');
    from = colon == std::string::npos ? text : text.substr(0, colon);
    to = colon == std::string::npos ? text : text.substr(colon + 1);
    const db_column* a = nullptr;
    const db_column* b = nullptr;
    // The && stops at the first invalid item, so the clerk gets one pop-up and not a second for
    // the same text when there is no colon.
    const bool ok = check_item(context, from, column, &a, decimals, reference_level, model) &&
                    check_item(context, to, column, &b, decimals, reference_level, model);
    // The references are handed back on failure too, and from and to are already overwritten by
    // then, so a caller must look at the result before using them.
    if (from_reference) *from_reference = a;
    if (to_reference) *to_reference = b;
    return ok;
}

bool enq_selection_format(std::string& out, const std::string& text, int type, char direction) {
    const size_t colon = text.find(':');
    const std::string items[2] = {colon == std::string::npos ? text : text.substr(0, colon),
                                  colon == std::string::npos ? std::string() : text.substr(colon + 1)};
    std::string joined;
    // A text without a colon is converted as one item and gets no colon. Joining an empty second
    // item would turn "AB" into "AB:", which has no upper limit.
    for (int i = 0; i < (colon == std::string::npos ? 1 : 2); ++i) {
        const std::string& item = items[i];
        std::string converted = item;
        if (!item.empty() && !is_reference(item)) {
            char buffer[256] = {};
            if (dd_value_convert(buffer, sizeof buffer, item.c_str(), type, direction) == 0) return false;
            converted = buffer;
        }
        // Added even when the to item is empty, so that "X:" keeps its open end.
        if (i == 1) joined += ':';
        joined += converted;
    }
    // Measured after conversion, as the displayed and stored forms of a value can differ in
    // length. On any failure out keeps its former text.
    if (joined.size() > kSelectionMax) {
        fpopmsg("too_large_formatted");
        return false;
    }
    out = joined;
    return true;
}

// ---------------------------------------------------------------- the dialogue

namespace {

// Trailing blanks are cut so that a blank field compares as empty, which the callers use to tell
// whether a browse is defined.
std::string field_of(const char (&f)[21]) { return std::string(rtrim(field_text(f))); }

// The order of model.columns is kept, and enq_selection_entry relies on it: the column at index i
// has field number i + 1.
std::vector<enq_column*> columns_of(enq_window& w, enq_model& model) {
    std::vector<enq_column*> out;
    for (enq_column& c : model.columns)
        if (c.window == w.name) out.push_back(&c);
    return out;
}

}  // namespace

void enq_selection_show(enq_window& w, bool show, enq_model& model) {
    if (w.selection_form.empty()) return;
    for (enq_column* c : columns_of(w, model)) putfield(w.selection_form, c->selection_field, show ? c->current : "");
}

bool enq_reference_choose(std::string& entry, const enq_run_context& context, int reference_level,
                          const std::string& column, enq_model& model) {
    // An entry already reading "P" or "P." goes straight to the parent table's columns. Anything
    // else is replaced by the window chosen in the browse; leaving that browse keeps entry as it
    // was.
    std::string window(rtrim(entry));
    if (window == "P.") window = "P";
    std::string table;
    if (window == "P" && context.related) {
        table = context.related->name;
    } else {
        char chosen[21] = {};
        char chosen_table[21] = {};
        if (!enq_browse_windows(chosen, "", std::string(rtrim(field_text(context.header.enquiry_name))).c_str(), 'S',
                                reference_level, chosen_table, &model))
            return false;
        window = chosen;
        table = chosen_table;
    }
    entry = window + ".";
    char name[21] = {};
    std::snprintf(name, sizeof name, "%s", column.c_str());
    // When no column is taken, entry stays at "W1." and the result is still true.
    if (dd_column_browse(name, table.c_str())) entry += rtrim(name);
    return true;
}

int enq_browse_choose(const enq_column& column) {
    const ceenqc_row& r = column.row;
    std::vector<std::string> names;
    for (const std::string& name : {field_of(r.browse_enquiry_1), field_of(r.browse_enquiry_2)}) {
        // A blank first enquiry ends the list, so a second one counts only behind a first and the
        // indexes returned match those enq_browse_run expects.
        if (name.empty()) break;
        names.push_back(name);
    }
    if (names.empty()) return -1;
    // Each choice is told by its enquiry's own message; an enquiry that has
    // none is named, so that the clerk never chooses between message keys.
    std::array<char[80], 2> lines{};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string key = std::string(rtrim(names[i].substr(0, 18))) + "B";
        std::snprintf(lines[i], sizeof lines[i], "%-79.79s", msg_exists(key) ? fmsg(key).c_str() : names[i].c_str());
    }
    // Declared outside the if so that the other application context lasts until the form has been
    // used and closed, not just until it is open.
    std::optional<app_context_scope> enquiry_forms;
    if (openform("choose_browse") < 0) {
        enquiry_forms.emplace("ce", "enquiry", 0);
        if (openform("choose_browse") < 0) return -1;
    }
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        usefield(i + 1, "name", i + 1, lines[static_cast<size_t>(i)]);
        putarray("choose_browse", "name", i + 1, lines[static_cast<size_t>(i)]);
    }
    fkeys(fnkey_prompt({"1", "up_down", "f9_accept"}));
    allowkey({1, 9, 0});
    const int key = menu(count, 1, 0);
    // Read at once, before closform can leave fieldnum to another form.
    const int chosen = fieldnum;
    allowkey({0});
    closform("choose_browse");
    // Fields count from 1 and the result from 0: accepting the second line gives 1.
    if (key != 9 || chosen < 1 || chosen > count) return -1;
    return chosen - 1;
}

bool enq_browse_run(enq_column& column, int index, enq_window& w, enq_model& model) {
    const ceenqc_row& r = column.row;
    // The request below holds plain pointers into these strings and into value_a and value_b, so
    // all of them must live until enq_run has returned.
    const std::string enquiry = field_of(index == 0 ? r.browse_enquiry_1 : r.browse_enquiry_2);
    const std::string start = field_of(index == 0 ? r.start_table_1 : r.start_table_2);
    const std::string key_column = field_of(index == 0 ? r.key_column_1 : r.key_column_2);
    const std::string return_column = field_of(index == 0 ? r.return_column_1 : r.return_column_2);
    const std::string second_column = field_of(index == 0 ? r.second_column_1 : r.second_column_2);
    const std::string second_field = field_of(index == 0 ? r.second_field_1 : r.second_field_2);
    enq_column* second = nullptr;
    // The second value goes to another column of the same window, found by name; with no such
    // column only the first value is taken back.
    if (!second_field.empty())
        for (enq_column* c : columns_of(w, model))
            if (c->name == second_field) second = c;
    char value_a[80] = {}, value_b[80] = {};
    std::snprintf(value_a, sizeof value_a, "%s", column.entry.c_str());
    if (second) std::snprintf(value_b, sizeof value_b, "%s", second->entry.c_str());
    enq_request request{};
    request.enquiry_name = enquiry.c_str();
    request.mode = 'E';
    request.popup = 2;
    if (!start.empty()) request.start_table = start.c_str();
    if (!key_column.empty()) request.key_column_a = key_column.c_str();
    if (!return_column.empty()) request.return_column_a = return_column.c_str();
    request.value_a = value_a;
    if (!second_column.empty()) request.column_b = second_column.c_str();
    if (second) request.value_b = value_b;
    // Both entries are written only after an accepted row, so leaving the browse loses nothing the
    // clerk had typed.
    if (!enq_run(request)) return false;
    column.entry = std::string(rtrim(value_a));
    if (second) second->entry = std::string(rtrim(value_b));
    return true;
}

bool enq_selection_entry(const enq_run_context& context, enq_window& w, int focus_level, enq_model& model) {
    const std::vector<enq_column*> columns = columns_of(w, model);
    // The window that has the focus gives it up while its selection is
    // being typed.
    if (focus_level > 0)
        for (enq_window& f : model.windows)
            if (f.level == focus_level && &f != &w) enq_title_mark(f, 'M', "I", model);
    useform(w.selection_form);
    bool browses = false;
    char entries[64][kSelectionMax + 1] = {};
    char key_text[4] = {};
    std::snprintf(key_text, sizeof key_text, "%s", w.key_number_text.c_str());
    // Binds the form's fields to the entries buffers and returns the number of columns bound. With
    // format the entries are made anew from current, which drops what an abandoned dialogue left
    // there; without it they keep what has been typed or browsed.
    const auto declare = [&](bool format) {
        int n = 0;
        for (enq_column* c : columns) {
            if (n >= 64) break;
            if (format && !enq_selection_format(c->entry, c->current, c->column ? c->column->type : DB_TEXT, 'E'))
                aborterr("error 10");
            std::snprintf(entries[n], sizeof entries[n], "%s", c->entry.c_str());
            usefield(n + 1, c->selection_field, 0, field_ref(entries[n]), "S78");
            putfield(w.selection_form, c->selection_field, entries[n]);
            browses = browses || !field_of(c->row.browse_enquiry_1).empty();
            ++n;
        }
        // The key number comes after the columns, as field count + 1, and F2 is offered for it
        // even if no column has a browse.
        if (w.key_number_field) {
            usefield(n + 1, w.prefix + "S_KEY_NUMBER", 0, field_ref(key_text), "S1");
            browses = true;
        }
        return n;
    };
    const int count = declare(true);
    const bool xrefs = w.row.xref_browse[0] == 'Y';
    int start = 1;
    for (;;) {
        fkeys(fnkey_prompt({"1", browses ? "2" : "", xrefs ? "f3_browse_xrefs" : "", "f9_accept"}));
        std::vector<int> keys = {1, 9};
        if (browses) keys.push_back(2);
        if (xrefs) keys.push_back(3);
        keys.push_back(0);
        allowkey(keys.data());
        const int key = newget(start, 0);
        allowkey({0});
        // Copied back before any key is acted on, since the browses read and change entry, and
        // declare(false) fills the buffers from it again.
        for (int i = 0; i < count; ++i) columns[static_cast<size_t>(i)]->entry = entries[i];
        const int at = fieldnum;
        start = at > 0 ? at : 1;
        if (key == 1) return false;
        if (key == 2) {
            if (w.key_number_field && at == count + 1) {
                dd_key_browse_plain(key_text, model.table_of(w)->name.c_str());
            } else if (at >= 1 && at <= count) {
                enq_column& c = *columns[static_cast<size_t>(at - 1)];
                if (field_of(c.row.browse_enquiry_1).empty()) {
                    fpopmsg("no_browse");
                } else {
                    // With one browse enquiry it runs directly; the choice is put to the clerk
                    // only when there are two.
                    const int index = field_of(c.row.browse_enquiry_2).empty() ? 0 : enq_browse_choose(c);
                    if (index >= 0) enq_browse_run(c, index, w, model);
                }
            }
            // The browse had forms of its own: the fields are bound to the
            // selection form again, with what they hold now.
            useform(w.selection_form);
            declare(false);
            continue;
        }
        if (key == 3 && at >= 1 && at <= count) {
            enq_column& c = *columns[static_cast<size_t>(at - 1)];
            std::string entry = c.entry;
            if (enq_reference_choose(entry, context, w.reference_level, c.name, model)) c.entry = entry;
            useform(w.selection_form);
            declare(false);
            continue;
        }
        // F3 pressed outside the column fields also ends here and simply asks again.
        if (key != 9) continue;
        const std::string number(trim(key_text));
        const int keys_of_table = static_cast<int>(model.table_of(w)->keys.size());
        // The key number is empty or a single digit. Empty counts as 0 and passes; on a table with
        // two keys "3" is refused and the cursor returns to the key number field.
        const bool numeric = number.empty() || (number.size() == 1 && std::isdigit(static_cast<unsigned char>(number[0])));
        const int wanted = number.empty() ? 0 : std::atoi(number.c_str());
        if (!numeric || wanted > keys_of_table) {
            fpopmsg("keyno_missing", number, model.table_of(w)->name);
            start = count + 1;
            continue;
        }
        bool valid = true;
        for (int i = 0; i < count && valid; ++i) {
            enq_column& c = *columns[static_cast<size_t>(i)];
            // Conversion comes first because the parse checks literals in their stored form. The
            // loop ends at the first invalid column, and the cursor is put there for the next
            // round.
            valid = enq_selection_format(c.formatted, c.entry, c.column ? c.column->type : DB_TEXT, 'I') &&
                    enq_selection_parse(context, c.formatted, c.from_value, c.to_value, c.column, &c.from_reference,
                                        &c.to_reference, c.decimals, w.reference_level, model);
            if (!valid) start = i + 1;
        }
        if (!valid) continue;
        // Reached only when every value is valid, so leaving with F1 after a refused F9 still
        // finds the old current texts and key number.
        for (enq_column* c : columns) c->current = c->formatted;
        w.key_number_text = number;
        return true;
    }
}

