/*
 * Works out the discounts of an order line or a whole order by running the charge engine into a
 * list of charge entries, and carries the list's total into the line's prices or the header. The
 * clerk may add, replace or reprice manual schemes in that list; the next run takes its schemes
 * from the list, so these changes survive. F9 stores the entries. The opdsc_calc_flag state ties
 * the steps together: -1 reads it, 1 says the list stands as calculated, and 0 asks for another
 * engine run. A line's list may outlive the call; an order's list does not.
 */
#include "sales/discount_schemes/discount_schemes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/base/form_fields.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "sales/charge_maintenance/charge_kinds.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_calculation.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/scheme_tables.h"
#include "sales/free_lines/free_lines.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// Ten characters of order number and four of line number. Order-level entries use the same length,
// with four tildes in place of the line number.
constexpr int LINE_KEY_LEN = 14;
constexpr int ORDER_LEN = 10;
constexpr int KEY_F4 = 4;
constexpr int KEY_F8 = 8;
constexpr int KEY_F9 = 9;

// The discount list of the line being entered: it lives on between calls
// only while the clerk recalculates with F8.
ll_list* line_list = nullptr;
// The line the kept list belongs to: a list left by another line (the
// clerk left it after F8) is not taken for this one.
std::string line_list_key;

// Fields are compared and passed on through this, so padding on the right never makes two values
// differ.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A finite quotient, or 0 for a zero divisor.
double quotient(double over, double under) {
    // The second test catches a divisor so small that the result overflows: 1e300 over 1e-300 is
    // infinite and becomes 0, so it cannot spread into the prices.
    const double q = under != 0 ? over / under : 0;
    return std::isfinite(q) ? q : 0;
}

// The class list of discounts.
struct class_list {
    // May be null when the list could not be made. Opdsc_apply_schemes and opdsc_recalc_screen
    // test it before going on.
    ll_list* list = CGCodeListNew();
    class_list() {
        if (list) CGListAdd(list, "DISC");
    }
    ~class_list() { CGListFree(list); }
    // A copy would free the same list a second time in its destructor.
    class_list(const class_list&) = delete;
    class_list& operator=(const class_list&) = delete;
};

struct scheme_list_free {
    void operator()(CGSchemeList* l) const { CGSchemeListFree(l); }
};
struct entity_list_free {
    void operator()(CGEntityList* l) const { CGEntityListFree(l); }
};
using scheme_list_ptr = std::unique_ptr<CGSchemeList, scheme_list_free>;
using entity_list_ptr = std::unique_ptr<CGEntityList, entity_list_free>;

// An entity of the calculation: the name, its key and a private copy of
// the row.
void add_entity(CGEntityList* list, const char* name, const std::string& key, const void* row, size_t length) {
    CGEntityEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.key, sizeof e.key, "%s", key.c_str());
    const char* bytes = static_cast<const char*>(row);
    // The bytes are copied when the entity is added, so later changes to the caller's row do not
    // reach the engine through this entry. Copies of the entry share the one buffer, which lives
    // as long as the last of them.
    e.data = std::make_shared<std::vector<char>>(bytes, bytes + length);
    CGEntityListAdd(list, e);
}

// The ledger year as the charge tables key it.
std::string year_text() {
    char year[8] = {};
    // The number is right-aligned in four places, so "24" becomes two blanks and 24. The period
    // beside it in the call is passed as plain text.
    std::snprintf(year, sizeof year, "%4d", std::atoi(std::string(rtrim(syskey_get("SLYEAR", "00"))).c_str()));
    return year;
}

// One run of the engine over the entity (calculation entity name, level
// "L" or "O", entity key) into list.
void run_engine(const order_entry_context& context, const char* calculation_entity, const char* level,
                const std::string& entity_key, CGEntityList* entities, ll_list* classes, CGSchemeList* schemes,
                ll_list* list) {
    // The call block holds bare pointers into the strings below, so they must stay alive and
    // unchanged until CGChargeCalculation returns. The results are left in list; clearing it
    // beforehand is the caller's task.
    const ophead_row& h = *context.header;
    const std::string year = year_text();
    const std::string period(rtrim(syskey_get("SLPERIOD", "00")));
    const std::string currency_type(rtrim(syskey_get("SLCURRTYPE", "00")));
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    std::string effective = text_of(h.price_date, sizeof h.price_date);
    // An order without a price date is calculated at today's prices and schemes.
    if (effective.empty()) effective = datconv(today());
    const std::string account = text_of(h.customer, sizeof h.customer);
    const std::string order = text_of(h.order_number, sizeof h.order_number);
    const std::string trancurr = context.customer ? text_of(context.customer->currency, sizeof context.customer->currency) : "";
    cg_calculation_call c{};
    // The entity type is the same for a line and for an order. What separates them is the
    // calculation entity, the level and the entity key.
    c.option_name = (context.mode & OPMODE_DIRECT) ? "op_invoice_entry" : "op_order_entry";
    c.calculation_entity = calculation_entity;
    c.entity_type = "OPORD";
    c.entity_list = entities;
    c.class_list = classes;
    c.scheme_list = schemes;
    c.repository_list = list;
    c.effective_date = effective.c_str();
    c.year = year.c_str();
    c.period = period.c_str();
    c.currency_type = currency_type.c_str();
    c.calc_mode = 0;
    c.account = account.c_str();
    c.item = order.c_str();
    c.entity_key = entity_key.c_str();
    c.line_order = level;
    c.basecurr = base.c_str();
    c.trancurr = trancurr.c_str();
    CGChargeCalculation(c);
    // The block keeps its lists after the call: none of them outlives it.
    cgglob.scheme_list = nullptr;
    cgglob.entity_list = nullptr;
    cgglob.repository_list = nullptr;
}

// The sum of the list's amounts, each rounded to the decimals.
double rounded_total(ll_list* list, int dp) {
    // Rounding before adding keeps the total equal to the sum of the rows on the screen: at two
    // decimals 1.004 and 1.004 give 2.00, where rounding the sum would give 2.01. An empty list
    // gives 0.
    double total = 0;
    cgrepos_row e{};
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok == -1; ok = ll_read(list, 'N', 0, nullptr, &e))
        total += pellround(e.trancurrval, dp, 0);
    return total;
}

// The order's decimals of values.
int value_decimals(const order_entry_context& context) { return context.decimals ? context.decimals->value_dp : 2; }
int currency_decimals(const order_entry_context& context) {
    return context.decimals ? context.decimals->currency_dp : value_decimals(context);
}

// The key of the line as the save will number it: a line on file keeps
// its own, a new one takes the next number after the last one used.
std::string line_key_of(const order_entry_context& context, const line_entry_work& work) {
    char key[32] = {};
    if (work.read_row == -1 || work.amend != 0)
        std::snprintf(key, sizeof key, "%.14s", work.line.line_key);
    else
        std::snprintf(key, sizeof key, "%-10.10s%4d", context.header->order_number, (work.last_line + 1) % 10000);
    return std::string(key).substr(0, LINE_KEY_LEN);
}

}  // namespace

// Returns -1 for a scheme whose priority is "M" and 0 for any other, including one that is not on
// file. Only the first four characters of the code count.
int opdsc_is_manual_scheme(const char* scheme) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", scheme ? scheme : "");
    cgchgsch_row row{};
    // The caller's errcode is put back after the lookup, so a scheme that is missing does not pass
    // for an error of the operation in progress.
    const int kept = errcode;
    const bool found = FileRead(CG_SCHEMES_FILE, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    return found && text_of(row.priority, sizeof row.priority) == "M" ? -1 : 0;
}

// The sense is easy to misread: 0 means unchanged, and -1 means changed or not on file. Only
// values that bear on the discount are compared, not the net price, which the discount itself
// alters.
int opdsc_line_unchanged(const opdet_row& line, int value_dp, int qty_dp) {
    char order[ORDER_LEN + 1] = {};
    std::snprintf(order, sizeof order, "%.10s", line.line_key);
    opdet_row stored{};
    opdet_x x{};
    const int kept = errcode;
    const bool found = opdet_read(-1, order, opdet_line_number(line), 0, stored, x) == 1;
    errcode = kept;
    if (!found) return -1;
    const auto same_text = [](const char* a, const char* b, size_t n) { return text_of(a, n) == text_of(b, n); };
    // Both sides are rounded first, so a difference below the decimals in use does not force a new
    // calculation.
    const auto same = [](double a, double b, int dp) { return pellround(a, dp, 0) == pellround(b, dp, 0); };
    const bool unchanged = same_text(stored.product, line.product, sizeof line.product) &&
                           same_text(stored.warehouse, line.warehouse, sizeof line.warehouse) &&
                           same_text(stored.unit, line.unit, sizeof line.unit) &&
                           same(stored.ordered_qty, line.ordered_qty, qty_dp) &&
                           same(stored.despatched_qty, line.despatched_qty, qty_dp) &&
                           same(stored.list_price, line.list_price, value_dp);
    return unchanged ? 0 : -1;
}

// Turns the entries of a list back into the schemes that gave them, so that the engine can run the
// same ones again. It must be called before the list is cleared. With entries A, A, M, M, where M
// is manual, the result is A at 0001 and M at 0002 and 0003.
void opdsc_list_merge(ll_list* list, CGSchemeList* schemes) {
    if (!schemes) return;
    CGSchemeListClear(schemes);
    int position = 0;
    cgrepos_row e{};
    std::vector<std::string> seen;
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok == -1; ok = ll_read(list, 'N', 0, nullptr, &e)) {
        const std::string scheme(e.repos_key2 + 6, CG_SCHEME_LEN);
        const bool manual = opdsc_is_manual_scheme(scheme.c_str()) != 0;
        // An automatic scheme may have left several entries but must run once, or its discount
        // would be given repeatedly. A manual scheme is kept as often as the clerk entered it.
        if (!manual) {
            bool there = false;
            for (const std::string& s : seen) there = there || s == scheme;
            if (there) continue;
            seen.push_back(scheme);
        }
        CGSchemeEntry entry;
        std::snprintf(entry.charge_class, sizeof entry.charge_class, "%.4s", e.repos_key1 + 1);
        std::snprintf(entry.order_line, sizeof entry.order_line, "%.1s", e.lineord);
        // The priority is the place in the list, not the one on the scheme's record, so the
        // discounts apply in the order the clerk sees.
        position = (position + 1) % 10000;
        std::snprintf(entry.priority, sizeof entry.priority, "%04d", position);
        std::snprintf(entry.scheme, sizeof entry.scheme, "%s", scheme.c_str());
        if (manual) {
            // The clerk's own rate and qualifier go with the scheme; without them a new run would
            // lose what was typed.
            std::snprintf(entry.manual_rate_value, sizeof entry.manual_rate_value, "%.20s", e.rateval);
            std::snprintf(entry.manual_rate_qualifier, sizeof entry.manual_rate_qualifier, "%.22s", e.ratequal);
        }
        CGSchemeListWrite(schemes, entry);
    }
}

namespace {

constexpr int KEY_F1 = 1;
constexpr int KEY_F2 = 2;
constexpr int KEY_F11 = 11;
constexpr size_t DESCRIPTION_AT = 128;  // the scheme's description in an entry
constexpr size_t DESCRIPTION_LEN = 43;

std::string entry_scheme(const cgrepos_row& e) { return std::string(e.repos_key2 + 6, CG_SCHEME_LEN); }

// The rows are copies. Changing them has no effect on the list until entries_put writes them back.
std::vector<cgrepos_row> entries_of(ll_list* list) {
    std::vector<cgrepos_row> out;
    cgrepos_row e{};
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok == -1; ok = ll_read(list, 'N', 0, nullptr, &e))
        out.push_back(e);
    return out;
}

// The list made again from entries, numbered 1 upward in their order.
void entries_put(ll_list* list, std::vector<cgrepos_row>& entries) {
    // The list is emptied before it is filled again, so entries must already hold everything that
    // is to remain.
    CGRepListClear(list);
    for (size_t i = 0; i < entries.size(); ++i) {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%04d", static_cast<int>((i + 1) % 10000));
        // Exactly four digits are copied, without a terminator, as they lie inside a longer key.
        // When the second of three entries is removed, the old third is renumbered from 0003 to
        // 0002.
        std::memcpy(entries[i].repos_key1 + 50, sequence, 4);
        ll_write(list, &entries[i]);
    }
}

// Puts scheme (its code and description, the manual values blank) into
// the entry: the charge reference ends after the code.
void entry_take_scheme(cgrepos_row& e, const std::string& scheme) {
    // Padded to four characters because the code is copied into fixed places of the keys: "AB"
    // goes in as AB and two blanks.
    char code[8];
    std::snprintf(code, sizeof code, "%-4.4s", scheme.c_str());
    std::memcpy(e.repos_key2 + 6, code, 4);
    // The scheme code is repeated where an engine entry has its charge code. Opdsc_rate_details
    // recognises the repetition and takes the scheme's first rule.
    std::memcpy(e.repos_key2 + 10, code, 4);
    std::memset(e.repos_key2 + 14, 0, sizeof e.repos_key2 - 14);
    std::memcpy(e.repos_key3 + 45, code, 4);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    cgchgsch_row row{};
    const int kept = errcode;
    const bool found = FileRead(CG_SCHEMES_FILE, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    // Written by its byte position in the row, so DESCRIPTION_AT and DESCRIPTION_LEN must follow
    // any change to the layout of cgrepos_row. The description stays blank if the scheme is not on
    // file.
    char* description = reinterpret_cast<char*>(&e) + DESCRIPTION_AT;
    std::memset(description, 0, DESCRIPTION_LEN);
    if (found) std::snprintf(description, DESCRIPTION_LEN, "%s", text_of(row.description, sizeof row.description).c_str());
    std::memset(e.rateval, 0, sizeof e.rateval);
    std::memset(e.ratequal, 0, sizeof e.ratequal);
    // With no amount the entry is not shown on the manual screen, so the engine has to run after
    // the change before the clerk can see it.
    e.trancurrval = e.basecurrval = e.chg_value = 0;
}

// A fresh manual entry of the entity for the scheme.
cgrepos_row new_manual_entry(const char* entity_key, char level, const std::string& scheme) {
    // Needed only for an empty list. Otherwise opdsc_manual_insert copies a neighbouring entry,
    // which already carries the keys of the entity.
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity_key, CGRepSeqText(1)));
    std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", entity_key, scheme.c_str()));
    e.lineord[0] = level;
    entry_take_scheme(e, scheme);
    return e;
}

// The manual schemes of the level ("L" line, else order) to choose from.
std::string choose_manual_scheme(char level) {
    char chosen[8] = {};
    if (!charge_scheme_list(chosen, level == 'L' ? 3 : 1)) return "";
    return std::string(rtrim(chosen));
}

// F5 closes the scheme browse, and opdsc_manual_replace takes that ending as a request to delete
// the entry.
int end_with_f5() { return 1; }

// Held outside the filter function because the browse calls it with the row alone. It must be set
// before the browse starts.
int scheme_filter_level = 'L';
int scheme_of_level(const char* row) {
    const cgchgsch_row& s = *reinterpret_cast<const cgchgsch_row*>(row);
    return text_of(s.order_line, sizeof s.order_line) == std::string(1, static_cast<char>(scheme_filter_level));
}

}  // namespace

// Returns -1 when the list has changed and 0 when no scheme was chosen. Rows count from 1. It does
// not touch the calculation flag, so the caller must clear it to have the new entry calculated.
int opdsc_manual_insert(ll_list* list, int row, int before, char level, const char* entity_key) {
    const std::string scheme = choose_manual_scheme(level);
    if (scheme.empty()) return 0;
    std::vector<cgrepos_row> entries = entries_of(list);
    const size_t target = static_cast<size_t>(std::max(1, before ? row : row + 1));
    if (entries.empty()) {
        entries.push_back(new_manual_entry(entity_key, level, scheme));
    } else {
        // With three entries, inserting before row 2 copies entry 2 and lands at index 1;
        // inserting after row 3 gives target 4, copies entry 3 and lands at the end. The copy
        // supplies the keys and level, and entry_take_scheme then replaces its scheme and clears
        // its amounts.
        cgrepos_row copy = entries[std::min(target, entries.size()) - 1];
        entry_take_scheme(copy, scheme);
        entries.insert(entries.begin() + static_cast<long>(std::min(target - 1, entries.size())), copy);
    }
    entries_put(list, entries);
    return -1;
}

int opdsc_manual_replace(ll_list* list, char level, int position) {
    std::vector<cgrepos_row> entries = entries_of(list);
    // Positions count from 1, and 0 stands for no row, so anything outside the list is turned away
    // before it is used as an index.
    if (position < 1 || static_cast<size_t>(position) > entries.size()) return 0;
    cgrepos_row& e = entries[static_cast<size_t>(position - 1)];
    if (!opdsc_is_manual_scheme(entry_scheme(e).c_str())) {
        fpopmsg("not_a_manual_discoun", std::string(rtrim(entry_scheme(e))));
        return 0;
    }
    const int handle = FileOpen(CG_SCHEMES_FILE, 1);
    if (handle < 0) return 0;
    brformat(1, fmsg("scheme_code"), BR_TEXT, 4, 0);
    brformat(2, fmsg("priority"), BR_TEXT, 4, 5);
    brformat(3, fmsg("OrderLine"), BR_TEXT, 1, 62);
    brmsg(1, fmsg("f9_replace_disc") + "  " + fmsg("f5_delete_disc"));
    // Set before the browse is started, since the filter reads it for the rows it is given. Any
    // level other than 'L' is treated as the order's.
    scheme_filter_level = level == 'L' ? 'L' : 'O';
    BrSelrec(scheme_of_level);
    brfunc(5, end_with_f5);
    char key[RECORD_KEY_MAX + 1] = {};
    cgchgsch_row chosen{};
    const int ended = browse(3, handle, key, 4, 1, &chosen, sizeof chosen);
    // The browse ends with 9 to replace the entry or 5 to delete it. Any other ending leaves the
    // list and the flag untouched.
    if (ended == 9) {
        entry_take_scheme(e, text_of(chosen.scheme_code, sizeof chosen.scheme_code));
    } else if (ended == 5) {
        // The reference e is no longer valid after this and must not be used again.
        entries.erase(entries.begin() + position - 1);
    } else {
        return 0;
    }
    entries_put(list, entries);
    opdsc_calc_flag(0);
    return -1;
}

// Returns -1 only when the amount of a manual scheme was changed; viewing, failing or leaving the
// amount alone gives 0. The first entry with the scheme code is the one used, so a second entry of
// the same scheme is not reached.
int opdsc_rate_details(ll_list* list, const char* scheme_code) {
    const std::string scheme(rtrim(scheme_code ? scheme_code : ""));
    std::vector<cgrepos_row> entries = entries_of(list);
    // The size of the list stands for not found, and also stops the loop at the first match.
    size_t at = entries.size();
    for (size_t i = 0; i < entries.size() && at == entries.size(); ++i)
        if (std::string(rtrim(entry_scheme(entries[i]))) == scheme) at = i;
    if (at == entries.size()) {
        fpopmsg("no_charge_scheme");
        return 0;
    }
    cgrepos_row& e = entries[at];
    // The rule whose charge the entry holds (its charge code follows the
    // scheme in the charge reference; a manual entry added here has none).
    const std::string charge(e.repos_key2 + 10, 4);
    cgsrule_row rule{};
    bool found = false;
    // Rules are read by number from 1, and the first number missing ends the search, so a rule
    // beyond a gap is not seen.
    for (int n = 1; n < 10000 && !found; ++n) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", cg_rule_key(scheme.c_str(), n).c_str());
        const int kept = errcode;
        const bool got = FileRead(CG_RULES_FILE, 3, 'D', 1, key, 0, &rule, 0) && errcode == 0;
        errcode = kept;
        if (!got) break;
        const std::string wanted(rtrim(charge));
        // A blank charge code, or one that repeats the scheme code as in an entry made by hand,
        // matches the first rule read. Otherwise the rule's own charge code must agree.
        found = wanted.empty() || wanted == scheme.substr(0, 4) ||
                text_of(rule.charge_code, sizeof rule.charge_code) == wanted;
    }
    cgchgsch_row header{};
    char hkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(hkey, sizeof hkey, "%-4.4s", scheme.c_str());
    const int kept = errcode;
    const bool have_header = FileRead(CG_SCHEMES_FILE, 3, 'D', 1, hkey, 0, &header, 0) && errcode == 0;
    errcode = kept;
    if (!found || !have_header) {
        fpopmsg("no_charge_scheme");
        return 0;
    }
    const std::string charge_key = text_of(rule.charge_code_key, sizeof rule.charge_code_key);
    cgchcode_row code_row{};
    std::snprintf(code_row.code_key, sizeof code_row.code_key, "%s", charge_key.c_str());
    const bool manual = opdsc_is_manual_scheme(scheme.c_str()) != 0;
    switch (rule.category[0]) {
    // These categories are opened for viewing, and the comma drops the screen's answer: nothing
    // was changed, so 0 is returned. A manual scheme of one of them cannot be repriced here.
    case 'F': return charge_rate_free_of_charge(charge_key.c_str(), code_row, header, CHARGE_VIEW), 0;
    case 'P': return charge_rate_part_full(charge_key.c_str(), code_row, header, CHARGE_VIEW), 0;
    case 'T': return charge_rate_threshold(charge_key.c_str(), code_row, header, "", CHARGE_VIEW), 0;
    default: break;
    }
    if (!manual) return charge_rate_simple(charge_key.c_str(), code_row, header, CHARGE_VIEW), 0;
    char amount[21] = {};
    std::snprintf(amount, sizeof amount, "%s", text_of(e.rateval, sizeof e.rateval).c_str());
    const std::string before = amount;
    if (!charge_rate_simple(charge_key.c_str(), code_row, header, CHARGE_OVERRIDE, amount, sizeof amount)) return 0;
    // Leaving the same amount in the field counts as no change and saves an engine run. Trailing
    // blanks are removed on both sides first.
    if (std::string(rtrim(amount)) == before) return 0;
    std::memset(e.rateval, 0, sizeof e.rateval);
    std::snprintf(e.rateval, sizeof e.rateval, "%s", std::string(rtrim(amount)).c_str());
    entries_put(list, entries);
    opdsc_calc_flag(0);
    return -1;
}

// Returns F9 when the clerk accepts the list and F1 when he leaves it or the form cannot be
// opened. Level 'L' is a line, 'O' an order and 'E' an enquiry, which runs at line level but
// offers no key that changes the list. The value_before argument matters at order level alone.
int opdsc_manual_screen(order_entry_context& context, const opdet_row* line, ll_list* list, double value_before,
                        char level, int reload, const char* entity_key) {
    const app_context_scope app("op", "order_entry", 2);
    const bool enquiry = level == 'E';
    const char use_level = enquiry ? 'L' : level;
    const int value_dp = value_decimals(context);
    const bool invoice = (context.mode & OPMODE_DIRECT) != 0;
    const std::string key_text(entity_key ? entity_key : "");
    const char* calculation_entity = use_level == 'O' ? "sop_order_header" : enquiry ? "sop_disc_enquiry" : "sop_order_detail";
    const class_list classes;
    entity_list_ptr entities(CGEntityListNew());
    if (!enquiry) {
        if (line) add_entity(entities.get(), "sop_order_detail", key_text, line, sizeof *line);
        add_entity(entities.get(), "sop_order_header", text_of(context.header->order_number, ORDER_LEN),
                   context.header, sizeof *context.header);
    }
    if (openform("manual_discount") < 0) return KEY_F1;
    field_info info;
    // The number of rows on a page comes from the form itself; one row is assumed if the form does
    // not tell.
    const int page = PFieldenq("manual_discount", "disc_code", &info) == 1 && info.first > 0
                         ? info.last - info.first + 1
                         : 1;
    // Starting as if F4 had been pressed makes the first pass through the loop bring the list up
    // to date.
    int entry_key = KEY_F4;
    int top = 0;
    int current = 1;
    int result = KEY_F1;
    // A list with entries supplies its own schemes, which keeps the manual ones and their amounts;
    // an empty list takes the schemes on file. The schemes are gathered before the list is
    // cleared, since afterwards there would be nothing to gather. With the flag set the engine is
    // not run.
    const auto recalculate = [&] {
        scheme_list_ptr schemes;
        if (ll_read(list, 'F', 0, nullptr, nullptr) == -1) {
            schemes.reset(CGSchemeListNew());
            opdsc_list_merge(list, schemes.get());
        } else {
            schemes.reset(CGLoadSchemes("op_order_entry", classes.list));
        }
        if (!opdsc_calc_flag(-1)) {
            CGRepListClear(list);
            run_engine(context, calculation_entity, std::string(1, use_level).c_str(), key_text, entities.get(),
                       classes.list, schemes.get(), list);
            opdsc_calc_flag(1);
        }
    };
    for (;;) {
        if (entry_key == KEY_F2 || entry_key == KEY_F4 || entry_key == KEY_F8) recalculate();
        // The rows: each entry with its discount and the value after it.
        struct shown_row {
            std::string scheme, discount, after;
            int position;  // in the list, from 1; 0 for a blank row
        };
        std::vector<shown_row> rows;
        double running = 0;
        const std::vector<cgrepos_row> entries = entries_of(list);
        for (size_t i = 0; i < entries.size(); ++i) {
            const cgrepos_row& e = entries[i];
            const bool free = text_of(e.chg_type, sizeof e.chg_type) == "FOC";
            char discount[24] = {};
            // Entries without an amount are passed over unless they give free goods. Each row
            // therefore keeps its place in the list: if the second of three entries is zero, the
            // two rows shown have positions 1 and 3.
            if (e.trancurrval == 0) {
                if (!free) continue;
                std::snprintf(discount, sizeof discount, "%.4s", fmsg("free_quantity").c_str());
            } else {
                std::snprintf(discount, sizeof discount, "%10.*f", value_dp, e.trancurrval);
            }
            // Rounded as rounded_total does it, so the last value shown agrees with the discount
            // applied.
            running += pellround(e.trancurrval, value_dp, 0);
            char after[24] = {};
            if (use_level == 'L' && line) {
                const double q = invoice ? line->sell_despatched_qty : line->sell_ordered_qty;
                // For 10 at a list price of 20.00 with discounts of 5.00 and 1.50 the column shows
                // 195.00 and then 193.50.
                std::snprintf(after, sizeof after, "%10.*f", value_dp, q * line->sell_list_price - running);
            } else if (use_level == 'O') {
                std::snprintf(after, sizeof after, "%10.*f", value_dp, value_before - running);
            }
            rows.push_back({std::string(rtrim(entry_scheme(e))), discount, after, static_cast<int>(i) + 1});
        }
        // The header holds the discount as a negative amount.
        if (use_level == 'O') context.header->order_discount = -running;
        const int count = static_cast<int>(rows.size());
        // A deletion can leave the page starting beyond the last row; the display then returns to
        // the beginning.
        if (top >= std::max(count, 1)) top = 0;
        // The bound fields point into these strings, so the vector gets its full size before the
        // first is bound and is kept until the key has been read.
        std::vector<std::string> codes(static_cast<size_t>(page));
        int bound = 0;
        for (int r = 1; r <= page; ++r) {
            const int at = top + r - 1;
            const bool there = at < count;
            codes[static_cast<size_t>(r - 1)] = there ? rows[static_cast<size_t>(at)].scheme : "";
            if (there) usefield(++bound, "disc_code", r, field_ref(codes[static_cast<size_t>(r - 1)].c_str()), "S8");
            else putarray("manual_discount", "disc_code", r, "");
            putarray("manual_discount", "discount", r, there ? rows[static_cast<size_t>(at)].discount : "");
            putarray("manual_discount", "new_price", r, there ? rows[static_cast<size_t>(at)].after : "");
        }
        newput();
        fkeys(fmsg(enquiry ? "man_disc_enq_keys" : "man_disc_keys"));
        if (enquiry) {
            if (count > page) allowkey({1, 3, 6, 7, 9, 11});
            else allowkey({1, 9, 11});
        } else if (count > page) {
            allowkey({1, 2, 3, 4, 6, 7, 8, 9, 11});
        } else {
            allowkey({1, 2, 4, 8, 9, 11});
        }
        // With no field bound there is nothing for menu to stand on, so a plain key is awaited.
        // The cursor is brought back into range in case the page now has fewer rows.
        const int k = bound > 0 ? menu(bound, std::clamp(current, 1, bound), 0) : getkey();
        if (bound > 0 && fieldnum >= 1) current = fieldnum;
        const int at = top + current - 1;
        const bool on_row = bound > 0 && at < count;
        const int position = on_row ? rows[static_cast<size_t>(at)].position : 0;
        entry_key = k;
        if (k == KEY_F1) break;
        if (k == KEY_F9) {
            // A rate changed on F11 is taken into the accepted list.
            recalculate();
            if (use_level == 'O') context.header->order_discount = -rounded_total(list, value_dp);
            result = k;
            break;
        }
        if (k == 3) {
            top = 0;
        } else if (k == 6) {
            // With pages of 5 and 12 rows the top goes from 0 to 5, to 10 and back to 0. Going
            // back stops at the first page.
            top = top + page < count ? top + page : 0;
        } else if (k == 7) {
            top = top >= page ? top - page : 0;
        } else if (k == KEY_F2) {
            if (on_row) opdsc_manual_replace(list, use_level, position);
            opdsc_calc_flag(0);
        } else if (k == KEY_F4 || k == KEY_F8) {
            // F4 adds after the row and F8 before it. The row's list position is passed, not its
            // place on the screen, as entries without an amount are not displayed.
            opdsc_manual_insert(list, on_row ? position : static_cast<int>(entries.size()), k == KEY_F8,
                                use_level, key_text.c_str());
            opdsc_calc_flag(0);
        } else if (k == KEY_F11) {
            // F11 is not among the keys that recalculate at the top of the loop. A changed rate
            // therefore only clears the flag, and is worked out at the next change or on F9.
            if (!on_row) fpopmsg("no_charge_scheme");
            else if (opdsc_rate_details(list, rows[static_cast<size_t>(at)].scheme.c_str())) opdsc_calc_flag(0);
        }
        // The browses and rate screens may have made another form current; the rows must be drawn
        // on this one.
        useform("manual_discount");
    }
    if (result == KEY_F1) {
        // The clerk's changes are dropped: the stored entries come back.
        CGRepListClear(list);
        // With reload at 0 there are no stored entries to return to, and the list stays empty.
        if (reload) CGRepLoadToList(list, 'Y', classes.list, "OPORD", key_text.c_str());
    }
    closform("manual_discount");
    return result;
}

// Returns 1 when the line has its prices and 0 when a list could not be made or the entries could
// not be stored. F4 opens the manual screen, F8 forces a fresh calculation and F9 also stores the
// entries. The selling and pricing net prices must come in before discount, because the discount
// is taken off their present values.
int opdsc_apply_schemes(order_entry_context& context, line_entry_work& work, product_work&, int key) {
    opdet_row& line = work.line;
    const int value_dp = value_decimals(context);
    const int qty_dp = context.decimals ? context.decimals->qty_dp : 2;
    const class_list classes;
    if (!classes.list) return 0;
    const bool on_file = work.read_row == -1 || work.amend != 0;
    const std::string key_text = line_key_of(context, work);
    if (!on_file)
        opdsc_calc_flag(0);
    else
        opdsc_calc_flag(opdsc_line_unchanged(line, value_dp, qty_dp) == 0 ? 1 : 0);
    const bool unchanged = on_file && opdsc_calc_flag(-1) != 0;
    if (line_list && line_list_key != key_text) {
        CGRepListFree(line_list);
        line_list = nullptr;
    }
    if (!line_list) {
        line_list = CGRepListNew();
        if (!line_list) return 0;
        line_list_key = key_text;
        // Read only into a list just created. A list kept from F4 or F8 holds the clerk's work,
        // which the stored entries would overwrite or double.
        if (on_file) CGRepLoadToList(line_list, 'Y', classes.list, "OPORD", key_text.c_str());
    }
    line.discount_type[0] = ' ';
    entity_list_ptr entities(CGEntityListNew());
    const bool invoice = (context.mode & OPMODE_DIRECT) != 0;
    // This quantity goes with the selling price and big_q with the list and net prices, so the
    // same total is divided by the one that matches each price.
    const double q = invoice ? line.sell_despatched_qty : line.sell_ordered_qty;
    const double big_q = invoice ? line.despatched_qty : line.ordered_qty;
    opdet_row line_copy = line;
    // A new line has no key of its own yet, so the copy gets the one the save will give it.
    std::snprintf(line_copy.line_key, sizeof line_copy.line_key, "%s", key_text.c_str());
    // The schemes see the line's value before its discounts: the value on
    // the line may still hold the discounts of an earlier calculation,
    // which would otherwise be taken off a second time.
    line_copy.net_value = pellround(big_q * line.net_price, value_dp, 0);
    add_entity(entities.get(), "sop_order_detail", key_text, &line_copy, sizeof line_copy);
    add_entity(entities.get(), "sop_order_header", text_of(context.header->order_number, ORDER_LEN), context.header,
               sizeof *context.header);
    scheme_list_ptr schemes;
    if (key == KEY_F4) {
        // The manual screen works on the line's list; its F1 brings back
        // the stored entries of a line on file.
        const double order_total = context.header->net_total;
        opdsc_manual_screen(context, &line_copy, line_list, order_total, 'L', on_file ? 1 : 0, key_text.c_str());
    }
    const bool has_entries = ll_read(line_list, 'F', 0, nullptr, nullptr) == -1;
    if (key == KEY_F4) {
        // The manual screen has calculated the list as it stands.
    } else if ((unchanged || has_entries) && key != KEY_F8) {
        schemes.reset(CGSchemeListNew());
        opdsc_list_merge(line_list, schemes.get());
    } else {
        schemes.reset(CGLoadSchemes("op_order_entry", classes.list));
        opdsc_calc_flag(0);
    }
    // F4 has already calculated inside the screen, and a second run would repeat the work. F8 runs
    // whatever the flag says.
    if (key != KEY_F4 && (!opdsc_calc_flag(-1) || key == KEY_F8)) {
        CGRepListClear(line_list);
        run_engine(context, "sop_order_detail", "L", key_text, entities.get(), classes.list, schemes.get(), line_list);
        opdsc_calc_flag(1);
    }
    const double total = rounded_total(line_list, value_dp);
    double qp = q;
    // A quantity of 2 with operator '/' and factor 12 gives 24 pricing units; with another
    // operator 24 and factor 12 give 2. A factor of zero in that second case gives 0 through
    // quotient, and so no discount per pricing unit.
    if (context.price_list_pricing == -1 || syskey_yes("OPPLPRICE", "00"))
        qp = line.price_operator == '/' ? q * line.price_factor : quotient(q, line.price_factor);
    // For a list price of 20.00, a total of 30.00 and a quantity of 10 the net price is 17.00. It
    // starts from the list price, so repeating the step gives the same result.
    line.net_price = pellround(line.list_price - quotient(total, big_q), value_dp, 0);
    // A price that vanishes at the currency's decimals counts as fully discounted: the three net
    // prices become exactly 0 and the discount shown is the whole list price.
    if (pellround(line.net_price, currency_decimals(context), 0) != 0) {
        line.sell_net_price = pellround(line.sell_net_price - quotient(total, q), value_dp, 0);
        line.price_net_price = pellround(line.price_net_price - quotient(total, qp), value_dp, 0);
        std::snprintf(work.discount_text, sizeof work.discount_text, "%.*f", value_dp, quotient(total, qp));
    } else {
        line.net_price = line.sell_net_price = line.price_net_price = 0;
        std::snprintf(work.discount_text, sizeof work.discount_text, "%.*f", value_dp, line.list_price);
    }
    line.discount_type[0] = 'Y';
    int stored = 0;
    // Entries reach the file on F9 alone; until then the discounts exist in the list and in the
    // line's prices.
    if (key == KEY_F9) stored = CGRepCopyToMaster(line_list, 'Y', classes.list, "OPORD", key_text.c_str(), 0);
    // The list the clerk worked on with F4 stays for the F9 that accepts
    // the line, as after F8: released, his manual discounts would be lost.
    if (key != KEY_F8 && key != KEY_F4) {
        CGRepListFree(line_list);
        line_list = nullptr;
    }
    return stored < 0 ? 0 : 1;
}

// Returns 1 when the clerk accepts with F9, and 0 on failure with errcode set. A nonzero
// header_exists means discounts are already stored: they are shown as they are and F8 is offered
// to calculate them again. Without it they are calculated before the first key.
int opdsc_recalc_screen(int header_exists, order_entry_context& context, const opdsc_order_totals& totals) {
    ophead_row& h = *context.header;
    const int value_dp = value_decimals(context);
    const class_list classes;
    ll_list* list = CGRepListNew();
    if (!classes.list || !list) {
        CGRepListFree(list);
        errcode = DBI_ERROR;
        return 0;
    }
    const std::string order = text_of(h.order_number, ORDER_LEN);
    char entity[LINE_KEY_LEN + 1] = {};
    // Four tildes stand where a line's key has its number, which keeps the order's own entries
    // apart from those of its lines.
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order.c_str());
    scheme_list_ptr schemes(CGLoadSchemes("op_order_entry", classes.list));
    entity_list_ptr entities(CGEntityListNew());
    int status = 0;
    // The order's discounts calculated afresh: its scheme rows first, then
    // the engine over the order, the header's discount and the totals.
    const auto calculate = [&] {
        // If the deletion fails without setting a negative errcode, DBI_ERROR is used, so that the
        // failure cannot be taken for a status of 0. The key loop then does not start or continue.
        if (using_project("DA0514", 0) || using_project("DA0864", 0))
            if (opdsc_delete_discounts(order.c_str(), 1) < 0) status = errcode < 0 ? errcode : DBI_ERROR;
        CGRepListClear(list);
        run_engine(context, "sop_order_header", "O", entity, entities.get(), classes.list, schemes.get(), list);
        opdsc_calc_flag(1);
        h.order_discount = -rounded_total(list, value_dp);
        // The callback is optional; opdsc_direct_recalc passes none.
        if (totals.recalc) totals.recalc(totals.data);
    };
    if (header_exists) {
        // The flag stays at 0 for entries merely loaded. F9 pressed straight away then skips the
        // copy, as the file already holds them.
        opdsc_calc_flag(0);
        CGRepLoadToList(list, 'Y', classes.list, "OPORD", entity);
    } else if (!opdsc_calc_flag(-1)) {
        calculate();
    }
    int result = 0;
    while (status == 0) {
        std::string legend = fmsg("F4_discounts");
        if (header_exists) legend += "  " + fmsg("F8_recalc");
        fkeys(legend + "  " + fmsg("f9"));
        if (header_exists)
            allowkey({KEY_F4, KEY_F8, KEY_F9});
        else
            allowkey({KEY_F4, KEY_F9});
        const int key = getkey();
        if (key == KEY_F4) {
            // Set for stored discounts so that the manual screen opens on them as they are;
            // otherwise the screen calculates first.
            opdsc_calc_flag(header_exists ? 1 : 0);
            // The discount is negative, so subtracting it restores the value before discount:
            // 90.00 with a discount of -10.00 gives 100.00.
            const double before = h.net_total - h.order_discount;
            if (opdsc_manual_screen(context, nullptr, list, before, 'O', header_exists ? 1 : 0, entity) == KEY_F9) {
                h.order_discount = -rounded_total(list, value_dp);
                if (totals.recalc) totals.recalc(totals.data);
            }
            continue;
        }
        if (key == KEY_F8 && header_exists) {
            calculate();
            continue;
        }
        if (key != KEY_F9) continue;
        // Copied only when the list has been calculated or worked on since it was loaded. A
        // failure ends the loop before the free lines are touched.
        if (opdsc_calc_flag(-1) &&
            CGRepCopyToMaster(list, 'Y', classes.list, "OPORD", entity, 0) < 0) {
            status = errcode < 0 ? errcode : DBI_ERROR;
            break;
        }
        // The order's free lines follow its entries as they now stand.
        if (opdsc_free_lines_remove(context, order.c_str(), 1, context.back_order_count) < 0 ||
            opdsc_free_qty_line(context, order.c_str(), text_of(h.warehouse, sizeof h.warehouse).c_str(), nullptr, 0,
                                nullptr, 1) < 0) {
            status = errcode < 0 ? errcode : DBI_ERROR;
            break;
        }
        result = 1;
        break;
    }
    // The flag is shared with the line calculation, so it is cleared to stop the next line or
    // order from being taken as calculated.
    opdsc_calc_flag(0);
    CGRepListFree(list);
    // Set after the cleaning up, so that the calls above cannot replace the status the caller is
    // to see.
    if (status) errcode = status;
    return result;
}

int opdsc_direct_filter_customer(const char* customer, const char* price_date) {
    char hierarchy[11] = {};
    // The hierarchy code is looked up first because the filter takes it together with the
    // customer. The result is -1 in every case.
    CGCustomerHierarchyCode(customer, hierarchy);
    CGFilterCustomer(customer, hierarchy, price_date);
    return -1;
}

// Returns 0 once the clerk has accepted the discounts, otherwise the negative errcode, or
// DBI_ERROR if none was set, so a failure never looks like success.
int opdsc_direct_recalc(order_entry_context& context) {
    CGFilterProduct("", "", "");
    context.free_qty_recalc = 0;
    // A document whose order discounts are stored shows them (F8
    // calculates again); one without has them calculated.
    const std::string entity = text_of(context.header->order_number, ORDER_LEN) + "~~~~";
    int first = 1;
    cgrepos_row entry{};
    const int kept = errcode;
    // Only the presence of a first entry matters; its contents are not used. The errcode of this
    // probe is discarded, as finding no entry is a normal answer.
    const bool stored = CGRepNext(3, 'Y', "DISC", "OPORD", entity.c_str(), &entry, &first) != 0;
    errcode = kept;
    const opdsc_order_totals none{nullptr, nullptr};
    if (!opdsc_recalc_screen(stored ? -1 : 0, context, none)) return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}
