/*
 * Builds the six company address lines from numbered system keys and turns them into named print
 * fields. company_address_fields takes its texts from company_address_lines, and both map indexes
 * 0 to 5 to the numbers 1 to 6.
 */
#include "records/services/company_address.h"

#include <cstdio>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"

std::array<std::string, 6> company_address_lines() {
    const errcode_kept kept;
    std::array<std::string, 6> lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "COMPADDR%zu", i + 1);
        const char* value = syskey_value(key);
        // The cut comes before the trim, so blanks left at the end of the 32 characters go too.
        lines[i] = std::string(rtrim(std::string(value ? value : "").substr(0, 32)));
    }
    return lines;
}

std::vector<print_pair> company_address_fields(const char* name) {
    std::vector<print_pair> fields;
    const std::array<std::string, 6> lines = company_address_lines();
    for (size_t i = 0; i < lines.size(); ++i)
        fields.push_back({std::string(name) + "[" + std::to_string(i + 1) + "]", lines[i]});
    return fields;
}
