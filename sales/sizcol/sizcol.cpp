// vstr_sizcol: the start of a run and the code prompt.
#include "sales/sizcol/sizcol.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/screens/edition/edition_config.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(sizcol_row));

// Takes the kind's part of the edition configuration: the code length,
// the code field's format and the table's path. The loader ends the
// program itself when the configuration is wrong.
void sizcol_configure(sizcol_state& s) {
    static vestra_code_config config;
    sizecol_load_config(&config);
    const bool sizes = s.kind == 'S';
    s.length = sizes ? config.size_length : config.colour_length;
    std::snprintf(s.field_format, sizeof s.field_format, "%s",
                  sizes ? config.size_field_format : config.colour_field_format);
    std::snprintf(s.path, sizeof s.path, "%s", sizes ? config.size_table_path : config.colour_table_path);
    char value[32] = {};
    s.generate = t_rdsys(-1, "VXGENCODE", value, 0, 1) == 0 && std::strcmp(value, "YES") == 0;
}

// Opens the kind's table twice; a table that cannot be opened ends the
// run after a pop-up naming it.
void sizcol_open(sizcol_state& s) {
    if (AOpen(s.path, nullptr, 1, s.update.out(), 1, 0) < 0 || AOpen(s.path, nullptr, 0, s.reader.out(), 0, 0) < 0) {
        fpopmsg("sizcol_open_failed", s.path, errcode);
        finish(1);
    }
    s.guard.reset(dbi_open("sysdir.m", 1, 0, 1));
    if (s.guard.get() < 0) {
        fpopmsg("sizcol_open_failed", "sysdir.m", errcode);
        finish(1);
    }
}

// Positions the update handle before the first row (an equal read of an
// empty key finds none), so that the next walk starts at the first code.
void sizcol_rewind(const sizcol_state& s) {
    char key[SIZCOL_CODE_MAX + 2] = {};
    ARead(s.update.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
}

// The code prompt's key line and keys: only the keys that act here (F5
// deletes from within a code, so it is offered there).
void sizcol_prompt_keys(const sizcol_state& s) {
    if (s.generate) {
        fkeys(fnkey_prompt({"f1_end", "f2_browse", "f6_next", "9", "10"}));
        keys_allow_only({1, 2, 6, 9, 10});
    } else {
        fkeys(fnkey_prompt({"f1_end", "f2_browse", "9", "10"}));
        keys_allow_only({1, 2, 9, 10});
    }
    keys_apply();
}

// An empty code steps through the table: the code of the next row in key
// order, or, after the last row, the position goes back to the start and
// false (the prompt comes again with the field empty).
bool sizcol_next_in_walk(sizcol_state& s) {
    char key[SIZCOL_CODE_MAX + 2] = {};
    if (ARead(s.update.get(), DBI_NEXT, key, 1, 0, nullptr, 0) < 0) {
        sizcol_rewind(s);
        return false;
    }
    field_set(s.code, rtrim(key));
    return true;
}

// Takes the code of the field (typed, chosen or proposed): checks its
// form, reads its row with lock, or starts a new row in memory for a code
// that does not exist (it is written only when the clerk saves it), and
// edits it. true when the code was edited; false when it was refused (the
// pop-up said why) or the walk found no further code.
bool sizcol_take_code(sizcol_state& s) {
    if (*s.code && !sizcol_code_ok(s.code, s.length)) {
        fpopmsg("code_has_spaces", s.code, s.length);
        return false;
    }
    const bool walked = !*s.code;
    if (walked && !sizcol_next_in_walk(s)) return false;
    char key[SIZCOL_CODE_MAX + 2];
    std::snprintf(key, sizeof key, "%-10.10s", s.code);
    const int st = ARead(s.update.get(), DBI_EQUAL, key, 1, 1, &s.row, ROW);
    s.new_row = st == MISSING;
    if (s.new_row) {
        s.row = sizcol_row{};
        field_set(s.row.code, key);
    } else if (st < 0) {
        if (st == LOCKED)
            fpopmsg("record_locked", s.code);
        else
            fpopmsg("sizcol_read_failed", s.code, st);
        if (walked) s.code[0] = '\0';  // the walk goes on past it
        return false;
    }
    sizcol_edit_code(s);
    return true;
}

// The row that a browse of the table chose, from the code typed.
bool sizcol_choose(sizcol_state& s) {
    sizcol_row row{};
    field_set(row.code, s.code);
    if (!sizecol_browse(s.reader.get(), &row, s.kind)) return false;
    field_set(s.code, rtrim(field_text(row.code)));
    return true;
}

}  // namespace

int vstr_sizcol(program_params params) {
    sizcol_state s;
    const std::string_view kind = params[0];
    if (kind == "S" || kind == "C") {
        s.kind = kind[0];
        setapp("op", s.kind == 'S' ? "product_size_entry" : "product_colour_entry", 10);
    } else {
        fpopmsg("invalid_runtime_parm", kind);
        finish(1);
    }
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    sizcol_configure(s);
    sizcol_open(s);

    blkscn();
    openform("main");
    header(fmsg("title"), "Z9/2.2");
    sizcol_rewind(s);

    for (;;) {
        sizcol_prompt_keys(s);
        usefield(1, "code", 0, s.code, s.field_format);
        const int k = newget(1, 0);
        if (k == 1) break;
        bool take = k == 9 || k == 0;  // Enter on the only field accepts it
        if (k == 2) take = sizcol_choose(s);
        if (k == 6 && s.generate) {
            take = sizcol_next_code(s.reader.get(), s.length, s.code, sizeof s.code) != 0;
            if (!take) {
                keys_allow_only({});
                keys_apply();
                poplist({fmsg("no_more_codes")});
            }
        }
        if (k == 10) sizcol_print(s);
        // The typed code stays after a refusal, a browse left and a list:
        // only a code that was edited leaves the field empty.
        if (take && sizcol_take_code(s)) s.code[0] = '\0';
    }
    // The maintenance's tables, open from its start.
    s.guard.reset();
    s.reader.reset();
    s.update.reset();
    close_all_tables();
    finish(0);
}
