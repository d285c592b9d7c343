/*
 * Turns the stored rules of a charge scheme into lines a clerk can edit, and checks, renumbers,
 * stores, deletes and prints them. Loading parses the criteria text of each rule into one or more
 * lines that share its rule number. Inserting and moving change the list in memory alone, and
 * scheme_rules_write then replaces the rule rows, but not the criteria text. scheme_rule_delete
 * works on the tables directly, in its own transaction. The locked reads and the erases share one
 * slot, and a missing row is reported as false with errcode 0, so that callers can tell it from a
 * failure.
 */
#include "sales/charge_maintenance/scheme_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charge_maintenance/charge_kinds.h"
#include "sales/charge_maintenance/maintenance_rows.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int CUSTOMERS_FILE = 18;
constexpr int WAREHOUSES_FILE = 15;
constexpr int PRICE_LISTS_FILE = 12;
constexpr int CUSTOMER_HIERARCHIES = 528;
constexpr int PRODUCT_HIERARCHIES = 498;
// FileErase gets no key and works on the row last read in its slot. Reads without lock use slot 3,
// so they do not move the row that is about to be erased.
constexpr int WRITE_SLOT = 2;

// Clears the whole field first, so a shorter value leaves no tail: "A" put over "0012" gives "A"
// and not "A012". Longer values are cut to N - 1 bytes, which keeps a closing zero byte.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// Text such as "0007" gives 7, and a blank or non-numeric field gives 0.
int number_of(const char* field, size_t width) { return std::atoi(maint_text(field, width).c_str()); }
int rule_of(const cg_rule_line& l) { return number_of(l.rule_number, sizeof l.rule_number); }

void set_rule_number(cg_rule_line& l, int n) { put(l.rule_number, cg_number_text(n)); }

// The length test matters as well as the letters: an empty or longer code matches nothing. Callers
// use this to refuse a blank category.
bool one_of(const std::string& code, const char* letters) {
    return code.size() == 1 && std::strchr(letters, code[0]) != nullptr;
}

// The row of key (exact) read with lock into row; true when read.
bool read_locked(int file, const std::string& key_text, void* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    // Cleared first so that an older error is not taken for the result of this read. After false,
    // errcode 0 means there is no such row and another value means the read failed.
    errcode = 0;
    const bool got = FileRead(file, WRITE_SLOT, 'D', 1, key, 1, row, 0) && errcode == 0;
    if (!got && errcode == MISSING) errcode = 0;
    return got;
}

// Erases the row of key when there; false after a failed erase.
bool erase_if_there(int file, const std::string& key) {
    // FileRead is not told the size of the buffer, so 1024 bytes must cover the longest row of the
    // files passed here.
    std::vector<char> row(1024);
    if (!read_locked(file, key, row.data())) return errcode == 0;
    return FileErase(file, WRITE_SLOT) && errcode >= 0;
}

// Erases the numbered rows prefix + "0001" upward to the first missing.
bool erase_numbered(int file, const std::string& prefix) {
    // Relies on numbers without gaps: with 0001, 0002 and 0004 on file it would erase two rows and
    // stop at 0003.
    for (int n = 1;; ++n) {
        std::vector<char> row(1024);
        if (!read_locked(file, prefix + cg_number_text(n), row.data())) return errcode == 0;
        if (!FileErase(file, WRITE_SLOT) || errcode < 0) return false;
    }
}

bool read_rule(const char* scheme, int n, cgsrule_row& row, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", cg_rule_key(scheme, n).c_str());
    errcode = 0;
    // With lock the row is read in WRITE_SLOT, so the caller can erase it next. Without lock it is
    // only looked at.
    const bool got = FileRead(CG_RULES_FILE, lock ? WRITE_SLOT : 3, 'D', 1, key, lock, &row, 0) && errcode == 0;
    if (!got && errcode == MISSING) errcode = 0;
    return got;
}

}  // namespace

void rule_line_set_field(const std::string& full_name, const std::string& op, const std::string& value,
                         cg_rule_line& l) {
    // Drops the four-character prefix: "001_WAREHOUSE" becomes "WAREHOUSE". A name of four
    // characters or fewer becomes empty and, like an unknown one, leaves the line unchanged.
    const std::string name = full_name.size() > 4 ? full_name.substr(4) : "";
    // A hierarchy code is part of the condition's name and not its value: from 001_CUSTHIER"AB"
    // this takes AB. It gives an empty string unless there are two quotes.
    const auto quoted_part = [&]() {
        const size_t a = name.find('"');
        const size_t b = a == std::string::npos ? a : name.find('"', a + 1);
        return b == std::string::npos ? std::string() : name.substr(a + 1, b - a - 1);
    };
    if (name == "WAREHOUSE") put(l.warehouse, value);
    else if (name == "PRODUCT") put(l.product, value);
    else if (name == "CUSTOMER") put(l.customer, value);
    else if (name == "PRICELIST") put(l.price_list, value);
    else if (name == "SALESUNIT") {
        put(l.unit, value);
        // Unit and quantity can come in either order. Whichever comes second finds the other
        // already set and turns the flag to "Y", provided the quantity is above 0.
        put(l.expressed, l.min_qty > 0 ? "Y" : "N");
    } else if (name == "SALESQTY") {
        l.min_qty = std::atof(value.c_str());
        put(l.expressed, maint_text(l.unit).empty() ? "N" : "Y");
    } else if (name == "PRICINGDATE") {
        // The same name serves both ends of the period, so the operator decides. Operators other
        // than these two set neither date.
        if (op == ">=") put(l.start_date, value);
        else if (op == "<=") put(l.end_date, value);
    } else if (name.rfind("SALESQTY_SALESUNIT", 0) == 0) {
        l.min_qty = std::atof(value.c_str());
        // "SALESQTY_SALESUNIT" has 18 characters, so the unit starts at 19, behind the separator,
        // and runs to the next underscore. 001_SALESQTY_SALESUNIT_BOX with the value 10 gives unit
        // BOX, quantity 10 and "N".
        const std::string rest = name.size() > 19 ? name.substr(19) : "";
        put(l.unit, rest.substr(0, rest.find('_')));
        put(l.expressed, "N");
    } else if (name.find("CUSTHIER") != std::string::npos) {
        put(l.cust_hier, quoted_part());
    } else if (name.find("PRODHIER") != std::string::npos) {
        put(l.prod_hier, quoted_part());
    }
}

rule_list scheme_rules_load(const char* scheme_code) {
    rule_list list;
    const std::string scheme(rtrim(scheme_code ? scheme_code : ""));
    // Rules are numbered from 1 without gaps, and the first number that cannot be read ends the
    // list. That is why a deletion has to move the later rules down.
    for (int n = 1;; ++n) {
        cgsrule_row rule{};
        if (!read_rule(scheme.c_str(), n, rule, 0)) break;
        const std::string charge = maint_text(rule.charge_code);
        std::string text;
        // The criteria are found by scheme and charge code and not by rule number, so a rule keeps
        // its conditions when it is renumbered.
        CGLoadCriteria(text, ("C" + cg_rule_criteria_owner(scheme.c_str(), charge.c_str())).c_str());
        int line_number = 1;
        cg_rule_line line{};
        // True while the current line holds a value not yet put on the list. It stops a closing
        // bracket that ends nothing new from adding an empty line.
        bool pending = false;
        std::string name, op;
        // Puts the collected line on the list and starts an empty one. The category is "A" or "O"
        // when another condition follows by && or ||, and the rule's own category on its last
        // line.
        const auto finish_line = [&](const char* category) {
            set_rule_number(line, n);
            put(line.line_number, cg_number_text(line_number++));
            put(line.charge_code, charge);
            put(line.description, maint_text(rule.description));
            put(line.category, category);
            list.push_back(line);
            line = cg_rule_line{};
            pending = false;
            name.clear();
            op.clear();
        };
        const auto value = [&](const std::string& v) {
            rule_line_set_field(name, op, v, line);
            pending = true;
            // With the operator cleared, the next word is read as a condition name again and not
            // as a second value.
            op.clear();
        };
        size_t i = 0;
        const auto skip_blanks = [&](size_t at) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
            return at;
        };
        // Example: (001_WAREHOUSE=="01")&&(001_PRODUCT=="P1") gives two lines, the first with
        // warehouse 01 and category "A", the second with product P1 and the category of the rule.
        // Conditions joined by && inside one bracket stay on one line.
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '(') {
                ++i;
            } else if (c == '"') {
                const size_t end = text.find('"', i + 1);
                const std::string quoted = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                i = end == std::string::npos ? text.size() : end + 1;
                // An operator before the quotes makes the text a value. Without one it belongs to
                // the name, where rule_line_set_field looks for a hierarchy code.
                if (!op.empty()) value(quoted);
                else name += "\"" + quoted + "\"";  // a hierarchy code inside a condition name
            } else if (c == ')') {
                // Only looks ahead: i moves past the bracket alone, and the connector is skipped
                // by its own branch on the next round.
                const size_t next = skip_blanks(i + 1);
                ++i;
                // The bracket closes a hierarchy name or an outer group, and no value has come in
                // since the last line.
                if (!pending) continue;
                if (text.compare(next, 2, "&&") == 0) finish_line("A");
                else if (text.compare(next, 2, "||") == 0) finish_line("O");
                else if (next >= text.size() || text[next] == ')') finish_line(maint_text(rule.category).c_str());
            } else if (c == '&' || c == '|') {
                i += (i + 1 < text.size() && text[i + 1] == c) ? 2 : 1;
            } else if (std::strchr("<>=!", c)) {
                size_t j = i;
                while (j < text.size() && std::strchr("<>=!", text[j])) ++j;
                // Takes the whole run of operator characters, so ">=" arrives as one operator and
                // not as ">" and "=".
                op = text.substr(i, j - i);
                i = j;
            } else {
                size_t j = i;
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                                           text[j] == '.' || text[j] == '-'))
                    ++j;
                // A character that fits no branch is taken as a word of its own. Without this i
                // would stay where it is and the loop would not end.
                if (j == i) j = i + 1;
                const std::string word = text.substr(i, j - i);
                i = j;
                if (!op.empty()) value(word);
                else name = word;
            }
        }
        // Text without brackets, such as 001_WAREHOUSE=="01", meets no closing bracket, so its
        // line is finished here.
        if (pending) finish_line(maint_text(rule.category).c_str());
    }
    return list;
}

bool hierarchy_code_exists(int file_number, const char* code) {
    const std::string wanted(rtrim(code ? code : ""));
    if (wanted.empty() || FileOpen(file_number, 3) < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::vector<char> row(2048);
    // The walk ends with an error status when it runs past the last row. The caller's errcode is
    // put back, so that a lookup does not look like a failure.
    const int kept = errcode;
    bool found = false;
    for (char mode = 'F'; FileRead(file_number, 3, mode, 1, key, 0, row.data(), 0) && errcode == 0; mode = 'N') {
        // The code is compared in bytes 10 to 19 of the row, without trailing blanks. The file is
        // read row by row until it matches.
        if (maint_text(row.data() + 10, 10) == wanted) {
            found = true;
            break;
        }
    }
    errcode = kept;
    return found;
}

// Returns -1 when the line is good, else 0 after the pop-up of the first failing check, with the
// field to return to in *cursor. The order of the checks therefore decides which message the clerk
// sees.
int rule_line_check(cg_rule_line& l, const char* qty_text, int* cursor, const char* category_before,
                    const char* category_stored, const char* foc, const char* order_line) {
    const auto refuse = [cursor](const char* message, int field) {
        fpopmsg(message);
        *cursor = field;
        return 0;
    };
    const std::string customer = maint_text(l.customer), warehouse = maint_text(l.warehouse),
                      product = maint_text(l.product), start = maint_text(l.start_date),
                      end = maint_text(l.end_date), unit = maint_text(l.unit), cust_hier = maint_text(l.cust_hier),
                      prod_hier = maint_text(l.prod_hier), price_list = maint_text(l.price_list),
                      category = maint_text(l.category), expressed = maint_text(l.expressed);
    const std::string before(rtrim(category_before ? category_before : ""));
    const std::string stored(rtrim(category_stored ? category_stored : ""));
    const std::string level(rtrim(order_line ? order_line : ""));
    const bool free = one_of(std::string(rtrim(foc ? foc : "")), "Yy");
    // Codes go into the criteria between quotes: one that would end the
    // quote or the bracket is refused with its field's message.
    if (!customer.empty() && (!maint_plain_code(customer) || !maint_row_exists(CUSTOMERS_FILE, 1, customer)))
        return refuse("invalid_customer", 2);
    if (!warehouse.empty() && (!maint_plain_code(warehouse) || !maint_row_exists(WAREHOUSES_FILE, 1, warehouse)))
        return refuse("invalid_whouse", 1);
    if (!product.empty() && (!maint_plain_code(product) || !maint_product_exists(product)))
        return refuse("invalid_product", 3);
    if (start.empty() || !maint_plain_code(start)) return refuse("invalid_start_date", 4);
    if (category == "P" && level == "O") return refuse("invalid_part", 6);
    // The strings are sets of single letters. A scheme that is not free takes A, S, T, O or P, a
    // free one F, A or O, and a blank category is refused in both.
    if (!free && !one_of(category, "ASTOP")) return refuse("invalid_cat_type", 6);
    if (free && !one_of(category, "FAO")) return refuse("only_foc", 6);
    // A line that was joined to further criteria by A or O may switch between these two but not
    // take a closing category.
    if (one_of(before, "AO") && !one_of(category, "AO")) return refuse("more_criteria_exist", 6);
    // Once S, T, P or F is stored it is fixed: stored "S" with "T" entered is refused, while a
    // stored "A" or blank does not bind the line here.
    if (one_of(stored, "STPF") && category != stored) return refuse("cannot_change_calc", 6);
    if (!unit.empty() && (!maint_plain_word(unit) || !maint_unit_exists(unit))) return refuse("invalid_unit_type", 8);
    // The start date is known to be filled by now, so the two can be compared. An end date equal
    // to the start passes.
    if (!end.empty() && (!maint_plain_code(end) || valdat(end) < valdat(start))) return refuse("invalid_end_date", 9);
    if (!cust_hier.empty() && (!maint_plain_code(cust_hier) || !hierarchy_code_exists(CUSTOMER_HIERARCHIES, cust_hier.c_str())))
        return refuse("invalid_cust_hier", 10);
    if (!prod_hier.empty() && (!maint_plain_code(prod_hier) || !hierarchy_code_exists(PRODUCT_HIERARCHIES, prod_hier.c_str())))
        return refuse("invalid_prod_hier", 11);
    if (!customer.empty() && !cust_hier.empty()) return refuse("cust_or_hier", 2);
    if (!product.empty() && !prod_hier.empty()) return refuse("prod_or_hier", 3);
    if (!price_list.empty() && (!maint_plain_code(price_list) || !maint_row_exists(PRICE_LISTS_FILE, 1, price_list)))
        return refuse("invalid_pr_list", 12);
    const std::string qty(trim(qty_text ? qty_text : ""));
    char* rest = nullptr;
    const double q = qty.empty() ? 0 : std::strtod(qty.c_str(), &rest);
    // The number must use up the whole text: "12.5" passes and "12x" is refused. An empty field
    // skips this and counts as 0.
    if (!qty.empty() && (rest == nullptr || *rest != '\0')) return refuse("invalid_quantity", 5);
    // The flag may be blank only when quantity and unit are both empty. "Y" needs both of them,
    // and "N" passes here with either one missing.
    if (expressed.empty() && (!qty.empty() || !unit.empty())) return refuse("required_unit_exp", 13);
    if (one_of(expressed, "Yy") && (qty.empty() || unit.empty())) return refuse("invalid_unit_exp", 13);
    if (q < 0) return refuse("invalid_quantity", 5);
    // The line is changed only here, after the last check, so a refused line keeps its former
    // quantity.
    l.min_qty = q;
    return -1;
}

std::string rule_next_charge_code(const rule_list& list) {
    int highest = 0;
    // Goes by the highest code and does not fill gaps: 0001 and 0004 give "0005". An empty list
    // gives "0001", and after 9999 the number wraps to "0000" to stay within four digits.
    for (const cg_rule_line& l : list) highest = std::max(highest, number_of(l.charge_code, sizeof l.charge_code));
    char code[16];
    std::snprintf(code, sizeof code, "%-4.4d", (highest + 1) % 10000);
    return code;
}

// Adds a rule right after rule_number and returns its index in the list. The list must be sorted
// by rule number, and an empty list gets rule 1 whatever number is passed.
size_t rule_line_insert(int rule_number, rule_list& list) {
    cg_rule_line line{};
    if (list.empty()) {
        set_rule_number(line, 1);
        put(line.line_number, "0001");
        put(line.charge_code, "0001");
        list.push_back(line);
        return 0;
    }
    const std::string charge = rule_next_charge_code(list);
    // Makes room first: inserting after rule 1 of 3 turns 2 and 3 into 3 and 4, and the new rule
    // becomes 2.
    for (cg_rule_line& l : list)
        if (rule_of(l) > rule_number) set_rule_number(l, rule_of(l) + 1);
    set_rule_number(line, rule_number + 1);
    put(line.line_number, "0001");
    put(line.charge_code, charge);
    // Passes over the lines up to and including rule_number, so the new line does not split a rule
    // that has several lines.
    size_t at = 0;
    while (at < list.size() && rule_of(list[at]) <= rule_number) ++at;
    list.insert(list.begin() + static_cast<long>(at), line);
    return at;
}

void rule_line_move(int from, int to, rule_list& list) {
    if (from == to) return;
    // The moved rule waits under 0, a number no rule has. Moving 1 to 3 among four rules turns 2
    // and 3 into 1 and 2, leaves 4 alone, and then 0 becomes 3.
    for (cg_rule_line& l : list) {
        const int n = rule_of(l);
        if (n == from) set_rule_number(l, 0);
        else if (from < to && n > from && n <= to) set_rule_number(l, n - 1);
        else if (from > to && n >= to && n < from) set_rule_number(l, n + 1);
    }
    for (cg_rule_line& l : list)
        if (rule_of(l) == 0) set_rule_number(l, to);
    // The sort must be stable: lines of one rule have equal numbers, and their order carries the
    // "A" and "O" links up to the closing line.
    std::stable_sort(list.begin(), list.end(),
                     [](const cg_rule_line& a, const cg_rule_line& b) { return rule_of(a) < rule_of(b); });
}

// Replaces the rule rows of the scheme by those of the list and returns 0 or a negative status. It
// opens no transaction itself, so undoing the rows already erased when a later step fails is up to
// the caller.
int scheme_rules_write(const rule_list& list, const char* scheme_code) {
    const std::string scheme(rtrim(scheme_code));
    // The old rows go first, so that a list with fewer rules leaves no row behind under a higher
    // number.
    for (int n = 1;; ++n) {
        cgsrule_row row{};
        if (!read_rule(scheme.c_str(), n, row, 1)) {
            if (errcode < 0) return errcode;
            break;
        }
        if (!FileErase(CG_RULES_FILE, WRITE_SLOT) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    for (const cg_rule_line& l : list) {
        // A rule has one row but may have several lines. Lines ending in "A" or "O" are skipped,
        // and the closing line, which carries the rule's category, supplies the row.
        if (one_of(maint_text(l.category), "OA")) continue;
        cgsrule_row row{};
        read_rule(scheme.c_str(), rule_of(l), row, 1);
        // Drops whatever was read and builds the row anew, so nothing of an earlier rule with this
        // number is carried over.
        row = cgsrule_row{};
        put(row.rule_key, cg_rule_key(scheme.c_str(), rule_of(l)));
        put(row.charge_code, maint_text(l.charge_code));
        put(row.description, maint_text(l.description));
        // Made from the charge code and not from the rule number, so a rule that was moved still
        // points to its own charge row.
        put(row.charge_code_key, cg_charge_code_key(scheme.c_str(), maint_text(l.charge_code).c_str()));
        put(row.category, maint_text(l.category));
        errcode = 0;
        if (!FileWrite(CG_RULES_FILE, WRITE_SLOT, &row, 0) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    FileUnlock(CG_RULES_FILE, WRITE_SLOT);
    errcode = 0;
    return 0;
}

int scheme_rule_delete(const char* scheme_code, int rule_number) {
    const std::string scheme(rtrim(scheme_code));
    // Each failure below returns before the commit at the end. Rows of several tables go together
    // here, and a part of them must not be left.
    dbi_transaction txn;
    if (txn.status() < 0) return txn.status();
    const auto failed = [] { return errcode < 0 ? errcode : DBI_ERROR; };
    cgsrule_row rule{};
    // The copy in memory is still needed after the erase, since it leads to the criteria and the
    // charge code row. A rule that does not exist is no failure: nothing is erased and the result
    // is 0.
    if (read_rule(scheme.c_str(), rule_number, rule, 1)) {
        if (!FileErase(CG_RULES_FILE, WRITE_SLOT) || errcode < 0) return failed();
        const std::string charge = maint_text(rule.charge_code);
        char owner[20];
        // "C" marks the criteria of a rule and "R" those of a rate detail. The owner is padded to
        // 16 characters, so the number that erase_numbered appends starts at a fixed place in the
        // key.
        std::snprintf(owner, sizeof owner, "C%-16.16s", cg_rule_criteria_owner(scheme.c_str(), charge.c_str()).c_str());
        if (!erase_numbered(CG_CRITERIA_FILE, owner)) return failed();
        const std::string code_key = maint_text(rule.charge_code_key);
        if (!erase_if_there(CG_CODES_FILE, code_key)) return failed();
        for (int d = 1;; ++d) {
            cgchgdet_row detail{};
            if (!read_locked(CG_DETAILS_FILE, cg_detail_code(code_key.c_str(), cg_number_text(d).c_str()), &detail)) {
                if (errcode < 0) return failed();
                break;
            }
            if (!FileErase(CG_DETAILS_FILE, WRITE_SLOT) || errcode < 0) return failed();
            // The detail row names its base calculation and its rate, so both codes are taken from
            // the copy in memory after the row itself is gone.
            const std::string base = maint_text(detail.base_calc_code);
            const std::string rate = maint_text(detail.rate_code);
            if (!erase_if_there(CG_BASE_CALCS_FILE, base)) return failed();
            char base_prefix[24];
            // Padded to 20 characters for the same reason as the criteria owner: the line number
            // follows at a fixed place.
            std::snprintf(base_prefix, sizeof base_prefix, "%-20.20s", base.c_str());
            if (!erase_numbered(CG_BASE_LINES_FILE, base_prefix)) return failed();
            if (!erase_if_there(CG_RATE_CODES_FILE, rate)) return failed();
            for (int r = 1;; ++r) {
                const std::string rd_key = cg_rate_detail_key(rate.c_str(), cg_number_text(r).c_str());
                std::vector<char> row(1024);
                if (!read_locked(CG_RATE_DETAILS_FILE, rd_key, row.data())) {
                    if (errcode < 0) return failed();
                    break;
                }
                if (!FileErase(CG_RATE_DETAILS_FILE, WRITE_SLOT) || errcode < 0) return failed();
                char rate_owner[20];
                std::snprintf(rate_owner, sizeof rate_owner, "R%-16.16s", rd_key.c_str());
                if (!erase_numbered(CG_CRITERIA_FILE, rate_owner)) return failed();
            }
        }
        // The rules after it close the gap.
        for (int n = rule_number + 1;; ++n) {
            cgsrule_row next{};
            if (!read_rule(scheme.c_str(), n, next, 1)) {
                if (errcode < 0) return failed();
                break;
            }
            if (!FileErase(CG_RULES_FILE, WRITE_SLOT) || errcode < 0) return failed();
            put(next.rule_key, cg_rule_key(scheme.c_str(), n - 1));
            if (!FileWrite(CG_RULES_FILE, WRITE_SLOT, &next, 0) || errcode < 0) return failed();
        }
    } else if (errcode < 0) {
        return failed();
    }
    for (int file : {CG_RULES_FILE, CG_CODES_FILE, CG_DETAILS_FILE, CG_RATE_CODES_FILE, CG_RATE_DETAILS_FILE,
                     CG_BASE_CALCS_FILE, CG_BASE_LINES_FILE, CG_CRITERIA_FILE})
        FileUnlock(file, WRITE_SLOT);
    errcode = 0;
    return txn.commit() < 0 ? DBI_ERROR : 0;
}

void print_scheme_rules(const rule_list& list) {
    // Without a spool file nothing is printed, and the caller is not told.
    if (spoolopn(4, getprog()) < 0) return;
    useprint("print_rules");
    printfld("header");
    // Prints one block per line and not per rule, so a rule with three conditions appears three
    // times under the same number.
    for (const cg_rule_line& l : list) {
        char qty[16] = {};
        // A quantity of 0 means none was given and prints as blank. Others take at least seven
        // places: 12.5 prints as "12.50" with two blanks before it.
        if (l.min_qty > 0) std::snprintf(qty, sizeof qty, "%7.2f", l.min_qty);
        printfld("details", "rule_no", maint_text(l.rule_number), "description", maint_text(l.description),
                 "warehouse", maint_text(l.warehouse), "customer", maint_text(l.customer), "cust_hier",
                 maint_text(l.cust_hier), "product", maint_text(l.product), "prod_hier", maint_text(l.prod_hier),
                 "start_date", maint_text(l.start_date), "end_date", maint_text(l.end_date), "price_list",
                 maint_text(l.price_list), "qty_greaterequal", std::string(qty), "unit_code", maint_text(l.unit),
                 "expressed", maint_text(l.expressed), "cat_type", maint_text(l.category));
    }
    endprint();
    spoolcl();
}
