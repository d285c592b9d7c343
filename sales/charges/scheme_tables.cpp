// Keys, numbering and the rule and criteria writes of the charge-scheme
// tables.
#include "sales/charges/scheme_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/charge_schemes.h"

namespace {

// A walk keeps its place on the read slot, while the rows to be rewritten or erased are read on
// the write slot.
constexpr int READ_SLOT = 1;
constexpr int WRITE_SLOT = 2;

// A null part prints as empty text, so the padded formats turn it into blanks. The longest key
// built here is the option key of 20 + 20 characters, well within the 64 bytes.
std::string formatted(const char* format, const char* a, const char* b) {
    char text[64] = {};
    std::snprintf(text, sizeof text, format, a ? a : "", b ? b : "");
    return text;
}

}  // namespace

// The precision fills with zeros but does not cut, so the substr holds the key's width: 12345
// would give "1234". Numbers have to stay at 9999 or below to remain distinct.
std::string cg_number_text(int n) {
    char text[16] = {};
    std::snprintf(text, sizeof text, "%4.4d", n);
    return std::string(text).substr(0, 4);
}

std::string cg_charge_code_key(const char* scheme, const char* charge_code) {
    return formatted("%-4.4s%-4.4s", scheme, charge_code);
}

std::string cg_rule_key(const char* scheme, int rule) {
    return formatted("%-4.4s%s", scheme, cg_number_text(rule).c_str());
}

std::string cg_detail_code(const char* charge_code_key, const char* detail) {
    return formatted("%-8.8s%-4.4s", charge_code_key, detail);
}

std::string cg_rate_detail_key(const char* rate_code, const char* line) {
    return formatted("%-12.12s%-4.4s", rate_code, line);
}

std::string cg_group_key(const char* group, const char* member) { return formatted("%-20.20s%-4.4s", group, member); }

std::string cg_option_key(const char* option, const char* group) {
    return formatted("%-20.20s%-20.20s", option, group);
}

std::string cg_base_line_key(const char* base_calc_code, const char* sequence) {
    return formatted("%-20.20s%-4.4s", base_calc_code, sequence);
}

// The charge code is padded to 12 so that the owner fills the 16 characters that cg_criteria_key
// gives it.
std::string cg_rule_criteria_owner(const char* scheme, const char* charge_code) {
    return formatted("%-4.4s%-12.12s", scheme, charge_code);
}

// The type stands at 0, the owner at 1 to 16 and the line number from 17, the places
// cg_replace_criteria cuts the key at. A zero type becomes a blank, since a zero byte in front
// would end the text and return an empty key.
std::string cg_criteria_key(char type, const char* owner, int line) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%c%-16.16s%s", type ? type : ' ', owner ? owner : "", cg_number_text(line).c_str());
    return text;
}

std::string cg_start_date_text(long day) { return datconv(day); }

bool cg_scheme_exists(const char* code) {
    if (!code || !*code) return false;
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", code);
    cgchgsch_row row{};
    return FileRead(CG_SCHEMES_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0) && errcode == 0;
}

// The highest code is sought over the scheme's rule rows, as their order is by rule number and not
// by charge code. Codes 0001 and 0005 give "0006"; the gap between them is not filled. A charge
// code that does not start with a number counts as 0.
std::string cg_next_charge_code(const char* scheme) {
    errcode_kept kept;
    const std::string prefix = formatted("%-4.4s%s", scheme, "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    cgsrule_row row{};
    int highest = 0;
    bool got = FileRead(CG_RULES_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0) && errcode == 0;
    // The key holds just the scheme, so the exact read normally misses and the walk begins at the
    // next row, which may belong to another scheme; the loop's test of four characters settles
    // that.
    if (!got) got = FileRead(CG_RULES_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0) && errcode == 0;
    for (; got && std::strncmp(row.rule_key, prefix.c_str(), 4) == 0;
         got = FileRead(CG_RULES_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0) && errcode == 0)
        highest = std::max(highest, std::atoi(row.charge_code));
    return cg_number_text(highest + 1);
}

int cg_replace_criteria(char type, const char* owner, const std::string& text) {
    dbi_transaction transaction;
    // Relies on the owner's lines being numbered without gaps: a line behind a gap would stay and
    // mix with the new text.
    for (int line = 1;; ++line) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", cg_criteria_key(type, owner, line).c_str());
        cgcrit_row row{};
        if (!FileRead(CG_CRITERIA_FILE, WRITE_SLOT, 'D', 1, key, 1, &row, 0) || errcode != 0) break;
        if (!FileErase(CG_CRITERIA_FILE, WRITE_SLOT) || errcode != 0) return -1;
    }
    // The read that ended the loop may have left errcode set, and the first write below would then
    // be taken for a failure.
    errcode = 0;
    int written = 0;
    // The text is cut at fixed steps, even inside an operator, so a reader has to join the lines
    // with nothing between them. 192 characters give lines of 94, 94 and 4; an empty text writes
    // no line and the result is 0.
    for (size_t at = 0; at < text.size(); at += CG_CRITERIA_LINE_MAX) {
        cgcrit_row row{};
        const std::string key = cg_criteria_key(type, owner, written + 1);
        // The columns are taken from the key itself, so the next replacement finds the lines under
        // the same key.
        row.crit_type = key[0];
        std::memcpy(row.crit_owner, key.data() + 1, 16);
        std::snprintf(row.crit_line, sizeof row.crit_line, "%s", key.c_str() + 17);
        std::snprintf(row.criteria_text, sizeof row.criteria_text, "%s",
                      text.substr(at, CG_CRITERIA_LINE_MAX).c_str());
        if (!FileWrite(CG_CRITERIA_FILE, WRITE_SLOT, &row, 0) || errcode != 0) return -1;
        ++written;
    }
    if (transaction.commit() != 0) return -1;
    return written;
}

// The criteria belong to scheme and charge code, not to the rule number, so two rules with one
// charge code would share them and the later save replaces them.
int cg_save_rule(const char* scheme, int rule, const char* charge_code, const char* description, char category,
                 const std::string& criteria) {
    dbi_transaction transaction;
    cgsrule_row row{};
    std::snprintf(row.rule_key, sizeof row.rule_key, "%s", cg_rule_key(scheme, rule).c_str());
    std::snprintf(row.charge_code, sizeof row.charge_code, "%-4.4s", charge_code ? charge_code : "");
    std::snprintf(row.description, sizeof row.description, "%s", description ? description : "");
    std::snprintf(row.charge_code_key, sizeof row.charge_code_key, "%s",
                  cg_charge_code_key(scheme, charge_code).c_str());
    row.category[0] = category;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", row.rule_key);
    cgsrule_row old{};
    // An existing row is rewritten from a newly built one; nothing of the old row is carried over.
    const bool there = FileRead(CG_RULES_FILE, WRITE_SLOT, 'D', 1, key, 1, &old, 0) && errcode == 0;
    // A new rule makes the read miss, which must not count as a failed save.
    errcode = 0;
    const bool saved = there ? FileRewrite(CG_RULES_FILE, WRITE_SLOT, &row) : FileWrite(CG_RULES_FILE, WRITE_SLOT, &row, 0);
    if (!saved || errcode != 0) return -1;
    // Zero lines is a valid result for empty criteria, so just a negative one fails.
    if (cg_replace_criteria('C', cg_rule_criteria_owner(scheme, charge_code).c_str(), criteria) < 0) return -1;
    return transaction.commit() == 0 ? 0 : -1;
}
