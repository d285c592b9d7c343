// The maintenance dialogue of a code hierarchy: the hierarchy browse, the
// member browses and their key routines, code entry and searches.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/lists/code_hierarchy.h"
#include "records/lists/code_hierarchy_state.h"

namespace {

// Length of key 1, parent and code of ten characters each. It is also the width of the first
// column in the hierarchy browse, which formats from the parent field onwards.
constexpr int HIER_KEY = 20;
// The function keys of the browses (key numbers are the F-key numbers).
constexpr int F2 = 2, F5 = 5, F8 = 8, F11 = 11, F12 = 12, F13 = 13;
// Both the limit handed to BrSelect and the bound of the loop that collects the chosen keys in
// add_tops, so the two must stay equal.
constexpr int HIER_MAX_CHOSEN = 200;

// An empty text counts as blank too, so an entry field that was not touched is refused just like
// one holding spaces.
bool blank(const char* text) {
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// Cuts or fills to exactly ten characters, as the key parts are stored: "AB" becomes AB and eight
// blanks, and "" becomes the ten blanks of the blank parent.
std::string padded(const std::string& code) {
    char key[HIER_CODE + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    return key;
}

// Upper bound of a browse over the members of code: the padded parent followed by ten of the
// highest character, so that the codes under that parent fall below it and the next parent lies
// outside.
std::string high_end(const std::string& code) { return padded(code) + std::string(HIER_CODE, HighChar()); }

// The application of the dialogue's forms and texts, for the life of an
// object.
class hier_app {
public:
    // Objects may nest: hier_maintain holds one while the code entry and the search each make
    // their own. They end in reverse order, so each restores what it found, on early returns too.
    // Copying is barred because a copy would restore twice.
    hier_app() {
        saveapp();
        setapp("ce", "hierarchy", 10);
    }
    ~hier_app() { restapp(); }
    hier_app(const hier_app&) = delete;
    hier_app& operator=(const hier_app&) = delete;
};

// Puts the table back on the given row by key 1. The precision in the format is needed because
// parent runs straight into code without a terminator. The record goes into a scratch row, so the
// caller's buffer is left alone.
void reposition(const hier_row& row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.10s%.10s", row.parent, row.code);
    hier_row scratch;
    ARead(hier_unit().handle, DBI_EQUAL, key, 1, 0, &scratch, sizeof scratch);
}

// Column routine of the hierarchy browse. It gets the raw row, skips the blank parent and shows
// the code alone.
int fmt_code(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-10.10s", row + offsetof(hier_row, code));
    return 0;
}

// The "top_hierarchies" view: a top code that is also a member elsewhere
// is not shown. Reads by key 2 and puts the browse's position back.
int top_select(const char* data) {
    hier_row row;
    std::memcpy(&row, data, sizeof row);
    const std::string code = hier_code(row.code);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    hier_row other;
    const int handle = hier_unit().handle;
    // Key 2 begins with the code, so the equal read and, failing that, the next one lead to the
    // first row of this code under some parent.
    int status = ARead(handle, DBI_EQUAL, key, 2, 0, &other, sizeof other);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 2, 0, &other, sizeof other);
    bool member = false;
    // Rows of one code are adjacent in key 2, so the walk can end at the first different code.
    // With "/B" and "A/B" in the table, the second row makes B a member and hides it; with "/A"
    // alone, A is shown.
    while (status >= 0 && hier_code(other.code) == code) {
        if (!hier_code(other.parent).empty()) member = true;
        status = ARead(handle, DBI_NEXT, key, 2, 0, &other, sizeof other);
    }
    // Has to follow the walk: the browse reads through the same handle, and would otherwise go on
    // from wherever the key 2 reads stopped.
    reposition(row);
    return member ? 0 : 1;
}

void member_browse(const std::string& code, const std::string& description);

// Opens node code: a node without members first asks for one.
void open_node(const hier_row& row, bool write_top) {
    hier_state& s = hier_unit();
    const std::string code = hier_code(row.code);
    // The empty code makes hier_add_member ask for the first member. If that is abandoned or
    // refused, no browse opens over a node with nothing to show.
    if (hier_is_leaf(code.c_str(), s.handle) && !hier_add_member(code.c_str(), "", "")) return;
    // Used for a start key: opening from the row A/B also writes "/B" when it is missing, with the
    // description of the member row, so that B appears among the hierarchies afterwards.
    if (write_top) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s", "", code.c_str());
        hier_row top;
        if (ARead(s.handle, DBI_EQUAL, key, 1, 0, &top, sizeof top) < 0)
            hier_write_row(hier_make_row("", code.c_str(), std::string(row.description, HIER_DESC).c_str()));
    }
    member_browse(code, std::string(row.description, HIER_DESC));
}

void search_and_show(bool top) {
    hier_row found;
    if (hier_search(hier_unit().browsed, &found, top) != KEY_F9) return;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.10s%.10s", found.parent, found.code);
    WBrRepos(key);
}

// Offers a list that can be answered with F1 or F5 and resets the allowed keys afterwards. The
// callers take F5 as the confirmation and any other key as a refusal.
int choose_from(const char* list) {
    allowkey({KEY_F1, F5, 0});
    const int k = poplist({fmsg(list)});
    allowkey({0});
    return k;
}

// ---------------------------------------------------------------- member browse keys

int find_member() {
    search_and_show(false);
    return 0;
}

int delete_member() {
    hier_state& s = hier_unit();
    if (choose_from("list_15m") != F5) return 0;
    // Taken before the deletion, because the test after it needs the parent to see whether any
    // member is left.
    const std::string node = hier_code(s.browsed.parent);
    hier_delete_link(node.c_str(), hier_code(s.browsed.code).c_str());
    // With the last member gone there is nothing to list, and BrEnsue gets 1 instead of the -1
    // that follows an ordinary change; member_browse leaves its loop on F5.
    BrEnsue(hier_is_leaf(node.c_str(), s.handle) ? 1 : -1);
    return 0;
}

int new_member() {
    // The parent comes from the node being browsed, not from the row under the cursor. A refusal
    // has already been shown by hier_add_member, so its result is not needed here.
    hier_add_member(hier_unit().node.c_str(), "", "");
    BrEnsue(-1);
    return 0;
}

int add_tops() {
    hier_state& s = hier_unit();
    // This routine runs inside a member browse and opens a second browse. Node and current row are
    // kept aside and put back at the end, so that the member browse's later key routines still act
    // on their own node and row.
    const std::string node = s.node;
    const hier_row saved = s.browsed;
    hier_row row = saved;
    char key[RECORD_KEY_MAX + 1] = {};
    brformat(1, fmsg("top_code"), BR_TEXT, HIER_CODE, offsetof(hier_row, code));
    brformat(2, fmsg("hierarchy_desc"), BR_TEXT, HIER_DESC, offsetof(hier_row, description));
    // From ten blanks up to ten blanks plus the highest characters: only rows with the blank
    // parent, that is, the top codes.
    brrange(padded("").c_str(), high_end("").c_str());
    BrSelect(1, HIER_MAX_CHOSEN);
    const int k = browse(2, s.handle, key, HIER_KEY, 1, &row, sizeof row);
    if (k == KEY_F9) {
        for (int n = 0; n < HIER_MAX_CHOSEN; ++n) {
            const std::string chosen = brselkey(n);
            // An empty key marks the end of the selection when fewer than the maximum were chosen.
            if (chosen.empty()) break;
            char top_key[RECORD_KEY_MAX + 1];
            std::snprintf(top_key, sizeof top_key, "%.20s", chosen.c_str());
            hier_row top;
            // A chosen row that can no longer be read is passed over; the rest are still added.
            if (ARead(s.handle, DBI_EQUAL, top_key, 1, 0, &top, sizeof top) < 0) continue;
            // Each code passes the usual checks. Adding A to node B while A/B exists is refused
            // with a pop-up, and the loop goes on with the next choice.
            hier_add_member(node.c_str(), hier_code(top.code).c_str(), std::string(top.description, HIER_DESC).c_str());
        }
    }
    s.node = node;
    s.browsed = saved;
    BrEnsue(-1);
    return 0;
}

int pick_leaf() {
    hier_state& s = hier_unit();
    // Only a code without members reaches the leaf hook. Otherwise the pop-up names the code and
    // the browse stays open.
    if (hier_has_members(s.browsed)) {
        fpopmsg("not_lowest_level", hier_code(s.browsed.code));
        return 0;
    }
    if (s.leaf) s.leaf(s.browsed);
    return 0;
}

void member_browse(const std::string& code, const std::string& description) {
    hier_state& s = hier_unit();
    // Counts the open member browses, for the title and the member hook, so the first one is level
    // 1. Every way out of the loop passes the decrement below.
    ++s.level;
    for (;;) {
        // Set again on each pass, since new_member and add_tops read the node from the shared
        // state.
        s.node = code;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", padded(code).c_str());
        brformat(1, fmsg("top_code"), BR_TEXT, HIER_CODE, offsetof(hier_row, code));
        brformat(2, fmsg("hierarchy_desc"), BR_TEXT, HIER_DESC, offsetof(hier_row, description));
        BrTitle(fmsg("hierarchy", code, rtrim(description), s.level));
        brmsg(1, fmsg("browse_list_1"));
        brmsg(2, fmsg("browse_list_2d"));
        brrange((padded(code) + " ").c_str(), high_end(code).c_str());
        brfunc(F2, find_member);
        brfunc(F5, delete_member);
        brfunc(F8, new_member);
        brfunc(F12, add_tops);
        brfunc(F13, pick_leaf);
        const int k = browse(2, s.handle, key, HIER_KEY, 1, &s.browsed, sizeof s.browsed);
        if (k == KEY_F9) {
            // The hook gets a copy because the browse buffer is shared and would change if the
            // hook led to another browse of this unit.
            const hier_row chosen = s.browsed;
            if (s.member) s.member(chosen, s.level);
            continue;
        }
        if (k == KEY_F1 || k == F5) break;
    }
    --s.level;
}

// ---------------------------------------------------------------- hierarchy browse keys

int find_top() {
    search_and_show(true);
    return 0;
}

// Any negative status of the first read counts as empty. The read also moves the table's position.
bool table_empty() {
    hier_row row;
    char key[RECORD_KEY_MAX + 1] = {};
    return ARead(hier_unit().handle, DBI_FIRST, key, 1, 0, &row, sizeof row) < 0;
}

int delete_top() {
    hier_state& s = hier_unit();
    if (choose_from("list_15n") != F5) return 0;
    hier_delete_top(hier_code(s.browsed.code).c_str());
    BrEnsue(table_empty() ? 1 : -1);
    return 0;
}

int create_top() {
    hier_create_top("", "");
    BrEnsue(-1);
    return 0;
}

int copy_top() {
    hier_state& s = hier_unit();
    const std::string from = hier_code(s.browsed.code);
    char code[HIER_CODE + 1] = {};
    char description[HIER_DESC + 1] = {};
    // Nothing is written when the entry is abandoned; the source code was taken from the browse
    // row beforehand.
    if (hier_prompt_code(code, description)) hier_copy_top(from.c_str(), code, description);
    BrEnsue(-1);
    return 0;
}

int toggle_view() {
    hier_state& s = hier_unit();
    s.top_view = !s.top_view;
    // Tells top_browse that this end of the browse means a rebuild in the other view and not a
    // wish to leave.
    s.view_changed = true;
    BrEnsue(1);
    return 0;
}

void top_browse() {
    hier_state& s = hier_unit();
    s.top_view = false;
    for (;;) {
        // Must be cleared before each browse: left set, it would send every later F1 round the
        // loop again.
        s.view_changed = false;
        brformat(1, fmsg("hierarchy_code"), BR_TEXT, HIER_KEY, offsetof(hier_row, parent));
        brfmtfld(1, fmt_code);
        brformat(2, fmsg("hierarchy_desc"), BR_TEXT, HIER_DESC, offsetof(hier_row, description));
        brmsg(1, fmsg("browse_list_1"));
        brmsg(2, fmsg("browse_list_2"));
        BrTitle(fmsg(s.top_view ? "top_hierarchies" : "hierarchy_nodes"));
        if (s.top_view) BrSelrec(top_select);
        brrange(padded("").c_str(), high_end("").c_str());
        brfunc(F2, find_top);
        brfunc(F5, delete_top);
        brfunc(F8, create_top);
        brfunc(F11, copy_top);
        brfunc(F12, toggle_view);
        std::memset(s.browse_key, 0, sizeof s.browse_key);
        const int k = browse(2, s.handle, s.browse_key, HIER_KEY, 1, &s.browsed, sizeof s.browsed);
        if (k == KEY_F9) {
            // A copy, since open_node ends in a member browse that reads its rows into the same
            // buffer.
            const hier_row chosen = s.browsed;
            open_node(chosen, false);
            continue;
        }
        // Tested before the exit below, so that changing the view starts a new browse whatever key
        // ended the old one.
        if (s.view_changed) continue;
        if (k == KEY_F1 || table_empty()) return;
    }
}

}  // namespace

bool hier_prompt_code(char* code, char* description) {
    hier_app app;
    openform("main");
    usefield(1, "code", 0, field_ref(code, HIER_CODE + 1), "S10");
    usefield(2, "desc", 0, field_ref(description, HIER_DESC + 1), "S20");
    fkeys(fmsg("list_129"));
    allowkey({KEY_F1, KEY_F9, 0});
    bool accepted = false;
    for (;;) {
        WRecordSourceLocation("GET", "hier");
        newget(1, 0);
        if (fnkey == KEY_F1) break;
        // Other keys return to the form, and what was typed stays in the caller's buffers.
        if (fnkey != KEY_F9) continue;
        if (blank(code)) {
            fpopmsg("code_not_blank");
            continue;
        }
        if (blank(description)) {
            fpopmsg("desc_not_blank");
            continue;
        }
        accepted = true;
        break;
    }
    allowkey({0});
    closform("main");
    return accepted;
}

int hier_search(const hier_row& current, hier_row* result, bool top) {
    hier_app app;
    const std::string node = hier_code(current.parent);
    const std::string prompt = fmsg(top ? "search_top" : "search_member");
    char code[HIER_CODE + 1] = {};
    openform("browse_search");
    usefield(1, "prompt", 0, prompt.c_str());
    usefield(2, "code", 0, field_ref(code, sizeof code), "S10");
    allowkey({0});
    int k = 0;
    for (;;) {
        WRecordSourceLocation("GET", "hier");
        k = newget(2, 0);
        if (k == KEY_F1 || k == KEY_F9) break;
        bell();
    }
    closform("browse_search");
    if (k != KEY_F9) return k;
    char key[RECORD_KEY_MAX + 1];
    // For a top search of "B" the key is ten blanks, B and nine blanks; for a member search the
    // first half is the node.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", top ? "" : node.c_str(), code);
    hier_row row;
    const int handle = hier_unit().handle;
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return k;
    if (result) *result = row;
    return k;
}

int hier_maintain(int handle, const char* start_key, int, hier_leaf_fn leaf, hier_member_fn member,
                  hier_deleted_fn deleted) {
    // Comes first, because the browses and their key routines take the table and hooks from the
    // unit's state.
    hier_set_table(handle, leaf, member, deleted);
    hier_state& s = hier_unit();
    s.level = 0;
    hier_app app;
    if (start_key && *start_key) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%.20s", start_key);
        hier_row row;
        // When the start row is missing, the dialogue goes straight to the hierarchies; otherwise
        // these follow once the node's browse is closed.
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) open_node(row, true);
    } else if (table_empty() && !hier_create_top("", "")) {
        finish(0);
    }
    top_browse();
    return 1;
}
