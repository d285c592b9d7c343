// vstr_stkwhcpy: the screens of the warehouse copy (the from warehouse
// and the copy type, the target warehouses, the ranges) and the run over
// the target warehouses.
#include "stock/warehouse_copy/warehouse_copy.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "tables/common_browses.h"

namespace {

// Leads the clerk through three screens, for the source and copy type, the targets and the ranges,
// and then copies to one target warehouse after another. vstr_stkwhcpy drives this as a small
// state machine in which each screen function returns whether to go forward or back. All of them
// work on one whcpy_program, which holds the open tables, the selection and the marked warehouses.
// The tables must be open before the first screen, because its checks and browses read the
// warehouse file. The copying itself is done by st_whcpy_copy_warehouse; the code here chooses its
// targets and adds up its counts.
constexpr int MAX_MARKED = 99;  // warehouses of one 'B' run

// The order is the way forward; going back leads one step back, except that a 'B' run returns from
// the ranges to the first screen. run ends the screen loop.
enum class step { first, targets, ranges, run };

// The state of the program between its screens.
struct whcpy_program {
    whcpy_run run;
    whcpy_selection sel;
    // What the clerk typed, kept as text for the screen field. sel.copy_type is the letter the run
    // goes by, and it is 'I' when this is blank.
    char copy_type[2] = {};
    std::vector<std::string> marked;  // 'B': the chosen warehouses
    // Kept here and not in first_screen, so a refusal can name the field for the next pass; it
    // goes back to 1 once the screen is accepted.
    int first_field = 1;              // where the first screen reads from
};

// The fields of a screen area, cleared together.
void clear_fields(std::initializer_list<const char*> fields) {
    for (const char* f : fields) putfield("main", f, "");
}

// Blanks the fields on the form and leaves the values in the selection as they are.
void clear_targets() { clear_fields({"to_warehouse", "to_description", "start_to_wh", "end_to_wh"}); }

void clear_ranges() {
    clear_fields({"start_prod", "end_prod", "start_alpha", "end_alpha", "start_a", "end_a", "start_b", "end_b",
                  "start_c", "end_c", "start_d", "end_d", "start_e", "end_e", "start_f", "end_f"});
}

// The warehouse row of code: true when it is on file (row filled).
bool warehouse_row(const whcpy_run& run, const char* code, stkwh_row& row) {
    char key[RECORD_KEY_MAX + 1];
    // Pads the code to the two characters of the key, so a typed "1" is looked up as "1" and a
    // blank.
    std::snprintf(key, sizeof key, "%-2.2s", code);
    row = stkwh_row{};
    return ARead(run.warehouses, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// True when the warehouse is on file and (with branches) the user's; the
// refusal is told.
bool warehouse_checked(const whcpy_run& run, const char* code, stkwh_row& row) {
    if (!warehouse_row(run, code, row)) {
        fpopmsg("wh_not_found", rtrim(code));
        return false;
    }
    char key[3];
    std::snprintf(key, sizeof key, "%-2.2s", code);
    if (run.branches && !branch_wh_allowed(key)) {
        fpopmsg("invalid_branch", branch_of_wh(key));
        return false;
    }
    return true;
}

// The warehouse browse of the program from the code on: with branches a
// column of the branch and only the user's warehouses. With marks set the
// clerk may mark up to 100 warehouses. The key that ended it; the row the
// browse stands on is left in row.
int browse_wh(whcpy_program& p, const char* code, stkwh_row& row, bool marks) {
    int key = 1;
    gosub(p.run.stack, "browse_wh", [&] {
        char* r = reinterpret_cast<char*>(&row);
        // Counts the next free column, since the branch column is optional. The browse is given
        // column - 1, which is 2 columns without branches and 3 with them.
        int column = 1;
        BrTitle(fmsg("wh_browse_title"));
        BrFormat(column++, fmsg("warehouse"), BR_TEXT, 3, 0, r);
        if (p.run.branches) {
            // The branch is not part of the warehouse row, so there is no address to show it from;
            // branch_col supplies the text instead.
            BrFormat(column, fmsg("branch_mc"), BR_TEXT, 2, 0, nullptr);
            brfmtfld(column++, branch_col);
            BrSelrec([](const char* w) { return branch_whcopy_ok(w) ? 1 : 0; });
        }
        // The browse takes its columns from places within row: the code at the start, the
        // description from the fifth byte on.
        BrFormat(column++, fmsg("description"), BR_TEXT, 21, 0, r + 4);
        if (marks) BrSelect(0, 100, 0, 0);
        char start[RECORD_KEY_MAX + 1] = {};
        std::snprintf(start, sizeof start, "%s", code);
        key = browse(column - 1, p.run.warehouses, start, 2, 1, &row, sizeof row);
        return gosub_return(p.run.stack);
    });
    return key;
}

// The first screen: the copy type and the from warehouse. False when the
// clerk leaves the program.
bool first_screen(whcpy_program& p) {
    // Coming back here starts the choice afresh, so nothing from later screens stays on the form
    // beside a new from warehouse.
    clear_targets();
    clear_ranges();
    p.sel.from_wh[0] = '\0';
    putfield("main", "from_warehouse", "", "from_description", "");
    for (;;) {
        keys_allow_only({1, 2, 9});
        keys_apply();
        fkeys(fmsg("list_1"));
        useform("main");
        usefield(1, "copy_type", 0, p.copy_type, "S1");
        usefield(2, "from_warehouse", 0, p.sel.from_wh, "S2");
        WRecordSourceLocation("NEWGET", "warehouse_copy", __LINE__);
        const int key = newget(p.first_field, 0);
        if (key == 1) return false;
        stkwh_row row{};
        if (key == 2) {
            // F2 has a list for the warehouse alone. In the copy type it rings the bell and
            // reading resumes in that same field.
            if (fieldnum != 2) {
                bell();
                p.first_field = fieldnum;
                continue;
            }
            if (browse_wh(p, p.sel.from_wh, row, false) == 1) {
                p.first_field = 2;
                continue;
            }
            // A warehouse picked from the list goes straight on to the checks below, as if it had
            // been typed and accepted with F9.
            field_set(p.sel.from_wh, rtrim(field_text(row.warehouse, 2)));
        }
        // Set before the check, so that a refused warehouse puts the clerk back in its field.
        p.first_field = 2;
        if (!warehouse_checked(p.run, p.sel.from_wh, row)) continue;
        // The copy type is asked for on forms where this test holds. On others it is blanked, and
        // the run goes on as 'I'.
        if (FieldExistence("", "main", "copy_type") == 2) {
            p.copy_type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p.copy_type[0])));
            // strchr also finds the terminator of "IRB", so a blank type would pass the first
            // test; the second one refuses it. A typed b has become B by now and is accepted.
            if (std::strchr("IRB", p.copy_type[0]) == nullptr || p.copy_type[0] == '\0') {
                fpopmsg("invalid_type", p.copy_type);
                p.first_field = 1;
                continue;
            }
        } else {
            p.copy_type[0] = '\0';
        }
        p.sel.copy_type = p.copy_type[0] ? p.copy_type[0] : 'I';
        putfield("main", "copy_type", p.copy_type, "from_description", rtrim(field_text(row.description)));
        p.first_field = 1;
        return true;
    }
}

// The target warehouses of the copy type: true when they are chosen,
// false when the clerk goes back to the first screen.
bool target_step(whcpy_program& p) {
    clear_ranges();
    fkeys(fmsg("list_2"));
    if (p.sel.copy_type == 'B') {
        stkwh_row row{};
        if (browse_wh(p, "", row, true) == 1) return false;
        // The clerk may come here again after going back, and the marks of the earlier visit must
        // not be added to the new ones.
        p.marked.clear();
        for (int i = 0; i < MAX_MARKED; ++i) {
            // The marks are read in turn until one is missing or empty. The first two characters
            // of a browse key are the warehouse code.
            const char* key = brselkey(i);
            if (!key || !*key) break;
            p.marked.emplace_back(std::string(key).substr(0, 2));
        }
        return true;
    }
    if (p.sel.copy_type == 'R') {
        int start = 1;
        for (;;) {
            keys_allow_only({1, 2, 9});
            keys_apply();
            fkeys(fmsg("list_2"));
            useform("main");
            usefield(1, "start_to_wh", 0, p.sel.start_to_wh, "S2");
            usefield(2, "end_to_wh", 0, p.sel.end_to_wh, "S2");
            WRecordSourceLocation("NEWGET", "warehouse_copy", __LINE__);
            const int key = newget(start, 0);
            if (key == 1) return false;
            if (key == 2) {
                // The look-up serves the field the cursor stands in, and reading then resumes
                // there. A choice fills the field without accepting the screen, so the other end
                // can still be entered.
                char* field = fieldnum == 2 ? p.sel.end_to_wh : p.sel.start_to_wh;
                start = fieldnum == 2 ? 2 : 1;
                stkwh_row row{};
                // The warehouse code is the start of the row, so the typed code is written there
                // to tell the browse where to begin.
                std::snprintf(reinterpret_cast<char*>(&row), 3, "%s", field);
                // The restriction is switched on for this browse alone and off right after it, so
                // that it does not carry over to other warehouse browses.
                if (p.run.branches) branch_restrict_flag(1);
                const int chosen = wh_browse(p.run.warehouses, &row);
                if (p.run.branches) branch_restrict_flag(0);
                if (chosen) std::snprintf(field, 3, "%s", std::string(rtrim(field_text(row.warehouse, 2))).c_str());
                continue;
            }
            // A blank end leaves the range open. The codes are compared as text, so 01 to 10 is
            // accepted while 9 to 10 is refused, because "9" sorts after "1". Neither code has to
            // be on file.
            if (*p.sel.end_to_wh && std::strcmp(p.sel.start_to_wh, p.sel.end_to_wh) > 0) {
                fpopmsg("bad_wh_range");
                start = 1;
                continue;
            }
            return true;
        }
    }
    // Reached for a single target. The earlier code is blanked, so it has to be entered again on
    // each visit.
    p.sel.to_wh[0] = '\0';
    putfield("main", "to_warehouse", "", "to_description", "");
    for (;;) {
        keys_allow_only({1, 2, 9});
        keys_apply();
        fkeys(fmsg("list_2"));
        useform("main");
        usefield(1, "to_warehouse", 0, p.sel.to_wh, "S2");
        WRecordSourceLocation("NEWGET", "warehouse_copy", __LINE__);
        const int key = newget(1, 0);
        if (key == 1) return false;
        stkwh_row row{};
        if (key == 2) {
            // Here 9 is the one key that takes the row; after any other the bell rings and the
            // field is read again.
            if (browse_wh(p, p.sel.to_wh, row, false) != 9) {
                bell();
                continue;
            }
            field_set(p.sel.to_wh, rtrim(field_text(row.warehouse, 2)));
        }
        if (!warehouse_checked(p.run, p.sel.to_wh, row)) continue;
        putfield("main", "to_warehouse", rtrim(p.sel.to_wh), "to_description", rtrim(field_text(row.description)));
        return true;
    }
}

// One range and where input resumes when it is refused.
struct range_check {
    // start and end point into the selection, so a check sees what is in the fields at that
    // moment.
    const char* start;
    const char* end;
    const char* message;
    // Fields are numbered in the order they are set up: products 1 and 2, alpha 3 and 4, then two
    // for each group. Group c, the third, has index 2 and starts at 5 + 2 * 2 = 9.
    int field;
};

// The ranges: F9 checks them and makes every blank end the highest; F1
// goes back. True when the run is to start.
bool get_ranges(whcpy_program& p) {
    // Stays false on the way out with F1; the subroutine's own return value is separate from this
    // answer.
    bool run = false;
    gosub(p.run.stack, "get_ranges", [&] {
        // With this set there are six analysis groups, and the headings for the extra ones are
        // shown; without it the groups are a, b and c.
        const bool def = p.run.groups_def;
        if (def) {
            putfield("main", "product_group", fmsg("product_group_msg"), "dash", fmsg("dash_msg"), "colon",
                     fmsg("colon_msg"));
            putfield("main", "D_msg", fmsg("D_msg"), "E_msg", fmsg("E_msg"), "F_msg", fmsg("F_msg"));
        }
        whcpy_selection& s = p.sel;
        static const char* const starts[] = {"start_a", "start_b", "start_c", "start_d", "start_e", "start_f"};
        static const char* const ends[] = {"end_a", "end_b", "end_c", "end_d", "end_e", "end_f"};
        int start = 1;
        for (;;) {
            keys_allow_only({1, 9});
            keys_apply();
            fkeys(fmsg("list_3"));
            useform("main");
            int n = 1;
            usefield(n++, "start_prod", 0, s.start_prod, "S20");
            usefield(n++, "end_prod", 0, s.end_prod, "S20");
            usefield(n++, "start_alpha", 0, s.start_alpha, "S10");
            usefield(n++, "end_alpha", 0, s.end_alpha, "S10");
            for (int g = 0; g < (def ? 6 : 3); ++g) {
                usefield(n++, starts[g], 0, s.start_group[g], "S10");
                usefield(n++, ends[g], 0, s.end_group[g], "S10");
            }
            WRecordSourceLocation("NEWGET", "warehouse_copy", __LINE__);
            const int key = newget(start, 0);
            if (key == 1) return gosub_return(p.run.stack);
            if (key != 9) {
                bell();
                start = fieldnum > 0 ? fieldnum : 1;
                continue;
            }
            std::vector<range_check> checks{{s.start_prod, s.end_prod, "bad_prod_range", 1},
                                            {s.start_alpha, s.end_alpha, "bad_alpha_range", 3}};
            // Checks the same groups that were put on the screen, so a message cannot send the
            // clerk to a field that is not there.
            for (int g = 0; g < (def ? 6 : 3); ++g)
                checks.push_back({s.start_group[g], s.end_group[g], "bad_anal_range", 5 + 2 * g});
            // 0 stands for no refusal. The first bad range sets its own field here and ends the
            // checking, so one message is shown at a time.
            start = 0;
            for (const range_check& c : checks) {
                if (std::strcmp(c.start, c.end) > 0) {
                    fpopmsg(c.message);
                    start = c.field;
                    break;
                }
            }
            if (start) continue;
            // Filled in after all the checks have passed, so a refused screen still shows its
            // blank ends as blank.
            const char high = HighChar();
            auto highest = [high](char* end, size_t width) {
                if (*end) return;
                // Fills the full width of the field and sets the terminator behind it, so the
                // buffers need one byte more than the width, 21 for a product.
                std::memset(end, high, width);
                end[width] = '\0';
            };
            highest(s.end_prod, 20);
            highest(s.end_alpha, 10);
            // Takes in all six groups even when three are shown. The hidden ones then run from
            // blank to the highest value and exclude nothing.
            for (auto& e : s.end_group) highest(e, 10);
            run = true;
            return gosub_return(p.run.stack);
        }
    });
    return run;
}

// The target warehouses of the run in their order.
std::vector<std::string> targets_of(whcpy_program& p) {
    std::vector<std::string> out;
    if (p.sel.copy_type == 'B') return p.marked;
    if (p.sel.copy_type != 'R') {
        out.emplace_back(p.sel.to_wh);
        return out;
    }
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s", p.sel.start_to_wh);
    stkwh_row row{};
    int mode = DBI_EQUAL;
    // Decides how the loop begins. If the start code is on file, its row has just been read and
    // the first pass uses it without reading again; otherwise the loop begins with the next row.
    // With 01, 03 and 05 on file, a range of 01 to 04 takes 01, reads on to 03 and stops at 05.
    if (ARead(p.run.warehouses, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) mode = DBI_NEXT;
    for (; mode == DBI_EQUAL || ARead(p.run.warehouses, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT) {
        const std::string code(field_text(row.warehouse, 2));
        // The end is padded to two characters to compare like the codes on file. With a blank end
        // the loop runs on to the last warehouse.
        if (*p.sel.end_to_wh && code.compare(std::string(p.sel.end_to_wh).append(2, ' ').substr(0, 2)) > 0) break;
        // Warehouses of branches the user may not use are passed over without a message, unlike a
        // single target, which is refused on the screen.
        if (p.run.branches && !branch_wh_allowed(code.c_str())) continue;
        out.push_back(code);
    }
    return out;
}

// The run over the target warehouses; F1 at a question ends it after the
// warehouse it was asked in, a warehouse that could not be copied at once.
void run_copy(whcpy_program& p) {
    fkeys("");
    // Set once before the loop and not for each warehouse, so what the clerk answers in one
    // warehouse can hold for the following ones.
    p.run.ask = true;
    p.run.overwrite = false;
    int copied = 0;
    int warehouses = 0;
    for (const std::string& wh : targets_of(p)) {
        const int stop = st_whcpy_copy_warehouse(p.run, p.sel, wh.c_str());
        // Added before the test for stopping, so what was copied in the warehouse where the run
        // ended is in the total, and that warehouse is counted too.
        copied += p.run.count;
        ++warehouses;
        if (stop == 1 || p.run.failed) break;
    }
    openform("tickover");
    putfield("tickover", "complete",
             fmsg("completed_run", std::to_string(copied), std::to_string(warehouses)));
    flushscr();
    run_end_read(fmsg("f9_continue"));
}

}  // namespace

int vstr_stkwhcpy(program_params) {
    static whcpy_program p;
    // A static object outlives the call, so it is reset here; otherwise a second start in the same
    // process would find the earlier selection and marks.
    p = whcpy_program{};
    setapp("st", "st_warehouse_copy", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    // Comes before the form is shown, so a table that does not open ends the program before the
    // clerk has typed anything.
    if (!st_whcpy_open(p.run)) aborterr(fmsg("open_failed", rtrim(p.run.directory), errcode));
    blkscn();
    openform("main");
    header(fmsg("title"), "Z9/6.25");
    step at = step::first;
    while (at != step::run) {
        switch (at) {
            case step::first:
                // F1 on the first screen is the way out without copying; the tables are closed
                // here because the closing at the end is not reached.
                if (!first_screen(p)) {
                    st_whcpy_close(p.run);
                    close_all_tables();
                    finish(0);
                }
                at = step::targets;
                break;
            case step::targets:
                at = target_step(p) ? step::ranges : step::first;
                break;
            case step::ranges:
                // For 'B' the target step is nothing but the browse, so going back leads to the
                // first screen, where the type can be changed.
                if (get_ranges(p))
                    at = step::run;
                else
                    at = p.sel.copy_type == 'B' ? step::first : step::targets;
                break;
            // The loop ends as soon as this step is set, so the case is here to make the switch
            // cover every step.
            case step::run:
                break;
        }
    }
    run_copy(p);
    st_whcpy_close(p.run);
    close_all_tables();
    finish(0);
}
