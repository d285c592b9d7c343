/*
 * Walks the clerk through the windows of an enquiry, forwards and back, until the first window is
 * left backwards. enq_chain_run moves along the chain: for each window it may ask for selections,
 * reads the first page, shows the list and, where the window stops, calls window_keys until that
 * returns false. The two share chain_state: keys set its direction, focus and accepted, and the
 * walk follows them. The focus is apart from the place in the chain, so keys may act on an earlier
 * window than the one stopped at. Rows and current lines live in the model's windows.
 */
#include "records/enquiry/enquiry_chain.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/system_keys.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/enquiry/enquiry_engine.h"
#include "records/enquiry/enquiry_rows.h"
#include "records/enquiry/enquiry_selection.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr int kWidestShown = 200;
// Longest value handed back to a request; the receiving buffer needs one byte more, 79.
constexpr size_t kValueMax = 78;

// The form the window's list stands on now (its detail form or an extra
// page of it).
std::string list_form(const enq_window& w) {
    // Page 0 is the detail form itself; page 2 of a form named X is X2.
    return w.page_number == 0 ? w.detail_form : w.detail_form + std::to_string(w.page_number);
}

bool can_take_focus(const enq_window& w) {
    // A window without rows still takes the focus if it has a join type, but one without a detail
    // form never does.
    return !w.detail_form.empty() && (w.last_line >= 0 || (w.row.join_type[0] != ' ' && w.row.join_type[0] != '\0'));
}

// The chain windows (level above 0) in level order.
std::vector<enq_window*> chain_of(enq_model& model) {
    // The order is that of the model, as nothing is sorted here; next_focus and the walk rely on
    // it being by level.
    std::vector<enq_window*> chain;
    for (enq_window& w : model.windows)
        if (w.level > 0) chain.push_back(&w);
    return chain;
}

enq_window* window_at(enq_model& model, int level) {
    for (enq_window& w : model.windows)
        if (w.level == level) return &w;
    return nullptr;
}

// The next window that can take the focus from level a in direction up to
// level b; with wrap once more from the other end. 0 when none.
int next_focus(enq_model& model, int a, char direction, int b, bool wrap) {
    // With focusable levels 1, 2 and 3 and b = 3, 'N' from 2 gives 3, and 'N' from 3 gives 1 with
    // wrap and 0 without. 'P' from 3 gives 2, as the chain is turned round first.
    std::vector<enq_window*> chain = chain_of(model);
    if (direction == 'P') std::reverse(chain.begin(), chain.end());
    bool started = false;
    for (enq_window* w : chain) {
        if (w->level == a) {
            started = true;
            continue;
        }
        if (!started || w->level > b) continue;
        if (can_take_focus(*w)) return w->level;
    }
    if (!wrap) return 0;
    for (enq_window* w : chain)
        if (w->level <= b && w->level != a && can_take_focus(*w)) return w->level;
    return 0;
}

// The column audit keeps one value a row in the column of its type: the
// other value columns hold nothing worth showing, so only the one whose
// type the row's data type names is drawn.
constexpr const char* kColumnAuditTable = "sop_audit";

// A null row hides nothing: blank lines are drawn in every value column, and that is how
// enq_list_show wipes what earlier rows left there.
bool column_audit_value_hidden(const db_description* d, const db_column& c, const char* row) {
    static const char* const kValueColumns[] = {"character_value", "integer_value", "double_value", "date_value",
                                                "ddmmyy_value"};
    if (!row || d->name != kColumnAuditTable) return false;
    if (std::find(std::begin(kValueColumns), std::end(kValueColumns), c.name) == std::end(kValueColumns))
        return false;
    // Looked up once and kept, which holds because calls for other tables have already returned
    // above.
    static const int data_type_at = [d] {
        for (const db_column& column : d->columns)
            if (column.name == "data_type") return column.position;
        return -1;
    }();
    if (data_type_at < 0) return false;
    int32_t type = 0;
    std::memcpy(&type, row + data_type_at, sizeof type);
    return type != c.type;
}

void draw_line(enq_window& w, int line, const char* marker, enq_model& model) {
    const db_description* d = model.table_of(w);
    const std::string form = list_form(w);
    const char* row = line <= w.last_line && line >= 0 ? w.page[static_cast<size_t>(line)].data() : nullptr;
    for (const db_column& c : d->columns) {
        if (c.width > kWidestShown) continue;
        if (column_audit_value_hidden(d, c, row)) continue;
        const std::string field = w.prefix + "D" + c.name;
        char text[256] = {};
        if (row && dd_value_text(&c, text, sizeof text, row + c.position, 25) == 0) text[0] = '\0';
        // Null or blank marks nothing, 'A' gives the active attribute and other markers the
        // inactive one; only the window's high column carries it. A blank marked value is shown as
        // "." so that the mark has something to stand on.
        const bool marked = marker && *marker != ' ' && c.name == w.high_column;
        if (marked)
            PutArrayWithAttribute(form, field, line + 1, *marker == 'A' ? w.line_active : w.line_inactive,
                                  rtrim(text).empty() ? "." : text);
        else
            putarray(form, field, line + 1, text);
    }
}

void show_current(enq_window& w, const char* marker, enq_model& model) {
    if (w.current_line >= 0) draw_line(w, w.current_line, marker, model);
}

// What the clerk may do on a stopped window; false ends the key loop.
struct chain_state {
    char direction = 'N';
    // Level of the window the keys act on, 0 when no window has the focus.
    int focus = 0;
    // Once set, no later window asks or stops, so the walk unwinds to its end in one go.
    bool accepted = false;
};

// Fills only the outputs the request gives; row_out must have room for the table's reclen bytes.
// value_a without a column gets the key value, while value_b is filled only with a column named.
void accept_row(const enq_request& request, enq_window& f, enq_model& model) {
    if (f.current_line < 0) return;
    const db_description* d = model.table_of(f);
    if (request.row_out) std::memcpy(request.row_out, f.page[static_cast<size_t>(f.current_line)].data(), static_cast<size_t>(d->reclen));
    if (request.value_a) enq_accept_value(request.value_a, request.return_column_a ? request.return_column_a : "", f, model);
    if (request.value_b && request.column_b) enq_accept_value(request.value_b, request.column_b, f, model);
}

// Pages run in a ring with the detail form as page 0: with two extra pages, key 34 goes 0, 1, 2, 0
// and key 33 the other way. The old form is closed before page_number changes, as its name is made
// from that number.
void switch_page(enq_window& f, int key, enq_model& model) {
    if (f.extra_pages == 0) return;
    closform(list_form(f));
    if (key == 34) f.page_number = f.page_number >= f.extra_pages ? 0 : f.page_number + 1;
    else f.page_number = f.page_number == 0 ? f.extra_pages : f.page_number - 1;
    openform(list_form(f));
    enq_list_show(f, -1, model);
    enq_title_mark(f, 'M', "A", model);
}

// F8 on a window that joins a cross-reference window: that window is read
// for the current row and paged on its own until a key ends it.
void join_window(enq_window& f, enq_window& w, const enq_request& request, enq_run_context& context,
                 enq_model& model) {
    char target[21] = {};
    std::snprintf(target, sizeof target, "%s", std::string(rtrim(field_text(f.row.join_target))).c_str());
    if (!target[0] && !enq_browse_windows(target, fmsg("browse_window_calls").c_str(),
                                          std::string(rtrim(field_text(context.header.enquiry_name))).c_str(), 'D',
                                          w.level, nullptr, &model))
        return;
    enq_window* x = model.window(target);
    if (!x || x->detail_form.empty()) return;
    enq_first_page(request, *x, true, 'F', model);
    // Set before the form is opened, as list_form makes the name from it; an earlier join may have
    // left another page.
    x->page_number = 0;
    openform(list_form(*x));
    enq_list_show(*x, -1, model);
    enq_title_mark(*x, 'M', "A", model);
    for (;;) {
        std::vector<int> keys = {1};
        if (x->last_line >= 0) keys.insert(keys.end(), {3, 6, 7});
        if (x->extra_pages > 0) keys.insert(keys.end(), {33, 34});
        keys.push_back(0);
        enq_popdown(model);
        fkeys(fnkey_prompt({"1", x->last_line >= 0 ? "f3_f6_f7_a" : "", x->extra_pages > 0 ? "left_right" : ""}));
        allowkey(keys.data());
        const int key = getkey();
        allowkey({0});
        if (key == 3 || key == 6 || key == 7) {
            if (enq_page_move(*x, request, key, model)) enq_list_show(*x, -1, model);
        } else if (key == 33 || key == 34) {
            switch_page(*x, key, model);
        } else {
            break;
        }
    }
    closform(list_form(*x));
}

// Takes one key. True means ask again with the key list rebuilt; false ends the stop with the
// walk's direction in s. f is the focused window, on which paging, moving and joining act, while w
// is the window the chain stopped at and bounds how far key 4 can move the focus.
bool window_keys(enq_window& w, int last_level, chain_state& s, const enq_request& request, enq_run_context& context,
                 enq_model& model) {
    enq_window* f = s.focus > 0 ? window_at(model, s.focus) : nullptr;
    std::vector<int> keys = {1};
    std::string paging, moving, accept, switching, join;
    bool accept_key = false;
    if (f) {
        if (f->last_line >= 0) {
            keys.insert(keys.end(), {3, 6, 7, 35, 36});
            paging = "f3_f6_f7_a";
            moving = f->extra_pages > 0 ? "up_down_left_right" : "up_down";
            if (f->extra_pages > 0) keys.insert(keys.end(), {33, 34});
            // On such a window key 9 accepts the current row; elsewhere it goes on to the next
            // window, and is offered below only before the last level.
            if (f->start_at_start_key) {
                keys.push_back(9);
                accept = "f9_accept";
                accept_key = true;
            }
        }
        const int other = next_focus(model, f->level, 'N', w.level, true);
        if (other != 0 && other != f->level) {
            keys.push_back(4);
            switching = "f4_switch_paging";
        }
        // A join in the definition comes first; the audit join of AUJOIN is offered only to
        // windows that have rows and no join of their own.
        if (f->row.join_type[0] != ' ' && f->row.join_type[0] != '\0') {
            keys.push_back(8);
            join = fmsg(enq_message_key(f->prefix, "enq_detail"));
        } else if (syskey_yes("AUJOIN", "00") && f->last_line >= 0) {
            keys.push_back(8);
            join = "f8_join";
        }
    }
    if (!accept_key && w.level < last_level) {
        keys.push_back(9);
        accept = enq_message_key(w.prefix, "enq_accept");
    }
    if (f) useform(list_form(*f));
    enq_popdown(model);
    fkeys(fnkey_prompt({"1", paging, accept}), fnkey_prompt({moving, switching, join}));
    keys.push_back(0);
    allowkey(keys.data());
    const int key = getkey();
    allowkey({0});
    switch (key) {
        case 1:
            s.direction = 'P';
            return false;
        case 3:
        case 6:
        case 7:
            // After a move the current row is another one, so windows depending on it are
            // refreshed and those with a list form redrawn.
            if (f && enq_page_move(*f, request, key, model)) {
                enq_list_show(*f, s.focus, model);
                if (f->current_line >= 0) {
                    std::vector<std::string> refreshed;
                    enq_dependents_refresh(*f, w.level, request, model, &refreshed);
                    for (const std::string& name : refreshed)
                        if (enq_window* r = model.window(name); r && !r->detail_form.empty()) enq_list_show(*r, s.focus, model);
                }
            }
            return true;
        case 4: {
            // The same search that offered key 4, so it finds the same window; the key is allowed
            // only with a focused window, so f is set.
            const int other = next_focus(model, f->level, 'N', w.level, true);
            enq_title_mark(*f, 'M', "I", model);
            s.focus = other;
            if (enq_window* n = window_at(model, other)) enq_title_mark(*n, 'M', "A", model);
            return true;
        }
        case 8:
            if (f && f->current_line >= 0) {
                // Shown inactive while the join is up; both the form and the active mark are put
                // back when it ends.
                enq_title_mark(*f, 'M', "I", model);
                const char type = f->row.join_type[0];
                if (type == 'E') {
                    char target[21] = {};
                    std::snprintf(target, sizeof target, "%s", std::string(rtrim(field_text(f->row.join_target))).c_str());
                    if (target[0] || enq_browse_enquiries(target, fmsg("browse_enquiry_calls").c_str(),
                                                          model.table_of(*f)->name.c_str(), 0,
                                                          std::string(rtrim(field_text(context.header.enquiry_name))).c_str())) {
                        // The request holds pointers to target and to the row in f's page, so both
                        // must stay in place until enq_run returns.
                        enq_request nested{};
                        nested.enquiry_name = target;
                        nested.parent_table = model.table_of(*f)->name.c_str();
                        nested.parent_row = f->page[static_cast<size_t>(f->current_line)].data();
                        nested.popup = 1;
                        enq_run(nested);
                    }
                } else if (type == 'W') {
                    join_window(*f, w, request, context, model);
                } else {
                    // Blank types come here too, through the AUJOIN offer above, as does any
                    // letter other than E and W.
                    ShowRelatedRows(model.table_of(*f), f->page[static_cast<size_t>(f->current_line)].data(), "");
                }
                useform(list_form(*f));
                enq_title_mark(*f, 'M', "A", model);
            }
            return true;
        case 9:
            // accept_key is set only together with f. Accepting turns the walk back, so the chain
            // is left through its return steps.
            if (accept_key) {
                accept_row(request, *f, model);
                s.accepted = true;
                s.direction = 'P';
            } else {
                s.direction = 'N';
            }
            return false;
        case 33:
        case 34:
            if (f) switch_page(*f, key, model);
            return true;
        case 35:
        case 36:
            if (!f || f->current_line < 0) return true;
            // The old line is redrawn without its mark while current_line still names it. The move
            // wraps: with last_line 4, key 36 goes from 4 to 0 and key 35 from 0 to 4.
            show_current(*f, " ", model);
            if (key == 36) f->current_line = f->current_line >= f->last_line ? 0 : f->current_line + 1;
            else f->current_line = f->current_line == 0 ? f->last_line : f->current_line - 1;
            show_current(*f, "A", model);
            {
                std::vector<std::string> refreshed;
                enq_dependents_refresh(*f, w.level, request, model, &refreshed);
                for (const std::string& name : refreshed)
                    if (enq_window* r = model.window(name); r && !r->detail_form.empty()) {
                        useform(list_form(*r));
                        enq_list_show(*r, s.focus, model);
                    }
                useform(list_form(*f));
            }
            return true;
        default:
            return false;
    }
}

// Leaves a form as the window's action says: 'Y' closes it; going back a
// selection form shows blank selections and a list shows closed, and 'S'
// then clears the sub-form of the window's field.
void form_leave(enq_window& w, const std::string& form, char action, char direction, bool selection, enq_model& model) {
    // Only the action 'Y' closes the form. Otherwise going forwards leaves it as it stands, and
    // going back blanks it.
    if (action == 'Y') {
        closform(form);
        return;
    }
    if (direction != 'P') return;
    if (selection) enq_selection_show(w, false, model);
    if (!selection && !w.detail_form.empty()) {
        useform(form);
        putfield(form, w.prefix + "D_STATUS", fmsg(enq_message_key(w.prefix, "enq_closed")));
        for (int line = 0; line < w.lines; ++line) {
            // draw_line blanks lines beyond last_line, so it is set to -1 for the call and put
            // back; the page's rows stay as they are.
            const int kept = w.last_line;
            w.last_line = -1;
            draw_line(w, line, nullptr, model);
            w.last_line = kept;
        }
    }
    if (action == 'S') clearsub(form, w.subform_field);
}

}  // namespace

void enq_title_mark(enq_window& w, char kind, const char* marker, enq_model& model) {
    const bool active = marker && *marker == 'A';
    const int attribute = active ? w.title_active : w.title_inactive;
    // Only 'S' means the selection form; any other kind marks the list form, along with its
    // current row or, with no row, the no-rows status.
    if (kind == 'S') {
        if (w.selection_form.empty()) return;
        PutArrayWithAttribute(w.selection_form, w.prefix + "S_TITLE", 0, attribute,
                              fmsg(enq_message_key(w.prefix, "enq_sel_title")));
        putfield(w.selection_form, w.prefix + "S_ACTIVE", active ? "*" : " ");
        return;
    }
    if (w.detail_form.empty()) return;
    const std::string form = list_form(w);
    PutArrayWithAttribute(form, w.prefix + "D_TITLE", 0, attribute, fmsg(enq_message_key(w.prefix, "enq_title")));
    putfield(form, w.prefix + "D_ACTIVE", active ? "*" : " ");
    if (w.current_line < 0)
        PutArrayWithAttribute(form, w.prefix + "D_STATUS", 0, active ? w.line_active : w.line_inactive,
                              fmsg(enq_message_key(w.prefix, "enq_no_rows")));
    else
        show_current(w, active ? "A" : "I", model);
}

void enq_list_show(enq_window& w, int focus_level, enq_model& model) {
    if (w.detail_form.empty()) return;
    const std::string form = list_form(w);
    // -1 forces the active mark whatever the level, as page switching and joined windows ask for
    // it.
    const char* marker = focus_level == -1 || focus_level == w.level ? "A" : "I";
    const std::string end_field = w.prefix + "D_END_OF_FILE";
    for (int line = 0; line < w.lines; ++line) putarray(form, end_field, line + 1, "");
    if (w.last_line < 0) {
        putfield(form, w.prefix + "D_KEY_NUMBER", "");
        for (int line = 0; line < w.lines; ++line) draw_line(w, line, nullptr, model);
        putarray(form, end_field, 1, fmsg(enq_message_key(w.prefix, "end_of_file")));
        PutArrayWithAttribute(form, w.prefix + "D_STATUS", 0, *marker == 'A' ? w.line_active : w.line_inactive,
                              fmsg(enq_message_key(w.prefix, "enq_no_rows")));
        return;
    }
    PutArrayWithAttribute(form, w.prefix + "D_STATUS", 0, w.status_attribute, "");
    // Value columns hidden for a row are skipped, not blanked, so without this pass the values of
    // the page shown before would stay on the screen.
    if (model.table_of(w)->name == kColumnAuditTable)
        for (int line = 0; line < w.lines; ++line) draw_line(w, line, nullptr, model);
    putfield(form, w.prefix + "D_KEY_NUMBER", std::to_string(w.key_number));
    for (int line = 0; line <= w.last_line; ++line) draw_line(w, line, line == w.current_line ? marker : " ", model);
    if (w.last_line + 1 < w.lines) {
        putarray(form, end_field, w.last_line + 2, fmsg(enq_message_key(w.prefix, "end_of_file")));
        for (int line = w.last_line + 1; line < w.lines; ++line) draw_line(w, line, nullptr, model);
    }
}

void enq_accept_value(char* out, const char* column, const enq_window& w, enq_model& model) {
    if (!out || w.current_line < 0) return;
    const char* row = w.page[static_cast<size_t>(w.current_line)].data();
    const db_description* d = model.table_of(w);
    std::string value;
    if (!column || !*column) {
        // Raw key bytes, cut to 78; the copy below ends early at a zero byte among them.
        value.assign(row + w.key_offset, static_cast<size_t>(std::min<int>(w.key_length, kValueMax)));
    } else {
        const db_column* c = nullptr;
        if (dd_column_check(d, column, 'E', 1, &c, nullptr) == 0 || !c) return;
        char text[256] = {};
        dd_value_text(c, text, sizeof text, row + c->position, 9);
        value = text;
        if (value.size() > kValueMax) value.resize(kValueMax);
    }
    std::snprintf(out, kValueMax + 1, "%s", value.c_str());
}

bool enq_chain_run(const enq_request& request, int last_level, enq_run_context& context, enq_model& model) {
    std::vector<enq_window*> chain = chain_of(model);
    if (chain.empty()) aborterr("error 8");
    chain_state s;
    size_t at = 0;
    bool entered = true;  // the last window entry succeeded
    for (;;) {
        enq_window* w = chain[at];
        if (!w->selection_form.empty()) {
            const bool ask = !s.accepted && w->selection_fields &&
                             ((s.direction == 'N' && w->row.select_on_entry[0] == 'Y') ||
                              (s.direction == 'P' && w->row.reselect_return[0] == 'Y'));
            if (ask) {
                openform(w->selection_form);
                enq_title_mark(*w, 'S', "A", model);
                // The clerk's answer turns the walk: a refused entry makes it 'P', and the leave
                // action below is chosen by this new direction.
                s.direction = enq_selection_entry(context, *w, s.focus, model) ? 'N' : 'P';
                enq_title_mark(*w, 'S', "I", model);
            } else if (s.direction == 'N') {
                openform(w->selection_form);
                enq_selection_show(*w, true, model);
            }
            form_leave(*w, w->selection_form, s.direction == 'N' ? w->row.sel_form_entry[0] : w->row.sel_form_return[0],
                       s.direction, true, model);
        }
        if (s.direction == 'N') {
            entered = true;
            enq_first_page(request, *w, true, w->start_at_start_key ? 'Z' : 'F', model);
            // An empty window meant for accepting a row sends the walk back unless the request
            // says keep_when_empty. Its list form was not opened, so entered keeps the stop and
            // leave steps from touching it.
            if (w->last_line < 0 && w->start_at_start_key && !request.keep_when_empty) {
                fpopmsg("no_records");
                s.direction = 'P';
                entered = false;
            } else if (!w->detail_form.empty()) {
                w->page_number = 0;
                openform(list_form(*w));
                enq_list_show(*w, s.focus, model);
                // The first window able to take the focus gets it; a later one takes it over only
                // with take_focus 'Y', and the old holder is marked inactive first.
                if ((s.focus == 0 || w->row.take_focus[0] == 'Y') && can_take_focus(*w)) {
                    if (enq_window* old = s.focus ? window_at(model, s.focus) : nullptr) enq_title_mark(*old, 'M', "I", model);
                    s.focus = w->level;
                } else {
                    enq_title_mark(*w, 'M', "I", model);
                }
            }
        } else {
            if (at == 0) break;
            // From here w is the window returned to, so the steps below judge and leave that one.
            w = chain[--at];
        }
        if (entered && !w->detail_form.empty()) {
            // The last level stops whatever its settings say, unless a row was accepted.
            const bool stop = !s.accepted && ((s.direction == 'N' && w->row.stop_on_entry[0] == 'Y') ||
                                              (s.direction == 'P' && w->row.stop_on_return[0] == 'Y') ||
                                              w->level == last_level);
            if (stop) {
                if (enq_window* f = s.focus ? window_at(model, s.focus) : nullptr) enq_title_mark(*f, 'M', "A", model);
                while (window_keys(*w, last_level, s, request, context, model)) {
                }
            }
            if (s.direction == 'P') {
                // The window being left cannot keep the focus; it goes to the nearest earlier
                // window that can take it, or to none, 0.
                if (s.focus == w->level) {
                    s.focus = next_focus(model, w->level, 'P', w->level, false);
                    enq_title_mark(*w, 'M', "I", model);
                }
                form_leave(*w, list_form(*w), w->row.detail_return[0], 'P', false, model);
            }
        }
        if (s.direction == 'N') {
            if (at + 1 >= chain.size()) aborterr("error 2");
            ++at;
        }
    }
    // With a start table, true means a row was accepted; without one the answer is always true.
    return !request.start_table || s.accepted;
}
