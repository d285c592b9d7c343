/*
 * Looks up the decimals of a resource unit through a cache of one entry, kept in two statics that
 * must change together.
 */
#include "records/tables/resource_units.h"

#include <cstddef>
#include <cstring>

#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "table_modules/resource.h"
#include "tables/resource.h"

namespace {

static_assert(offsetof(rlun_row, decimals) == 63, "decimals of a resource unit");

char last_unit[11] = "";
int last_decimals = 2;

}  // namespace

int rl_unit_decimals(int request, const char* unit) {
    if (request == 1 || _scomp(unit, last_unit) != 0) {
        rlun_row row{};
        char key[RECORD_KEY_MAX + 1] = {};
        // key starts zeroed, so ten copied characters still end in a NUL.
        std::strncpy(key, unit, 10);
        if (rlun_read(&row, 0, 1, 'D', 1, key)) {
            last_decimals = row.decimals;
        } else {
            // A failed read is remembered too, so the same missing code is not read again unless
            // request is 1.
            last_decimals = 2;
        }
        std::strncpy(last_unit, unit, 10);
        last_unit[10] = '\0';
    }
    return last_decimals;
}
