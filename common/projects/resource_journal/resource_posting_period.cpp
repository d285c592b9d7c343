/*
 * Chooses between the asked period and PRPERIOD by comparing the calendar start dates of the two,
 * not their YYPP texts.
 */
#include "common/projects/resource_journal/resource_posting_period.h"

#include <string>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"

namespace {

std::string asked = "\x01";  // no question yet
std::string answer;

long start_of(const std::string& period) {
    char date[16] = {};
    finper_date(period.c_str(), date);
    return datchk(rtrim(date));
}

}  // namespace

const char* rl_posting_period(const char* period) {
    const std::string p(rtrim(period ? period : ""));
    const std::string current(rtrim(syskey_get("PRPERIOD", "00")));
    if (p.empty()) {
        answer = current;
        return answer.c_str();
    }
    if (p == asked) return answer.c_str();
    const long start = start_of(p);
    const long current_start = start_of(current);
    // With PRPERIOD at 2401, 2312 starts earlier and gives 2401, while 2403 starts later and gives
    // itself.
    if (start <= 0 || current_start <= 0)
        answer.clear();
    else
        answer = start < current_start ? current : p;
    asked = p;
    return answer.c_str();
}
