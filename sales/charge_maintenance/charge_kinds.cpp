/*
 * Runs the entry forms for four kinds of charge rate: simple, part and full, threshold, and free
 * of charge. An entry function loads the rows stored under the charge key into a working struct,
 * loops on the form, and on key 9 checks the entries, hands them to the matching compile function
 * and lets charge_save_step write the charge code row. The checkers return -1 to accept or 0 to
 * refuse, with the cursor's field set, and the entry functions likewise return -1 when the form
 * was accepted and 0 when it was left. manual_scheme_charge_entry wraps the simple form in a
 * transaction that also covers the rule and the scheme header. The database calls share the global
 * errcode, so it is cleared before reads whose outcome is judged by it.
 */
#include "sales/charge_maintenance/charge_kinds.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/units/units.h"
#include "platform/base/form_fields.h"
#include "platform/base/numbers.h"
#include "platform/screen/browse.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charge_maintenance/maintenance_rows.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charge_maintenance/scheme_rules.h"
#include "sales/charges/hierarchy_browse.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int ORDER_SCHEMES_FILE = 1108;
constexpr int ORDER_HEADS_FILE = 44;
constexpr int PRODUCT_HIERARCHIES = 498;
// Slot for the reads that come before a write and for the writes themselves. Plain lookups use
// slot 3, so they do not disturb the row held here.
constexpr int WRITE_SLOT = 2;

// Clears the whole field before copying, so no bytes of a longer earlier value stay in the record.
// At most N - 1 bytes are copied, which keeps the terminator: "ABCD" put in a 4-byte field is held
// as "ABC".
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// The size test comes first because strchr also finds the terminating zero. An empty code fails,
// and so does a longer one: "CT" is not one of the letters "CT", while "C" is.
bool one_of(const std::string& code, const char* letters) {
    return code.size() == 1 && std::strchr(letters, code[0]) != nullptr;
}

// Anything but a single Y or y counts as no, the empty flag included, so the checkers test for an
// empty flag separately.
bool yes(const std::string& flag) { return one_of(flag, "Yy"); }

// Lets a checker show the message, name the field to go back to and return 0 in one statement. The
// cursor is written without a test, so it must not be null.
int refuse(const char* message, const char* field, std::string* cursor) {
    fpopmsg(message);
    *cursor = field;
    return 0;
}

// The charge code row of the key written (a new charge) or rewritten,
// and the scheme's G/L code put on every charge code of the scheme.
int charge_save_step(cgchcode_row& code_row, const cgchgsch_row& header, const std::string& split,
                     const std::string& threshold_type) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", maint_text(code_row.code_key).c_str());
    // This row only serves to learn whether the key exists. Its contents are not merged into
    // code_row, so what the caller left empty in code_row is written empty.
    cgchcode_row held{};
    errcode = 0;
    const bool there = FileRead(CG_CODES_FILE, WRITE_SLOT, 'D', 1, key, 1, &held, 0) && errcode == 0;
    // The read of a new key fails as a matter of course, so its code is cleared before it could be
    // taken for a failure of the write.
    errcode = 0;
    put(code_row.split_discount, split);
    put(code_row.threshold_type, threshold_type);
    // A header marked NEWREC picks the write whatever the read found; without the mark, the
    // presence of the row decides between write and rewrite.
    const bool fresh = maint_text(header.new_record) == "NEWREC" || !there;
    const bool done = fresh ? FileWrite(CG_CODES_FILE, WRITE_SLOT, &code_row, 0) : FileRewrite(CG_CODES_FILE, WRITE_SLOT, &code_row);
    // A failure is passed on as errcode when that is negative, otherwise as DBI_ERROR, so the
    // caller gets a status even when the call failed without setting a code.
    if (!done || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    FileUnlock(CG_CODES_FILE, WRITE_SLOT);
    const std::string scheme = maint_text(header.scheme_code);
    char prefix[8];
    // Pads or cuts the scheme to exactly four characters, the width it has at the front of a
    // charge code key. "AB" becomes "AB" and two spaces, so the comparison below does not take in
    // the rows of a scheme "ABC".
    std::snprintf(prefix, sizeof prefix, "%-4.4s", scheme.c_str());
    const std::string gl = maint_text(code_row.gl_code);
    std::snprintf(key, sizeof key, "%s", prefix);
    cgchcode_row row{};
    // Tries the bare prefix as a key first, then goes to the next key after it, which is the first
    // charge code of the scheme if there is one.
    bool got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'D', 1, key, 1, &row, 0) && errcode == 0;
    if (!got) got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'N', 1, key, 1, &row, 0) && errcode == 0;
    // Keys are read in order, so the first row with another prefix ends the scheme. The row
    // written above is among those visited, and the G/L code is the one field changed in them.
    while (got && std::strncmp(row.code_key, prefix, 4) == 0) {
        put(row.gl_code, gl);
        if (!FileRewrite(CG_CODES_FILE, WRITE_SLOT, &row) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
        got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'N', 1, key, 1, &row, 0) && errcode == 0;
    }
    FileUnlock(CG_CODES_FILE, WRITE_SLOT);
    // The walk normally ends on a read that found nothing more. Its code is dropped so that the
    // caller does not see it as an error.
    errcode = 0;
    return 0;
}

// A quiet lookup by exact key. The caller's errcode is put back afterwards, so a row that is not
// there shows in the result alone and does not upset a later test of errcode.
template <class Row>
bool read_row(int file, const std::string& key_text, Row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    const int kept = errcode;
    errcode = 0;
    const bool got = FileRead(file, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    return got;
}

}  // namespace

// Checks the qualifier and rewrites it in place: trimmed, and with "%", "B" and "T" replaced by
// their long forms. Later code relies on this, as simple_rate_check compares with "PERCENTAGE" and
// the compile functions get the rewritten text. The text is written back even when the answer is
// false. The buffer needs 11 bytes to hold "PERCENTAGE" uncut.
bool rate_qualifier_check(char* qualifier, size_t size) {
    std::string q(trim(std::string_view(qualifier, strnlen(qualifier, size))));
    if (q == "%") q = "PERCENTAGE";
    else if (q == "B") q = "BASECURR";
    else if (q == "T") q = "TRANCURR";
    std::snprintf(qualifier, size, "%s", q.c_str());
    if (q == "PERCENTAGE" || q == "BASECURR" || q == "TRANCURR") return true;
    // What is not one of the three words must be an existing currency code. The comparisons are by
    // exact case, so "percentage" is looked up as a currency.
    return !q.empty() && maint_plain_word(q) && maint_currency_exists(q);
}

// Tests the fields one by one and stops at the first refusal. The qualifier goes first because its
// check turns "%" into "PERCENTAGE", which the per_unit test further down compares with.
int simple_rate_check(simple_rate& r, std::string* cursor, const char* order_line) {
    if (!rate_qualifier_check(r.rate_qualifier, sizeof r.rate_qualifier))
        return refuse("invalid_rate_qual", "rate_qualifier", cursor);
    const std::string split = maint_text(r.split_discount), per_unit = maint_text(r.per_unit),
                      unit = maint_text(r.unit), amount(trim(maint_text(r.amount_perc)));
    if (split.empty()) return refuse("invalid_split_disc", "split_discount", cursor);
    // Splitting the discount is accepted for order level schemes but refused when order_line is
    // "L". The value is trimmed on the right because it may come padded from a record.
    if (yes(split) && std::string(rtrim(order_line)) == "L") return refuse("split_only_order", "split_discount", cursor);
    char* rest = nullptr;
    // The whole text has to be a number. For "12.5" strtod stops at the terminator and the amount
    // passes; for "12.5x" it stops at the x and the amount is refused. The text was trimmed above,
    // as a trailing space would stop it too.
    if (amount.empty() || (std::strtod(amount.c_str(), &rest), rest == nullptr || *rest != '\0'))
        return refuse("invalid_amount_perc", "amount_perc", cursor);
    // A percentage has no meaning per unit, so Y is refused together with it. An amount in a
    // currency may go either way.
    if (per_unit.empty() || (yes(per_unit) && maint_text(r.rate_qualifier) == "PERCENTAGE"))
        return refuse("invalid_per_unit", "per_unit", cursor);
    // The unit and the flag go together: Y needs a unit, N needs the unit left empty.
    if ((yes(per_unit) && unit.empty()) || (one_of(per_unit, "Nn") && !unit.empty()))
        return refuse("invalid_unit", "unit", cursor);
    if (!unit.empty() && (!maint_plain_word(unit) || !maint_unit_exists(unit)))
        return refuse("invalid_unit_type", "unit", cursor);
    return -1;
}

// The unit is required here, unlike in simple_rate_check. The part and full amounts are not
// tested: they are doubles bound to numeric form fields, and zero is accepted for both.
int part_full_check(part_full_rate& r, std::string* cursor) {
    if (!rate_qualifier_check(r.rate_qualifier, sizeof r.rate_qualifier))
        return refuse("invalid_rate_qual", "rate_qualifier", cursor);
    const std::string unit = maint_text(r.unit_type);
    if (unit.empty() || !maint_plain_word(unit) || !maint_unit_exists(unit))
        return refuse("invalid_unit_type", "unit_type", cursor);
    return -1;
}

// Checks the bands in list order. Type, split, qualifier and unit are taken from bands[0] alone,
// since the form shows them once above the list. On a refusal row holds the index of the band and
// cursor the field, from which the caller finds the page to show.
int threshold_bands_check(std::vector<threshold_band>& bands, std::string* cursor, size_t* row,
                          const char* stored_type, const cgchgsch_row& header) {
    const std::string level = maint_text(header.order_line);
    // An empty stored type means nothing was stored before; the test for a changed type and the
    // question about open orders are then both passed over.
    const std::string stored(rtrim(stored_type ? stored_type : ""));
    // Makes sure bands[0] exists, so an empty list is refused for its missing type rather than
    // passed.
    if (bands.empty()) bands.emplace_back();
    // Starts below zero so that the first band may begin at 0. A negative start is refused in any
    // case by the separate test on from_value.
    double previous_to = -1;
    bool blank_seen = false;
    for (size_t i = 0; i < bands.size(); ++i) {
        *row = i;
        threshold_band& b = bands[i];
        if (i == 0) {
            const std::string type = maint_text(b.threshold_type), split = maint_text(b.split_discount);
            if (!one_of(type, "CT")) return refuse("invalid_cum_thresh", "cum_thresh", cursor);
            // The type cannot change once stored, because it decides the layout in the rate files:
            // T keeps its bands as details of one rate code, C gives each band a rate code of its
            // own, as the load in charge_rate_threshold shows.
            if (!stored.empty() && stored != type) return refuse("no_change_thresh", "cum_thresh", cursor);
            if (split.empty()) return refuse("invalid_split_disc", "split_discount", cursor);
            if (yes(split) && level == "L") return refuse("split_only_order", "split_discount", cursor);
            if (!rate_qualifier_check(b.rate_qualifier, sizeof b.rate_qualifier))
                return refuse("invalid_rate_qual", "rate_qualifier", cursor);
            const std::string unit = maint_text(b.unit_type);
            // The unit of the limits may be a unit of quantity or a currency, so bands can run
            // over an amount of goods or of money.
            if (!maint_plain_word(unit) || (!maint_unit_exists(unit) && !maint_currency_exists(unit)))
                return refuse("invalid_unit_curr", "unit_type", cursor);
        }
        // A band counts as blank when it has no value and both limits are zero. The first band is
        // held to the full tests even then; later blank ones are let through, as adding a line
        // with key 8 and leaving it empty is allowed.
        const bool blank = maint_text(b.value_perc).empty() && b.from_value == 0 && b.to_value == 0;
        const bool counts = i == 0 || !blank;
        // Bands may touch but not overlap. After 0 to 10, a band 10 to 20 passes since 10 > 10 is
        // false, while 9 to 20 is refused because 10 > 9. Gaps between bands are not refused.
        if (counts && previous_to > b.from_value) return refuse("invalid_qty_from", "from_value", cursor);
        if (b.from_value < 0) return refuse("invalid_qty_from", "from_value", cursor);
        // Equal limits pass, so a band may cover a single value.
        if (counts && b.from_value > b.to_value) return refuse("invalid_qty_to", "to_value", cursor);
        if (counts && maint_text(b.value_perc).empty()) return refuse("invalid_amount_perc", "value_perc", cursor);
        // Blank bands may only stand at the end. With band 0 filled, band 1 blank and band 2
        // filled, the refusal comes at band 2, with row set to 2.
        if (!blank && blank_seen) return refuse("no_blank_line", "from_value", cursor);
        if (blank && i > 0) blank_seen = true;
        if (counts) previous_to = b.to_value;
        // The qualifier, already in its long form, is copied down from the first band, because the
        // form has one field for it.
        if (i > 0) std::memcpy(b.rate_qualifier, bands[0].rate_qualifier, sizeof b.rate_qualifier);
    }
    *row = 0;
    // Asked last, so the operator is not bothered until the entries themselves are in order. It
    // concerns only a stored type C at order level; a no refuses the form without a further
    // message and puts the cursor on the type.
    if (stored == "C" && level == "O" && !scheme_change_confirm(header)) {
        *cursor = "cum_thresh";
        return 0;
    }
    return -1;
}

// Checks the head first, with row at 0, and then the lines. An empty list would pass, so
// charge_rate_free_of_charge sees to it that there is at least one line.
int free_of_charge_check(const std::vector<foc_line>& lines, std::string* cursor, size_t* row, const foc_head& h,
                         const char* order_line) {
    *row = 0;
    const bool order_level = std::string(rtrim(order_line)) == "O";
    const std::string multiple = maint_text(h.multiple), hier = maint_text(h.product_hierarchy),
                      step_unit = maint_text(h.step_unit), currency = maint_text(h.currency),
                      step_text(trim(maint_text(h.step)));
    // Text that holds no number gives 0, which the test for Q and V below refuses as a step.
    const double step = std::atof(step_text.c_str());
    if (!one_of(multiple, "NQV")) return refuse("invalid_multiple", "multiple", cursor);
    // At order level a product hierarchy goes with multiple Q alone, and must then be an existing
    // code. At line level the form has no such field and the value is not looked at.
    if (order_level && !hier.empty() && multiple != "Q") return refuse("must_be_blank", "prod_hier", cursor);
    if (order_level && !hier.empty() &&
        (!maint_plain_code(hier) || !hierarchy_code_exists(PRODUCT_HIERARCHIES, hier.c_str())))
        return refuse("invalid_prod_hier", "prod_hier", cursor);
    // The multiple decides what the step may hold. N takes neither step nor unit, Q a step above
    // zero with a unit, V a step above zero with a currency. So Q with 10 needs a unit such as a
    // stocked one, and N with 10 is refused on value_qty.
    if (multiple == "N" && step != 0) return refuse("must_be_blank", "value_qty", cursor);
    if (multiple == "N" && !step_unit.empty()) return refuse("must_be_blank", "curr_unit", cursor);
    if (multiple != "N" && step <= 0) return refuse("invalid_value_qty", "value_qty", cursor);
    if (multiple == "Q" && !maint_unit_exists(step_unit)) return refuse("invalid_unit", "curr_unit", cursor);
    if (multiple == "V" && !maint_currency_exists(step_unit)) return refuse("invalid_currency", "curr_unit", cursor);
    if (!currency.empty() && !maint_currency_exists(currency)) return refuse("invalid_currency", "currency", cursor);
    // Currency and value break come as a pair. A break of 50 without a currency is refused on the
    // currency, and a currency with a break of 0 is refused on the break.
    if (currency.empty() && h.value_break > 0) return refuse("must_currency", "currency", cursor);
    if (!currency.empty() && h.value_break <= 0) return refuse("must_value_break", "value_break", cursor);
    bool blank_seen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        *row = i;
        const foc_line& l = lines[i];
        const std::string qty(trim(maint_text(l.quantity))), unit = maint_text(l.unit_type),
            product = maint_text(l.product_code);
        // All three fields must be empty for a line to be blank. A line with just a quantity is
        // therefore not skipped, but refused for the unit it lacks.
        const bool blank = qty.empty() && unit.empty() && product.empty();
        const bool counts = i == 0 || !blank;
        if (!qty.empty() && std::atof(qty.c_str()) < 0) return refuse("invalid_quantity", "quantity", cursor);
        // A quantity must be given, but zero is accepted; the test above turns away negative ones
        // only.
        if (counts && qty.empty()) return refuse("invalid_qty", "quantity", cursor);
        if (counts && (unit.empty() || !maint_plain_word(unit) || !maint_unit_exists(unit)))
            return refuse("invalid_unit_type", "unit_type", cursor);
        if (counts && (product.empty() || !maint_plain_code(product) || !maint_product_exists(product)))
            return refuse("invalid_product", "product_code", cursor);
        // The same rule as for bands: blank lines may trail the list but not stand between filled
        // ones.
        if (!blank && blank_seen) return refuse("no_blank_line", "quantity", cursor);
        if (blank && i > 0) blank_seen = true;
    }
    *row = 0;
    return -1;
}

// Answers whether a change to the scheme may go ahead. It is true without a question when no open
// order uses the scheme, and otherwise it is the operator's answer. The walk stops at the first
// open order found.
bool scheme_change_confirm(const cgchgsch_row& header) {
    const std::string scheme = maint_text(header.scheme_code);
    // When the file cannot be opened there is nothing to look through, and the change goes ahead
    // unasked.
    if (FileOpen(ORDER_SCHEMES_FILE, 3) < 0) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", scheme.c_str());
    std::vector<char> row(512);
    std::set<std::string> seen;
    // Kept and put back after the walk, whose last read commonly ends on a code that means no more
    // than the end of the rows.
    const int kept = errcode;
    bool open_order = false;
    errcode = 0;
    bool got = FileRead(ORDER_SCHEMES_FILE, 3, 'D', 2, key, 0, row.data(), 0) && errcode == 0;
    // The key is just the scheme, the front part of index 2, so an exact hit is not to be counted
    // on. The next read then lands on the first row at or after it.
    if (!got) {
        errcode = 0;
        got = FileRead(ORDER_SCHEMES_FILE, 3, 'N', 2, key, 0, row.data(), 0) && errcode == 0;
    }
    char want[8];
    // A copy of its own to compare with, since key is handed to the reads as their position in the
    // index.
    std::snprintf(want, sizeof want, "%-4.4s", scheme.c_str());
    while (got && std::memcmp(row.data(), want, 4) == 0) {
        // The rows are read as plain bytes: the scheme in the first 4, the order number in the 10
        // after them. A change to that record's layout has to be followed here.
        const std::string order(row.data() + 4, 10);
        // One order can have several rows for the scheme. The set makes sure its head is read
        // once.
        if (seen.insert(order).second) {
            std::vector<char> head(2048);
            char okey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(okey, sizeof okey, "%s", order.c_str());
            errcode = 0;
            // An order counts as open when its head is found and byte 338 is not '8'. An order
            // whose head cannot be read is passed over, not taken as open.
            if (FileRead(ORDER_HEADS_FILE, 3, 'D', 1, okey, 0, head.data(), 0) && errcode == 0 && head[338] != '8') {
                open_order = true;
                break;
            }
        }
        errcode = 0;
        got = FileRead(ORDER_SCHEMES_FILE, 3, 'N', 2, key, 0, row.data(), 0) && errcode == 0;
    }
    errcode = kept;
    if (!open_order) return true;
    fkeys(fmsg("f1_f9confirm"));
    return confirm(fmsg("confirm_change", scheme)) != 0;
}

// Serves three modes. CHARGE_ENTRY edits all fields and saves; CHARGE_VIEW only shows them;
// CHARGE_OVERRIDE edits the amount alone and gives it back in override_amount without writing to a
// file. Returns -1 when ended with key 9, 0 when left with key 1 or after a delete.
int charge_rate_simple(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode,
                       char* override_amount, size_t override_size) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    simple_rate r{};
    // What an earlier compilation wrote for the charge.
    const std::string rate_code = key + "0001";
    cgratcod_row rc{};
    // In a simple rate unit_or_currency holds the per unit flag and unit_code the unit. If the row
    // is missing, the fields stay empty and the steps below take that as a charge without a rate.
    if (read_row(CG_RATE_CODES_FILE, rate_code, rc)) {
        put(r.rate_qualifier, maint_text(rc.rate_qualifier).substr(0, 10));
        put(r.per_unit, maint_text(rc.unit_or_currency).substr(0, 1));
        put(r.unit, maint_text(rc.unit_code));
    }
    cgratdet_row rd{};
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key(rate_code.c_str(), "0001"), rd))
        put(r.amount_perc, std::string(trim(maint_text(rd.rate_value))).substr(0, 10));
    // An override already given for the charge takes the place of the stored amount, so the form
    // opens on the figure now in use.
    if (mode == CHARGE_OVERRIDE && override_amount && *override_amount)
        put(r.amount_perc, std::string(trim(override_amount)).substr(0, 10));
    cgchcode_row stored{};
    // The split flag is kept on the charge code row, not with the rate.
    if (read_row(CG_CODES_FILE, key, stored)) put(r.split_discount, maint_text(stored.split_discount));
    const bool manual = maint_text(header.priority) == "M";
    // This has to stand before the defaults below. An empty per_unit shows that no rate was found,
    // and setting it to N first would hide that. The NEWREC mark then makes charge_save_step write
    // the row instead of rewriting it.
    if (maint_text(r.per_unit).empty() && manual) put(header.new_record, "NEWREC");
    if (maint_text(r.split_discount).empty()) put(r.split_discount, "N");
    if (maint_text(r.per_unit).empty()) put(r.per_unit, "N");
    openform("simple");
    int result = 0;
    // The starting field is held by name, because a refusal from simple_rate_check names the
    // field, and is turned into a number once the fields are bound.
    std::string start = "rate_qualifier";
    for (;;) {
        if (mode == CHARGE_ENTRY) {
            usefield(1, "rate_qualifier", 0, field_ref(r.rate_qualifier), "S10");
            usefield(2, "split_discount", 0, field_ref(r.split_discount), "S1");
            usefield(3, "amount_perc", 0, field_ref(r.amount_perc), "S10");
            usefield(4, "per_unit", 0, field_ref(r.per_unit), "S1");
            usefield(5, "unit", 0, field_ref(r.unit), "S6");
            fkeys(fmsg(manual ? "simple_manual_keys" : "simple_keys"));
            // Key 5, which deletes the rule, is let through for manual schemes alone.
            if (manual) allowkey({1, 2, 5, 9, 10});
            else allowkey({1, 2, 9, 10});
        } else {
            // Outside entry the other fields are put on the screen as text and not bound. In an
            // override the amount is thus field 1, not field 3.
            putfield("simple", "rate_qualifier", maint_text(r.rate_qualifier), "split_discount",
                     maint_text(r.split_discount));
            putfield("simple", "per_unit", maint_text(r.per_unit), "unit", maint_text(r.unit));
            if (mode == CHARGE_VIEW) putfield("simple", "amount_perc", maint_text(r.amount_perc));
            if (mode == CHARGE_OVERRIDE) usefield(1, "amount_perc", 0, field_ref(r.amount_perc), "S10");
            fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "override_keys"));
            if (mode == CHARGE_VIEW) allowkey({9});
            else allowkey({1, 9});
        }
        // Falls back to the first field when the name gives no field number. In an override there
        // is just the one field.
        const int field_start = mode == CHARGE_ENTRY ? std::max(1, getfieldno(start)) : 1;
        const int k = mode == CHARGE_VIEW ? getkey() : newget(field_start, 0);
        // Remembers the unit field, so that the operator is back on it after a browse; from other
        // fields the earlier start stays.
        if (mode == CHARGE_ENTRY && fieldnum > 0) start = fieldnum == 5 ? "unit" : start;
        if (k == 1) {
            FileUnlock(CG_CODES_FILE, WRITE_SLOT);
            break;
        }
        if (k == 2) {
            if (fieldnum == 5) {
                // Six characters and a terminator, the width of the unit field. The browse works
                // on this copy, and the field changes only when it ends with 9.
                char code[7] = {};
                std::snprintf(code, sizeof code, "%s", r.unit);
                if (unit_browse(code, nullptr) == 9) put(r.unit, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform("simple");
            continue;
        }
        if (k == 5 && manual) {
            if (confirm(fmsg("confirm_rule_delete", "0001"))) {
                // A manual scheme has its single charge under rule 1, as
                // manual_scheme_charge_entry writes it. After a yes the form closes with 0 whether
                // or not the delete worked, so the caller does not go on to save.
                if (const int status = scheme_rule_delete(maint_text(header.scheme_code).c_str(), 1); status != 0)
                    fpopmsg("write_failed", maint_text(header.scheme_code), status);
                break;
            }
            useform("simple");
            continue;
        }
        if (k == 10) {
            if (spoolopn(4, getprog()) >= 0) {
                useprint("print_simple");
                printfld("simple", "rate_qualifier", maint_text(r.rate_qualifier), "split_discount",
                         maint_text(r.split_discount), "amount_perc", maint_text(r.amount_perc));
                endprint();
                spoolcl();
            }
            // The print step has made another form current, so the screen form is made current
            // again before the loop binds its fields.
            useform("simple");
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        // The entries stay in r after a refusal, so the operator corrects what was typed instead
        // of starting over.
        if (!simple_rate_check(r, &cursor, maint_text(header.order_line).c_str())) {
            start = cursor;
            continue;
        }
        // The full check has run by now, so the new amount was tested along with the stored
        // qualifier, unit and flags. Only the amount is handed back, cut to override_size.
        if (mode == CHARGE_OVERRIDE) {
            if (override_amount) std::snprintf(override_amount, override_size, "%s", maint_text(r.amount_perc).c_str());
            result = -1;
            break;
        }
        cg_simple_rate rate;
        rate.value = maint_text(r.amount_perc);
        rate.qualifier = maint_text(r.rate_qualifier);
        rate.per_unit = yes(maint_text(r.per_unit));
        rate.unit = maint_text(r.unit);
        // The rate is compiled first and the charge code row saved only if that gave 0. A result
        // of 1 means the code was refused; other non-zero results, from either step, are shown as
        // a failed write with the status. The form then stays open for another try.
        const int compiled = compile_simple(rate, key.c_str(), header);
        const int saved = compiled == 0 ? charge_save_step(code_row, header, maint_text(r.split_discount), "") : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform("simple");
    return result;
}

// The full amount is stored under rate code 0001 of the charge and the part amount under 0002,
// both as detail 0001. The qualifier and unit are read from 0001 and shown once for both. A
// missing row leaves its amount at zero.
int charge_rate_part_full(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    part_full_rate r{};
    cgratcod_row rc{};
    if (read_row(CG_RATE_CODES_FILE, key + "0001", rc)) {
        // Here unit_or_currency holds the unit itself, where a simple rate keeps its per unit flag
        // in the same column.
        put(r.unit_type, maint_text(rc.unit_or_currency));
        put(r.rate_qualifier, maint_text(rc.rate_qualifier).substr(0, 10));
    }
    cgratdet_row rd{};
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + "0001").c_str(), "0001"), rd))
        r.full = std::atof(maint_text(rd.rate_value).c_str());
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + "0002").c_str(), "0001"), rd))
        r.part = std::atof(maint_text(rd.rate_value).c_str());
    openform("part_full");
    int result = 0;
    int start = 1;
    for (;;) {
        // The fields are bound in view mode as well, because that is how their values get on the
        // screen. View mode then calls newput and waits with getkey, so nothing can be typed into
        // them.
        usefield(1, "unit_type", 0, field_ref(r.unit_type), "S6");
        usefield(2, "rate_qualifier", 0, field_ref(r.rate_qualifier), "S10");
        usefield(3, "part", 0, field_ref(&r.part), "N11.2");
        usefield(4, "full", 0, field_ref(&r.full), "N11.2");
        fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "part_full_keys"));
        if (mode == CHARGE_VIEW) allowkey({9});
        else allowkey({1, 2, 9, 10});
        const int k = mode == CHARGE_VIEW ? (newput(), getkey()) : newget(start, 0);
        if (k == 1) break;
        if (k == 2) {
            if (fieldnum == 1) {
                char code[7] = {};
                std::snprintf(code, sizeof code, "%s", r.unit_type);
                if (unit_browse(code, nullptr) == 9) put(r.unit_type, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform("part_full");
            continue;
        }
        if (k == 10) {
            if (spoolopn(4, getprog()) >= 0) {
                char full[16], part[16];
                // The amounts are doubles, so they are turned into text with two decimals for the
                // print: 12.5 prints as 12.50, set to the left.
                std::snprintf(full, sizeof full, "%-11.2f", r.full);
                std::snprintf(part, sizeof part, "%-11.2f", r.part);
                useprint("print_part_full");
                printfld("part_full", "unit_type", maint_text(r.unit_type), "full", std::string(full), "part",
                         std::string(part));
                endprint();
                spoolcl();
            }
            useform("part_full");
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        if (!part_full_check(r, &cursor)) {
            // A name that is not among the bound fields would give no usable number, so the cursor
            // goes to field 1 at the least.
            start = std::max(1, getfieldno(cursor));
            continue;
        }
        cg_part_full_rate rate;
        rate.full = r.full;
        rate.part = r.part;
        rate.qualifier = maint_text(r.rate_qualifier);
        rate.unit = maint_text(r.unit_type);
        const int compiled = compile_part_full(rate, key.c_str(), header);
        // This kind has neither a split flag nor a threshold type. The empty texts clear both
        // columns on the charge code row, including what another kind may have left there.
        const int saved = compiled == 0 ? charge_save_step(code_row, header, "", "") : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform("part_full");
    return result;
}

namespace {

// The rows of a page of a band or line list: the first shown, how many a
// page holds.
struct page_state {
    size_t top = 0;
    // Stays at 1 or more: the paging code divides by it to find the page of a row.
    size_t rows = 1;
};

// Takes the page size from the form itself, as the span of elements the field has there: elements
// 1 to 8 give 8 rows. A field that is not found, or is not an array, counts as one row.
size_t page_rows(const char* form, const char* field) {
    field_info info;
    if (PFieldenq(form, field, &info) == 1 && info.first > 0) return static_cast<size_t>(info.last - info.first + 1);
    return 1;
}

// The field number of name in row (from 0) of the list as bound on the
// page: head fields first, then per_row fields a row.
int list_field(const std::vector<std::string>& head, const std::vector<std::string>& per_row, const page_state& p,
               const std::string& name, size_t row) {
    // With the 4 head fields and 3 row fields of the threshold form, top 10 and 5 rows a page,
    // "to_value" in row 12 gives 4 + 2 * 3 + 1 + 1 = 12. The order of both lists must match the
    // order in which the fields are bound, or the cursor lands on the wrong field.
    for (size_t i = 0; i < head.size(); ++i)
        if (head[i] == name) return static_cast<int>(i) + 1;
    for (size_t i = 0; i < per_row.size(); ++i)
        if (per_row[i] == name && row >= p.top && row < p.top + p.rows)
            return static_cast<int>(head.size() + (row - p.top) * per_row.size() + i) + 1;
    return 1;
}

// The currency browse: true with the chosen code in code (4 bytes or more).
bool choose_currency(char* code) {
    currency_rec record{};
    char chosen[4] = {};
    // When nothing is chosen the caller's code is left as it was. A chosen code is at most three
    // characters and the terminator.
    if (!currency_browse(cencur_file(1, 0), chosen, &record)) return false;
    std::snprintf(code, 4, "%s", chosen);
    return true;
}

void print_to_spool(const std::function<void()>& body) {
    // If the spool does not open, the body is not run and nothing is closed. Otherwise the print
    // is ended before the spool is closed.
    if (spoolopn(4, getprog()) < 0) return;
    body();
    endprint();
    spoolcl();
}

}  // namespace

// Edits a charge whose rate depends on bands. The bands are held in one list, of which the form
// shows a page at a time; page.top is the index of the first one shown, and paging or adding a
// band moves it. Key 9 checks and saves the whole list, not just the page on the screen.
int charge_rate_threshold(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header,
                          const char* product_hierarchy, int mode) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    std::vector<threshold_band> bands;
    std::string stored_type;
    cgchcode_row stored{};
    // A new charge has nothing stored, and its empty stored_type tells threshold_bands_check that
    // either type may be chosen.
    if (maint_text(header.new_record) != "NEWREC" && read_row(CG_CODES_FILE, key, stored)) {
        stored_type = maint_text(stored.threshold_type).substr(0, 1);
        const std::string split = maint_text(stored.split_discount).empty() ? "N" : maint_text(stored.split_discount);
        // Builds a band from its rate code and detail rows. The split flag and type come from the
        // charge code row, so they are the same in every band.
        const auto band_of = [&](const cgratcod_row& rc, const cgratdet_row& rd) {
            threshold_band b{};
            put(b.rate_qualifier, maint_text(rc.rate_qualifier).substr(0, 10));
            put(b.unit_type, maint_text(rc.unit_or_currency));
            put(b.split_discount, split);
            put(b.threshold_type, stored_type);
            put(b.value_perc, maint_text(rd.rate_value).substr(0, 7));
            b.from_value = std::atof(maint_text(rd.from_value).c_str());
            b.to_value = std::atof(maint_text(rd.to_value).c_str());
            return b;
        };
        cgratcod_row rc{};
        cgratdet_row rd{};
        // Type T has one rate code, with details numbered 1, 2, 3 and on for the bands. Type C has
        // a rate code numbered per band, each with the single detail 0001. Both loops stop at the
        // first number not found, so the numbers must run without a gap.
        if (stored_type == "T" && read_row(CG_RATE_CODES_FILE, key + "0001", rc)) {
            for (int n = 1; read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + "0001").c_str(), cg_number_text(n).c_str()), rd); ++n)
                bands.push_back(band_of(rc, rd));
        } else if (stored_type == "C") {
            for (int n = 1; read_row(CG_RATE_CODES_FILE, key + cg_number_text(n), rc) &&
                            read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + cg_number_text(n)).c_str(), "0001"), rd);
                 ++n)
                bands.push_back(band_of(rc, rd));
        }
    }
    // The head fields are bound to bands[0], so the list must not be empty from here on.
    if (bands.empty()) {
        bands.emplace_back();
        put(bands[0].split_discount, "N");
    }
    const char* form = "threshold";
    openform(form);
    page_state page;
    page.rows = page_rows(form, "value_perc");
    // These names stand in the order of the field numbers used in the loop below; list_field
    // counts by them.
    const std::vector<std::string> head = {"cum_thresh", "rate_qualifier", "unit_type", "split_discount"};
    const std::vector<std::string> per_row = {"from_value", "to_value", "value_perc"};
    int start = 1;
    int result = 0;
    for (;;) {
        // Taken afresh on every pass, because adding a band with key 8 can move the vector's
        // elements and leave an older reference, or a field bound to it, pointing at freed memory.
        threshold_band& first = bands[0];
        std::vector<std::string> blank_texts(page.rows);
        if (mode == CHARGE_VIEW) {
            putfield(form, "cum_thresh", maint_text(first.threshold_type), "rate_qualifier", maint_text(first.rate_qualifier));
            putfield(form, "unit_type", maint_text(first.unit_type), "split_discount", maint_text(first.split_discount));
        } else {
            usefield(1, "cum_thresh", 0, field_ref(first.threshold_type), "S1");
            usefield(2, "rate_qualifier", 0, field_ref(first.rate_qualifier), "S10");
            usefield(3, "unit_type", 0, field_ref(first.unit_type), "S6");
            usefield(4, "split_discount", 0, field_ref(first.split_discount), "S1");
        }
        // Row fields are numbered on from the head fields: the first row shown has 5 to 7, the
        // second 8 to 10.
        int n = static_cast<int>(head.size());
        for (size_t r = 0; r < page.rows; ++r) {
            const size_t at = page.top + r;
            const int element = static_cast<int>(r) + 1;
            // Elements past the end of the list are blanked, or they would keep the values of the
            // page shown before. They are not bound, so the cursor cannot enter them.
            if (at >= bands.size()) {
                for (const std::string& f : per_row) putarray(form, f, element, "");
                continue;
            }
            threshold_band& b = bands[at];
            if (mode == CHARGE_VIEW) {
                char from[16], to[16];
                std::snprintf(from, sizeof from, "%11.2f", b.from_value);
                std::snprintf(to, sizeof to, "%11.2f", b.to_value);
                putarray(form, "from_value", element, from);
                putarray(form, "to_value", element, to);
                putarray(form, "value_perc", element, maint_text(b.value_perc));
                continue;
            }
            usefield(++n, "from_value", element, field_ref(&b.from_value), "N11.2");
            usefield(++n, "to_value", element, field_ref(&b.to_value), "N11.2");
            usefield(++n, "value_perc", element, field_ref(b.value_perc), "S8");
        }
        newput();
        fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "threshold_keys"));
        if (mode == CHARGE_VIEW) allowkey({9});
        else allowkey({1, 2, 3, 6, 8, 9, 10});
        const int k = mode == CHARGE_VIEW ? getkey() : newget(start, 0);
        // Keeps the cursor where it was over the next pass; branches that change the page set
        // their own start after this.
        start = fieldnum > 0 ? fieldnum : 1;
        if (k == 1) break;
        if (k == 2) {
            if (fieldnum == 3) {
                // The selection gives 2 for the first entry and 3 for the second. Both browses
                // fill the same buffer, whose 7 bytes also satisfy the 4 that choose_currency
                // needs.
                const int choice = pcselbrw({"b_unit_code", "b_currency"});
                char code[7] = {};
                if (choice == 2 && unit_browse(code, nullptr) == 9) put(first.unit_type, maint_text(code));
                else if (choice == 3 && choose_currency(code)) put(first.unit_type, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform(form);
            continue;
        }
        if (k == 3) {
            page.top = 0;
            start = 1;
            continue;
        }
        if (k == 6) {
            // The page moves on only if there are bands beyond it. With 12 bands and 10 a page,
            // the first press goes to top 10 and the next shows the message.
            if (page.top + page.rows < bands.size()) page.top += page.rows, start = 1;
            else fpopmsg("last_page");
            continue;
        }
        if (k == 8) {
            bands.emplace_back();
            const size_t at = bands.size() - 1;
            // Rounds down to the start of a page: with 10 rows a page, band 23 gives top 20. Pages
            // so keep to the same limits however they are reached.
            if (at >= page.top + page.rows) page.top = at - at % page.rows;
            start = list_field(head, per_row, page, "from_value", at);
            continue;
        }
        if (k == 10) {
            // Prints the list as it stands in memory, all pages of it and with changes not yet
            // saved.
            print_to_spool([&] {
                useprint("print_threshold");
                printfld("header", "cum_thresh", maint_text(first.threshold_type), "rate_qualifier",
                         maint_text(first.rate_qualifier), "split_discount", maint_text(first.split_discount),
                         "unit_type", maint_text(first.unit_type));
                for (const threshold_band& b : bands) {
                    char from[16], to[16];
                    std::snprintf(from, sizeof from, "%11.2f", b.from_value);
                    std::snprintf(to, sizeof to, "%11.2f", b.to_value);
                    printfld("detail", "from_value", std::string(from), "to_value", std::string(to), "value_perc",
                             maint_text(b.value_perc));
                }
            });
            useform(form);
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        size_t row = 0;
        if (!threshold_bands_check(bands, &cursor, &row, stored_type.c_str(), header)) {
            // The refused band may be on another page. That page is brought up first, as
            // list_field finds only rows that are shown.
            if (row < page.top || row >= page.top + page.rows) page.top = row - row % page.rows;
            start = list_field(head, per_row, page, cursor, row);
            continue;
        }
        std::vector<cg_threshold_band> compiled_bands;
        for (const threshold_band& b : bands) {
            cg_threshold_band c;
            // Type and qualifier come from the first band for all of them, as the form has them
            // once. The bands added with key 8 have no type of their own.
            c.type = first.threshold_type[0];
            c.qualifier = maint_text(first.rate_qualifier);
            c.value = maint_text(b.value_perc);
            c.from = b.from_value;
            c.to = b.to_value;
            compiled_bands.push_back(c);
        }
        const int compiled = compile_threshold(key.c_str(), compiled_bands, maint_text(first.unit_type).c_str(), header,
                                               product_hierarchy);
        const int saved = compiled == 0 ? charge_save_step(code_row, header, maint_text(first.split_discount),
                                                           maint_text(first.threshold_type))
                                        : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform(form);
    return result;
}

// Edits goods given free: a head with the condition and a list of lines with quantity, unit and
// product. It pages as charge_rate_threshold does. The stored form is spread over four files, and
// some of their columns hold other things here than they do for a rate.
int charge_rate_free_of_charge(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    const bool order_level = maint_text(header.order_line) == "O";
    foc_head h{};
    put(h.multiple, "N");
    std::vector<foc_line> lines;
    if (maint_text(header.new_record) != "NEWREC") {
        cgchgdet_row d{};
        // A line has a detail row with the same number as its rate code, and the first number not
        // found ends the list. The head values are repeated on the rows, so those of the last line
        // read are the ones shown.
        for (int n = 1; read_row(CG_DETAILS_FILE, key + cg_number_text(n), d); ++n) {
            const std::string code = key + cg_number_text(n);
            put(h.multiple, maint_text(d.detail_type).substr(0, 1));
            put(h.step, maint_text(d.step));
            put(h.step_unit, maint_text(d.step_unit));
            put(h.product_hierarchy, maint_text(d.product_hierarchy));
            foc_line l{};
            cgratcod_row rc{};
            if (read_row(CG_RATE_CODES_FILE, code, rc))
                put(l.product_code, std::string(rtrim(maint_text(rc.rate_qualifier).substr(std::min<size_t>(2, maint_text(rc.rate_qualifier).size())))));
            cgratdet_row rd{};
            if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key(code.c_str(), "0001"), rd)) {
                // For free goods the detail row has the unit in rate_value, the currency in
                // from_value and the value break in to_value.
                put(l.unit_type, maint_text(rd.rate_value));
                put(h.currency, maint_text(rd.from_value));
                h.value_break = std::atof(maint_text(rd.to_value).c_str());
            }
            cgbasseq_row bl{};
            if (read_row(CG_BASE_LINES_FILE, cg_base_line_key(code.c_str(), "0001"), bl))
                put(l.quantity, maint_text(bl.foc_quantity).substr(0, 7));
            lines.push_back(l);
        }
    }
    if (lines.empty()) lines.emplace_back();
    const char* form = "free_of_charge";
    openform(form);
    if (order_level) putfield(form, "hier_message", fmsg("hier_message"));
    page_state page;
    page.rows = page_rows(form, "quantity");
    std::vector<std::string> head = {"multiple", "curr_unit", "value_qty", "value_break", "currency"};
    // The hierarchy field exists at order level only. The head then has 6 fields instead of 5 and
    // the line fields begin at 7 instead of 6, so the code below counts from head.size() and not
    // from a fixed number.
    if (order_level) head.push_back("prod_hier");
    const std::vector<std::string> per_row = {"quantity", "unit_type", "product_code"};
    int start = 1;
    int result = 0;
    for (;;) {
        if (mode == CHARGE_VIEW) {
            char value_break[16];
            std::snprintf(value_break, sizeof value_break, "%9.2f", pellround(h.value_break, 2, 0));
            putfield(form, "multiple", maint_text(h.multiple), "curr_unit", maint_text(h.step_unit));
            putfield(form, "value_qty", maint_text(h.step), "value_break", std::string(value_break));
            putfield(form, "currency", maint_text(h.currency));
            if (order_level) putfield(form, "prod_hier", maint_text(h.product_hierarchy));
        } else {
            usefield(1, "multiple", 0, field_ref(h.multiple), "S1");
            usefield(2, "curr_unit", 0, field_ref(h.step_unit), "S6");
            usefield(3, "value_qty", 0, field_ref(h.step), "S9");
            usefield(4, "value_break", 0, field_ref(&h.value_break), "N9.2");
            usefield(5, "currency", 0, field_ref(h.currency), "S3");
            if (order_level) usefield(6, "prod_hier", 0, field_ref(h.product_hierarchy), "S10");
        }
        int n = static_cast<int>(head.size());
        for (size_t r = 0; r < page.rows; ++r) {
            const size_t at = page.top + r;
            const int element = static_cast<int>(r) + 1;
            if (at >= lines.size()) {
                for (const std::string& f : per_row) putarray(form, f, element, "");
                continue;
            }
            foc_line& l = lines[at];
            if (mode == CHARGE_VIEW) {
                putarray(form, "quantity", element, maint_text(l.quantity));
                putarray(form, "unit_type", element, maint_text(l.unit_type));
                putarray(form, "product_code", element, maint_text(l.product_code));
                continue;
            }
            usefield(++n, "quantity", element, field_ref(l.quantity), "S7");
            usefield(++n, "unit_type", element, field_ref(l.unit_type), "S6");
            usefield(++n, "product_code", element, field_ref(l.product_code), "S18");
        }
        newput();
        fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "foc_keys"), mode == CHARGE_VIEW ? "" : fmsg("F8_FOC"));
        if (mode == CHARGE_VIEW) allowkey({9});
        else allowkey({1, 2, 3, 6, 8, 9, 10});
        const int k = mode == CHARGE_VIEW ? getkey() : newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (k == 1) break;
        if (k == 2) {
            // Turns the field number back into a name and a row, the reverse of list_field. With 6
            // head fields, field 11 gives (11 - 1 - 6) % 3 = 1, the unit_type, and 4 / 3 = 1, the
            // second row of the page.
            const std::string on = fieldnum >= 1 && fieldnum <= static_cast<int>(head.size())
                                       ? head[static_cast<size_t>(fieldnum - 1)]
                                       : per_row[static_cast<size_t>((fieldnum - 1 - static_cast<int>(head.size())) % 3)];
            const size_t at = fieldnum > static_cast<int>(head.size())
                                  ? page.top + static_cast<size_t>((fieldnum - 1 - static_cast<int>(head.size())) / 3)
                                  : 0;
            char code[24] = {};
            // What can be browsed in curr_unit follows the multiple: units for Q, currencies for
            // V. With N the field must stay empty, so there is no browse.
            if (on == "curr_unit" && maint_text(h.multiple) == "Q") {
                if (unit_browse(code, nullptr) == 9) put(h.step_unit, maint_text(code));
            } else if (on == "curr_unit" && maint_text(h.multiple) == "V") {
                if (choose_currency(code)) put(h.step_unit, maint_text(code));
            } else if (on == "prod_hier") {
                std::string chosen = maint_text(h.product_hierarchy);
                if (CGHierarchyBrowse(FileOpen(PRODUCT_HIERARCHIES, 1), chosen, false)) put(h.product_hierarchy, chosen);
            } else if (on == "currency") {
                if (choose_currency(code)) put(h.currency, maint_text(code));
            } else if (on == "unit_type" && at < lines.size()) {
                if (unit_browse(code, nullptr) == 9) put(lines[at].unit_type, maint_text(code));
            } else if (on == "product_code" && at < lines.size()) {
                // The product browse starts from the code already on the line, where the unit
                // browses start from an empty one.
                std::snprintf(code, 21, "%s", lines[at].product_code);
                if (product_browse(code, 0)) put(lines[at].product_code, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform(form);
            continue;
        }
        if (k == 3) {
            page.top = 0;
            start = 1;
            continue;
        }
        if (k == 6) {
            if (page.top + page.rows < lines.size()) page.top += page.rows, start = 1;
            else fpopmsg("last_page");
            continue;
        }
        if (k == 8) {
            lines.emplace_back();
            const size_t at = lines.size() - 1;
            // The new line is the last of the list, so it can lie past the page but not before it;
            // the page start is rounded down as for bands.
            if (at >= page.top + page.rows) page.top = at - at % page.rows;
            start = list_field(head, per_row, page, "quantity", at);
            continue;
        }
        if (k == 10) {
            print_to_spool([&] {
                useprint("print_foc");
                printfld("header", "multiple", maint_text(h.multiple));
                for (const foc_line& l : lines)
                    printfld("detail", "quantity", maint_text(l.quantity), "unit_type", maint_text(l.unit_type),
                             "product_code", maint_text(l.product_code));
            });
            useform(form);
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        size_t row = 0;
        if (!free_of_charge_check(lines, &cursor, &row, h, maint_text(header.order_line).c_str())) {
            if (row < page.top || row >= page.top + page.rows) page.top = row - row % page.rows;
            start = list_field(head, per_row, page, cursor, row);
            continue;
        }
        std::vector<cg_foc_line> compiled_lines;
        for (const foc_line& l : lines) {
            cg_foc_line c;
            c.product = maint_text(l.product_code);
            c.unit = maint_text(l.unit_type);
            c.quantity = std::string(trim(maint_text(l.quantity)));
            // The multiple is set on each line, while currency, value break, step and hierarchy
            // are passed once for the whole charge.
            c.multiple = maint_text(h.multiple);
            compiled_lines.push_back(c);
        }
        const int compiled =
            compile_free_of_charge(key.c_str(), compiled_lines, maint_text(h.currency).c_str(), h.value_break,
                                   maint_text(h.step_unit).c_str(), std::string(trim(maint_text(h.step))).c_str(),
                                   maint_text(h.product_hierarchy).c_str(), header);
        // As with part and full rates, the split flag and threshold type are cleared on the charge
        // code row.
        const int saved = compiled == 0 ? charge_save_step(code_row, header, "", "") : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform(form);
    return result;
}

// Enters the one charge of a manual scheme, code 0001, and makes sure that rule 1 points to it.
// Charge, rule and header are saved together or not at all once the form has been accepted.
void manual_scheme_charge_entry(cgchgsch_row& header, const char* gl_code) {
    const std::string scheme = maint_text(header.scheme_code);
    // Kept because charge_rate_simple may set the mark to NEWREC for the sake of the charge, which
    // says nothing about the scheme itself. It is put back before the header is saved.
    const std::string marker = maint_text(header.new_record);
    const std::string key = cg_charge_code_key(scheme.c_str(), "0001");
    cgchcode_row code_row{};
    put(code_row.code_key, key);
    // A null G/L code is taken as empty. The value matters beyond this row, since charge_save_step
    // copies it to every charge code of the scheme.
    put(code_row.gl_code, std::string(rtrim(gl_code ? gl_code : "")));
    // Begun before the form opens, because accepting the form already writes the rate and the
    // charge code row.
    dbi_transaction txn;
    if (!charge_rate_simple(key.c_str(), code_row, header, CHARGE_ENTRY)) return;
    cgsrule_row rule{};
    char rkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(rkey, sizeof rkey, "%s", cg_rule_key(scheme.c_str(), 1).c_str());
    errcode = 0;
    int status = 0;
    // An existing rule is left as it is, with its own description. Only a missing one is written,
    // from a cleared row so that nothing from the failed read gets into it.
    if (!(FileRead(CG_RULES_FILE, WRITE_SLOT, 'D', 1, rkey, 1, &rule, 0) && errcode == 0)) {
        rule = cgsrule_row{};
        put(rule.rule_key, cg_rule_key(scheme.c_str(), 1));
        put(rule.charge_code, "0001");
        put(rule.charge_code_key, key);
        put(rule.category, "S");
        put(rule.description, maint_text(header.description));
        errcode = 0;
        if (!FileWrite(CG_RULES_FILE, WRITE_SLOT, &rule, 0) || errcode < 0) status = errcode < 0 ? errcode : DBI_ERROR;
    }
    put(header.new_record, marker);
    // The header is saved only if the rule is in place; a failed rule goes straight to the abort
    // below with its status.
    if (status == 0) status = charge_scheme_header_save(header);
    FileUnlock(CG_RULES_FILE, WRITE_SLOT);
    if (status != 0) {
        // The abort also takes back what the form had saved, so a charge does not remain without
        // its rule. It comes before the message, which then reports a finished matter.
        txn.abort();
        fpopmsg("write_failed", scheme, status);
        return;
    }
    FileUnlock(CG_SCHEMES_FILE, WRITE_SLOT);
    txn.commit();
    // Called after the commit, so that the header is taken up again for further maintenance
    // outside the transaction just ended.
    charge_scheme_relock(scheme.c_str(), header);
}
