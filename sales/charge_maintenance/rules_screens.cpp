/*
 * Lists the rules of a charge scheme page by page and lets the clerk add, edit, delete, move, sort
 * and print them. The list screen holds the rules in memory and hands one line at a time to the
 * rule screen, which checks it, runs the charge screen of its kind and then stores charge, rules
 * and header in one transaction. Edits reach the in-memory list before they are stored, so the
 * list is loaded again from the tables after every change, saved or not. The header travels along
 * by reference; its new_record marker tells the rule screen that a rule is new.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/price_browses/price_browses.h"
#include "common/screens/browses/common_browses.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charge_maintenance/charge_kinds.h"
#include "sales/charge_maintenance/maintenance_rows.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charge_maintenance/scheme_rules.h"
#include "sales/charges/hierarchy_browse.h"
#include "sales/charges/rule_ordering.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"
#include "tables/common_browses.h"

namespace {

constexpr int WAREHOUSES_FILE = 15;
constexpr int CUSTOMERS_FILE = 18;
constexpr int CUSTOMER_HIERARCHIES = 528;
constexpr int PRODUCT_HIERARCHIES = 498;

// Clears the whole field first and copies at most N - 1 bytes, so the text ends in a NUL and
// nothing of a longer earlier value stays behind it.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// Lines belong to the same rule when this number is equal, however it is written: "0012" and "12"
// both give 12. A blank number gives 0, which the callers use as "no rule".
int rule_of(const cg_rule_line& l) { return std::atoi(maint_text(l.rule_number).c_str()); }

// The rows a page of the list's form shows.
int page_rows(const char* form) {
    field_info info;
    // The array bounds of the priority field give the page size: first 1 and last 12 make 12 rows.
    // A form where the enquiry fails counts as one row, so that paging still moves on.
    if (PFieldenq(form, "priority", &info) == 1 && info.first > 0) return info.last - info.first + 1;
    return 1;
}

std::string qty_text(double q, const char* format) {
    char text[24] = {};
    // Zero and negative quantities leave the text empty, so a rule without a minimum quantity
    // shows a blank field instead of 0.00.
    if (q > 0) std::snprintf(text, sizeof text, format, q);
    return text;
}

// Runs the charge screen of the line's kind in entry mode. true when saved.
bool run_charge(cgchgsch_row& header, const char* gl_code, const cg_rule_line& line) {
    const std::string scheme = maint_text(header.scheme_code);
    const std::string key = cg_charge_code_key(scheme.c_str(), maint_text(line.charge_code).c_str());
    // The row starts zeroed with just its key, start date and G/L code; the charge screen receives
    // it by reference together with the header.
    cgchcode_row code_row{};
    put(code_row.code_key, key);
    put(code_row.start_date, maint_text(line.start_date));
    put(code_row.gl_code, std::string(rtrim(gl_code)));
    // The charge forms stand on the rows of the rule line: the rule would
    // show through between their fields. The callers show it again.
    hideform("charge_scheme_rules");
    switch (line.category[0]) {
    case 'S': return charge_rate_simple(key.c_str(), code_row, header, CHARGE_ENTRY) != 0;
    case 'P': return charge_rate_part_full(key.c_str(), code_row, header, CHARGE_ENTRY) != 0;
    case 'T':
        return charge_rate_threshold(key.c_str(), code_row, header, maint_text(line.prod_hier).c_str(),
                                     CHARGE_ENTRY) != 0;
    // Every category not named above lands here. Categories A and O do not come this far, because
    // scheme_rule_entry goes on to the rule's next line for them before it runs a charge.
    default: return charge_rate_free_of_charge(key.c_str(), code_row, header, CHARGE_ENTRY) != 0;
    }
}

// One rule of the move browse: its number, description and kind.
struct rule_choice {
    // read_choice copies this struct byte for byte into the browse's buffer, so it must stay plain
    // character arrays without pointers or strings.
    char priority[5];
    char gap_4;
    char desc[21];
    char calculation[2];
};
// Points to the local rows of rule_move_choose while its browse runs, since read_choice has no
// other way to reach them. It must be set before the browse and is cleared after it, before the
// rows go out of scope.
const std::vector<rule_choice>* choices = nullptr;

// Serves the browse from memory as if the choices were a keyed table. The key is the place in the
// choices counted from 1, not the rule number. With key "0003", mode 2 (next) turns place 2 into
// 3, hands out the fourth choice and sets the key to "0004", from which the following step goes
// on.
int read_choice(int mode, char* key, int key_length, void* buffer, int, void*) {
    int place = key && *key ? std::atoi(key) - 1 : 0;
    const int count = static_cast<int>(choices->size());
    switch (mode) {
        case 1: break;
        case 2: ++place; break;
        case 3: --place; break;
        case 4: place = 0; break;
        case 5: place = count - 1; break;
        default: return ENDFILE;
    }
    // A place outside the choices is a missing record for an exact read and the end of the file
    // for a step, so stepping past either end stops the browse. It also covers an empty list,
    // where the last place is -1.
    if (place < 0 || place >= count) return mode == 1 ? MISSING : ENDFILE;
    std::memcpy(buffer, &(*choices)[static_cast<size_t>(place)], sizeof(rule_choice));
    std::snprintf(key, static_cast<size_t>(key_length), "%04d", place + 1);
    return 0;
}

}  // namespace

int hierarchy_kind_menu() {
    openform("Hierarchy");
    const std::string items[] = {fmsg("cust_hierarchy"), fmsg("prod_hierarchy")};
    usefield(1, "hierarchy", 1, field_ref(items[0].c_str()), "S15");
    usefield(2, "hierarchy", 2, field_ref(items[1].c_str()), "S15");
    newput();
    fkeys(fmsg("hierarchy_keys"));
    allowkey({1, 9});
    const int key = menu(2, 1, 0);
    // Key 9 accepts the line under the cursor: 1 is the customer hierarchy, 2 the product
    // hierarchy. Leaving with another key gives 0, which the caller takes as no choice.
    const int chosen = key == 9 ? fieldnum : 0;
    closform("Hierarchy");
    return chosen;
}

int rule_move_choose(const rule_list& list, int rule_number) {
    std::vector<rule_choice> rows;
    int last = 0;
    for (const cg_rule_line& l : list) {
        // The lines of a rule stand together, so a change of number starts a new rule: lines
        // numbered 1, 1, 2 give two choices. Lines at the head whose number is blank or 0 are
        // passed over, as last starts at 0.
        if (rule_of(l) == last) continue;
        last = rule_of(l);
        rule_choice c{};
        std::snprintf(c.priority, sizeof c.priority, "%s", maint_text(l.rule_number).c_str());
        std::snprintf(c.desc, sizeof c.desc, "%s", maint_text(l.description).c_str());
        // The kind of a rule is that of its last line.
        for (const cg_rule_line& m : list)
            if (rule_of(m) == last) std::snprintf(c.calculation, sizeof c.calculation, "%s", maint_text(m.category).c_str());
        rows.push_back(c);
    }
    choices = &rows;
    brformat(1, fmsg("priority"), BR_TEXT, 4, 0);
    brformat(2, fmsg("desc"), BR_TEXT, 20, 5);
    brformat(3, fmsg("calculation"), BR_TEXT, 1, 26);
    BrTitle(fmsg("move_title", std::to_string(rule_number)));
    char key[8] = {};
    // The browse starts at this key, which read_choice takes as a place. It stands on the rule
    // being moved as long as the rules are numbered 1, 2, 3 and so on without gaps.
    std::snprintf(key, sizeof key, "%04d", rule_number);
    rule_choice chosen{};
    const int ended = browse_records(3, read_choice, nullptr, key, 5, &chosen, sizeof chosen);
    choices = nullptr;
    // The answer is the number stored in the chosen row and not its place in the browse. 0 means
    // that the clerk left without choosing.
    return ended == 9 ? std::atoi(chosen.priority) : 0;
}

// Edits one line of a rule on a copy and returns true only when charge, rules and header have been
// committed. The copy goes into the list once its check passes, so after false the list may hold
// unsaved changes and the caller has to load it again. For a line that continues the rule the
// function calls itself on the next line, and the outcome of that call is the result.
bool scheme_rule_entry(cgchgsch_row& header, const char* gl_code, rule_list& list, size_t index) {
    if (index >= list.size()) return false;
    gettime();
    cg_rule_line line = list[index];
    const bool is_new = maint_text(header.new_record) == "NEWREC";
    if (is_new) put(line.description, maint_text(header.description).substr(0, 20));
    // The category as the list held it when the screen opened. The check gets it along with
    // before, the category at the start of the current round, and so can tell a change made just
    // now from one made in an earlier round.
    const std::string stored = maint_text(line.category);
    if (maint_text(line.start_date).empty()) put(line.start_date, sysdate);
    char qty[12] = {};
    std::snprintf(qty, sizeof qty, "%s", qty_text(line.min_qty, "%9.2f").c_str());
    openform("charge_scheme_rules");
    int start = 1;
    bool saved = false;
    for (;;) {
        usefield(1, "warehouse", 0, field_ref(line.warehouse), "S2");
        usefield(2, "customer", 0, field_ref(line.customer), "S8");
        usefield(3, "product", 0, field_ref(line.product), "S20");
        usefield(4, "start_date", 0, field_ref(line.start_date), "D8");
        usefield(5, "qty_greaterequal", 0, field_ref(qty), "S9");
        usefield(6, "cat_type", 0, field_ref(line.category), "S1");
        usefield(7, "description", 0, field_ref(line.description), "S20");
        usefield(8, "unit_type", 0, field_ref(line.unit), "S6");
        usefield(9, "end_date", 0, field_ref(line.end_date), "D8");
        usefield(10, "cust_hier", 0, field_ref(line.cust_hier), "S10");
        usefield(11, "prod_hier", 0, field_ref(line.prod_hier), "S10");
        usefield(12, "price_list", 0, field_ref(line.price_list), "S3");
        usefield(13, "unit_exp", 0, field_ref(line.expressed), "S1");
        const std::string before = maint_text(line.category);
        fkeys(fmsg("rule_keys"));
        allowkey({1, 2, 9});
        const int key = newget(start, 0);
        // A browse or a refused check redraws the fields, so the cursor's field is remembered and
        // the clerk goes on where he was. A failed check replaces it with the field at fault.
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) break;
        if (key == 2) {
            // The field numbers are those given to usefield above; a field that moves there has to
            // move in this chain as well.
            if (fieldnum == 1) {
                stkwh_row wh{};
                if (wh_browse(FileOpen(WAREHOUSES_FILE, 1), &wh)) put(line.warehouse, maint_text(wh.warehouse));
            } else if (fieldnum == 3) {
                char code[21] = {};
                std::snprintf(code, sizeof code, "%s", line.product);
                if (product_browse(code, 0)) put(line.product, maint_text(code));
            } else if (fieldnum == 10 || fieldnum == 11) {
                std::string code = maint_text(fieldnum == 10 ? line.cust_hier : line.prod_hier);
                if (CGHierarchyBrowse(FileOpen(fieldnum == 10 ? CUSTOMER_HIERARCHIES : PRODUCT_HIERARCHIES, 1), code,
                                      false)) {
                    if (fieldnum == 10) put(line.cust_hier, code);
                    else put(line.prod_hier, code);
                }
            } else if (fieldnum == 8) {
                char code[7] = {};
                std::snprintf(code, sizeof code, "%s", line.unit);
                if (unit_browse(code, nullptr) == 9) put(line.unit, maint_text(code));
            } else if (fieldnum == 2) {
                char code[16] = {};
                std::snprintf(code, sizeof code, "%s", maint_text(line.customer).c_str());
                // The browse gets a buffer longer than the customer field, so the first 8
                // characters are cut out and trimmed before they are stored.
                if (cust_browse(FileOpen(CUSTOMERS_FILE, 1), code, "", 2, 0, "", 0, 0, 0, nullptr))
                    put(line.customer, std::string(rtrim(field_text(code, 8))));
            } else if (fieldnum == 12) {
                char code[4] = {};
                if (plist_browse_sales_code(code)) put(line.price_list, std::string(rtrim(field_text(code, 3))));
            } else {
                fpopmsg("no_browse");
            }
            // The browse has worked with forms of its own, and the usefield calls of the next
            // round name no form, so this one is made current again.
            useform("charge_scheme_rules");
            continue;
        }
        if (key != 9) continue;
        int cursor = 1;
        if (!rule_line_check(line, qty, &cursor, before.c_str(), stored.c_str(), maint_text(header.foc).c_str(),
                             maint_text(header.order_line).c_str())) {
            start = cursor;
            continue;
        }
        list[index] = line;
        const char category = line.category[0];
        if (category == 'A' || category == 'O') {
            // The rule goes on with its next line.
            const size_t next = index + 1;
            if (next >= list.size() || rule_of(list[next]) != rule_of(line)) {
                cg_rule_line more{};
                put(more.rule_number, maint_text(line.rule_number));
                put(more.charge_code, maint_text(line.charge_code));
                put(more.line_number, cg_number_text(std::atoi(maint_text(line.line_number).c_str()) + 1));
                put(more.description, maint_text(line.description));
                list.insert(list.begin() + static_cast<long>(next), more);
            }
            closform("charge_scheme_rules");
            return scheme_rule_entry(header, gl_code, list, next);
        }
        // Opened before the charge screen, so that the charge it saves falls into the same
        // transaction as the rules and the header below. Opened later, a failed rule write would
        // leave a charge without its rule.
        dbi_transaction txn;
        if (!run_charge(header, gl_code, line)) {
            useform("charge_scheme_rules");
            continue;
        }
        const std::string scheme = maint_text(header.scheme_code);
        // The criteria are compiled before anything of the rules is written, and each step runs
        // only if the one before gave 0. A result of 1 means that a code was refused and gets its
        // own message; other values are shown as write failures.
        const int compiled = compile_rule_criteria(header, list, index);
        int status = compiled == 0 ? scheme_rules_write(list, scheme.c_str()) : compiled;
        if (status == 0) status = charge_scheme_header_save(header);
        if (status != 0) {
            txn.abort();
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", scheme, status);
            useform("charge_scheme_rules");
            continue;
        }
        // The lock on the header is given up with the commit and taken again after it. The relock
        // reads the stored header back into header, so the caller goes on holding a current,
        // locked row.
        FileUnlock(CG_SCHEMES_FILE, 2);
        if (txn.commit() < 0) {
            fpopmsg("write_failed", scheme, DBI_ERROR);
            break;
        }
        charge_scheme_relock(scheme.c_str(), header);
        saved = true;
        break;
    }
    closform("charge_scheme_rules");
    return saved;
}

void scheme_rules_list(cgchgsch_row& header, const char* gl_code) {
    const std::string scheme = maint_text(header.scheme_code);
    // Two forms with different names take turns on the same rules. Page and cursor are kept when
    // F11 switches between them.
    const char* forms[] = {"static_rules_one", "static_rules_two"};
    int which = 0;
    rule_list list = scheme_rules_load(scheme.c_str());
    int top = 0;     // first line of the page
    int current = 1; // the line under the cursor on the page
    openform(forms[which]);
    for (;;) {
        const int rows = page_rows(forms[which]);
        // After a reload the list can be shorter than the old page start; the display then goes
        // back to the first page. With 12 lines, 5 rows and top at 10, shown becomes 2.
        if (top >= static_cast<int>(list.size())) top = 0;
        const int shown = std::min(rows, static_cast<int>(list.size()) - top);
        // The texts of the menu fields are kept here until the menu has run, one for each line
        // shown.
        std::vector<std::string> numbers(static_cast<size_t>(std::max(shown, 0)));
        for (int r = 1; r <= rows; ++r) {
            const int at = top + r - 1;
            const bool there = at < static_cast<int>(list.size());
            const cg_rule_line empty{};
            // Rows below the end of the list are filled from an empty line, which wipes what a
            // fuller page left there.
            const cg_rule_line& l = there ? list[static_cast<size_t>(at)] : empty;
            const char* f = forms[which];
            if (there) {
                numbers[static_cast<size_t>(r - 1)] = maint_text(l.rule_number);
                usefield(r, "priority", r, field_ref(numbers[static_cast<size_t>(r - 1)].c_str()), "S4");
            } else {
                putarray(f, "priority", r, "");
            }
            putarray(f, "description", r, maint_text(l.description));
            putarray(f, "start_date", r, maint_text(l.start_date));
            putarray(f, "customer", r, maint_text(l.customer));
            putarray(f, "warehouse", r, maint_text(l.warehouse));
            putarray(f, "cat_type", r, maint_text(l.category));
            putarray(f, "cust_hier", r, maint_text(l.cust_hier));
            putarray(f, "product", r, maint_text(l.product));
            putarray(f, "prod_hier", r, maint_text(l.prod_hier));
            putarray(f, "end_date", r, maint_text(l.end_date));
            putarray(f, "price_list", r, maint_text(l.price_list));
            putarray(f, "qty_greaterequal", r, there ? qty_text(l.min_qty, "%7.2f") : "");
            putarray(f, "unit_code", r, maint_text(l.unit));
            putarray(f, "expressed", r, maint_text(l.expressed));
        }
        newput();
        fkeys(fmsg("rules_keys"), fmsg("F11_toggle_screen"));
        allowkey({1, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // Without lines there is nothing to put a menu on, so a bare key is read and the clerk can
        // still insert the first rule or leave. The clamp pulls the cursor back when the page has
        // become shorter than the row it stood on.
        const int key = shown > 0 ? menu(shown, std::clamp(current, 1, shown), 0) : getkey();
        if (shown > 0 && fieldnum >= 1) current = fieldnum;
        const int at = top + current - 1;
        const bool on_line = shown > 0 && at < static_cast<int>(list.size());
        if (key == 1) break;
        if (key == 11) {
            closform(forms[which]);
            which = 1 - which;
            openform(forms[which]);
            continue;
        }
        if (key == 6) {
            if (top + rows < static_cast<int>(list.size())) {
                top += rows;
                current = 1;
            } else {
                fpopmsg("last_page");
            }
            continue;
        }
        if (key == 7) {
            if (top == 0) fpopmsg("first_page");
            else top = std::max(0, top - rows), current = 1;
            continue;
        }
        if (key == 10) {
            print_scheme_rules(list);
            useform(forms[which]);
            continue;
        }
        if (key == 4) {
            const int after = on_line ? rule_of(list[static_cast<size_t>(at)]) : 0;
            // Insert after the last line of the rule under the cursor.
            const size_t index = rule_line_insert(list.empty() ? 0 : after, list);
            // Marks the rule as new for scheme_rule_entry, which then takes its description from
            // the header. A successful save clears the marker with the header; after a cancelled
            // entry it is cleared below, or the next rule opened would count as new too.
            put(header.new_record, "NEWREC");
            // The rule's screen is shown alone, then the list again.
            closform(forms[which]);
            const bool saved = scheme_rule_entry(header, gl_code, list, index);
            if (!saved) std::memset(header.new_record, 0, sizeof header.new_record);
            // Drops the inserted line again if it was not saved, and picks up the stored state if
            // it was.
            list = scheme_rules_load(scheme.c_str());
            openform(forms[which]);
            continue;
        }
        if (key == 5) {
            if (list.empty()) {
                fpopmsg("no_rules");
                continue;
            }
            if (on_line && confirm(fmsg("confirm_rule_delete", maint_text(list[static_cast<size_t>(at)].rule_number)))) {
                // The whole rule is deleted with all its lines, whichever of them the cursor is
                // on.
                if (const int status = scheme_rule_delete(scheme.c_str(), rule_of(list[static_cast<size_t>(at)]));
                    status != 0)
                    fpopmsg("write_failed", scheme, status);
                list = scheme_rules_load(scheme.c_str());
                top = 0;
                current = 1;
                if (which != 0) {
                    closform(forms[which]);
                    which = 0;
                    openform(forms[which]);
                }
            }
            useform(forms[which]);
            continue;
        }
        if (key == 3) {
            if (!on_line) continue;
            const int from = rule_of(list[static_cast<size_t>(at)]);
            const int to = rule_move_choose(list, from);
            useform(forms[which]);
            // Leaving the browse or choosing the rule itself changes nothing, so nothing is
            // written.
            if (to <= 0 || to == from) continue;
            rule_line_move(from, to, list);
            dbi_transaction txn;
            const int status = scheme_rules_write(list, scheme.c_str());
            // The commit is tried only when the write succeeded. Either failure aborts, and the
            // reload below replaces the moved list by the rules as stored.
            if (status != 0 || txn.commit() < 0) {
                txn.abort();
                fpopmsg("write_failed", scheme, status);
            }
            list = scheme_rules_load(scheme.c_str());
            continue;
        }
        if (key == 8) {
            const int kind = hierarchy_kind_menu();
            useform(forms[which]);
            if (kind == 0 || list.empty()) continue;
            // Kind 1 sorts by the customer hierarchy, kind 2 by the product hierarchy. The sort
            // works on the list in memory; the write below makes it permanent.
            CGOrderRulesByHierarchy(kind == 1, list);
            dbi_transaction txn;
            const int status = scheme_rules_write(list, scheme.c_str());
            if (status != 0 || txn.commit() < 0) {
                txn.abort();
                fpopmsg("write_failed", scheme, status);
            }
            list = scheme_rules_load(scheme.c_str());
            continue;
        }
        if (key == 9 && on_line) {
            closform(forms[which]);
            // The result is not needed: saved or not, the reload that follows brings the list into
            // step with the tables.
            scheme_rule_entry(header, gl_code, list, static_cast<size_t>(at));
            list = scheme_rules_load(scheme.c_str());
            openform(forms[which]);
        }
    }
    closform(forms[which]);
}
