/*
 * Keeps one validation context for the whole process in a function-local static and fills it on
 * the first request. The accessors go through nl_valid_ctx(0), so even reading a switch or a
 * length can open the tables of the current company. The segment lengths behind the three part
 * functions are cached apart from the context and outlive its release. nl_code_attr uses neither
 * and reads the master row through the catalogue.
 */
#include "common/ledgers/nominal_codes/nl_shared_context.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int kNominalMaster = 244;  // nlmast.m
constexpr int kNominalMasterRow = 1192;

struct shared_context {
    nl_valid_context context{};
    bool set_up = false;
};

shared_context& shared() {
    static shared_context s;
    return s;
}

// Segment lengths of a structure key, parsed on first use.
struct structure_parts {
    const char* key;
    int lengths[NL_SEGMENTS] = {};
    bool parsed = false;
};

int structure_part(structure_parts& parts, int index) {
    if (!parts.parsed) {
        // Marked first, so a blank structure is not read again either. Nothing here clears the
        // mark, and refilling the context does not renew these lengths.
        parts.parsed = true;
        errcode = codestr_parse(syskey_get(parts.key, "00"), parts.lengths);
    }
    return index >= 0 && index < NL_SEGMENTS ? parts.lengths[index] : 0;
}

// Copies the text at row + offset, at most width characters, and a NUL.
void copy_field(char* out, const char* row, int offset, int width) {
    const std::string_view text = field_text(row + offset, static_cast<size_t>(width));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

}  // namespace

nl_valid_context* nl_valid_ctx(int operation) {
    shared_context& s = shared();
    if (operation == 2) {
        // With nothing to close, the answer is the context and not null.
        if (!s.set_up) return &s.context;
        nl_close_files(&s.context);
        s.set_up = false;
        return nullptr;
    }
    if (operation == 1 || !s.set_up) {
        // nl_open_files clears the context without closing anything, so the old handles have to go
        // first.
        if (s.set_up) nl_close_files(&s.context);
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 0, sysdir.out(), 1, 0);
        // Mode 1 gives no sign of a table that failed to open; the context counts as set up all
        // the same.
        nl_open_files(sysdir.get(), &s.context, 1);
        s.set_up = true;
    }
    return &s.context;
}

int nl_valid_ctx_flag(int value) {
    nl_valid_context* c = nl_valid_ctx(0);
    const int previous = c->popups;
    c->popups = value;
    return previous;
}

int nl_valid_ctx_get() { return nl_valid_ctx(0)->popups; }

const char* nl_valid_ctx_text() { return nl_valid_ctx(0)->message; }

void nl_valid_ctx_set_text(const char* text) {
    nl_valid_context* c = nl_valid_ctx(0);
    std::snprintf(c->message, sizeof c->message, "%s", text ? text : "");
}

nl_valid_context* nl_valid_ctx_reset() {
    nl_valid_context* c = nl_valid_ctx(0);
    // The switches are -1 for on and 0 for off. Unlike nl_ctx_reset, this leaves the
    // direct-posting check and the messages off.
    c->no_auto_create = syskey_yes("NLAUTO", "00") ? 0 : -1;
    c->direct_check = 0;
    c->short_codes = -1;
    c->popups = 0;
    return c;
}

int nl_valid_ctx_cc_len() { return nl_valid_ctx(0)->cc_length; }
int nl_valid_ctx_acc_len() { return nl_valid_ctx(0)->ac_length; }

int nl_acstr_part(int index) {
    static structure_parts parts{"NLACSTR"};
    return structure_part(parts, index);
}

int nl_ccstr_part(int index) {
    static structure_parts parts{"NLCCSTR"};
    return structure_part(parts, index);
}

int nl_codestr_part(int index) {
    static structure_parts parts{"NLCODESTR"};
    return structure_part(parts, index);
}

int nl_code_attr(const char* code, char* text) {
    // A company without nominal master rows has nothing to read.
    if (FileOpen(kNominalMaster, 3) < 0) return -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    char row[kNominalMasterRow];
    // On -1 text is not written and keeps what it held.
    if (!FileRead(kNominalMaster, 3, 'D', 1, key, 0, row, 0)) return -1;
    copy_field(text, row, 222, 3);
    return 0;
}
