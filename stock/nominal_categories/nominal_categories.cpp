// Stock to nominal categories: the start of the program, the category
// prompt, the edit of one category and the browse of the categories.
#include "stock/nominal_categories/nominal_categories.h"

#include <cstdio>
#include <string>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "stock/nominal_categories/category_fields.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(stnlref_row));
constexpr int EXT = static_cast<int>(sizeof(stnlref_ext));
constexpr int KEY_BUFFER = 64;
constexpr int CATEGORY = 4;  // three characters and the NUL

// The intercompany accounts of a category lie in their own extension table.
constexpr int INTERCO_FILE = 644;
constexpr int INTERCO_SLOT = 1;
// The row is the 4-byte category followed by two accounts of 18 bytes: 4 + 18 = 22 is the second
// offset, and 22 + 18 = 40 the whole row.
constexpr int INTERCO_ROW = 40;
constexpr int INTERCO_DESPATCH = 4;
constexpr int INTERCO_RETURNS = 22;

// Positions the handle before the first category, so that the next walk
// starts at the first.
void rewind_table(int handle) {
    char key[KEY_BUFFER] = {};
    // The positioning read sets errcode itself, so the caller's status is saved around it.
    const int kept = errcode;
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    errcode = kept;
}

// Reads the category of key with its extension and with lock; while another
// user holds it the clerk may try again (F9) or give up; without a clerk
// the read gives up after about a minute with "record_locked" in the run
// log. The status of the last read.
int read_locked(int handle, const char* category, stnlref_row& row, stnlref_ext& extension) {
    row_lock_policy policy;
    // The answer decides whether the wait goes on: F9 tries again, F1 gives up. Keys are limited
    // to these two while the question stands, and the limit is lifted before returning so it does
    // not reach the forms.
    policy.pace = [category] {
        keys_allow_only({1, 9});
        keys_apply();
        poplist({fmsg("record_locked", category), fmsg("continue_abort")});
        keys_allow_only({});
        keys_apply();
        return gotkey == KEY_F9;
    };
    policy.give_up = [category] { runlog_write(fmsg("record_locked", category)); };
    return wait_for_row_lock(
        [&] {
            // The key is built anew for each attempt, so nothing an earlier read left in it can
            // change which category is asked for.
            char key[KEY_BUFFER] = {};
            field_set(key, CATEGORY, category);
            FXMarkColumns(STNL_FILE, -1);
            FileReadx(STNL_FILE, -1, handle, 'D', 1, key, 1, &row, &extension, 0, ROW, EXT);
            return errcode;
        },
        policy);
}

// Empties the account fields of the form after an edit; the category field
// stays bound to the prompt's buffer.
void clear_accounts(char* key) {
    // The edit form had bound field 1 to the first account, inside a row that is about to go out
    // of scope, so the number is bound again to the category.
    usefield(1, "nlcat_key", 0, field_ref(key, CATEGORY), "S3");
    stnlref_row row{};
    stnlref_ext extension{};
    // The empty records serve just to supply the field names that apply at this site.
    for (const stnl_account& a : stnl_category_accounts(row, extension)) putfield("main", a.name, "");
    // The list above leaves these out under some site settings, so they are emptied by name.
    for (const char* f : {"finished_acc", "wo_issue_acc", "dekitt_acc", "op_int_desp_acc", "op_int_rets_acc"})
        putfield("main", f, "");
}

// A column of the browse: an intercompany account of the row's category.
int interco_column(char* out, size_t size, const char* row, int offset) {
    // The browse row begins with the category, which is also the key of the intercompany table. A
    // category without a row there shows an empty column.
    char key[KEY_BUFFER] = {};
    field_set(key, CATEGORY, field_text(row, CATEGORY));
    char interco[INTERCO_ROW] = {};
    // This runs while the browse is drawing its rows, so a missing intercompany row must not show
    // up as an error of the browse itself.
    const int kept = errcode;
    const bool found = FileRead(INTERCO_FILE, INTERCO_SLOT, 'D', 1, key, 0, interco, 0) != 0;
    errcode = kept;
    std::snprintf(out, size, "%s", found ? std::string(field_text(interco + offset, 18)).c_str() : "");
    return 0;
}
int stnl_col_int_desp(char* out, size_t size, const char* row) { return interco_column(out, size, row, INTERCO_DESPATCH); }
int stnl_col_int_rets(char* out, size_t size, const char* row) { return interco_column(out, size, row, INTERCO_RETURNS); }

}  // namespace

// Returns F9 with the chosen category in field, or 0 with field unchanged; fnkey is set to the
// same value.
int stnl_category_browse(int handle, char* field) {
    const app_context_scope app("st", "st_nl_maint", 4);
    struct column {
        const char* title;
        int offset;
    };
    const column stock[] = {
        {"st_bs_acc", 4},         {"st_issue_acc", 22},    {"st_grn_acc", 40},      {"st_transf_acc", 58},
        {"st_prodrecpt_acc", 76}, {"st_writeoff_acc", 94}, {"st_badgoods_acc", 112}, {"st_desp_acc", 130},
    };
    // Offsets are those of the accounts in stnlref_row, 18 bytes apart. The works-order accounts
    // are a group of their own because they drop out under cost elements; the gap at 166 between
    // them is cust_returns, which stays.
    const column works[] = {{"finished_acc", 148}, {"wo_issue_acc", 184}, {"dekitt_acc", 202}};
    const column sales[] = {
        {"cust_returns", 166}, {"op_issue_acc", 220}, {"op_rets_acc", 238}, {"po_receipts_acc", 256}, {"st_adj_acc", 274},
    };
    int n = 0;
    brformat(++n, fmsg("nl_cat"), BR_TEXT, 3, 0);
    for (const column& c : stock) brformat(++n, fmsg(c.title), BR_TEXT, 17, c.offset);
    if (!using_da0501())
        for (const column& c : works) brformat(++n, fmsg(c.title), BR_TEXT, 17, c.offset);
    for (const column& c : sales) brformat(++n, fmsg(c.title), BR_TEXT, 17, c.offset);
    if (using_da0432()) {
        // These accounts are not in the browsed row, so the offset is 0 and a function supplies
        // the text. It must be attached while n is still the number of the column just added.
        brformat(++n, fmsg("op_int_desp_prt"), BR_TEXT, 17, 0);
        brfmtfld(n, stnl_col_int_desp);
        brformat(++n, fmsg("op_int_rets_prt"), BR_TEXT, 17, 0);
        brfmtfld(n, stnl_col_int_rets);
    }
    BrTitle(fmsg("stock_gl_category"));
    stnlref_row row{};
    char key[KEY_BUFFER] = {};
    // The browse starts from whatever the clerk has typed at the prompt.
    field_set(key, CATEGORY, field_text(field, CATEGORY - 1));
    if (browse(n, handle, key, CATEGORY - 1, 1, &row, ROW) == KEY_F9) {
        field_set(field, CATEGORY, rtrim(field_text(row.nlcat_key)));
        return fnkey = KEY_F9;
    }
    // The browse moved the handle; without this, an empty category at the prompt would step on
    // from wherever the clerk stopped looking.
    rewind_table(handle);
    return fnkey = 0;
}

// Edits, adds or deletes one category. Returns 0 when a write, rewrite or erase failed, and -1
// otherwise, also when nothing was changed; the caller commits on any result but 0.
int stnl_edit_category(int handle, char* key) {
    // An empty category means the next one after the handle's position, so pressing Enter
    // repeatedly walks through the table. At the end the handle goes back to the start for another
    // round.
    if (rtrim(field_text(key, CATEGORY)).empty()) {
        char next[KEY_BUFFER] = {};
        if (ARead(handle, DBI_NEXT, next, 1, 0, nullptr, 0) < 0) {
            fpopmsg("end_of_file");
            rewind_table(handle);
            return -1;
        }
        field_set(key, CATEGORY, rtrim(field_text(next, CATEGORY - 1)));
        putfield("main", "nlcat_key", key);
    }
    const std::string category(rtrim(field_text(key, CATEGORY)));

    stnlref_row row{};
    stnlref_ext extension{};
    const int status = read_locked(handle, category.c_str(), row, extension);
    // No message is needed here, since read_locked has already asked the clerk or written to the
    // run log.
    if (status == LOCKED) return -1;
    if (status < 0 && status != MISSING) {
        fpopmsg("stnl_read_failed", category, status);
        return -1;
    }
    // A new category is written only when its accounts are saved.
    const bool fresh = status == MISSING;
    // Both records are emptied again, so nothing the failed read left in them gets into the new
    // category.
    if (fresh) {
        row = stnlref_row{};
        extension = stnlref_ext{};
        field_set(row.nlcat_key, category);
    }

    int result = -1;
    const int k = stnl_edit_form(row, fresh, extension);
    if (k == KEY_F9) {
        FXMarkColumns(STNL_FILE, -1);
        // A new category is inserted and an existing one rewritten. The rewrite relies on the
        // handle still standing on the row locked by read_locked.
        if (fresh && !FileWritex(STNL_FILE, -1, handle, &row, &extension, 1, ROW, EXT)) {
            fpopmsg("stnl_write_failed", category, errcode);
            result = 0;
        } else if (!fresh && !FileRewritex(STNL_FILE, -1, handle, &row, &extension, nullptr, ROW, EXT)) {
            fpopmsg("stnl_rewrite_failed", category, errcode);
            result = 0;
        }
    } else if (k == 5 && !fresh && confdel(handle, 0, category)) {
        if (!FileErasex(STNL_FILE, -1, handle, category.c_str(), -1)) {
            fpopmsg("stnl_erase_failed", category, errcode);
            result = 0;
        }
    }
    // The unlock sets errcode too, so the status of the write is kept across it. Abandoned edits
    // also come through here, which releases their lock.
    const int kept = errcode;
    dbi_unlock(handle, 0);
    errcode = kept;
    fnkey = 0;
    // Empties the caller's buffer, so a caller that still needs the category must copy it first.
    key[0] = '\0';
    clear_accounts(key);
    return result;
}

void stnl_maint_loop() {
    char path[256];
    buildpath(path, "STFILESDD", "stnlref.m");
    dbi_handle handle;
    if (AOpen(path, nullptr, 1, handle.out(), 1, 0) < 0 || !handle.ok()) {
        fpopmsg("stnl_open_failed", errcode);
        finish(1);
    }
    const bool nl = syskey_nl_instal_yes() != 0;
    char mask[NL_SEGMENTS * 4] = {};
    if (nl) {
        // stnl_validate_account fetches its context with the same call, so these settings have to
        // be made before the first category is edited.
        nl_valid_context* context = nl_valid_ctx(0);
        context->short_codes = -1;
        context->direct_check = 0;
        context->no_auto_create = 0;
        context->popups = -1;
        stnl_acc_mask(mask);
    }
    // Without the nominal ledger the mask is still empty, and the form shows no structure.
    putfield("main", "acc_structure", mask);
    stnl_show_prompts();

    char key[CATEGORY] = {};
    for (;;) {
        keys_allow_only({1, 2, 9, 10});
        keys_apply();
        fkeys(fmsg("f1_f2_f9_f10"));
        usefield(1, "nlcat_key", 0, field_ref(key, CATEGORY), "S3");
        WRecordSourceLocation("GETKEY", "nominal_categories", __LINE__);
        const int k = newget(1, 0);
        fkeys("");
        // The limit to the prompt's four keys is lifted before the browse, the print or the edit
        // starts, as those use other keys.
        keys_allow_only({});
        keys_apply();
        if (k == KEY_F1) break;
        bool edit = k == KEY_F9 || k == 0;  // Enter on the only field takes the category
        // A category chosen in the browse goes straight into the edit; leaving the browse returns
        // to the prompt.
        if (k == 2) edit = stnl_category_browse(handle.get(), key) == KEY_F9;
        if (k == KEY_F10) stnl_print(handle.get());
        if (edit) {
            if (k == 2) putfield("main", "nlcat_key", key);
            // One transaction covers one category, row and extension together. It is committed
            // only when the edit reports no failed write.
            dbi_transaction edit_transaction;
            // Copied beforehand because the edit empties key, and the commit message still has to
            // name the category.
            const std::string category(rtrim(field_text(key, CATEGORY)));
            if (stnl_edit_category(handle.get(), key) && edit_transaction.commit() < 0)
                fpopmsg("stnl_commit_failed", category, DBI_ERROR);
        }
        key[0] = '\0';
    }
    if (nl) nl_valid_ctx(2);
}

int stnl_program(program_params) {
    setapp("st", "st_nl_maint", 4);
    // The company is opened first, since the path of the table and the site settings are looked up
    // after it.
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    blkscn();
    header(fmsg("title"), "1.26");
    // The main form must be open before the loop, which starts by putting the account structure
    // and the prompts on it.
    openform("main");
    stnl_maint_loop();
    close_all_tables();
    finish(0);
}
