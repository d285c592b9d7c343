/*
 * Keeps a type letter and a level in two variables shared by the whole run and tests a code row
 * against both; each setter also serves as the getter when set is 0.
 */
#include "common/project_codes/project_code_levels.h"

#include <cstring>

#include "platform/base/strings.h"

namespace {

constexpr int PRER_CODE_WIDTH = 21;  // 20 characters and the NUL
constexpr int PRER_TYPE = 32;

char kept_letter = 'B';
int kept_level = 0;

}  // namespace

char project_type_letter(int set, char letter) {
    if (set) kept_letter = letter == 'E' || letter == 'R' ? letter : 'B';
    return kept_letter;
}

int project_level_setting(int set, int level) {
    if (set) kept_level = level;
    return kept_level;
}

int project_code_level_ok(const void* row) {
    const char* r = static_cast<const char*>(row);
    if (kept_letter != 'B' && r[PRER_TYPE] != kept_letter) return 0;
    // Only the code's own field is searched, so a '-' later in the row does not count.
    const bool second_level = field_text(r, PRER_CODE_WIDTH).find('-') != std::string_view::npos;
    if (kept_level == 1) return second_level ? 0 : 1;
    if (kept_level == 2) return second_level ? 1 : 0;
    return 1;
}
