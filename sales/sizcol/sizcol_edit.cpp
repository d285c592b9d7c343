// vstr_sizcol: editing one code, and the check of its sequence number.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "sales/sizcol/sizcol.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(sizcol_row));

// The sequence proposed for a new code: the number its leading digits
// make ("012" gives "0012"); "0000" when it has none or the number does not
// fit in four digits, so that the clerk must give one.
void sizcol_proposed_sequence(const char* code, char (&seq)[5]) {
    const long long n = sizcol_leading_number(code);
    std::snprintf(seq, sizeof seq, "%04d", n <= 9999 ? static_cast<int>(n) : 0);
}

// The whole number that text holds, blanks around it allowed; -1 when it
// holds anything else or nothing.
long sizcol_sequence_value(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() > 4) return -1;
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

int sizcol_check_sequence(sizcol_state& s, char* seq) {
    const long value = sizcol_sequence_value(seq);
    if (value <= 0) {
        fpopmsg("invalid_sequence", seq);
        return 0;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%04ld", value);  // at most 4 digits, as read
    field_set(seq, 5, text);
    const std::string_view own = rtrim(field_text(s.row.code));
    // The rows of the sequence, by the sequence key: an equal read goes to
    // the store itself, so that a save just committed by another clerk is seen.
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", seq);
    sizcol_row row{};
    for (int mode = DBI_EQUAL; ARead(s.reader.get(), mode, key, 2, 0, &row, ROW) >= 0; mode = DBI_NEXT) {
        if (rtrim(field_text(row.sequence)) != seq) break;
        const std::string_view other = rtrim(field_text(row.code));
        if (s.new_row || other != own) {
            fpopmsg("sequence_exists", seq, other);
            return 0;
        }
    }
    return -1;
}

namespace {

// Holds the saves of the table: a locked read of the kind's length key in
// sysdir.m, which every save of the table takes first. A clerk's save holds
// it for a moment only, so a busy row is tried again each second, for about
// a minute. true when held (release with dbi_unlock of the guard handle).
bool sizcol_hold_saves(const sizcol_state& s) {
    char key[16];
    std::snprintf(key, sizeof key, "%s", s.kind == 'S' ? "VXSIZCODE" : "VXCOLCODE");
    for (int tries = 0; tries < 60; ++tries) {
        const int st = dbi_read(s.guard.get(), DBI_EQUAL, key, 1, 1, nullptr, 0);
        if (st >= 0) return true;
        if (st != LOCKED) break;
        lock_retry_pause();
    }
    fpopmsg("sizcol_saves_busy", s.code);
    return false;
}

// Gives back what sizcol_hold_saves took, keeping errcode.
struct sizcol_saves_held {
    const sizcol_state& s;
    ~sizcol_saves_held() {
        const int kept = errcode;
        dbi_unlock(s.guard.get(), 0);
        errcode = kept;
    }
};

}  // namespace

int sizcol_save(sizcol_state& s, char* seq) {
    if (sizcol_sequence_value(seq) <= 0) return sizcol_check_sequence(s, seq);  // refused without holding
    if (!sizcol_hold_saves(s)) return 0;
    sizcol_saves_held held{s};
    if (!sizcol_check_sequence(s, seq)) return 0;
    field_set(s.row.sequence, seq);
    dbi_transaction tx;
    if (s.new_row) {
        const int st = AWrite(s.update.get(), &s.row, ROW, 0);
        if (st == DUPLICATE) {  // another clerk saved this code first
            tx.abort();
            s.new_row = false;
            fpopmsg("sizcol_added_meanwhile", s.code);
            return 0;
        }
        if (st < 0) {
            tx.abort();
            fpopmsg("sizcol_write_failed", s.code, st);
            return 0;
        }
    } else if (ARewrite(s.update.get(), &s.row, ROW, 0) < 0) {
        const int st = errcode;
        tx.abort();
        fpopmsg("sizcol_rewrite_failed", s.code, st);
        return 0;
    }
    if (tx.commit() < 0) {
        fpopmsg(s.new_row ? "sizcol_write_failed" : "sizcol_rewrite_failed", s.code, errcode);
        return 0;
    }
    return -1;
}

void sizcol_edit_code(sizcol_state& s) {
    putfield("main", "code", s.code);
    char seq[5] = {};
    if (s.new_row)
        sizcol_proposed_sequence(s.code, seq);
    else
        field_set(seq, field_text(s.row.sequence));
    if (s.new_row) {
        fkeys(fnkey_prompt({"1", "9"}));
        keys_allow_only({1, 9});
    } else {
        fkeys(fnkey_prompt({"1", "5", "9"}));
        keys_allow_only({1, 5, 9});
    }
    keys_apply();

    for (;;) {
        usefield(1, "seqno", 0, seq, "S4");
        usefield(2, "description", 0, s.row.description, "S10");
        usefield(3, "long_description", 0, s.row.long_description, "S40");
        const int k = newget(1, 0);
        if (k == 1) break;
        if (k == 5 && !s.new_row) {
            if (confdel(s.update.get(), 0, s.code)) {
                if (AErase(s.update.get()) < 0) fpopmsg("sizcol_erase_failed", s.code, errcode);
            }
            break;
        }
        if (k != 9 && k != 0) continue;
        const bool was_new = s.new_row;
        if (sizcol_save(s, seq)) break;
        if (was_new && !s.new_row) break;  // saved meanwhile by another clerk: nothing of this edit is kept
    }
    dbi_unlock(s.update.get(), 0);
    s.new_row = false;
    putfield("main", "seqno", "", "description", "", "long_description", "");
}
