/*
 * Holds the type letter and level setting in two file-level variables, so one set call steers
 * every later row test in the process until the next. The parent and format routines ignore both
 * settings: they work from the code's '-' or the kept level lengths.
 */
#include "common/projects/project_codes/project_code_levels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "records/lists/project_codes.h"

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
    // With 'E' kept only rows typed 'E' pass, so a row typed 'B' is refused; a kept 'B' skips the
    // test.
    if (kept_letter != 'B' && r[PRER_TYPE] != kept_letter) return 0;
    const bool second_level = field_text(r, PRER_CODE_WIDTH).find('-') != std::string_view::npos;
    if (kept_level == 1) return second_level ? 0 : 1;
    if (kept_level == 2) return second_level ? 1 : 0;
    return 1;
}

void project_code_parent(const char* code, char* parent, int size) {
    if (!code || !parent || size <= 0) return;
    const std::string_view text = field_text(code, PRER_CODE_WIDTH);
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return;
    // The precision cuts at the '-': "MAT-01" has it at 3 and gives "MAT".
    std::snprintf(parent, static_cast<size_t>(size), "%.*s", static_cast<int>(dash), text.data());
}

const char* project_code_print_fmt() {
    static char format[16];
    int first = 0, second = 0;
    project_code_lengths(0, nullptr, &first, &second);
    // The 1 is for the '-': lengths 3 and 2 give "S6".
    std::snprintf(format, sizeof format, "S%d", first + second + 1);
    return format;
}

const char* project_level1_fmt() {
    static char format[16];
    int first = 0;
    project_code_lengths(0, nullptr, &first, nullptr);
    std::snprintf(format, sizeof format, "S%d", first);
    return format;
}
