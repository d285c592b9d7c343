/*
 * Checks a yes/no answer in the caller's own buffer; a null field gets the pop-up and 1 too.
 */
#include "common/screens/field_checks/field_checks.h"

#include <cctype>

#include "platform/screen/popups.h"

int check_yes_no(char* field) {
    if (field) field[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
    if (field && (field[0] == 'Y' || field[0] == 'N')) return 0;
    fpopmsg("invalid_yes_no");
    return 1;
}
