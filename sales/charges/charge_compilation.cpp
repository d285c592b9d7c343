/*
 * Turns charge scheme rules and rates into stored rows of condition and formula text that later
 * calculation can read. One half builds a rule's conditions and stores them as numbered rows under
 * an owner; the other builds formulas from the scheme header through the cg_ text helpers and
 * stores them with their details, codes and rates. The compile_ functions check the codes first,
 * then work inside a dbi_transaction, replacing what an earlier run left. They return 0 once
 * committed, 1 when the input is refused and -1 when a file operation or the commit fails. The
 * global errcode is shared throughout, so lookups clear it around themselves.
 */
#include "sales/charges/charge_compilation.h"

#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

// FileRewrite and FileErase are handed this slot and no key, so they depend on the FileRead made
// in the same slot just before. No other read in the slot may come between the two calls.
constexpr int WRITE_SLOT = 2;
constexpr size_t ROW_LIMIT = 95;  // a criteria row is closed before it reaches this

// Strips NULs as well as blanks, because the text may come from fixed-width fields padded with
// either. Leading blanks stay.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
template <size_t N>
std::string text_of(const char (&field)[N]) {
    // strnlen keeps the scan inside the field, which may be filled to its last character with no
    // NUL after it. A field of blanks comes back empty, which callers take as "not given".
    return rtrim(std::string(field, strnlen(field, N)));
}

bool yes(const char* flag) { return flag[0] == 'Y' || flag[0] == 'y'; }

// A code written between double quotes, or as part of a token name: one
// holding a quote, a bar, a bracket or a blank would test something else.
bool quotable(const std::string& code) { return code.find_first_of("\"|() ") == std::string::npos; }

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%-9.2f", v);
    return rtrim(text);
}

// Writes row (of its table's length) under the key of its first key_length
// characters: rewritten when a row of that key is there.
template <class Row>
bool put(int file, const Row& row, size_t key_length) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the head of the row image itself, so the key field must come first in Row and be
    // filled in before the call.
    std::memcpy(key, &row, std::min(key_length, static_cast<size_t>(RECORD_KEY_MAX)));
    Row old{};
    errcode = 0;
    // A successful read is not enough: the first key_length bytes must equal those of the new row,
    // otherwise a different row would be rewritten.
    const bool there = FileRead(file, WRITE_SLOT, 'D', 1, key, 1, &old, 0) && errcode == 0 &&
                       std::memcmp(&old, &row, key_length) == 0;
    // A lookup that finds nothing may leave its code in errcode; without this reset a newly
    // written row would be reported as a failure.
    errcode = 0;
    const bool done = there ? FileRewrite(file, WRITE_SLOT, &row) : FileWrite(file, WRITE_SLOT, &row, 0);
    return done && errcode == 0;
}

// Erases the rows of file whose first prefix characters are key's.
bool erase_from(int file, const std::string& prefix) {
    // Each pass erases one row and looks the prefix up again from the start, so no file position
    // has to survive an erase. The prefix must not be empty, since a comparison of no characters
    // matches any row.
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", prefix.c_str());
        char row[512] = {};
        errcode = 0;
        bool got = FileRead(file, WRITE_SLOT, 'D', 1, key, 1, row, 0) && errcode == 0;
        if (!got) {
            errcode = 0;
            // The prefix can be shorter than a full key, so when the direct read finds nothing the
            // next row is fetched and its head compared.
            got = FileRead(file, WRITE_SLOT, 'N', 1, key, 1, row, 0) && errcode == 0;
        }
        // A row with another head, or no row at all, ends the loop as a success: having nothing to
        // erase is no failure. errcode is cleared because callers test it straight after their
        // next FileWrite.
        if (!got || std::memcmp(row, prefix.data(), prefix.size()) != 0) {
            errcode = 0;
            return true;
        }
        if (!FileErase(file, WRITE_SLOT) || errcode != 0) return false;
    }
}

// Writes the numbered criteria rows of an owner, those of an earlier
// compilation erased first.
bool write_criteria(char type, const std::string& owner, const std::vector<std::string>& rows) {
    char prefix[20];
    // The type and the owner padded to 16 characters make a prefix of 17, so owner 9001 does not
    // also match a longer owner that begins with 9001.
    std::snprintf(prefix, sizeof prefix, "%c%-16.16s", type, owner.c_str());
    if (!erase_from(CG_CRITERIA_FILE, prefix)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The key is one type character, 16 of owner, then the row number counted from 1; the
        // offsets 1 and 17 below rest on that layout. A plain FileWrite is enough, as the erase
        // above has removed this owner's rows.
        const std::string key = cg_criteria_key(type, owner.c_str(), static_cast<int>(i) + 1);
        cgcrit_row row{};
        row.crit_type = key[0];
        std::memcpy(row.crit_owner, key.data() + 1, 16);
        std::snprintf(row.crit_line, sizeof row.crit_line, "%s", key.c_str() + 17);
        std::snprintf(row.criteria_text, sizeof row.criteria_text, "%s", rows[i].c_str());
        if (!FileWrite(CG_CRITERIA_FILE, WRITE_SLOT, &row, 0) || errcode != 0) return false;
    }
    return true;
}

// The conditions of one rule line in their order.
std::vector<std::string> line_conditions(const cg_rule_line& l, const std::string& p) {
    // p is the three-digit number of the line, so warehouse W1 on the first line gives
    // 001_WAREHOUSE=="W1". Blank fields add no condition. Codes are inserted as they are, so the
    // line must have passed bad_code first.
    std::vector<std::string> out;
    auto quoted = [&](const char* name, const char* op, const std::string& value) {
        out.push_back(p + "_" + name + op + "\"" + value + "\"");
    };
    if (!text_of(l.warehouse).empty()) quoted("WAREHOUSE", "==", text_of(l.warehouse));
    if (!text_of(l.customer).empty()) quoted("CUSTOMER", "==", text_of(l.customer));
    if (!text_of(l.product).empty()) quoted("PRODUCT", "==", text_of(l.product));
    if (!text_of(l.start_date).empty()) quoted("PRICINGDATE", ">=", text_of(l.start_date));
    if (!text_of(l.end_date).empty()) quoted("PRICINGDATE", "<=", text_of(l.end_date));
    // Hierarchy codes become part of the token name, which is then tested for TRUE, instead of
    // being compared as a value.
    if (!text_of(l.cust_hier).empty()) out.push_back(p + "_CUSTHIER_CUSTOMER_\"" + text_of(l.cust_hier) + "\"==TRUE");
    if (!text_of(l.prod_hier).empty()) out.push_back(p + "_PRODHIER_STOCKCODE_\"" + text_of(l.prod_hier) + "\"==TRUE");
    if (!text_of(l.price_list).empty()) quoted("PRICELIST", "==", text_of(l.price_list));
    const std::string unit = text_of(l.unit);
    const std::string qty = number_text(l.min_qty);
    if (yes(l.expressed)) {
        out.push_back(p + "_SALESQTY>=" + qty + " && " + p + "_SALESUNIT==\"" + unit + "\"");
    } else if (!unit.empty() && l.min_qty > 0) {
        out.push_back(p + "_SALESQTY_SALESUNIT_" + unit + "_STOCKCODE>=" + qty);
    } else {
        if (!unit.empty()) quoted("SALESUNIT", "==", unit);
        if (l.min_qty > 0) out.push_back(p + "_SALESQTY>=" + qty);
    }
    return out;
}

// The first code of the line that cannot be written; empty when none.
std::string bad_code(const cg_rule_line& l) {
    // Covers each text field that line_conditions writes, so a field added there needs an entry
    // here too. The result is the name of the field, not its contents; blank fields pass.
    const std::pair<const char*, std::string> codes[] = {
        {"warehouse", text_of(l.warehouse)}, {"customer", text_of(l.customer)},
        {"cust_hier", text_of(l.cust_hier)}, {"product", text_of(l.product)},
        {"prod_hier", text_of(l.prod_hier)}, {"start_date", text_of(l.start_date)},
        {"end_date", text_of(l.end_date)},   {"price_list", text_of(l.price_list)},
        {"unit", text_of(l.unit)}};
    for (const auto& [name, code] : codes)
        if (!quotable(code)) return name;
    return "";
}

bool connector(const cg_rule_line& l) { return l.category[0] == 'A' || l.category[0] == 'O'; }

}  // namespace

// Gives the position of the first match that starts outside double quotes, or npos. In A=="OR" OR
// B the word OR is found at 8, not at 4. Quote characters are stepped over before the comparison,
// so a word that begins with one is not found. An empty word gives 0.
size_t criteria_find_unquoted(const std::string& text, const std::string& word) {
    if (word.empty()) return 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && text.compare(i, word.size(), word) == 0) return i;
    }
    return std::string::npos;
}

// Builds the condition text for the whole rule that the given line belongs to. A line past the end
// gives no rows and leaves refused empty, while a bad code gives no rows and its field name in
// refused.
std::vector<std::string> rule_criteria_rows(const std::vector<cg_rule_line>& lines, size_t line, std::string* refused) {
    refused->clear();
    std::vector<std::string> rows;
    if (line >= lines.size()) return rows;
    // The lines of the rule of that line.
    const std::string rule = text_of(lines[line].rule_number);
    // Walks outwards from the given line, so any line of the rule leads to the same rows. The
    // lines of a rule must stand next to each other: the same number further away is not picked
    // up.
    size_t first = line;
    while (first > 0 && text_of(lines[first - 1].rule_number) == rule) --first;
    size_t last = line;
    while (last + 1 < lines.size() && text_of(lines[last + 1].rule_number) == rule) ++last;
    // All lines of the rule are checked before any text is built, so a refusal does not hand back
    // half a condition.
    for (size_t i = first; i <= last; ++i)
        if (const std::string bad = bad_code(lines[i]); !bad.empty()) {
            *refused = bad;
            return {};
        }
    rows.emplace_back();
    // A condition that would make the row reach its limit starts a new row.
    auto condition = [&](const std::string& piece) {
        // Pieces move whole, so a token or a quoted code is not split between rows. With 80
        // characters in the row, a piece of 14 stays and one of 15 starts a new row. Brackets and
        // connectors are added elsewhere without this test.
        if (rows.back().size() + piece.size() >= ROW_LIMIT) rows.emplace_back();
        rows.back() += piece;
    };
    // The first line alone decides on the outer pair of brackets. Two lines joined by A, one with
    // warehouse W1 and one with customer C1, give ((001_WAREHOUSE=="W1")&&(002_CUSTOMER=="C1")).
    const bool joined = connector(lines[first]);
    rows.back() += joined ? "((" : "(";
    for (size_t i = first; i <= last; ++i) {
        char p[8];
        // The precision of 3 supplies the leading zeros. Numbers count from the first line of the
        // rule, not from the start of the list.
        std::snprintf(p, sizeof p, "%-3.3d", static_cast<int>(i - first + 1));
        bool first_of_group = true;
        for (const std::string& c : line_conditions(lines[i], p)) {
            condition(first_of_group ? c : " && " + c);
            first_of_group = false;
        }
        if (lines[i].category[0] == 'A') rows.back() += ")&&(";
        else if (lines[i].category[0] == 'O') rows.back() += ")||(";
    }
    rows.back() += ")";
    if (joined) rows.back() += ")";
    for (std::string& r : rows) r = rtrim(r);
    return rows;
}

int compile_rule_criteria(const cgchgsch_row& header, const std::vector<cg_rule_line>& lines, size_t line) {
    std::string refused;
    const std::vector<std::string> rows = rule_criteria_rows(lines, line, &refused);
    // Empty rows cover a line past the end as well, so lines[line] below is reached only with a
    // valid index.
    if (!refused.empty() || rows.empty()) return 1;
    const std::string owner = cg_rule_criteria_owner(text_of(header.scheme_code).c_str(), lines[line].charge_code);
    // Opened only after the checks, so a return of 1 means that no file was touched.
    dbi_transaction transaction;
    if (!write_criteria('C', owner, rows)) return -1;
    return transaction.commit() == 0 ? 0 : -1;
}

int group_conditions_ensure() {
    // The two rows of a group read on as one expression: a bracket opened in the first closes in
    // the second, so their order matters. The owners must match the suffixes that cg_line_group
    // returns. Group 9001 differs from 9002 in also accepting line type S.
    static const std::pair<const char*, std::vector<std::string>> groups[] = {
        {"9001",
         {"001_LINETYPE==\"S\"||(002_LINETYPE==\"P\"&&002_BUNDLE==\"\"||003_LINETYPE==\"B\"",
          "&&003_BUNDLE==\"B\"||004_LINETYPE==\"P\"&&004_BUNDLE==\"b 1\")"}},
        {"9002",
         {"(001_LINETYPE==\"P\"&&001_BUNDLE==\"\"||002_LINETYPE==\"B\"&&002_BUNDLE==\"B\"",
          "||003_LINETYPE==\"P\"&&003_BUNDLE==\"b 1\")"}},
    };
    // The rate compilers call this while holding a transaction of their own, so this one is opened
    // inside theirs.
    dbi_transaction transaction;
    for (const auto& [owner, rows] : groups) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", cg_criteria_key('G', owner, 1).c_str());
        cgcrit_row row{};
        errcode = 0;
        const bool there = FileRead(CG_CRITERIA_FILE, WRITE_SLOT, 'D', 1, key, 0, &row, 0) && errcode == 0;
        errcode = 0;
        // Only row 1 is looked up, and a group that has it is left alone. A change to the texts
        // above therefore does not reach files that already hold the group.
        if (!there && !write_criteria('G', owner, rows)) return -1;
    }
    return transaction.commit() == 0 ? 0 : -1;
}

// The suffix names the owner of a group condition, so whoever writes it into a formula calls
// group_conditions_ensure beforehand.
std::string cg_line_group(const cgchgsch_row& header) { return yes(header.include_services) ? "_9001" : "_9002"; }

// The result is appended straight after a line value sum, so each term carries its own sign.
// Calculation G with after-discount code D1 gives +ALLLINEDISC-AFTERDISC_"O"_"D1". N without a
// code gives an empty text and leaves the sum as it is. C and the default ignore the scheme's code
// and write an empty one.
std::string cg_order_discounts(const cgchgsch_row& header) {
    const std::string after = text_of(header.after_discount);
    const char calculation = header.calculation[0];
    const std::string after_term = after.empty() ? "" : "-AFTERDISC_\"O\"_\"" + after + "\"";
    switch (calculation) {
    case 'N': return after_term;
    case 'G': return "+ALLLINEDISC" + after_term;
    case 'C': return "-AFTERDISC_\"O\"_\"\"";
    default: return "+ALLLINEDISC-AFTERDISC_\"O\"_\"\"";  // "K", and schemes without a calculation
    }
}

// These are the same endings that cg_line_price puts after LISTPRICE, so the two must change
// together. They stand alone here for formulas that subtract them from a price in a given currency
// already multiplied by the quantity.
std::string cg_line_deductions(const cgchgsch_row& header) {
    switch (header.calculation[0]) {
    case 'C': return "-ALLDISC";
    case 'D': return "-AFTERDISC_\"L\"_\"" + text_of(header.after_discount) + "\"";
    default: return "";
    }
}

// The text has no brackets around it. Placed after SALESQTY*, as in SALESQTY*LISTPRICE-ALLDISC,
// the quantity multiplies the list price only and the discount comes off the product once.
std::string cg_line_price(const cgchgsch_row& header) {
    switch (header.calculation[0]) {
    case 'C': return "LISTPRICE-ALLDISC";
    case 'D': return "LISTPRICE-AFTERDISC_\"L\"_\"" + text_of(header.after_discount) + "\"";
    default: return "LISTPRICE";
    }
}

namespace {

bool line_level(const cgchgsch_row& header) { return header.order_line[0] == 'L'; }

// The detail, rate code, rate detail and base calculation of one detail
// of a charge, the base calculation's lines given.
// at_67 and at_78: the rate code's per-unit flag or unit, and its unit code.
bool write_detail(const std::string& charge_key, const char* detail, const std::string& qualifier,
                  const std::string& at_67, const std::string& at_78, const std::string& rate_value,
                  const std::string& base_currency, const std::vector<std::string>& expressions) {
    // This one code ties the rows together: the detail points to its rate code and base
    // calculation by it. An eight-character charge key and the four-digit detail fill the 12
    // characters used as the key below.
    const std::string code = charge_key + detail;  // the rate code and base calculation code
    cgratdet_row rd{};
    std::snprintf(rd.rate_detail_key, sizeof rd.rate_detail_key, "%s", cg_rate_detail_key(code.c_str(), "0001").c_str());
    std::snprintf(rd.rate_value, sizeof rd.rate_value, "%s", rate_value.c_str());
    cgratcod_row rc{};
    std::snprintf(rc.rate_code, sizeof rc.rate_code, "%s", code.c_str());
    std::snprintf(rc.rate_qualifier, sizeof rc.rate_qualifier, "%s", qualifier.c_str());
    std::snprintf(rc.unit_or_currency, sizeof rc.unit_or_currency, "%s", at_67.c_str());
    std::snprintf(rc.unit_code, sizeof rc.unit_code, "%s", at_78.c_str());
    cgchgdet_row cd{};
    std::snprintf(cd.detail_code, sizeof cd.detail_code, "%s", cg_detail_code(charge_key.c_str(), detail).c_str());
    std::snprintf(cd.rate_code, sizeof cd.rate_code, "%s", code.c_str());
    std::snprintf(cd.base_calc_code, sizeof cd.base_calc_code, "%s", code.c_str());
    cgbascal_row bc{};
    std::snprintf(bc.base_calc_code, sizeof bc.base_calc_code, "%s", code.c_str());
    std::snprintf(bc.base_currency, sizeof bc.base_currency, "%s", base_currency.c_str());
    // Rate details are keyed on 16 characters because their own four-digit number follows the
    // code; the other three use the code's 12.
    if (!put(CG_RATE_DETAILS_FILE, rd, 16) || !put(CG_RATE_CODES_FILE, rc, 12) || !put(CG_DETAILS_FILE, cd, 12) ||
        !put(CG_BASE_CALCS_FILE, bc, 12))
        return false;
    // The lines of an earlier compilation go first: fewer lines leave none.
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%-20.20s", code.c_str());
    if (!erase_from(CG_BASE_LINES_FILE, prefix)) return false;
    for (size_t i = 0; i < expressions.size(); ++i) {
        cgbasseq_row line{};
        char n[16];
        std::snprintf(n, sizeof n, "%04d", static_cast<int>(i % 10000) + 1);
        const std::string key = cg_base_line_key(code.c_str(), n);
        // Copied by field width and not as text, so the padding inside the built key reaches the
        // row as well.
        std::memcpy(line.base_calc_code, key.data(), sizeof line.base_calc_code);
        std::snprintf(line.sequence, sizeof line.sequence, "%.4s", n);
        std::snprintf(line.expression, sizeof line.expression, "%s", expressions[i].c_str());
        if (!FileWrite(CG_BASE_LINES_FILE, WRITE_SLOT, &line, 0) || errcode != 0) return false;
    }
    return true;
}

}  // namespace

int compile_simple(const cg_simple_rate& rate, const char* charge_key, const cgchgsch_row& header) {
    const std::string key = charge_key ? charge_key : "";
    // Of the charge key only the first four characters are checked, after trailing blanks are
    // dropped; a blank between other characters is refused.
    if (!quotable(rate.unit) || !quotable(rtrim(key.substr(0, 4)))) return 1;
    const bool percentage = rate.qualifier == "PERCENTAGE";
    const std::string base_currency = percentage ? "TRANCURR" : rate.per_unit ? rate.unit : "";
    // Stays empty for a flat amount and for a per-unit rate at order level; one line with an empty
    // expression is written even then. An order percentage with services included and calculation
    // C gives LINEVALUE_SUM_9001-AFTERDISC_"O"_"".
    std::string expression;
    if (percentage && line_level(header)) expression = "SALESQTY*" + cg_line_price(header);
    else if (percentage) expression = "LINEVALUE_SUM" + cg_line_group(header) + cg_order_discounts(header);
    else if (line_level(header) && rate.per_unit) expression = "SALESQTY_SALESUNIT_" + rate.unit + "_STOCKCODE";
    dbi_transaction transaction;
    // Only the order-level percentage formula names a line group, so only that case needs the
    // group conditions in place.
    if (!line_level(header) && percentage && group_conditions_ensure() != 0) return -1;
    if (!write_detail(key, "0001", rate.qualifier, rate.per_unit ? "Y" : "N", rate.unit, rtrim(rate.value),
                      base_currency, {expression}))
        return -1;
    return transaction.commit() == 0 ? 0 : -1;
}

// Writes two details for one charge, 0001 for full units and 0002 for the part left over, each
// with its own rate. The header is used only for the discount calculation; whether the scheme
// works by order or by line makes no difference here.
int compile_part_full(const cg_part_full_rate& rate, const char* charge_key, const cgchgsch_row& header) {
    const std::string key = charge_key ? charge_key : "";
    // A blank unit is refused here, unlike in compile_simple, because the unit is part of the
    // token name in both details.
    if (!quotable(rate.unit) || rate.unit.empty()) return 1;
    const bool percentage = rate.qualifier == "PERCENTAGE";
    const std::string base_currency = percentage ? "TRANCURR" : rate.qualifier;
    const std::string units = "SALESQTY_SALESUNIT_" + rate.unit + "_STOCKCODE";
    std::string price;
    // The whole bracket is multiplied by a quantity, so the line's discount is first divided by
    // SALESQTY to make it a discount per unit. The leading * lets this text continue the formula
    // line before it.
    switch (header.calculation[0]) {
    case 'C': price = "*(LISTPRICE-(ALLDISC/SALESQTY))"; break;
    case 'D': price = "*(LISTPRICE-(AFTERDISC_\"L\"_\"" + text_of(header.after_discount) + "\"/SALESQTY))"; break;
    default: price = "*LISTPRICE"; break;
    }
    dbi_transaction transaction;
    for (const bool full : {true, false}) {
        std::vector<std::string> lines;
        if (percentage) {
            // The full or part count over the total count is a share, which SALESQTY turns back
            // into a sales quantity. With 2.5 units in all and 2 of them full, detail 0001 bears
            // on 2/2.5, or 80 percent, of the line; the price follows as a second formula line.
            lines = {units + (full ? "_FULL" : "_PART") + "/" + units + "*SALESQTY", price};
        } else {
            // Adding 0.499999 before rounding counts any noticeable part as one unit: 0.25 becomes
            // 0.749999 and rounds to 1, while 0 becomes 0.499999 and stays 0.
            lines = {full ? units + "_FULL" : "(" + units + "_PART+0.499999)ROUND 0"};
        }
        char amount[32];
        // Right-aligned in seven places, so 12.5 is stored with two leading blanks.
        std::snprintf(amount, sizeof amount, "%7.2f", full ? rate.full : rate.part);
        if (!write_detail(key, full ? "0001" : "0002", rate.qualifier, rate.unit, "", amount, base_currency, lines))
            return -1;
    }
    return transaction.commit() == 0 ? 0 : -1;
}

namespace {

constexpr int UNITS_FILE = 20;

// Tells a unit code from a currency code, which decides whether a threshold is measured in
// quantity or in value. A units file that cannot be opened gives false, the same as an unknown
// code.
bool is_unit(const std::string& code) {
    if (code.empty() || FileOpen(UNITS_FILE, 1) < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    char row[128] = {};
    errcode = 0;
    // Only the first six characters of the row are compared, so a longer code cannot be a unit.
    const bool found = FileRead(UNITS_FILE, 1, 'D', 1, key, 0, row, 0) && errcode == 0 &&
                       rtrim(std::string(row, strnlen(row, 6))) == code;
    errcode = 0;
    return found;
}

std::string limit_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%-10.2f", v);
    return rtrim(text);
}

// Erases the row of file under key when it is there.
bool erase_key(int file, const std::string& key) { return erase_from(file, key); }

}  // namespace

// Type T uses one detail, 0001, with a rate detail for each band, and a band's condition tests
// both limits. Type C gives each band a detail of its own, whose formula takes only the slice of
// the amount inside that band. Type and qualifier come from the first band and hold for all of
// them.
int compile_threshold(const char* charge_key, const std::vector<cg_threshold_band>& bands, const char* unit_or_currency,
                      const cgchgsch_row& header, const char* product_hierarchy) {
    const std::string key = charge_key ? charge_key : "";
    const std::string u = rtrim(unit_or_currency ? unit_or_currency : "");
    const std::string h = rtrim(product_hierarchy ? product_hierarchy : "");
    if (!quotable(u) || !quotable(h) || bands.empty()) return 1;
    const char t = bands.front().type;
    const std::string q = bands.front().qualifier;
    const bool unit = is_unit(u);
    const bool line = line_level(header);
    const std::string grp = cg_line_group(header), odisc = cg_order_discounts(header);
    const std::string lprice = cg_line_price(header), ldisc = cg_line_deductions(header);
    const std::string hier_qty = "CGHIERSUMQTY_ENTITYKEY_\"" + u + "\"_\"" + h + "\"";
    const std::string hier_val = "CGHIERSUMORDVAL_ENTITYKEY_\"" + u + "\"_\"" + h + "\"";
    const std::string line_units = "SALESQTY_SALESUNIT_" + u + "_STOCKCODE";
    auto band_no = [](size_t n) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", static_cast<int>(n % 9999) + 1);
        return std::string(text);
    };
    dbi_transaction transaction;
    // Without a unit, an order-level band is tested against the value of a line group, so the
    // group conditions must exist.
    if (!line && !unit && group_conditions_ensure() != 0) return -1;
    // What an earlier compilation wrote, whatever its type.
    for (size_t n = 0; n < 9999; ++n) {
        // The two types key their bands differently: cumulative puts the band number in the detail
        // code, banded in the rate detail number. Both are probed because the type may have
        // changed since the last run.
        const std::string b = band_no(n);
        const std::string cumulative = cg_rate_detail_key((key + b).c_str(), "0001");
        const std::string banded = cg_rate_detail_key((key + "0001").c_str(), b.c_str());
        cgcrit_row probe{};
        char k1[RECORD_KEY_MAX + 1] = {}, k2[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k2, sizeof k2, "%s", cg_criteria_key('R', banded.c_str(), 1).c_str());
        std::snprintf(k1, sizeof k1, "%s", cg_criteria_key('R', cumulative.c_str(), 1).c_str());
        errcode = 0;
        const bool c_there = FileRead(CG_CRITERIA_FILE, WRITE_SLOT, 'D', 1, k1, 0, &probe, 0) && errcode == 0;
        errcode = 0;
        const bool t_there = FileRead(CG_CRITERIA_FILE, WRITE_SLOT, 'D', 1, k2, 0, &probe, 0) && errcode == 0;
        errcode = 0;
        // Bands are numbered without gaps and each is written with a criteria row 1, so the first
        // number without one marks the end.
        if (!c_there && !t_there) break;
        char owner_c[20], owner_t[20];
        std::snprintf(owner_c, sizeof owner_c, "R%-16.16s", cumulative.c_str());
        std::snprintf(owner_t, sizeof owner_t, "R%-16.16s", banded.c_str());
        if (!erase_from(CG_CRITERIA_FILE, owner_c) || !erase_from(CG_CRITERIA_FILE, owner_t) ||
            !erase_key(CG_RATE_DETAILS_FILE, cumulative) || !erase_key(CG_RATE_DETAILS_FILE, banded))
            return -1;
        // For band 0001 both keys are the same, so this also removes the single detail of a banded
        // charge on the first pass.
        if (c_there) {
            char code12[16];
            std::snprintf(code12, sizeof code12, "%-12.12s", (key + b).c_str());
            if (!erase_key(CG_RATE_CODES_FILE, code12) || !erase_key(CG_DETAILS_FILE, code12) ||
                !erase_key(CG_BASE_CALCS_FILE, code12))
                return -1;
        }
    }
    char lines_prefix[24];
    std::snprintf(lines_prefix, sizeof lines_prefix, "%s", key.c_str());
    // The prefix is the charge key without a detail number, so the formula lines of all its
    // details go at once. write_code adds lines without looking for old ones and depends on this.
    if (!erase_from(CG_BASE_LINES_FILE, lines_prefix)) return -1;

    const bool percentage = q == "PERCENTAGE";
    const std::string base_currency = percentage ? "TRANCURR" : "";
    // The base of a banded ("T") charge: one detail for all bands.
    std::vector<std::string> t_lines;
    if (percentage && line) t_lines = {"SALESQTY*" + lprice};
    else if (percentage && unit) t_lines = {hier_val};
    else if (percentage) t_lines = {"LINEVALUE_SUM" + grp + odisc};
    else t_lines = {""};
    // Stores a detail, its rate code, its base calculation and the formula lines under one code;
    // the rates themselves are written in the band loop.
    auto write_code = [&](const std::string& code, const char* detail_type, const std::vector<std::string>& base) {
        cgchgdet_row cd{};
        std::snprintf(cd.detail_code, sizeof cd.detail_code, "%s", code.c_str());
        std::snprintf(cd.rate_code, sizeof cd.rate_code, "%s", code.c_str());
        std::snprintf(cd.base_calc_code, sizeof cd.base_calc_code, "%s", code.c_str());
        std::snprintf(cd.detail_type, sizeof cd.detail_type, "%s", detail_type);
        cgratcod_row rc{};
        std::snprintf(rc.rate_code, sizeof rc.rate_code, "%s", code.c_str());
        std::snprintf(rc.rate_qualifier, sizeof rc.rate_qualifier, "%s", q.c_str());
        std::snprintf(rc.unit_or_currency, sizeof rc.unit_or_currency, "%s", u.c_str());
        cgbascal_row bc{};
        std::snprintf(bc.base_calc_code, sizeof bc.base_calc_code, "%s", code.c_str());
        std::snprintf(bc.base_currency, sizeof bc.base_currency, "%s", base_currency.c_str());
        if (!put(CG_DETAILS_FILE, cd, 12) || !put(CG_RATE_CODES_FILE, rc, 12) || !put(CG_BASE_CALCS_FILE, bc, 12))
            return false;
        for (size_t i = 0; i < base.size(); ++i) {
            cgbasseq_row bl{};
            const std::string n = band_no(i);
            const std::string bkey = cg_base_line_key(code.c_str(), n.c_str());
            std::memcpy(bl.base_calc_code, bkey.data(), sizeof bl.base_calc_code);
            std::snprintf(bl.sequence, sizeof bl.sequence, "%.4s", n.c_str());
            std::snprintf(bl.expression, sizeof bl.expression, "%s", base[i].c_str());
            if (!FileWrite(CG_BASE_LINES_FILE, WRITE_SLOT, &bl, 0) || errcode != 0) return false;
        }
        return true;
    };
    if (t == 'T' && !write_code(key + "0001", "T", t_lines)) return -1;
    // The first band with a blank value ends the list; later bands are not looked at, which keeps
    // the numbers free of gaps.
    for (size_t n = 0; n < bands.size() && !rtrim(bands[n].value).empty(); ++n) {
        const cg_threshold_band& band = bands[n];
        const std::string from = limit_text(band.from), to = limit_text(band.to), w = limit_text(band.to - band.from);
        std::string rate_key;
        if (t == 'C') {
            std::vector<std::string> base;
            // Each formula takes the smaller of the amount above the lower limit and the width of
            // the band. With bands 0 to 100 and 100 to 250, a value of 180 gives 100 in the first
            // and 80 in the second. For units the slice is divided by the total quantity and
            // multiplied by the value: 50 of 150 units bear a third of it.
            if (!line && percentage && unit)
                base = {"((" + hier_qty + "-" + from + ")MIN " + w + ")", "/" + hier_qty, "*(" + hier_val + ")"};
            else if (!line && percentage) base = {"((LINEVALUE_SUM" + grp + odisc + "-" + from + ")MIN " + w + ")"};
            else if (line && unit)
                base = {"((" + line_units + "-" + from + ")MIN " + w + ")*SALESQTY", "/" + line_units + "*" + lprice};
            else if (line && percentage)
                base = {"((LISTPRICE_TRANCURR_" + u + "*SALESQTY" + ldisc + "-" + from + ")MIN " + w + ")"};
            else base = {""};
            if (!write_code(key + band_no(n), "C", base)) return -1;
            rate_key = cg_rate_detail_key((key + band_no(n)).c_str(), "0001");
        } else {
            rate_key = cg_rate_detail_key((key + "0001").c_str(), band_no(n).c_str());
        }
        cgratdet_row rd{};
        std::snprintf(rd.rate_detail_key, sizeof rd.rate_detail_key, "%s", rate_key.c_str());
        std::snprintf(rd.rate_value, sizeof rd.rate_value, "%s", rtrim(band.value).c_str());
        std::snprintf(rd.from_value, sizeof rd.from_value, "%-10.2f", band.from);
        std::snprintf(rd.to_value, sizeof rd.to_value, "%-10.2f", band.to);
        if (!put(CG_RATE_DETAILS_FILE, rd, 16)) return -1;
        std::vector<std::string> condition;
        // Cumulative bands test only the lower limit, because an amount beyond the upper one still
        // fills the band. Banded ones add the upper limit, and both limits are inclusive.
        const bool banded = t == 'T';
        if (!line && unit) {
            condition = {hier_qty + ">=" + from};
            if (banded) condition.push_back(" && " + hier_qty + "<=" + to);
        } else if (!line) {
            const std::string v = "LINEVALUE_TRANCURR_" + u + "_SUM" + grp + odisc;
            // The currency is part of the token, so the limit is compared in the threshold's own
            // currency. The second test starts with its && because it becomes the next criteria
            // row.
            condition = {v + ">=" + from};
            if (banded) condition.push_back(" && " + v + "<=" + to);
        } else if (unit) {
            condition = {line_units + ">=" + from + (banded ? " && " + line_units + "<=" + to : "")};
        } else {
            const std::string v = "LISTPRICE_TRANCURR_" + u + "*SALESQTY" + ldisc;
            condition = {v + ">=" + from};
            if (banded) condition.push_back(" && " + v + "<=" + to);
        }
        if (!write_criteria('R', rate_key, condition)) return -1;
    }
    return transaction.commit() == 0 ? 0 : -1;
}

// Writes one detail for each free-goods line, reusing the rate rows for product, unit and value
// break. The quantity given is either fixed or repeated for each full step of quantity or value
// sold.
int compile_free_of_charge(const char* charge_key, const std::vector<cg_foc_line>& lines, const char* currency,
                           double value_break, const char* step_unit, const char* step, const char* product_hierarchy,
                           const cgchgsch_row& header) {
    const std::string key = charge_key ? charge_key : "";
    const std::string cur = rtrim(currency ? currency : ""), su = rtrim(step_unit ? step_unit : "");
    const std::string st = rtrim(step ? step : ""), ph = rtrim(product_hierarchy ? product_hierarchy : "");
    if (!quotable(cur) || !quotable(su) || !quotable(ph) || !quotable(st)) return 1;
    // Checks the whole list, including lines after a blank quantity that would not be written.
    for (const cg_foc_line& l : lines)
        if (!quotable(rtrim(l.quantity)) || !quotable(rtrim(l.unit))) return 1;
    const bool line = line_level(header);
    auto detail_no = [](size_t n) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", static_cast<int>(n % 9999) + 1);
        return std::string(text);
    };
    dbi_transaction transaction;
    if (!line && !cur.empty() && group_conditions_ensure() != 0) return -1;
    // Here the detail row marks an earlier line, because criteria exist only when a currency was
    // given. Numbers have no gaps, so the first one missing ends the clean-up.
    for (size_t n = 0; n < 9999; ++n) {
        char code12[16];
        std::snprintf(code12, sizeof code12, "%-12.12s", (key + detail_no(n)).c_str());
        cgchgdet_row probe{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", code12);
        errcode = 0;
        const bool there = FileRead(CG_DETAILS_FILE, WRITE_SLOT, 'D', 1, k, 0, &probe, 0) && errcode == 0 &&
                           std::memcmp(probe.detail_code, code12, 12) == 0;
        errcode = 0;
        if (!there) break;
        const std::string rate_key = cg_rate_detail_key(code12, "0001");
        char owner[20];
        std::snprintf(owner, sizeof owner, "R%-16.16s", rate_key.c_str());
        char lines_prefix[24];
        std::snprintf(lines_prefix, sizeof lines_prefix, "%-20.20s", code12);
        if (!erase_key(CG_DETAILS_FILE, code12) || !erase_key(CG_RATE_CODES_FILE, code12) ||
            !erase_key(CG_RATE_DETAILS_FILE, rate_key) || !erase_from(CG_CRITERIA_FILE, owner) ||
            !erase_key(CG_BASE_CALCS_FILE, code12) || !erase_from(CG_BASE_LINES_FILE, lines_prefix))
            return -1;
    }
    for (size_t n = 0; n < lines.size() && !rtrim(lines[n].quantity).empty(); ++n) {
        const cg_foc_line& l = lines[n];
        const std::string code = key + detail_no(n);
        const std::string qty = rtrim(l.quantity);
        cgchgdet_row cd{};
        std::snprintf(cd.detail_code, sizeof cd.detail_code, "%s", code.c_str());
        std::snprintf(cd.rate_code, sizeof cd.rate_code, "%s", code.c_str());
        std::snprintf(cd.base_calc_code, sizeof cd.base_calc_code, "%s", code.c_str());
        std::snprintf(cd.detail_type, sizeof cd.detail_type, "%.1s", l.multiple.c_str());
        std::snprintf(cd.step, sizeof cd.step, "%s", st.c_str());
        std::snprintf(cd.step_unit, sizeof cd.step_unit, "%s", su.c_str());
        std::snprintf(cd.product_hierarchy, sizeof cd.product_hierarchy, "%s", ph.c_str());
        cgratcod_row rc{};
        std::snprintf(rc.rate_code, sizeof rc.rate_code, "%s", code.c_str());
        // Two blanks come first, so the product code starts at the third character of the
        // qualifier.
        std::snprintf(rc.rate_qualifier, sizeof rc.rate_qualifier, "%-2.2s%-20.20s", "", l.product.c_str());
        cgratdet_row rd{};
        const std::string rate_key = cg_rate_detail_key(code.c_str(), "0001");
        std::snprintf(rd.rate_detail_key, sizeof rd.rate_detail_key, "%s", rate_key.c_str());
        // The rate fields carry other things for free goods: the unit in place of the rate, the
        // currency in place of the lower limit and the value break in place of the upper one.
        std::snprintf(rd.rate_value, sizeof rd.rate_value, "%s", rtrim(l.unit).c_str());
        std::snprintf(rd.from_value, sizeof rd.from_value, "%s", cur.c_str());
        std::snprintf(rd.to_value, sizeof rd.to_value, "%-9.2f", value_break);
        cgbascal_row bc{};
        std::snprintf(bc.base_calc_code, sizeof bc.base_calc_code, "%s", code.c_str());
        if (!put(CG_DETAILS_FILE, cd, 12) || !put(CG_RATE_CODES_FILE, rc, 12) || !put(CG_RATE_DETAILS_FILE, rd, 16) ||
            !put(CG_BASE_CALCS_FILE, bc, 12))
            return -1;
        // Without a currency no condition is stored, so the value break then restricts nothing.
        if (!cur.empty()) {
            const std::string vb = number_text(value_break);
            const std::string text = line ? "LISTPRICE_TRANCURR_" + cur + "*SALESQTY" + cg_line_deductions(header) + ">=" + vb
                                          : "LINEVALUE_TRANCURR_" + cur + "_SUM" + cg_line_group(header) +
                                                cg_order_discounts(header) + ">=" + vb;
            if (!write_criteria('R', rate_key, {text})) return -1;
        }
        std::string expression;
        // A blank multiple counts as N, and any letter but Q or V gives the plain quantity as the
        // formula.
        const char m = l.multiple.empty() ? 'N' : l.multiple[0];
        // Subtracting 0.499999 before rounding keeps full steps only. With step 10 and quantity 2,
        // a sale of 25 gives 2.5, then 2.000001, which rounds to 2 and yields 4 free; a sale of 20
        // also yields 4.
        if (m == 'Q' && line) expression = "(((SALESQTY_SALESUNIT_" + su + "_STOCKCODE/" + st + ")-0.499999)ROUND 0)*" + qty;
        else if (m == 'Q') expression = "(((CGHIERSUMQTY_ENTITYKEY_\"" + su + "\"_\"" + ph + "\"/" + st + ")-0.499999)ROUND 0)*" + qty;
        else if (m == 'V' && line) expression = "(((SALESQTY*LISTPRICE_TRANCURR_" + su + "/" + st + ")-0.499999)ROUND 0)*" + qty;
        else if (m == 'V') expression = "(((LINEVALUE_TRANCURR_" + su + "_SUM_9001/" + st + ")-0.499999)ROUND 0)*" + qty;
        else expression = qty;
        cgbasseq_row bl{};
        const std::string bkey = cg_base_line_key(code.c_str(), "0001");
        std::memcpy(bl.base_calc_code, bkey.data(), sizeof bl.base_calc_code);
        std::snprintf(bl.sequence, sizeof bl.sequence, "0001");
        std::snprintf(bl.expression, sizeof bl.expression, "%s", expression.c_str());
        std::snprintf(bl.foc_quantity, sizeof bl.foc_quantity, "%s", qty.c_str());
        if (!FileWrite(CG_BASE_LINES_FILE, WRITE_SLOT, &bl, 0) || errcode != 0) return -1;
    }
    return transaction.commit() == 0 ? 0 : -1;
}
