/*
 * Gives a browse column its coverage group description, looked up by the owner and group cut from
 * fixed places in the row.
 */
#include "common/orders/contract_billing/coverage_group_browse.h"

#include <cstdio>
#include <string>

#include "common/orders/contract_billing/validators.h"
#include "platform/base/strings.h"

int RBCoverageGroupDesc(char* text, const char* coverage_row) {
    const std::string owner(field_text(coverage_row + 26, 15)), group(field_text(coverage_row + 15, 10));
    // The text buffer must hold 41 bytes: 40 characters and the terminator.
    std::snprintf(text, 41, "%s", rb_covgp_desc(owner.c_str(), group.c_str(), 0));
    return 1;
}
