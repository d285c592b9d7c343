/*
 * Runs one enquiry: enq_run reads its header, locked when the request says so, checks the table it
 * was called from and lets enq_load build the model, then passes control to enq_chain_run and
 * finally to enq_release. The load first reads the stored windows and columns, then prepares the
 * chain windows and after them the cross-reference windows, opening their tables and checking
 * their forms. A fault in the definition goes through enq_definition_error, whose false result
 * travels back up through the checks. Tables are described once per run and shared by the windows
 * that use them.
 */
#include "records/enquiry/enquiry_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_rows.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/enquiry/enquiry_chain.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/enquiry/enquiry_rows.h"
#include "records/enquiry/enquiry_selection.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr size_t kNameMax = 20;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

std::string enquiry_of(const enq_run_context& context) { return text_of(context.header.enquiry_name); }

// The table entry of name, made (described, with its buffers) when the
// run has none yet; -1 after the dictionary's pop-up when it cannot be.
int attach_table(enq_model& model, const std::string& name) {
    // Windows on the same table share one entry, and with it the record and conversion buffers.
    for (size_t i = 0; i < model.tables.size(); ++i)
        if (model.tables[i].name == name) return static_cast<int>(i);
    db_description* d = nullptr;
    if (dd_table_check(name.c_str(), "SAU", 1, &d) == 0 || !d) return -1;
    enq_table_entry t;
    t.name = name;
    t.description.reset(d);
    t.record.assign(static_cast<size_t>(d->reclen) + 1, '\0');
    t.conversion.assign(static_cast<size_t>(d->reclen) + 1, '\0');
    // The first key without duplicates is taken; when the table has none, the entry keeps its
    // initial value.
    for (size_t k = 0; k < d->keys.size(); ++k)
        if (!d->keys[k].duplicates) {
            t.unique_key = static_cast<int>(k);
            break;
        }
    // The index is returned because a pointer into model.tables could dangle once another table is
    // added and the vector moves its entries.
    model.tables.push_back(std::move(t));
    return static_cast<int>(model.tables.size() - 1);
}

bool sortable(int type) {
    return type == DB_TEXT || type == DB_DATEDIGITS || type == DB_DATETEXT || type == DB_DOUBLE || type == DB_INT ||
           type == DB_LONG || type == DB_DATE;
}

size_t longest_column(const db_description* d) {
    size_t longest = 0;
    for (const db_column& c : d->columns) longest = std::max(longest, c.name.size());
    return longest;
}

// The selection form: implicit selection columns, the key-number field
// and the field that clears the sub-form.
bool selection_form_check(const enq_run_context& context, enq_window& w, enq_model& model) {
    const std::string enquiry = enquiry_of(context);
    if (openform(w.selection_form) < 0) return enq_definition_error(enquiry, w.name, "", fmsg("form_missing", w.selection_form));
    const db_description* d = model.table_of(w);
    // Selection fields are named prefix, S, column: prefix AB and column NAME give ABSNAME.
    const std::string select = w.prefix + "S";
    for (const db_column& c : d->columns) {
        if (FieldExistence("", w.selection_form, select + c.name) <= 1) continue;
        bool stored = false;
        // The stored columns are named from their rows: their names are
        // taken only when their values are checked, after this.
        for (const enq_column& e : model.columns)
            stored = stored || (e.window == w.name && text_of(e.row.column_name) == c.name);
        if (stored) continue;
        // The form has a field for a column that the definition does not list, so a row is made
        // for it; selection_values_check then treats it like a stored one.
        enq_column e;
        e.window = w.name;
        char key[64];
        std::snprintf(key, sizeof key, "%-20.20s%-20.20s", enquiry.c_str(), w.name.c_str());
        std::memcpy(e.row.enquiry_name, key, 20);
        std::memcpy(e.row.window_name, key + 20, 20);
        field_set(e.row.column_name, c.name);
        if (c.type == DB_TEXT) field_set(e.row.case_flag, "Y");
        model.columns.push_back(e);
        w.subform_field = select + c.name;
    }
    int n = FieldExistence("", w.selection_form, select + "_KEY_NUMBER");
    w.key_number_field = n > 1;
    if (n > 0 && w.key_number_field) w.subform_field = select + "_KEY_NUMBER";
    for (const enq_column& e : model.columns) {
        // The key-number field, when found, settles the matter at once. Otherwise the first of the
        // window's columns with a field on the form is taken, and the columns added above are
        // looked at too.
        if (n >= 2) break;
        if (e.window != w.name) continue;
        n = FieldExistence("", w.selection_form, select + text_of(e.row.column_name));
        if (n > 1) w.subform_field = select + text_of(e.row.column_name);
    }
    w.selection_fields = n > 1;
    // The form checks close the form they opened, on their error paths as well, so enq_release has
    // forms to close only after the chain has run.
    closform(w.selection_form);
    const char on_return = w.row.sel_form_return[0], on_entry = w.row.sel_form_entry[0];
    if (w.subform_field.empty() && (on_return == 'S' || on_entry == 'S'))
        return enq_definition_error(enquiry, w.name, "", fmsg("close_sub_no_field"));
    return true;
}

bool selection_values_check(const enq_run_context& context, enq_window& w, enq_model& model) {
    const std::string enquiry = enquiry_of(context);
    const db_description* d = model.table_of(w);
    for (enq_column& e : model.columns) {
        if (e.window != w.name) continue;
        e.name = text_of(e.row.column_name);
        e.selection_field = w.prefix + "S" + e.name;
        const std::string decimals = std::string(trim(field_text(e.row.decimals)));
        // Blank decimals become -1, which keeps them apart from a stored 0.
        e.decimals = decimals.empty() ? -1 : std::atoi(decimals.c_str());
        if (dd_column_check(d, e.name.c_str(), 'E', 1, &e.column, nullptr) == 0 || !e.column)
            return enq_definition_error(enquiry, w.name, e.name, fmsg("cannot_obtain_column"));
        e.current = text_of(e.row.selection_value);
        // The parse is given w.reference_level, so enq_load has to set that before it prepares the
        // window.
        if (!enq_selection_parse(context, e.current, e.from_value, e.to_value, e.column, &e.from_reference,
                                 &e.to_reference, e.decimals, w.reference_level, model))
            return enq_definition_error(enquiry, w.name, e.name, fmsg("invalid_selection"));
    }
    return true;
}

bool detail_form_check(const enq_run_context& context, enq_window& w, enq_model& model) {
    const std::string enquiry = enquiry_of(context);
    if (openform(w.detail_form) < 0) return enq_definition_error(enquiry, w.name, "", fmsg("form_missing", w.detail_form));
    const std::string detail = w.prefix + "D";
    const int status = chattr(detail + "_STATUS", -1);
    w.status_attribute = status == -1 ? 0 : status;
    const bool titled = FieldExistence("", w.detail_form, detail + "_TITLE") >= 1;
    w.line_inactive = enq_attribute(titled ? "CEENQATCI" : "CEENQATCTI", 9);
    w.line_active = enq_attribute(titled ? "CEENQATCA" : "CEENQATCTA", 3);
    const db_description* d = model.table_of(w);
    const db_column* high = nullptr;
    if (dd_column_check(d, w.high_column.c_str(), 'E', 1, &high, &w.high_index) == 0 || !high) {
        closform(w.detail_form);
        return enq_definition_error(enquiry, w.name, "", fmsg("high_column_invalid", w.high_column));
    }
    const std::string array = detail + w.high_column;
    if (FieldExistence("", w.detail_form, array) < 2) {
        closform(w.detail_form);
        return enq_definition_error(enquiry, w.name, "", fmsg("high_field_missing", array, w.detail_form));
    }
    int first = 0, last = 0;
    arraylim(array, &first, &last);
    // The array may start at 0 or 1; 1 to 15 and 0 to 14 both give 15 lines.
    if (first >= 2) {
        closform(w.detail_form);
        return enq_definition_error(enquiry, w.name, "", fmsg("start_array_not_1", array, w.detail_form));
    }
    w.lines = last - first + 1;
    bool shared = false;
    // A detail form that serves another window too, or is also a selection form, this window's own
    // included, gets no extra pages.
    for (const enq_window& other : model.windows)
        shared = shared || other.selection_form == w.detail_form || (&other != &w && other.detail_form == w.detail_form);
    w.extra_pages = 0;
    // Extra pages are forms named after the detail form plus a digit, counted until one lacks the
    // array: with LIST1 and LIST2 but no LIST3 the count is 2. A name of 19 characters still has
    // room for the digit within 20.
    if (w.detail_form.size() < kNameMax && !shared)
        for (int i = 1; i <= 9; ++i) {
            const std::string page = w.detail_form + std::to_string(i);
            if (FieldExistence("", page, array) < 2) break;
            w.extra_pages = i;
        }
    closform(w.detail_form);
    return true;
}

bool window_prepare(const enq_request& request, const enq_run_context& context, enq_window& w, enq_model& model) {
    const std::string enquiry = enquiry_of(context);
    w.title_inactive = enq_attribute("CEENQATTI", 9);
    w.title_active = enq_attribute("CEENQATTA", 3);
    w.key_number_text = text_of(w.row.key_number);
    const std::string table = text_of(w.row.table_name);
    const std::string sort = text_of(w.row.sort_column);
    w.start_at_start_key = request.start_table && table == std::string(rtrim(request.start_table)) && sort.empty();
    w.table = attach_table(model, table);
    if (w.table < 0) return enq_definition_error(enquiry, w.name, "", fmsg("cannot_obtain_table", table));
    enq_table_entry& t = model.tables[static_cast<size_t>(w.table)];
    const db_description* d = t.description.get();
    // A sort needs a unique key to read each row back by; without one the
    // rows come in key order.
    if (!sort.empty() && t.unique_key >= 0) {
        const db_column* c = nullptr;
        if (dd_column_check(d, sort.c_str(), 'E', 1, &c, nullptr) == 0 || !c || !sortable(c->type))
            return enq_definition_error(enquiry, w.name, "", fmsg("invalid_sort_column", w.name, sort));
        w.sort_column = c;
    }
    w.handle = au_table_open(d);
    if (w.handle >= 0) dbi_scroll(w.handle, 1);
    w.prefix = std::string(rtrim(field_text(w.row.field_prefix)));
    // The 1 stands for the S or D between prefix and column. A prefix of 2 and a longest column of
    // 17 make 20 and pass; a column of 18 makes 21 and fails. This comes before the form checks,
    // which build those names.
    if (w.prefix.size() + 1 + longest_column(d) > kNameMax)
        return enq_definition_error(enquiry, w.name, "", fmsg("prefix_too_long"));
    // The selection form comes first because it can add columns, whose values and descriptions the
    // next check fills in.
    if (!w.selection_form.empty() && !selection_form_check(context, w, model)) return false;
    if (!selection_values_check(context, w, model)) return false;
    // A window without a detail form keeps one line; detail_form_check replaces this with the
    // form's count, so the page is sized after it.
    w.lines = 1;
    if (!w.detail_form.empty() && !detail_form_check(context, w, model)) return false;
    w.page.assign(static_cast<size_t>(w.lines), std::vector<char>(static_cast<size_t>(d->reclen) + 1, '\0'));
    return true;
}

}  // namespace

// Shows the fault in a pop-up, with the window and column lines left blank when their names are
// empty. The result is false in each case, so a check can report and fail in one return statement.
bool enq_definition_error(const std::string& enquiry, const std::string& window, const std::string& column,
                          const std::string& text) {
    const std::vector<std::string> lines = {fmsg("enquiry_error", enquiry),
                                            "",
                                            window.empty() ? std::string() : fmsg("enquiry_error_window", window),
                                            column.empty() ? std::string() : fmsg("enquiry_error_column", column),
                                            "",
                                            text,
                                            "",
                                            fmsg("press_label", getlabel(31))};
    poplist(lines);
    return false;
}

bool enq_load(const enq_request& request, enq_run_context& context, int& last_level, enq_model& model) {
    if (request.popup == 1) fkeys(fmsg("enq_please_wait"));
    if (request.popup == 2) fkeys(fmsg("searching"));
    const std::string enquiry = enquiry_of(context);
    last_level = 0;
    const int windows = FileOpen(ENQ_WINDOW_FILE, 1);
    const int columns = FileOpen(ENQ_COLUMN_FILE, 1);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%-20.20s", enquiry.c_str());
    char key[128];
    std::snprintf(key, sizeof key, "%s", prefix);
    ceenqw_row row{};
    // A cross-reference window's key is the enquiry name and blanks: the
    // equal read finds it itself, and the next read the one after it.
    bool more = windows >= 0 && (ARead(windows, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ||
                                 ARead(windows, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0);
    for (; more && std::memcmp(row.level_enquiry, prefix, 20) == 0;
         more = ARead(windows, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0) {
        enq_window w;
        w.row = row;
        w.name = text_of(row.window_name);
        w.level_text = std::string(field_text(row.level, 3));
        // The text is kept at exactly three characters, so a blank level stays three blanks while
        // level becomes 0.
        w.level_text.resize(3, ' ');
        w.level = std::atoi(w.level_text.c_str());
        w.selection_form = text_of(row.selection_form);
        w.detail_form = text_of(row.detail_form);
        w.high_column = text_of(row.high_column);
        // Key 2 delivers the windows by level, so the last value assigned is the highest.
        if (w.level > 0) last_level = w.level;
        model.windows.push_back(w);
        char column_prefix[64];
        std::snprintf(column_prefix, sizeof column_prefix, "%-20.20s%-20.20s", enquiry.c_str(), w.name.c_str());
        char column_key[128];
        std::snprintf(column_key, sizeof column_key, "%s", column_prefix);
        ceenqc_row c{};
        if (columns < 0) continue;
        // The bare prefix places the column file before the window's first column, and the loop
        // below ends at the first row of another window.
        ARead(columns, DBI_EQUAL, column_key, 1, 0, nullptr, 0);
        while (ARead(columns, DBI_NEXT, column_key, 1, 0, &c, sizeof c) >= 0 &&
               std::memcmp(&c, column_prefix, 40) == 0) {
            enq_column e;
            e.row = c;
            e.window = w.name;
            model.columns.push_back(e);
        }
    }
    // The lock taken in enq_run covers the reading of the definition; letting go here, before the
    // checks, means that none of the returns below has to unlock.
    if (request.lock) dbi_unlock(FileOpen(ENQ_HEADER_FILE, 1), 0);
    const std::string related = text_of(context.header.related_table);
    if (!related.empty()) {
        db_description* d = nullptr;
        if (dd_table_check(related.c_str(), "SAU", 1, &d) == 0 || !d)
            return enq_definition_error(enquiry, "", "", fmsg("cannot_obtain_table", related));
        context.related.reset(d);
    }
    // A level above 0 can come only from a stored window, so this test also guards the back()
    // below, which needs a vector that is not empty.
    if (last_level == 0) return enq_definition_error(enquiry, "", "", fmsg("no_windows"));
    if (model.windows.back().detail_form.empty())
        return enq_definition_error(enquiry, "", "", fmsg("no_last_window_main"));
    // The chain in level order (the load's order), then the cross-reference
    // windows with the level of the window that joins to them.
    for (enq_window& w : model.windows) {
        if (w.level == 0) continue;
        w.reference_level = w.level;
        if (!window_prepare(request, context, w, model)) return false;
    }
    for (enq_window& w : model.windows) {
        if (w.level != 0) continue;
        // Passing the model makes enq_joining_level search the loaded windows instead of the file.
        // A join from the window at level 3 gives 4 here, and 0 means that no chain window joins
        // to this one.
        w.reference_level = enq_joining_level(enquiry.c_str(), w.name.c_str(), &model);
        if (!window_prepare(request, context, w, model)) return false;
    }
    return true;
}

// A window's table stays open from its preparation to here; the windows
// live in a vector that moves them as it grows, so each holds a plain
// handle.
void enq_release(enq_run_context& context, enq_model& model, bool forms_opened) {
    context.related.reset();
    for (enq_window& w : model.windows) {
        if (forms_opened) {
            if (!w.selection_form.empty()) closform(w.selection_form);
            if (!w.detail_form.empty()) closform(w.detail_form);
        }
        if (w.handle >= 0) {
            dbi_scroll(w.handle, 0);
            dbi_close(w.handle, 0);
            w.handle = -1;
        }
    }
    // Windows and columns hold pointers into the table descriptions, such as sort_column and
    // column, so the tables go last.
    model.windows.clear();
    model.columns.clear();
    model.tables.clear();
}

bool enq_run(const enq_request& request) {
    const std::string name = request.enquiry_name ? std::string(trim(request.enquiry_name)) : std::string();
    if (name.empty()) {
        fpopmsg("enquiry_blank");
        return false;
    }
    enq_run_context context;
    const int headers = FileOpen(ENQ_HEADER_FILE, 1);
    char key[32];
    std::snprintf(key, sizeof key, "%-20.20s", name.c_str());
    if (headers < 0 ||
        ARead(headers, DBI_EQUAL, key, 1, request.lock ? 1 : 0, &context.header, sizeof context.header) < 0) {
        // errcode separates a header that is locked from one that cannot be read; any code other
        // than LOCKED is reported as missing.
        fpopmsg(errcode == LOCKED ? "enquiry_locked" : "enquiry_missing", name);
        return false;
    }
    const std::string related = text_of(context.header.related_table);
    // A header with a related table runs only when called from that table; one without runs from
    // anywhere.
    if (!related.empty() &&
        (!request.parent_table || std::string(rtrim(request.parent_table)) != related)) {
        // enq_load is not reached on this path, so the lock is given back here.
        if (request.lock) dbi_unlock(headers, 0);
        fpopmsg("passed_wrong_table", name, related);
        return false;
    }
    // The scope lasts until the return, so load, chain and release all run under the header's
    // application.
    const app_context_scope app("ce", text_of(context.header.application), 0);
    enq_model model;
    int last_level = 0;
    bool result = enq_load(request, context, last_level, model);
    enq_popdown(model);
    bool chain_ran = false;
    // Mode T stops after the load, so its result tells whether the definition passed the checks.
    if (result && request.mode != 'T') {
        result = enq_chain_run(request, last_level, context, model);
        chain_ran = true;
    }
    // A failed load may already have opened tables for the windows prepared before the fault, so
    // the release runs on both paths.
    enq_release(context, model, chain_ran);
    return result;
}
