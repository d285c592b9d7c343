// Setting up a conversion: the rate record of a target and a source
// currency, from the rate tables or from rates the caller holds, through a
// cross currency where the pair converts through one; the failure report
// and the record left after a failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

using namespace currency_detail;

namespace {

// The one record that set-ups publish to. It lives as long as the program, and its content is
// replaced by the next set-up, whether that succeeds or fails.
rate_record& last_rate() {
    static rate_record r{};
    return r;
}

// Table keys are built by joining codes, so each must fill three places; a null pointer counts as
// a blank code.
std::string code3(const char* c) { return padded(c ? c : "", 3); }
std::string trimmed(const char* c) { return std::string(trim(c ? c : "")); }

// The tables of another company borrowed in slot 1 for one set-up.
std::vector<int> company_files(const char* company) {
    // Asks for the family of the named company, which decides which files have to be borrowed.
    // Opening and closing both use this list and so handle the same files.
    if (using_currency_pair_tables_for(company))
        return {FILE_CECUCOD, FILE_CECUTYP, FILE_CECUOP, FILE_CECUPAI, FILE_CERATE};
    return {FILE_CENCUR, FILE_CENCURE, FILE_CERATE};
}

bool company_tables_open(const char* company) {
    // A company that does not exist fails the set-up instead of ending
    // the program.
    char dir[512];
    if (!co_path(company, "CEFILESDD", dir, sizeof dir)) return false;
    // Stops at the first file that does not open and leaves the earlier ones open. The caller's
    // failure path closes the whole list through curr_conversion_failure.
    for (int file : company_files(company))
        if (FileOpenCompany(company, file, 1, 1) < 0) return false;
    return true;
}

void company_tables_close(const char* company) {
    // Closing must not replace the error code that the caller may still want to look at.
    const int saved = errcode;
    for (int file : company_files(company)) FileClosex(file, 1);
    errcode = saved;
}

// The key with type is used for looked-up rates, whose message also gets the type and year as
// arguments. The table below is indexed by the failure code, so its order must agree with the
// codes in failure_arguments.
struct failure_text {
    const char* key_with_type;
    const char* key_without_type;
};
// Message keys of the failure codes 1 to 15.
constexpr failure_text failure_keys[] = {
    {"", ""},
    {"no_curr_target", "no_curr_target"},
    {"no_curr_source", "no_curr_source"},
    {"no_curr_source_targ", "no_curr_source_targ2"},
    {"no_rate_source_targ", "no_rate_source_targ"},
    {"no_curr_source_cross", "no_curr_source_cros2"},
    {"no_rate_source_cross", "no_rate_source_cross"},
    {"no_curr_cross_target", "no_curr_cross_targ2"},
    {"no_rate_cross_target", "no_rate_cross_target"},
    {"no_curr_type", "no_curr_type"},
    {"no_pair_source_target", "no_pair_source_target"},
    {"no_op_source_target", "no_op_source_target"},
    {"no_pair_source_cross", "no_pair_source_cross"},
    {"no_op_source_cross", "no_op_source_cross"},
    {"no_pair_cross_target", "no_pair_cross_target"},
    {"no_op_cross_target", "no_op_cross_target"},
};

// The two codes each failure names: which of target, source, cross and
// type stand first and second in its message.
void failure_arguments(int code, const std::string& target, const std::string& source, const std::string& cross,
                       const std::string& type, std::string& first, std::string& second) {
    switch (code) {
        case 1: first = target; second = ""; break;
        case 2: first = source; second = ""; break;
        // For a conversion of GBP into EUR, code 4 names GBP first and EUR second: "No exchange
        // rate from GBP to EUR".
        case 3: case 4: case 10: case 11: first = source; second = target; break;
        case 5: case 6: case 12: case 13: first = source; second = cross; break;
        case 7: case 8: case 14: case 15: first = cross; second = target; break;
        case 9: first = type; second = ""; break;
        default: first = second = ""; break;
    }
}

std::string operator_text(const char* op) { return text_of(op, 2); }

// The pair facts of first/second held in a definition's extension.
void facts_from_ext(const char* first, const char* second, const currency_ext& ext, pair_facts* facts) {
    std::memset(facts, 0, sizeof *facts);
    // The currencies are stored in the order asked for, even when the definition was found under
    // the opposite order.
    field_set(facts->first_currency, code3(first));
    field_set(facts->second_currency, code3(second));
    facts->significant_digits = ext.significant_digits;
    std::memcpy(facts->cross_currency, ext.cross_currency, sizeof facts->cross_currency);
    facts->cross_date = ext.cross_date;
    std::memcpy(facts->fixed_indicator, ext.fixed_indicator, sizeof facts->fixed_indicator);
    facts->fixed_date = ext.fixed_date;
    std::memcpy(facts->sub_denomination, ext.sub_denomination, sizeof facts->sub_denomination);
}

}  // namespace

// Returns a reference to the shared record, not a snapshot. Copy it to keep it beyond the next
// set-up, or to pass it to curr_apply_rate, which needs a record it may change.
const rate_record& curr_last_rate() { return last_rate(); }

void curr_set_last_rate(const rate_record& record) { last_rate() = record; }

// Writes an operator field of two bytes. With swap, "*" and "/" change places, and any other text,
// blank included, is passed on as it is. A null operator becomes a blank one.
void curr_operator_copy(char* out, const char* op, int swap) {
    const std::string o = op ? std::string(field_text(op, 2)) : std::string();
    if (!swap) {
        field_set(out, 2, o);
        return;
    }
    field_set(out, 2, o == "*" ? "/" : o == "/" ? "*" : o);
}

// Reads through slot 1, where curr_convert has put the other company's tables if one was named;
// the company argument itself is not used. When the currency is not found, decimals keeps its old
// value.
bool curr_decimals_read(const char* code, const char*, int* decimals) {
    const int saved = errcode;
    bool found;
    if (pair_family()) {
        cecucod_row row{};
        found = pair_table_read(FILE_CECUCOD, 1, code3(code), &row);
        if (found) *decimals = row.decimals;
    } else {
        currency_rec row{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", code3(code).c_str());
        found = FileRead(FILE_CENCUR, 1, 'D', 2, key, 0, &row, 0) != 0;
        if (found) *decimals = row.decimals;
    }
    errcode = saved;
    return found;
}

// Finds the operator row that governs a pair that may be stored as first/second, as second/first
// or as both. With only one row, that row is used. With both, first/second wins if it has rates
// for this type and year, otherwise second/first does.
bool curr_operator_direction(const char* first, const char* second, const char* type, int year, cecuop_rec* row) {
    const std::string A = code3(first), B = code3(second);
    cecuop_rec forward{}, backward{};
    const bool has_forward = pair_table_read(FILE_CECUOP, 1, A + B, &forward);
    const bool has_backward = pair_table_read(FILE_CECUOP, 1, B + A, &backward);
    if (!has_forward) {
        if (!has_backward) return false;
        *row = backward;
        return true;
    }
    // Rates stored under first/second decide for that direction.
    const std::string def = definition_key(A, year, B, type);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", def.c_str());
    cerate_row rate{};
    bool rates = FileRead(FILE_CERATE, 1, 'D', 1, key, 0, &rate, 0) != 0;
    // Dated and per-period rates have more key after the definition, so the exact read can miss
    // them. The second read may land on a row of another definition, hence the comparison of the
    // first ten characters.
    if (!rates) rates = FileRead(FILE_CERATE, 1, 'N', 1, key, 0, &rate, 0) && std::string(rate.definition, 10) == def;
    *row = rates || !has_backward ? forward : backward;
    return true;
}

// Builds a definition in the classic layout out of the type, pair and operator tables, so that
// curr_rate_value_read can serve both families. On entry code holds the classic failure code of
// the leg, on a false return the code to report.
bool curr_rate_definition_from_pair_tables(const char* first, const char* second, const char* type, int year,
                                           long day, int* code, currency_rec* definition, pair_facts* facts,
                                           int* reversed) {
    const int leg = *code;
    cecutyp_row type_row{};
    if (!pair_table_read(FILE_CECUTYP, 1, padded(type ? type : "", 2), &type_row)) {
        *code = CURR_NO_TYPE;
        return false;
    }
    pair_facts pair{};
    // The pair codes lie 7 above the classic ones: leg 3 gives 10, leg 5 gives 12 and leg 7 gives
    // 14. A missing operator lies 8 above: 11, 13 and 15.
    if (!pair_table_read(FILE_CECUPAI, 1, code3(first) + code3(second), &pair)) {
        *code = leg + 7;
        return false;
    }
    cecuop_rec op{};
    // Only the first lookup, the one for target and source, may go through a cross currency. The
    // two legs of a cross conversion come with other codes and are taken directly, so a cross is
    // not resolved through a further cross.
    const bool through_cross =
        leg == CURR_NO_DEFINITION && !blank(text_of(pair.cross_currency, 4)) && pair.cross_date <= day;
    if (!through_cross) {
        // A pair that converts through a cross needs no operator of its own, so a missing one is
        // no failure there. Otherwise the first currency of the row found tells whether the
        // definition is stored the other way round.
        if (!curr_operator_direction(first, second, type, year, &op)) {
            *code = leg + 8;
            return false;
        }
        *reversed = !same(text_of(op.first_currency, 4), code3(first));
    }
    std::memset(definition, 0, sizeof *definition);
    // The key uses the order of the operator row, not the order asked for, because the rates are
    // stored under that order.
    const std::string key =
        definition_key(text_of(op.first_currency, 4), year, text_of(op.second_currency, 4), type ? type : "");
    // The first ten bytes of a definition are its key: three for the first currency, two for the
    // year, three for the second currency and two for the type. curr_rate_value_read takes them
    // back out as the start of the rate key.
    std::memcpy(definition, key.data(), 10);
    std::memcpy(definition->type_description, type_row.description, sizeof definition->type_description);
    std::memcpy(definition->frequency, type_row.frequency, sizeof definition->frequency);
    std::memcpy(definition->operator_, op.currconv, sizeof definition->operator_);
    *facts = pair;
    return true;
}

// Finds the definition of first/second or, failing that, of second/first, and reports the second
// case in reversed. The caller must then swap the operator. With the classic tables code is left
// alone, so the value the caller put in is the one it reports.
bool curr_rate_definition_read(const char* first, const char* second, const char* type, int year, long day,
                               const char*, int* code, currency_rec* definition, pair_facts* facts,
                               int* reversed) {
    *reversed = 0;
    if (pair_family())
        return curr_rate_definition_from_pair_tables(first, second, type, year, day, code, definition, facts,
                                                     reversed);
    // A miss under the first order is a normal outcome, so the error code of these reads is not
    // left for the caller to see.
    const int saved = errcode;
    currency_ext ext{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", definition_key(code3(first), year, code3(second), type ? type : "").c_str());
    bool found = cencur_read_ext(1, 'D', 1, key, definition, &ext);
    if (!found) {
        *reversed = 1;
        std::snprintf(key, sizeof key, "%s",
                      definition_key(code3(second), year, code3(first), type ? type : "").c_str());
        found = cencur_read_ext(1, 'D', 1, key, definition, &ext);
    }
    errcode = saved;
    if (!found) return false;
    // Facts are filled only after a definition was found; on a false return the caller must not
    // use them.
    facts_from_ext(first, second, ext, facts);
    return true;
}

// Reads the rate of a definition, first under its exact key and then, for dated and per-period
// types, from the nearest earlier entry the search gives. The operator comes back as stored;
// swapping it for a reversed definition is left to the caller.
bool curr_rate_value_read(const currency_rec* definition, const char* period, const char* date, const char*,
                          double* rate, char* op) {
    const int saved = errcode;
    const std::string frequency = text_of(definition->frequency, 2);
    char date_part[16] = "";
    // Only frequency "S" puts a date in the key and only "P" a period; what does not apply stays
    // blank. A type with neither thus has a single rate per definition and year.
    if (frequency == "S") std::snprintf(date_part, sizeof date_part, "%8ld", datchk(date ? date : ""));
    const std::string period_part = frequency == "P" ? padded(period ? period : "", 2) : std::string("  ");
    const std::string def(reinterpret_cast<const char*>(definition), 10);
    // Ten characters of definition, eight of date and two of period. The widths are fixed, so a
    // part that is blank must still take its places.
    const std::string key = def + padded(date_part, 8) + period_part;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    cerate_row row{};
    bool found = false;
    if (FileRead(FILE_CERATE, 1, 'D', 1, k, 0, &row, 0)) {
        *rate = row.rate;
        curr_operator_copy(op, definition->operator_, 0);
        // Types of other frequencies do not fall back to an earlier rate. A yearly type without a
        // rate for year 25 fails, even though year 24 has one.
        found = true;
    } else if (frequency == "S" || frequency == "P") {
        // The search publishes what it finds in the shared rate block,
        // which belongs to whoever read a rate last: it is given back.
        const double published = curr_rate_now.rate;
        char found_year[3] = "";
        // With EUR/GBP rates of 1.17 on 10/03/24 and 1.20 on 25/03/24, a conversion on 15/03/24
        // gets 1.17. The search may go back into an earlier year, which it returns in found_year.
        const bool found_earlier = currency_rate_find(key.c_str(), frequency[0], FileOpen(FILE_CERATE, 1), found_year) != -1;
        const double earlier = curr_rate_now.rate;
        // The found rate has to be copied out before this line puts the previous one back.
        curr_rate_now.rate = published;
        const std::string year(found_year);
        if (found_earlier) {
            // With the pair tables the operator does not come from a definition of one year, so
            // the one already in hand also holds for an earlier year's rate.
            if (pair_family()) {
                *rate = earlier;
                curr_operator_copy(op, definition->operator_, 0);
                found = true;
            } else {
                // The rate belongs to the definition of the year it was
                // found in, which gives its operator.
                std::string older = def;
                // The year takes the two places after the first currency's three in the definition
                // key; currencies and type stay the same.
                older.replace(3, 2, year);
                char dk[RECORD_KEY_MAX + 1] = {};
                std::snprintf(dk, sizeof dk, "%s", older.c_str());
                currency_rec row_def{};
                // If that year's definition is gone, its rate is not used: without the operator it
                // is unknown whether to multiply or divide.
                if (FileRead(FILE_CENCUR, 1, 'D', 1, dk, 0, &row_def, 0)) {
                    *rate = earlier;
                    curr_operator_copy(op, row_def.operator_, 0);
                    found = true;
                }
            }
        }
    }
    errcode = saved;
    return found;
}

// Reads only what is known about a pair, not a rate, for conversions whose rates the caller holds.
// The facts are cleared first, so after a miss they are zero rather than left over from an earlier
// pair.
bool curr_pair_read(const char* first, const char* second, const char* company, pair_facts* facts) {
    const int saved = errcode;
    std::memset(facts, 0, sizeof *facts);
    bool found = false;
    if (pair_family()) {
        found = pair_table_read(FILE_CECUPAI, 1, code3(first) + code3(second), facts);
    } else {
        // Another company's definitions are found through its own tables,
        // which the set-up borrows in slot 1.
        char key[RECORD_KEY_MAX + 1] = {};
        const int slot = blank(company) ? 2 : 1;
        if (pair_definition_key_in(slot, first, second, key)) {
            currency_rec row{};
            currency_ext ext{};
            if (cencur_read_ext(1, 'D', 1, key, &row, &ext)) {
                facts_from_ext(first, second, ext, facts);
                found = true;
            }
        }
    }
    errcode = saved;
    return found;
}

// Rebuilds the shared record from nothing, which also removes an earlier message. A null op marks
// a looked-up conversion and gives rate 1 with "*"; otherwise the caller's own rates are kept, so
// a failed set-up with rate 2 still shows 2.
void curr_rate_reset(const char* target, const char* source, double rate, const char* op, double cross_rate,
                     const char* cross_op) {
    rate_record& r = last_rate();
    std::memset(&r, 0, sizeof r);
    field_set(r.target, code3(target));
    field_set(r.source, code3(source));
    if (op) {
        r.rate = rate;
        curr_operator_copy(r.op, op, 0);
        r.cross_rate = cross_rate;
        curr_operator_copy(r.cross_op, cross_op, 0);
    } else {
        r.rate = 1;
        field_set(r.op, "*");
    }
    // The currencies' own decimals may be just what could not be read, so both sides take the
    // local number of decimals.
    r.target_decimals = r.source_decimals = syskey_int("LOCALDEC", "00");
    field_set(r.fixed, "N");
    field_set(r.sub_denomination, "N");
    if (r.cross_rate != 0) {
        field_set(r.cross_fixed, "N");
        field_set(r.cross_sub_denomination, "N");
    }
}

// The common end of a set-up, called for success as well: code 0 skips the report but still
// corrects a zero rate and closes borrowed tables. For a failure curr_rate_reset must run first,
// because it clears the record that receives the message here.
int curr_conversion_failure(int code, int popup, int log, const char* target, const char* source, const char* cross,
                            const char* type, const char* year, const char* company) {
    rate_record& r = last_rate();
    // This is also reached with a zero rate given by the caller, which counts as 1. An operator
    // that is already "*" or "/" is kept, as both leave the amount unchanged at rate 1.
    if (r.rate == 0) {
        r.rate = 1;
        const std::string op = operator_text(r.op);
        if (op != "*" && op != "/") field_set(r.op, "*");
    }
    if (code >= 1 && code <= 15) {
        std::string first, second;
        failure_arguments(code, trimmed(target), trimmed(source), trimmed(cross), trimmed(type), first, second);
        std::vector<std::string> args{first, second};
        const char* key = failure_keys[code].key_without_type;
        // A null type means the rates were given, so type and year would say nothing about the
        // failure.
        if (type) {
            key = failure_keys[code].key_with_type;
            args.push_back(trimmed(type));
            args.push_back(trimmed(year));
        }
        const std::string text = fmsg_list(key, args);
        // The record keeps at most 78 characters, while the pop-up and the run log get the message
        // uncut. A message that is not blank is what makes curr_apply_rate return 0 for this
        // record.
        field_set(r.message, text.substr(0, 78));
        if (popup) fpopmsg_list(key, args);
        // A failure is never silent: without a pop-up it goes to the run log.
        if (log || !popup) printlog(fmsg("currency_conv_error", text));
    }
    // Has to come after the last table read of the set-up. Each return of curr_convert passes
    // through here, so borrowed tables do not stay open in slot 1.
    if (!blank(company)) company_tables_close(company);
    return code;
}

// Sets up the shared record for converting source into target and returns 0 or a failure code. A
// null op means that rates are looked up; with an op the given rates are used and only the pair's
// facts are read. The record is built in a local copy and published at the end, so a failure does
// not leave a half-filled one behind.
int curr_convert(const char* target, const char* source, const char* type, const char* year, const char* period,
                 double rate, const char* op, double cross_rate, const char* cross_op, const char* date,
                 const char* company, int popup, int log) {
    rate_record r{};
    // The date as a number, which can be compared directly with the dates from which a cross
    // currency or a fixed rate applies.
    const long day = datchk(date ? date : "");
    const std::string tgt = code3(target), src = code3(source);
    std::string cross;
    const bool looked_up = op == nullptr;
    // Failures of the looked-up path name the type and year in their text.
    const char* type_arg = looked_up ? (type ? type : "") : nullptr;
    // Resets the record first and then reports, in the order curr_conversion_failure needs. The
    // cross code is captured by reference, so the message names the cross currency if it was known
    // by the time of the failure. Codes 1 and 2 concern one currency only and get a blank type and
    // year.
    auto fail = [&](int code) {
        curr_rate_reset(tgt.c_str(), src.c_str(), rate, op, cross_rate, cross_op);
        return curr_conversion_failure(code, popup, log, tgt.c_str(), src.c_str(), cross.c_str(),
                                       code <= 2 ? (type_arg ? "" : nullptr) : type_arg, code <= 2 ? "" : year,
                                       company);
    };
    if (!blank(company) && !company_tables_open(company)) return fail(CURR_NO_TARGET);
    field_set(r.target, tgt);
    field_set(r.source, src);
    int decimals = 0;
    // The target is checked before the test for equal currencies, so converting an unknown
    // currency into itself fails too.
    if (!curr_decimals_read(tgt.c_str(), company, &decimals)) return fail(CURR_NO_TARGET);
    r.target_decimals = decimals;
    // Nothing is looked up for equal currencies, and rates given by the caller are ignored: the
    // record gets rate 1 with "*".
    if (same(tgt, src)) {
        r.source_decimals = decimals;
        r.rate = 1;
        field_set(r.op, "*");
        currency_ext same_pair{};
        curr_pair_same(&same_pair);
        r.digits = same_pair.significant_digits;
        std::memcpy(r.fixed, same_pair.fixed_indicator, sizeof r.fixed);
        std::memcpy(r.sub_denomination, same_pair.sub_denomination, sizeof r.sub_denomination);
    } else {
        if (!curr_decimals_read(src.c_str(), company, &decimals)) return fail(CURR_NO_SOURCE);
        r.source_decimals = decimals;
        // The facts of the first leg (or the only one) and of the cross leg.
        auto leg_facts = [&](const pair_facts& p, bool cross_leg) {
            // A pair counts as fixed only from its fixed date on; for an earlier conversion date
            // the leg is marked "N".
            char fixed[2];
            if (p.fixed_date <= day) std::memcpy(fixed, p.fixed_indicator, sizeof fixed);
            else field_set(fixed, "N");
            if (cross_leg) {
                r.cross_digits = p.significant_digits;
                std::memcpy(r.cross_fixed, fixed, sizeof fixed);
                std::memcpy(r.cross_sub_denomination, p.sub_denomination, sizeof r.cross_sub_denomination);
            } else {
                r.digits = p.significant_digits;
                std::memcpy(r.fixed, fixed, sizeof fixed);
                std::memcpy(r.sub_denomination, p.sub_denomination, sizeof r.sub_denomination);
            }
        };
        // An empty result means a direct conversion. A cross currency counts from its date on: CHF
        // from GBP is direct on 20/12/23 and goes through EUR on 10/03/24.
        auto cross_of = [&](const pair_facts& p) {
            const std::string c = text_of(p.cross_currency, 4);
            return !blank(c) && p.cross_date <= day ? padded(c, 3) : std::string();
        };
        if (!looked_up) {
            r.rate = rate;
            curr_operator_copy(r.op, op, 0);
            r.cross_rate = cross_rate;
            curr_operator_copy(r.cross_op, cross_op, 0);
            pair_facts p{};
            // Even with the rates at hand the pair has to exist, since digits, fixed indicator and
            // cross currency come from it.
            if (!curr_pair_read(tgt.c_str(), src.c_str(), company, &p))
                return fail(pair_family() ? CURR_NO_PAIR : CURR_NO_DEFINITION);
            cross = cross_of(p);
            if (cross.empty()) {
                leg_facts(p, false);
            } else {
                field_set(r.cross_currency, cross);
                // The pair of target and source only named the cross currency. The facts kept in
                // the record are those of the two legs, cross with source and cross with target.
                pair_facts q{};
                if (!curr_pair_read(cross.c_str(), src.c_str(), company, &q))
                    return fail(pair_family() ? CURR_NO_PAIR_SOURCE_CROSS : CURR_NO_SOURCE_CROSS);
                leg_facts(q, false);
                if (!curr_pair_read(cross.c_str(), tgt.c_str(), company, &q))
                    return fail(pair_family() ? CURR_NO_PAIR_CROSS_TARGET : CURR_NO_CROSS_TARGET);
                leg_facts(q, true);
            }
        } else {
            const int yy = std::atoi(year ? year : "");
            // Preset with the code of this leg, because the lookup changes it only for the pair
            // tables.
            int code = CURR_NO_DEFINITION;
            currency_rec def{};
            pair_facts facts{};
            int reversed = 0;
            if (!curr_rate_definition_read(tgt.c_str(), src.c_str(), type, yy, day, company, &code, &def, &facts,
                                           &reversed))
                return fail(code);
            cross = cross_of(facts);
            char leg_op[2] = {};
            if (cross.empty()) {
                double value = 0;
                if (!curr_rate_value_read(&def, period, date, company, &value, leg_op)) return fail(CURR_NO_RATE);
                r.rate = value;
                // A definition stored the other way round has its operator swapped. GBP from USD,
                // found as USD/GBP with "*", becomes "/", so 125 USD at 1.25 are 100 GBP.
                curr_operator_copy(r.op, leg_op, reversed);
                leg_facts(facts, false);
            } else {
                // Two legs replace the direct rate: for CHF from GBP through EUR, 100 * 1.17 gives
                // 117 EUR and 117 * 0.95 gives 111.15 CHF.
                field_set(r.cross_currency, cross);
                // The code must be set again before each leg. It selects the failure to report
                // and, not being CURR_NO_DEFINITION, keeps the leg from going through another
                // cross.
                code = CURR_NO_SOURCE_CROSS;
                if (!curr_rate_definition_read(cross.c_str(), src.c_str(), type, yy, day, company, &code, &def,
                                               &facts, &reversed))
                    return fail(code);
                double value = 0;
                if (!curr_rate_value_read(&def, period, date, company, &value, leg_op))
                    return fail(CURR_NO_RATE_SOURCE_CROSS);
                r.rate = value;
                curr_operator_copy(r.op, leg_op, reversed);
                leg_facts(facts, false);
                code = CURR_NO_CROSS_TARGET;
                if (!curr_rate_definition_read(cross.c_str(), tgt.c_str(), type, yy, day, company, &code, &def,
                                               &facts, &reversed))
                    return fail(code);
                if (!curr_rate_value_read(&def, period, date, company, &value, leg_op))
                    return fail(CURR_NO_RATE_CROSS_TARGET);
                // A definition stored cross first with "/" thus enters the record as "*", while
                // one stored target first keeps its operator.
                r.cross_rate = value;
                // The cross leg converts from the cross currency into the
                // target, against the order it is looked up in.
                curr_operator_copy(r.cross_op, leg_op, !reversed);
                leg_facts(facts, true);
            }
        }
    }
    // Must precede the closing call, which works on the shared record and turns a given rate of 0
    // into 1 there.
    last_rate() = r;
    curr_conversion_failure(CURR_OK, popup, log, tgt.c_str(), src.c_str(), cross.c_str(), type, year, company);
    return CURR_OK;
}

// A null operator is turned into an empty one, because null would make curr_convert look the rates
// up and ignore those given.
int curr_convert_with_rates(const char* target, const char* source, double rate, const char* op, double cross_rate,
                            const char* cross_op, const char* date, const char* company, int popup, int log) {
    return curr_convert(target, source, "", "", "", rate, op ? op : "", cross_rate, cross_op ? cross_op : "", date,
                        company, popup, log);
}

// Passes a null operator, so the rates are looked up. For dated types the year argument matters
// only if the calendar does not know the date.
int curr_convert_by_type(const char* target, const char* source, const char* type, const char* year,
                         const char* period, const char* date, const char* company, int popup, int log) {
    // Dated rates belong to the financial year of their date.
    char yy[3] = "", pp[3] = "";
    // The period is asked for only when the type is dated; in the other cases the caller's year is
    // used, cut to two characters, so "2499" becomes "24". With a financial year 2023 running to
    // March 2024, 10/03/24 is looked up in year 23.
    if (text_of(curr_type_frequency(type ? type : ""), 2) != "S" || !cal_period_of(date ? date : "", pp, yy))
        field_set(yy, text_of(year ? year : "", 2));
    return curr_convert(target, source, type, yy, period, 0, nullptr, 0, nullptr, date, company, popup, log);
}
