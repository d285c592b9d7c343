/*
 * Answers questions about companies and machines, mostly by reading one row through a blank-padded
 * key, and supplies sequence numbers, status texts and years. Company rows are reached by code
 * over key 1 and by working directory over key 2. The company list is set up, filled and freed by
 * three functions called in that order. Some functions answer -1 for success and others 1, so
 * compare with 0. Status text and year are handed out in static buffers that the next call
 * overwrites.
 */
#include "common/postings/inter_entity/ie_companies.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/lists/linked_list.h"
#include "records/periods/ledger_periods.h"
#include "tables/inter_entity.h"

namespace {

bool read_company(int slot, const char* code, iecodet_row* row) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    return FileRead(IE_FILE_COMPANIES, slot, 'D', 1, key, 0, row, 0) && errcode >= 0;
}

bool yes_char(const char* field) { return field[0] == 'Y' || field[0] == 'y'; }

// The working directory of the run, as wd_co holds it.
std::string own_wd() { return std::string(rtrim(field_text(_wdname, 8))); }

}  // namespace

int ie_company_is_pseudo(int slot, const char* code) {
    iecodet_row row{};
    return read_company(slot, code, &row) && yes_char(row.pseudo_co_ind) ? 1 : 0;
}

int ie_company_exists(int slot, const char* code) {
    iecodet_row row{};
    return read_company(slot, code, &row) ? 1 : 0;
}

// An answer of -1 says that the company exists, not that it has a pseudo company: a blank field is
// copied too.
int ie_company_pseudo_of(const char* code, char* pseudo, int slot) {
    iecodet_row row{};
    if (!read_company(slot, code, &row)) return 0;
    std::snprintf(pseudo, 4, "%s", std::string(field_text(row.pseudo_co)).c_str());
    return -1;
}

int ie_company_valid_real(const char* code) {
    // Set before either check, so that both pop-ups find their texts in the same context.
    app_context_scope app("ie", "system", 0);
    iecodet_row row{};
    const std::string shown(rtrim(code ? code : ""));
    if (!read_company(1, code, &row)) {
        fpopmsg("invalid_comp", shown);
        return 0;
    }
    if (yes_char(row.pseudo_co_ind)) {
        fpopmsg("co_cant_be_pseudo", shown);
        return 0;
    }
    return -1;
}

int ie_wdco_free(int slot, const char* wd, const char* code, char* other) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", wd ? wd : "");
    iecodet_row row{};
    if (!FileRead(IE_FILE_COMPANIES, slot, 'D', 2, key, 0, &row, 0) || errcode < 0) return 1;
    if (rtrim(field_text(row.company_code)) == rtrim(code ? code : "")) return 1;
    std::snprintf(other, 4, "%s", std::string(field_text(row.company_code)).c_str());
    return 0;
}

// Walks the companies over key 1 instead of asking key 2 for the directory, since the first in
// code order is wanted.
int ie_company_of_dir(char* code) {
    const std::string wd = own_wd();
    char key[RECORD_KEY_MAX] = {};
    iecodet_row row{};
    for (char mode = 'F'; FileRead(IE_FILE_COMPANIES, 1, mode, 1, key, 0, &row, 0) && errcode >= 0; mode = 'N') {
        if (rtrim(field_text(row.wd_co)) == wd) {
            std::snprintf(code, 4, "%s", std::string(field_text(row.company_code)).c_str());
            return 1;
        }
    }
    return 0;
}

int ie_machine_exists(int slot, const char* code) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    iemcdet_row row{};
    FileRead(IE_FILE_MACHINES, slot, 'D', 1, key, 0, &row, 0);
    // Judged by errcode and not by the read's answer: anything but MISSING counts as present.
    return errcode == MISSING ? 0 : 1;
}

// "ABC  " over five characters is valid; "AB " is too short once trimmed, and "A B" and " AB" hold
// a blank.
int ie_code3_valid(const char* text, int len) {
    if (!text || len < 0) return 0;
    const std::string_view cut = rtrim(std::string_view(text, strnlen(text, static_cast<size_t>(len))));
    if (cut.size() != 3) return 0;
    return cut.find(' ') == std::string_view::npos ? -1 : 0;
}

int ie_yes_no(const char* text) {
    if (!text) return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return c == 'Y' || c == 'N' ? 1 : 0;
}

int ie_company_list_init(ll_list* list) {
    *list = ll_list{};
    list->data_size = 4;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = 3;
    return ll_create(list);
}

// An entry the list refuses is not counted, so a single company that is already in the list
// answers 0.
int ie_company_list_fill(ll_list* list, const char* company) {
    int added = 0;
    char entry[4] = {};
    if (rtrim(company ? company : "") != "ALL") {
        std::snprintf(entry, sizeof entry, "%-3.3s", company ? company : "");
        return ll_write_quiet(list, entry) ? 1 : 0;
    }
    const std::string wd = own_wd();
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", wd.c_str());
    iecodet_row row{};
    // Key 2 is positioned on the first company of the directory; the rows
    // that follow in that order are read while they still name it.
    bool have = FileRead(IE_FILE_COMPANIES, 1, 'D', 2, key, 0, &row, 0) && errcode >= 0;
    while (have && rtrim(field_text(row.wd_co)) == wd) {
        std::snprintf(entry, sizeof entry, "%-3.3s", std::string(field_text(row.company_code)).c_str());
        if (ll_write_quiet(list, entry)) ++added;
        have = FileRead(IE_FILE_COMPANIES, 1, 'N', 2, key, 0, &row, 0) && errcode >= 0;
    }
    return added;
}

void ie_company_list_free(ll_list* list) {
    if (list->state == LL_CREATED) ll_destroy(list);
}

int iecmtab_trans_type(const char* mapping_name, char* type) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", mapping_name ? mapping_name : "");
    iecmtab_row row{};
    if (!FileRead(IE_FILE_COLUMN_MAP, 3, 'D', 2, key, 0, &row, 0) || errcode < 0) return 0;
    std::snprintf(type, 4, "%-3.3s", row.trans_type);
    return 1;
}

int ie_next_seq(char* seqno) {
    // Has room for one character more than the width, so that a value that is too long is noticed
    // below instead of being cut to fit. A value of "4711" becomes "0000004711".
    char value[IE_SEQ_WIDTH + 2] = {};
    if (!seqkey_next("IESEQNUM", value, IE_SEQ_WIDTH)) return 0;
    const std::string taken(rtrim(value));
    if (taken.size() > static_cast<size_t>(IE_SEQ_WIDTH)) return 0;
    std::snprintf(seqno, IE_SEQ_WIDTH + 1, "%s%s", std::string(IE_SEQ_WIDTH - taken.size(), '0').c_str(),
                  taken.c_str());
    return -1;
}

const char* ie_status_text(const char* status) {
    static char text[31];
    app_context_scope app("ie", "system", 0);
    // A null or empty status asks for the message of a blank letter.
    const char letter = status && status[0] ? status[0] : ' ';
    const std::string key = std::string("ie_status_") + letter;
    std::snprintf(text, sizeof text, "%.30s", fmsg(key).c_str());
    return text;
}

// For kind 'O' or a blank kind the year is copied as text and keeps its digits, up to 14
// characters: "2024" stays "2024". So out has to hold the longest year the caller passes, with its
// NUL. For the other kinds a null year counts as 0.
const char* ie_year_adjust(const char* kind, const char* year, char* out) {
    static char adjusted[16];
    const char k = kind ? kind[0] : ' ';
    const int y = year ? std::atoi(year) : 0;
    if (k == 'A')
        std::snprintf(adjusted, sizeof adjusted, "%02d", year_mod100(y, -1));
    else if (k != ' ' && k != '\0' && k != 'O')
        std::snprintf(adjusted, sizeof adjusted, "%d", year_mod100(y, 1));
    else
        std::snprintf(adjusted, sizeof adjusted, "%.14s", year ? std::string(rtrim(year)).c_str() : "");
    const size_t length = std::strlen(adjusted);
    if (length < 2) {
        // Fills up to two digits from the left: "7" moves one place and becomes "07", an empty
        // text becomes "00". The extra byte in the move carries the NUL along.
        std::memmove(adjusted + 2 - length, adjusted, length + 1);
        std::memset(adjusted, '0', 2 - length);
    }
    if (out) std::strcpy(out, adjusted);
    return adjusted;
}
