/*
 * Decides whether a contract's start and end may change, by holding the new header row against the
 * stored one and then against the charges, live sections and covered equipment under it.
 * RBCheckContractDateChange drives this: it works out which end of the period got narrower and
 * calls the other checks only where that end needs them. The first conflict found is shown to the
 * clerk and ends the check. Rows are raw character buffers read at fixed offsets, and a day number
 * of 0 or less means no date.
 */
#include "common/contracts/billing/contract_dates.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/records.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

// Offsets such as 43 and 106 are not multiples of four, so the day number is copied out; reading
// it through a cast pointer could be misaligned.
long date_at(const char* row, int offset) {
    std::int32_t day = 0;
    std::memcpy(&day, row + offset, sizeof day);
    return day;
}

std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }

std::string date_text(long day) { return day > 0 ? datconv(day) : std::string(); }

}  // namespace

long RBLatestChargedDate(const char* contract, const char* user, const char* group, const char* system,
                         const char* component) {
    // A component counts only together with its system: when the system is blank, the component
    // argument is ignored.
    const bool by_system = system && !rtrim(system).empty();
    const bool by_component = by_system && component && !rtrim(component).empty();
    long latest = 0;
    char row[RB_CHARGE_ROW_LEN + 1] = {};
    int first = 1;
    while (RBNextActualCharge(1, contract, user, group, "", "", "", "", row, &first, RB_ACTUAL_CHARGE)) {
        if (RBChargeIsReversed(row)) continue;
        if (by_system && text_at(row, 43, 10) != rtrim(system)) continue;
        if (by_component && text_at(row, 53, 10) != rtrim(component)) continue;
        latest = std::max(latest, date_at(row, 196));
    }
    return latest;
}

int RBFindCreditingCharge(const char* coverage_contract, const char* group, const char* charge,
                          const char* credited_charge, char* charge_out) {
    const std::string own(rtrim(charge ? charge : ""));
    const std::string credited(rtrim(credited_charge ? credited_charge : ""));
    char row[RB_CHARGE_ROW + 1] = {};
    int first = 1;
    while (RBNextCharge(1, coverage_contract, group, row, &first)) {
        const std::string number = text_at(row, 25, 10);
        const std::string credits = text_at(row, 269, 10);
        // Blank credits are skipped before the comparison, or a blank credited_charge would match
        // the first ordinary charge. The charge itself is passed over even if it credits the same
        // one.
        if (number == own || credits.empty() || credits != credited) continue;
        std::snprintf(charge_out, 11, "%s", number.c_str());
        first = 1;
        return 1;
    }
    return 0;
}

// Pass end_earlier only with a contract end above 0: against an end of 0, every section end would
// count as too late. *field_out is written only when the answer is 0.
int RBCheckSectionDates(int start_later, int end_earlier, const char* header_row, const char* section_row,
                        const char* user, const char* group, int* field_out) {
    const long contract_start = date_at(header_row, 106), contract_end = date_at(header_row, 110);
    const long section_start = date_at(section_row, 43), section_end = date_at(section_row, 47);
    const char* key = nullptr;
    long day = 0;
    int field = 0;
    // Only a section's own date can clash. With the contract start moved to 200, a section
    // starting on 150 is refused and one starting on 200 stands. The start is tested first, so a
    // section wrong at both ends is reported for its start.
    if (start_later && section_start > 0 && section_start < contract_start) {
        key = "eff_from_later";
        day = section_start;
        field = RB_FIELD_EFFECTIVE_FROM;
    } else if (end_earlier && section_end > 0 && section_end > contract_end) {
        key = "eff_to_earlier";
        day = section_end;
        field = RB_FIELD_EFFECTIVE_TO;
    } else {
        return 1;
    }
    poplist({fmsg(key, date_text(day)), fmsg("customer_cov_group", rtrim(user ? user : ""), rtrim(group ? group : "")),
             fmsg("press_return")});
    *field_out = field;
    return 0;
}

int RBCheckEquipInRange(int kind, const char* contract, const char* user, const char* group, long start, long end,
                        int* field_out) {
    char row[RB_EQUIPMENT_ROW + 1] = {};
    int first = 1;
    while (RBNextCoveredEquip(1, contract, user, group, "", row, &first)) {
        const long coverage_start = date_at(row, 54), coverage_end = date_at(row, 58);
        const bool earlier = coverage_start > 0 && coverage_start < start;
        // An end of 0 or less sets no upper limit, and equipment without a date of its own passes.
        // An item outside at both ends is reported as earlier.
        const bool later = !earlier && end > 0 && coverage_end > 0 && coverage_end > end;
        if (!earlier && !later) continue;
        first = 1;
        const std::string system = text_at(row, 33, 10), component = text_at(row, 43, 10);
        const char* key = earlier ? (component.empty() ? "system_earlier" : "component_earlier")
                                  : (component.empty() ? "system_later" : "component_later");
        const std::string message = fmsg(key, date_text(earlier ? coverage_start : coverage_end), system, component);
        if (kind == 105)
            poplist({message, fmsg("customer_cov_group", rtrim(user ? user : ""), rtrim(group ? group : "")),
                     fmsg("press_return")});
        else
            poplist({message});
        *field_out = earlier ? RB_FIELD_COVERAGE_START : RB_FIELD_COVERAGE_END;
        return 0;
    }
    return 1;
}

int RBCheckContractDateChange(const char* header_row, int* field_out) {
    char stored[RB_CONTRACT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-15.15s", text_at(header_row, 0, 15).c_str());
    if (!FileRead(RB_CONTRACT, 1, 'D', 1, key, 0, stored, 0)) return 1;
    const long new_start = date_at(header_row, 106), new_end = date_at(header_row, 110);
    const long old_start = date_at(stored, 106), old_end = date_at(stored, 110);
    // An open end counts as later than any date: going from 0 to 500 is earlier, going from 500 to
    // 0 is not.
    const bool end_earlier = new_end > 0 && (old_end <= 0 || new_end < old_end);
    const bool start_later = new_start > old_start;
    if (!end_earlier && !start_later) return 1;
    const std::string contract = text_at(header_row, 0, 15);
    if (end_earlier) {
        const long latest = RBLatestChargedDate(contract.c_str(), "", "", "", "");
        // Charges limit the end only, and an end on the latest charged day itself is allowed.
        if (new_end < latest) {
            fpopmsg("eff_to_before_latest", date_text(latest));
            *field_out = RB_FIELD_EFFECTIVE_TO;
            return 0;
        }
    }
    char section[RB_SECTION_ROW + 1] = {};
    int first = 1;
    while (RBNextLiveSection(1, contract.c_str(), "", section, &first)) {
        const std::string user = text_at(section, 15, 8), group = text_at(section, 23, 10);
        int field = 0;
        bool ok = RBCheckSectionDates(start_later, end_earlier, header_row, section, user.c_str(), group.c_str(),
                                      &field) != 0;
        const bool own_start = date_at(section, 43) > 0, own_end = date_at(section, 47) > 0;
        // Where the section has no date of its own at a narrowed end, nothing in the section
        // shields its equipment, which is therefore held directly against the new contract dates.
        if (ok && ((start_later && !own_start) || (end_earlier && !own_end)))
            ok = RBCheckEquipInRange(105, contract.c_str(), user.c_str(), group.c_str(), new_start, new_end, &field) != 0;
        if (!ok) {
            *field_out = field;
            return 0;
        }
    }
    return 1;
}
