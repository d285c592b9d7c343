// The postcode in the address lines.
#include "records/services/address_postcode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

// The text of a field up to its NUL, at most 33 characters, without
// trailing blanks.
std::string field_trimmed(const char* field) {
    std::string s(field, strnlen(field, ADDR_LINE_SIZE));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void addr_line_append(char* line, const char* text) {
    // Joined in a string of its own first, because snprintf must not read from the buffer it
    // writes to.
    const std::string joined = field_trimmed(line) + " " + field_trimmed(text ? text : "");
    std::snprintf(line, ADDR_LINE_SIZE, "%-32.32s", joined.c_str());
}

void addr_postcode_fmt(char* record, const char* module) {
    // A null or empty module gives '\0' and so takes the default case, before any table is opened.
    const char letter = module ? module[0] : '\0';
    size_t postcode_at = 0;
    int room = 0;
    switch (letter) {
    case 'O': postcode_at = ADDR_POSTCODE_CUSTOMER; room = 31; break;
    case 'P': postcode_at = ADDR_POSTCODE_SUPPLIER; room = 31; break;
    case 'C': postcode_at = ADDR_POSTCODE_SUPPLIER; room = 29; break;
    default: return;
    }
    char* line4 = record + ADDR_LINE4;
    const char* postcode = record + postcode_at;
    const std::string line = field_trimmed(line4);

    dbi_handle sysdir;
    if (AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0) < 0) return;
    const int handle = sysdir.get();
    char key[RECORD_KEY_MAX + 1] = "POSTCODE";
    const bool found = ARead(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) >= 0;
    const int status = errcode;
    if (found && syrec.value[0] != '\0' && syrec.value[0] != ' ') {
        // 'C' and 'L' would put a blank in front of the postcode on an empty line, so both become
        // 'O'. The letter is changed in syrec itself, where a caller can see it afterwards.
        if (line.empty()) syrec.value[0] = 'O';
        switch (syrec.value[0]) {
        case 'C': {
            const std::string code = field_trimmed(postcode);
            // room leaves out the joining blank. With 20 characters and room 31 the width is 11:
            // "AB12 3CD" gets three blanks in front and the line ends at 20 + 1 + 11 = 32. With
            // room 29 it ends at 30. A postcode longer than the width loses its end.
            const int width = room - static_cast<int>(line.size());
            if (width > 0)
                std::snprintf(line4, ADDR_LINE_SIZE, "%s %*.*s", line.c_str(), width, width, code.c_str());
            break;
        }
        case 'O': std::snprintf(line4, ADDR_LINE_SIZE, "%-32.32s", std::string(postcode, strnlen(postcode, 32)).c_str()); break;
        case 'L': addr_line_append(line4, std::string(postcode, strnlen(postcode, ADDR_LINE_SIZE)).c_str()); break;
        default: break;
        }
    }
    // Closed here and not left to the destructor, so that errcode is put back after the close.
    sysdir.reset();
    errcode = status;
}
