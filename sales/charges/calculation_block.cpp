// The calculation block and state of the charge engine.
#include "sales/charges/calculation_block.h"

#include <cstdio>
#include <cstring>

#include "platform/base/dates.h"

cg_calculation_params cgglob{};
cg_calculation_state cgstate{};
int unit_conv_warning = 0;

namespace {

// Copies a text into a fixed field, cutting it to N - 1 characters so that the terminator always
// fits; a null pointer gives an empty text.
template <size_t N>
void put(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value ? value : "");
}

}  // namespace

void CGStartCalculation(const cg_calculation_call& call) {
    // Both blocks are cleared before anything is copied, so that what the call does not carry,
    // such as current_scheme or g_rate_value, cannot keep the previous calculation's value.
    cgglob = cg_calculation_params{};
    cgstate = cg_calculation_state{};
    unit_conv_warning = -1;
    put(cgglob.option_name, call.option_name);
    put(cgglob.calculation_entity, call.calculation_entity);
    put(cgglob.entity_type, call.entity_type);
    put(cgglob.entity_key, call.entity_key);
    cgglob.entity_list = call.entity_list;
    cgglob.class_list = call.class_list;
    cgglob.scheme_list = call.scheme_list;
    cgglob.repository_list = call.repository_list;
    put(cgglob.effective_date, call.effective_date);
    put(cgglob.year, call.year);
    put(cgglob.period, call.period);
    put(cgglob.currency_type, call.currency_type);
    cgglob.calc_mode = call.calc_mode;
    put(cgglob.account, call.account);
    put(cgglob.item, call.item);
    put(cgglob.line_order, call.line_order);
    put(cgglob.basecurr, call.basecurr);
    // A null and an empty trancurr are treated alike: both fall back to basecurr, so the two
    // currencies are then the same.
    put(cgglob.trancurr, call.trancurr && *call.trancurr ? call.trancurr : call.basecurr);
    put(cgglob.system_date, datconv(today()).c_str());
}
