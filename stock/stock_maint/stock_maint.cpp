// vstr_stkcr: the start of a run (options, pages, settings, tables), the
// key prompt with its lock, the record dialogue with its transaction, the
// save and the system log.
#include "stock/stock_maint/stock_maint.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "common/screens/startup/programs.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/unit_records.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"

namespace {

// Maintains or displays stock records one at a time. st_stock_maint resets one shared stkcr_state,
// lets stkcr_start fill it from the options, settings and system keys, and then alternates
// stkcr_prompt, which settles a key and reads its record, with stkcr_dialogue, which shows the
// pages until a function key ends it. The record, its side rows, the table handles and the
// "exists" flags all travel in that state. In maintenance, the locks taken by the prompt's reads
// last into the dialogue and are given back by stkcr_end_dialogue, which also commits.
constexpr int FILE_STKWH = 15;
constexpr int FILE_STBATW = 661;
constexpr int FILE_STPREX = 814;
constexpr int FILE_STKBIN = 808;

// ---------------------------------------------------------------- set-up

std::string upper(const char* text, size_t width) {
    std::string s(text ? text : "");
    if (s.size() > width) s.resize(width);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Trailing blanks are dropped first, so a padded key value still compares equal.
bool key_is(const char* name, const char* value) { return rtrim(syskey_get(name, "00")) == value; }

// The options and the mode of the run; a wrong one ends the run.
void stkcr_options(stkcr_state& st, const char* option_param, const char* mode_param) {
    std::string option = upper(option_param, 31);
    std::string mode = upper(mode_param, 7);
    // NONSTOCK and ARCHIVE only set a flag and then run as ALL. Neither word is in the list of
    // options below, so without DA0551 they reach the check unchanged and end the run.
    if (using_da0551_alias() && option == "NONSTOCK") {
        st.nonstock = true;
        option = "ALL";
    }
    if (using_da0551_alias() && option == "ARCHIVE") {
        st.archive = true;
        option = "ALL";
    }
    if (option == "EIGHT" && !using_da0618()) aborterr(fmsg("no_proj", "DA0618"));
    // A mode word may stand in the option's place: option "ENQ" becomes mode ENQ with option TWO,
    // whatever mode was passed beside it.
    if (option == "S" || option == "ENQ") {
        mode = option;
        option = "TWO";
    }
    if (option.empty()) option = "TWO";
    static const char* const options[] = {"ALL", "ONE", "TWO", "THREE", "FOUR", "FIVE",
                                          "ONEA", "SIX", "SEVEN", "EIGHT"};
    bool known = false;
    for (const char* o : options) known = known || option == o;
    if (!known) aborterr(fmsg("param_invalid", option));
    // This check has to follow the swap above, since the mode may only just have been taken from
    // the option.
    if (!mode.empty() && mode != "S" && mode != "ENQ") aborterr(fmsg("param_invalid", mode));
    field_set(st.option, option);
    field_set(st.mode, mode);
    st.enquiry = mode == "ENQ";
    st.qty_update = mode == "S";
    // These compare the parameters exactly as passed, before upper-casing and before NONSTOCK
    // turns into ALL. A mode of "enq" therefore gives an enquiry but leaves wh_browse_prompt off.
    const std::string raw_mode = mode_param ? mode_param : "";
    const std::string raw_option = option_param ? option_param : "";
    st.wh_browse_prompt = raw_mode == "ENQ" && (raw_option == "ALL" || raw_option == "SIX" || raw_option == "SEVEN" ||
                                                raw_option == "EIGHT" || raw_option == "NONSTOCK");
}

// The quantity and value decimals and the stock settings the program
// uses, from the stock settings block (which ends the run on a bad key).
void stkcr_settings(stkcr_state& st) {
    // The texts only serve as arguments of the load; the values used below are taken from
    // st_settings() afterwards.
    char qty[32], val[32], dir[32], bm[32], op[32], lifo[32], batch[32], inspect[32], cost[32], wavg[32],
        reject[32], bins[32], binfmt[32], binchars[32], serial[32];
    st_settings_load(-1, qty, val, dir, bm, op, lifo, batch, inspect, cost, wavg, reject, bins, binfmt, binchars,
                     serial);
    const stock_settings& b = st_settings();
    st.qty_decimals = b.qty_dp;
    st.value_decimals = b.value_dp;
    field_set(st.stock_dir, rtrim(b.st_dir));
    // Only L and F are kept as the queue letter; any other value becomes a blank, so later tests
    // need to know just three cases.
    st.queue_letter = b.lifo_fifo == 'L' || b.lifo_fifo == 'F' ? b.lifo_fifo : ' ';
    st.weighted_cost = b.weighted_average == 'Y';
    st.bins = b.bin_control == 'W' || b.bin_control == 'F';
    st.inspect_forbidden = b.inspect == 'F';
}

// The system keys of the run. A weight decimals key or a free-quantity
// formula that is not valid ends the run.
void stkcr_keys(stkcr_state& st) {
    st.copy_std_costs = syskey_yes("STCOPYSTDC", "00");
    st.copy_alts = syskey_yes("STCOPYALTS", "00");
    st.po = syskey_yes("PO_INSTAL", "00");
    st.op = syskey_yes("OP_INSTAL", "00");
    st.ws = syskey_yes("WS_INSTAL", "00");
    field_set(st.ws_dir, rtrim(syskey_get("WSFILESDD", "00")));
    st.bm = syskey_yes("BM_INSTAL", "00");
    st.pl = syskey_yes("PL_INSTAL", "00");
    field_set(st.pl_dir, rtrim(syskey_get("PLFILESDD", "00")));
    field_set(st.op_dir, rtrim(syskey_get("OPFILESDD", "00")));
    st.last_period = syskey_int("LASTPERIOD", "00");
    // The last period is held within 0 to 13: a key value of -1 becomes 0 and 15 becomes 13.
    if (st.last_period < 0) st.last_period = 0;
    if (st.last_period > 13) st.last_period = 13;
    field_set(st.take_tolerance, rtrim(syskey_get("STTOLTAKE", "00")));
    field_set(st.default_wh, rtrim(syskey_get("STDEFLTWH", "00")));
    // One of four settings is enough, but a module's own key counts only when that module is
    // installed. st.bm, st.op and st.po must therefore be set before this line.
    st.multi_unit = syskey_yes("STMULTUNIT", "00") || (st.bm && syskey_yes("BMMULTUNIT", "00")) ||
                    (st.op && key_is("OPMULTUNIT", "MULTIPLE")) || (st.po && key_is("POMULTUNIT", "MULTIPLE"));
    st.weight_option = syskey_get("STWEIGHT", "00")[0];
    const std::string weight_dp(rtrim(syskey_get("STWEIGHTDP", "00")));
    // Exactly one digit is accepted, so both an empty value and "10" end the run. The subtraction
    // below relies on this: '3' gives 3.
    if (weight_dp.size() != 1 || !std::isdigit(static_cast<unsigned char>(weight_dp[0])))
        aborterr(fmsg("invalid_stweightdp", weight_dp));
    st.weight_decimals = weight_dp[0] - '0';
    field_set(st.formula, rtrim(syskey_get("STCALCFQTY", "00")));
    st.res_formula = using_da0481() ? syskey_get("STRESFORM", "00")[0] : ' ';
    st.opcos = syskey_yes("OPCOS", "00");
    st.wp = syskey_yes("WP_INSTAL", "00");
    // Without the key the value is 999; with it, the key's own number is used, even if that is 0.
    st.tech_pages = syskey_exists("STTECHPG") ? syskey_int("STTECHPG", "00") : 999;
    st.pr = syskey_yes("PR_INSTAL", "00");
    // The default expense code is needed only to prepare a new side row in maintenance, so an
    // enquiry leaves it unset.
    if (st.pr && !st.enquiry) field_set(st.default_expense, rtrim(syskey_get("STPREXPCOD", "00")));
    st.legal = using_legal_paper_doc() != 0;
    // The two legal-paper variants exclude each other: st.india stays false whenever st.legal is
    // true.
    st.india = !st.legal && using_legal_paper_india() != 0;
    st.site_ext = syskey_yes("VX18546", "00");
    st.check_obsolete = syskey_yes("VXCHECKOBS", "00");
    // The parse also fills the letters and signs of the formula in the state, so it is more than a
    // check.
    if (!fqty_formula_parse(st.formula, st.formula_letters, st.formula_signs))
        aborterr(fmsg("bad_system_key", "STCALCFQTY", st.formula));
    // Builds the display and input formats from the decimals. With 2 quantity decimals these two
    // become "%20.2f" and "N20.2". stkcr_settings must have run first, as it supplies the quantity
    // and value decimals.
    std::snprintf(st.qty_disp, sizeof st.qty_disp, "%%20.%df", st.qty_decimals);
    std::snprintf(st.qty_field, sizeof st.qty_field, "N20.%d", st.qty_decimals);
    std::snprintf(st.val_disp, sizeof st.val_disp, "%%20.%df", st.value_decimals);
    std::snprintf(st.val_field, sizeof st.val_field, "N20.%d", st.value_decimals);
    std::snprintf(st.wgt_disp, sizeof st.wgt_disp, "%%20.%df", st.weight_decimals);
    std::snprintf(st.wgt_field, sizeof st.wgt_field, "N20.%d", st.weight_decimals);
}

// Opens stock.m (twice in maintenance: a handle for locked reads and
// writes, one for reads and the walk; astock.m for an archive enquiry)
// and, with VX18546, bsstockext.m (made when missing). A table that
// cannot be opened ends the run.
void stkcr_open(stkcr_state& st) {
    char path[256];
    // The archive table is used only when both flags are set; an ARCHIVE run in maintenance still
    // works on stock.m. stkcr_file makes the same choice for the table number, and the two must
    // stay in step.
    std::snprintf(path, sizeof path, "%s/%s", st.stock_dir, st.enquiry && st.archive ? "astock.m" : "stock.m");
    if (!st.enquiry) {
        if (AOpen(path, nullptr, 1, &st.stock_update, 1, 0) < 0) aborterr(fmsg("stock_open_failed", path, errcode));
    }
    if (AOpen(path, nullptr, st.enquiry ? 0 : 1, &st.stock_read, st.enquiry ? 0 : 1, 0) < 0)
        aborterr(fmsg("stock_open_failed", path, errcode));
    // An enquiry has one handle under both names, so code that uses stock_update still finds an
    // open table.
    if (st.enquiry) st.stock_update = st.stock_read;
    if (st.site_ext) {
        std::snprintf(path, sizeof path, "%s/bsstockext.m", st.stock_dir);
        if (AOpen(path, nullptr, st.enquiry ? 0 : 1, &st.site_ext_handle, st.enquiry ? 0 : 1, 0) < 0)
            aborterr(fmsg("stock_open_failed", path, errcode));
    }
}

// ---------------------------------------------------------------- prompt

// The stock key of the record from the prompt's two fields.
void stkcr_take_key(stkcr_state& st) {
    // Call this after every change to key_warehouse or key_product: the reads, the save and the
    // messages use st.key and not the two fields.
    stock_key(st.key, st.key_warehouse, st.key_product);
}

// The default key of the prompt: STDEFLTWH's text (normally the
// warehouse), else the form's initial warehouse. Returns the field at
// which input starts.
int stkcr_default_key(stkcr_state& st) {
    st.key_warehouse[0] = st.key_product[0] = '\0';
    if (*st.default_wh) {
        char k[23];
        // Padding to 22 characters makes both cuts below valid for short texts. "01" gives
        // warehouse "01" and a blank product; "01ABC" gives "01" and "ABC".
        std::snprintf(k, sizeof k, "%-22.22s", st.default_wh);
        field_set(st.key_warehouse, rtrim(std::string_view(k, 2)));
        field_set(st.key_product, rtrim(std::string_view(k + 2, 20)));
        return 2;
    }
    char init[8] = {};
    getinitval("warehouse", init);
    field_set(st.key_warehouse, rtrim(init));
    // Input starts at the product when a warehouse is already filled in, otherwise at the
    // warehouse.
    return *st.key_warehouse ? 2 : 1;
}

// -1 when the warehouse is on file and, with branches, the user's.
int chk_warehouse(stkcr_state& st) {
    // The result leaves the gosub body through this variable. It stays 0 on each early return and
    // becomes -1 only after both tests have passed.
    int ok = 0;
    gosub(st.stack, "chk_warehouse", [&] {
        char key[8];
        // The table is keyed on two characters, so a warehouse "1" is looked up as "1" followed by
        // a blank.
        std::snprintf(key, sizeof key, "%-2.2s", st.key_warehouse);
        char row[800];
        const int h = FileOpen(FILE_STKWH, 1);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, row, FileRecLen(FILE_STKWH)) < 0) {
            fpopmsg("warehouse_missing", st.key_warehouse);
            return gosub_return(st.stack);
        }
        if (using_da0744() && !branch_wh_ok(key)) {
            fpopmsg("invalid_branch", branch_of_wh(key));
            return gosub_return(st.stack);
        }
        ok = -1;
        return gosub_return(st.stack);
    });
    return ok;
}

// The record's table and handle for reads of the key.
int stkcr_file(const stkcr_state& st) { return st.enquiry && st.archive ? STOCK_ARCHIVE_FILE : STOCK_FILE; }

// Reads the record of the key (with lock in maintenance). The status.
int stkcr_read_record(stkcr_state& st) {
    FXMarkColumns(stkcr_file(st), -1);
    char key[32];
    std::snprintf(key, sizeof key, "%s", st.key);
    // The read goes into local rows and is copied to the state only on success. After a failure
    // st.rec still holds the previous record, and the caller has to clear it before starting a new
    // one.
    stock_row row{};
    stock_x x{};
    FileReadx(stkcr_file(st), -1, st.enquiry ? st.stock_read : st.stock_update, 'D', 1, key, st.enquiry ? 0 : 1,
              &row, &x, 0, sizeof row, sizeof x);
    // errcode is shared by the database calls, so it is copied at once and the copy is what the
    // callers judge.
    const int status = errcode;
    if (status >= 0) {
        st.rec = row;
        st.x = x;
    }
    return status;
}

// The DA0618 row of the key (locked in maintenance).
void stkcr_read_batw(stkcr_state& st) {
    // The row and its flag are reset before anything can return, so no value of the previous
    // record survives when DA0618 is off or its table does not open. stkcr_save uses the flag to
    // choose between rewrite and insert.
    st.batw = stbatw_row{};
    st.batw_exists = false;
    if (!using_da0618()) return;
    const int h = FileOpen(FILE_STBATW, st.enquiry ? 1 : 2);
    if (h < 0) return;
    char key[32];
    std::snprintf(key, sizeof key, "%s", st.key);
    st.batw_exists = ARead(h, DBI_EQUAL, key, 1, st.enquiry ? 0 : 1, &st.batw, sizeof st.batw) >= 0;
    if (!st.batw_exists) st.batw = stbatw_row{};
}

// Walks to the record after the last one read (blank key); with branches
// the records the user may not see are passed over. False at the end of
// the table, after "end_file" (the next walk starts at the first again).
bool stkcr_walk(stkcr_state& st) {
    // The place in the table is kept by the stock_read handle and not in the state. In
    // maintenance, locked reads go through the other handle, so working on a record does not move
    // the walk.
    for (;;) {
        char key[32] = {};
        stock_row row{};
        if (ARead(st.stock_read, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) {
            fpopmsg("end_file");
            char none[32] = {};
            // This read is made only to move the handle back to the front; its result is of no
            // interest.
            ARead(st.stock_read, DBI_EQUAL, none, 1, 0, nullptr, 0);
            return false;
        }
        if (using_da0744()) {
            char wh[3];
            std::snprintf(wh, sizeof wh, "%.2s", row.warehouse);
            // Both the warehouse and the supply of the record must be allowed for the branch;
            // failing either sends the loop to the next record.
            if (!branch_wh_ok(wh) || !branch_stock_supply_ok(std::string(stock_row_key(row)).c_str(), 0)) continue;
        }
        field_set(st.key_warehouse, rtrim(std::string_view(row.warehouse, 2)));
        field_set(st.key_product, rtrim(field_text(row.product)));
        // The key is rebuilt from the two fields, so a walked record is read later in the same way
        // as a typed one.
        stkcr_take_key(st);
        return true;
    }
}

// The legal-paper row of the product: read for an existing record, made
// (in its own transaction) when missing; a new record gets a zeroed row.
// False when it cannot be read ("record_locked").
bool stkcr_legal_row(stkcr_state& st) {
    st.legal_row = stockl_row{};
    // Copies 2 characters of warehouse and 20 of product in one go, so the product field must
    // directly follow the warehouse in the row. The product's end is then set by hand, as the copy
    // brings no terminator.
    std::memcpy(st.legal_row.warehouse, st.key, 22);
    st.legal_row.product[20] = '\0';
    // A new record stops here with just its key filled in; stkcr_save adds the row once the stock
    // record itself has been written.
    if (!st.legal || !st.exists) return true;
    if (lp_record_read(LP_READ_EQUAL, 1, st.key, 0, &st.legal_row, LP_PRODUCT)) return true;
    // Only a missing row may be created. Any other error means that the row may be there but
    // cannot be had now, and adding one could then make a duplicate.
    if (errcode != MISSING) {
        fpopmsg("record_locked", rtrim(st.key));
        return false;
    }
    stockl_row row{};
    std::memcpy(row.warehouse, st.key, 22);
    row.product[20] = '\0';
    {
        // This transaction ends with the block, before the dialogue opens its own. A return before
        // commit() leaves the row uncommitted.
        dbi_transaction t;
        if (!lp_record_write(LP_WRITE_ADD, 1, &row, LP_PRODUCT)) {
            fpopmsg("legal_create_failed", rtrim(st.key), errcode);
            return false;
        }
        t.commit();
    }
    // The new row is read back so that st.legal_row holds what was stored, just as for a row that
    // was there before.
    if (lp_record_read(LP_READ_EQUAL, 1, st.key, 0, &st.legal_row, LP_PRODUCT)) return true;
    fpopmsg("record_locked", rtrim(st.key));
    return false;
}

// Releases the record, its legal-paper row and its DA0618 row.
void stkcr_unlock(stkcr_state& st) {
    // An enquiry reads without locks, so it has nothing to release.
    if (st.enquiry) return;
    if (st.stock_update >= 0) dbi_unlock(st.stock_update, 0);
    lp_record_unlock(1, LP_PRODUCT);
    if (using_da0618()) {
        const int h = FileOpen(FILE_STBATW, 2);
        if (h >= 0) dbi_unlock(h, 0);
    }
}

enum class prompt_result { record, leave };

// The key prompt: until a record is read (or, in maintenance, a new one
// started) or the clerk leaves. In a single-record call the key is the
// call's and the prompt is not shown.
prompt_result stkcr_prompt(stkcr_state& st, const char* warehouse, const char* product) {
    // Each "continue" of this outer loop drops the attempt and begins again with the flags reset.
    // At the prompt it also releases whatever the attempt had locked.
    for (;;) {
        if (!st.single) {
            if (using_da0551_alias()) putfield(stkcr_main_form(st), "arch_label", "", "in_archive", "");
            stkcr_clear_description(st);
            // Locks are released before the clerk is asked, so none is held while the prompt waits
            // for a key to be typed.
            stkcr_unlock(st);
        }
        st.exists = false;
        st.initial_values_taken = false;
        int start = 1;
        int key = 9;
        if (st.single) {
            field_set(st.key_warehouse, rtrim(warehouse));
            field_set(st.key_product, rtrim(product));
        } else {
            useform(stkcr_main_form(st));
            start = stkcr_default_key(st);
            // The offer to recall is good for one prompt: the flag is cleared here, and only the
            // dialogue's F4 or F8 sets it again.
            const bool recall = st.recall_offered;
            st.recall_offered = false;
            const bool wh_list = st.wh_browse_prompt && syskey_yes("STWHBROWSE", "00");
            keys_allow_only({1, 2, 6, 9});
            if (recall) keys_allow_more({3});
            keys_apply();
            fkeys(fmsg(recall ? "list_1239" : wh_list ? "list_129_wh" : "list_129"));
            for (;;) {
                usefield(1, "warehouse", 0, st.key_warehouse, "S2");
                usefield(2, "product", 0, st.key_product, "S20");
                WRecordSourceLocation("NEWGET", "stock_maint", __LINE__);
                key = newget(start, 0);
                if (key == 1) {
                    unit_desc_close();
                    close_all_tables();
                    finish(0);
                }
                // The recalled key is split as 2 characters of warehouse and the rest as product,
                // so "01BOLT" gives "01" and "BOLT". Turning the key into 9 then makes it count as
                // entered.
                if (key == 3) {
                    field_set(st.key_warehouse, rtrim(std::string_view(st.recall_key, 2)));
                    field_set(st.key_product, rtrim(std::string_view(st.recall_key + 2, 20)));
                    key = 9;
                }
                // A new number goes into the product field and input resumes there, so the clerk
                // can still change it. When none is given, the loop simply asks again.
                if (key == 6 && stkcr_next_product_number(st.key_product, sizeof st.key_product)) {
                    start = 2;
                    continue;
                }
                if (key == 2) {
                    if (stkcr_browse_key(st)) break;  // the chosen key is taken
                    // Leaving the list without a choice puts the default key back, in case the
                    // browse altered the fields.
                    start = stkcr_default_key(st);
                    continue;
                }
                if (key == 9 || key == 0) break;
            }
        }
        stkcr_take_key(st);
        // Both fields blank asks for the next record of the walk; one blank field alone is an
        // error.
        const bool blank_key = !*st.key_warehouse && !*st.key_product;
        if (blank_key) {
            if (using_da0744() && !branch_check_user()) continue;
            // The walk does its own branch checks and sets the key, which is why chk_warehouse is
            // called only for typed keys.
            if (!stkcr_walk(st)) continue;
            putfield(stkcr_main_form(st), "warehouse", st.key_warehouse, "product", st.key_product);
        } else {
            if (!*st.key_warehouse) {
                fpopmsg("blank_warehouse");
                continue;
            }
            if (!*st.key_product) {
                fpopmsg("blank_product");
                continue;
            }
            if (!chk_warehouse(st)) continue;
        }
        // The DA0618 row is locked before the stock record. If that record then cannot be had, the
        // next turn of the prompt releases this row again.
        stkcr_read_batw(st);
        // A single record is waited for, the clerk told before each new try.
        const std::string shown(rtrim(st.key));
        // The policy keeps a bare pointer into "shown", so that string must live as long as the
        // policy does.
        row_lock_policy policy;
        policy.popup = "record_locked";
        policy.popup_text = shown.c_str();
        policy.give_up = [&] { runlog_write(fmsg("record_locked", shown)); };
        const int status = st.single ? wait_for_row_lock([&] { return stkcr_read_record(st); }, policy)
                                     : stkcr_read_record(st);
        if (status == LOCKED) {
            fpopmsg("record_locked", rtrim(st.key));
            continue;
        }
        if (status == MISSING) {
            // A key that already sits in the archive must not be created afresh in the live table,
            // so the run ends here before a new record is started.
            if (using_da0551_alias() && !st.archive && st_ns_archived(st.key)) {
                fpopmsg("is_in_archive", rtrim(st.key));
                close_all_tables();
                finish(0);
            }
            if (st.enquiry) {
                fpopmsg("stock_missing", rtrim(st.key));
                if (st.single) {
                    close_all_tables();
                    finish(0);
                }
                continue;
            }
            st.exists = false;
            // st.rec still holds the record read before this one, so it is emptied before the new
            // key goes in.
            stock_record_clear(st.rec);
            stock_row_key_set(st.rec, st.key);
        } else if (status < 0) {
            fpopmsg("read_failed", rtrim(st.key), status);
            if (st.single) {
                close_all_tables();
                finish(0);
            }
            continue;
        } else {
            st.exists = true;
        }
        if (using_da0551_alias() && !st.single) {
            putfield(stkcr_main_form(st), "arch_label", fmsg("arch_label"), "in_archive",
                     fmsg(st_ns_archived(st.key) ? "is_inarch" : "not_inarch"));
        }
        // This comes after st.exists is settled, because that flag decides whether a legal-paper
        // row is looked for or only prepared.
        if (!stkcr_legal_row(st)) {
            if (st.single) {
                close_all_tables();
                finish(0);
            }
            continue;
        }
        return prompt_result::record;
    }
}

// ---------------------------------------------------------------- the dialogue

// The warehouse description, and the bin's with bin control.
void stkcr_show_descriptions(stkcr_state& st) {
    char key[8];
    std::snprintf(key, sizeof key, "%-2.2s", st.key);
    char row[800] = {};
    const int h = FileOpen(FILE_STKWH, 1);
    const bool found = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, row, FileRecLen(FILE_STKWH)) >= 0;
    putfield(stkcr_main_form(st), "wh_desc",
             found ? fmsg("warehouse", rtrim(field_text(row + 4, 22))) : fmsg("wh_not_on_file"));
    // Blanked first, so that a new record or an unknown bin does not show the text of the record
    // before.
    st.bin_text[0] = '\0';
    if (st.bins && st.exists) {
        char bkey[16];
        // The bin key is 2 characters of warehouse and 10 of bin, each padded: warehouse "01" with
        // bin "A1" is looked up as "01A1" and eight blanks.
        std::snprintf(bkey, sizeof bkey, "%-2.2s%-10.10s", st.key, st.rec.standard_bin);
        char bin[160] = {};
        const int b = FileOpen(FILE_STKBIN, 1);
        if (b >= 0 && ARead(b, DBI_EQUAL, bkey, 1, 0, bin, FileRecLen(FILE_STKBIN)) >= 0)
            field_set(st.bin_text, rtrim(field_text(bin + 32, 21)));
    }
}

// The side rows of the record: the project expense code and the site's
// extension, each prepared as new when missing (outside enquiry).
void stkcr_side_rows(stkcr_state& st) {
    char key[32];
    if (st.pr) {
        // Nothing is written here. A missing row is only prepared in memory with its key and
        // defaults, and the exists flag tells stkcr_save whether to rewrite or to add.
        st.prex = stprex_row{};
        std::snprintf(key, sizeof key, "%s", st.key);
        const int h = FileOpen(FILE_STPREX, 2);
        st.prex_exists = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &st.prex, sizeof st.prex) >= 0;
        if (!st.prex_exists) {
            st.prex = stprex_row{};
            field_set(st.prex.stock_key, st.key);
            if (!st.enquiry) field_set(st.prex.expense_code, st.default_expense);
        }
    }
    if (st.site_ext) {
        st.site = bsstockext_row{};
        std::snprintf(key, sizeof key, "%s", st.key);
        st.site_exists = ARead(st.site_ext_handle, DBI_EQUAL, key, 1, 0, &st.site, sizeof st.site) >= 0;
        if (!st.site_exists) {
            st.site = bsstockext_row{};
            field_set(st.site.stock_key, st.key);
            if (!st.enquiry) {
                field_set(st.site.obsolete, "N");
                field_set(st.site.master_prod, "N");
            }
        }
        // Keeps the value as read, so that stkcr_save can tell a change made on the pages, such as
        // N to Y, from a value that was there already.
        st.site_obsolete = st.site.obsolete[0];
    }
}

// Saves the record and its side rows, writes the system log. False when
// the record itself could not be written: the transaction is then
// aborted and nothing is logged.
bool stkcr_save(stkcr_state& st) {
    // In quantity update mode the quantities are collected before the record is written, since the
    // write takes them from the state.
    if (st.qty_update) get_qtys(st);
    // The question about the family comes before the save writes, so that
    // the clerk answers it with none of the company's writes held.
    const bool family_obsolete = st.site_ext && st.site_exists && st.site.master_prod[0] == 'Y' &&
                                 st.site.obsolete[0] != st.site_obsolete && st.check_obsolete &&
                                 obs_family_confirmed(st);
    // A blank long description is filled from the short one, cut or padded to 40 characters.
    if (rtrim(field_text(st.rec.long_description)).empty())
        std::snprintf(st.rec.long_description, sizeof st.rec.long_description, "%-40.40s", st.rec.description);
    // The key is set from st.key once more, so the record is stored under the key that was read,
    // whatever the row holds after the pages.
    stock_row_key_set(st.rec, st.key);
    FXMarkColumns(STOCK_FILE, -1);
    if (st.exists) {
        FileRewritex(STOCK_FILE, -1, st.stock_update, &st.rec, &st.x, nullptr, sizeof st.rec, sizeof st.x);
    } else {
        FileWritex(STOCK_FILE, -1, st.stock_update, &st.rec, &st.x, 0, sizeof st.rec, sizeof st.x);
    }
    if (errcode < 0) {
        // The status is saved before the abort, which may change errcode; the message would
        // otherwise report the wrong error.
        const int status = errcode;
        dbi_abortx();
        // The pending quantity log lines describe changes that the abort has just undone, so they
        // are dropped with them.
        st.qty_log.clear();
        st.qty_log_pending = false;
        fpopmsg("write_failed", rtrim(st.key), status);
        return false;
    }
    stkcr_log_quantities(st);
    // From here on a failed side row is reported to the clerk but does not stop the save: the
    // stock record is written, and the remaining rows are still tried.
    if (st.exists) {
        if (st.legal && !lp_record_write(LP_WRITE_REWRITE, 1, &st.legal_row, LP_PRODUCT))
            stkcr_side_failed_status(st, "row_legal");
        update_ec(st);
        if (using_da0418()) {
            aus_stock_tax(st.key, AUS_SAVE, nullptr, 0);
            if (aus_stock_tax_failed()) stkcr_side_failed_status(st, "row_tax_basis");
        }
    } else {
        if (using_da0418()) {
            aus_stock_tax(st.key, AUS_SAVE, nullptr, 0);
            if (aus_stock_tax_failed()) stkcr_side_failed_status(st, "row_tax_basis");
        }
        if (st.legal) {
            std::memcpy(st.legal_row.warehouse, st.key, 22);
            st.legal_row.product[20] = '\0';
            if (!lp_record_write(LP_WRITE_ADD, 1, &st.legal_row, LP_PRODUCT)) stkcr_side_failed_status(st, "row_legal");
        }
    }
    if (using_da0618()) {
        const int h = FileOpen(FILE_STBATW, 2);
        field_set(st.batw.stock_key, st.key);
        // The maximum order quantity is held as text on the page; a blank or unreadable text
        // becomes 0.
        st.batw.max_order_qty = std::atof(st.batw_max_order);
        if (h < 0 || (st.batw_exists ? ARewrite(h, &st.batw, sizeof st.batw, 0) : AWrite(h, &st.batw, sizeof st.batw, 0)) < 0)
            stkcr_side_failed_status(st, "row_engineering");
        else
            st.batw_exists = true;
    }
    ean_save_all(&st.eans);
    if (ean_save_failed()) stkcr_side_failed_status(st, "row_ean");
    if (st.pr) {
        const int h = FileOpen(FILE_STPREX, 2);
        char key[32];
        std::snprintf(key, sizeof key, "%s", st.key);
        field_set(st.prex.stock_key, st.key);
        if (st.prex_exists) {
            // The row was read without a lock for the pages, so it is found again and locked just
            // before the rewrite. The null buffer keeps this read from overwriting the values the
            // clerk entered in st.prex.
            if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || ARewrite(h, &st.prex, sizeof st.prex, 0) < 0)
                stkcr_side_failed_status(st, "row_expense");
        } else if (!rtrim(field_text(st.prex.expense_code)).empty()) {
            // A new row is added only when an expense code was given, so records without one get
            // no row.
            if (h < 0 || AWrite(h, &st.prex, sizeof st.prex, 0) < 0)
                stkcr_side_failed_status(st, "row_expense");
            else
                st.prex_exists = true;
        }
    }
    if (st.site_ext) {
        char key[32];
        std::snprintf(key, sizeof key, "%s", st.key);
        field_set(st.site.stock_key, st.key);
        const int h = st.site_ext_handle;
        int result = 0;
        // As with the expense row, the row is locked without being read into st.site. Both ways
        // leave a negative number in "result" on failure, from errcode or from the write itself.
        if (st.site_exists)
            result = ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 ? errcode : ARewrite(h, &st.site, sizeof st.site, 0);
        else
            result = AWrite(h, &st.site, sizeof st.site, 0);
        if (result < 0) {
            stkcr_side_failed_status(st, "row_site");
        } else {
            const bool existed = st.site_exists;
            st.site_exists = true;
            // The clerk's answer was taken before the writes, but the rest of the family is
            // changed only now, when this record's own extension row has been stored.
            if (existed && family_obsolete) update_obs(st);
            // The saved value becomes the new base for comparison, so a further save does not take
            // the same change for a new one.
            st.site_obsolete = st.site.obsolete[0];
        }
    }
    // The link to the project is made once, when the record is first stored. It relies on
    // st.exists still being false at this point.
    if (using_da0551_alias() && st.nonstock && !st.exists && !st_ns_link(st.key, st.project))
        fpopmsg("error_entering_dets");
    stkcr_log_action(st, fmsg(st.exists ? "old_record" : "new_record").c_str());
    // Set last, because the choice of insert or rewrite, the project link and the log text above
    // all need to know whether the record existed before this save.
    st.exists = true;
    return true;
}

// Abandons the dialogue of a new record: what was written for it on the
// way (technical pages, EC row, foreign descriptions) goes again.
void stkcr_abandon(stkcr_state& st) {
    // An existing record has nothing to take back here. For a new one the rows must be removed
    // before stkcr_end_dialogue, which commits and would otherwise keep them.
    if (st.exists || st.enquiry) return;
    stkcr_remove_new_record_rows(st);
}

// The end of the record dialogue: locks released, the transaction
// committed (when still open).
void stkcr_end_dialogue(stkcr_state& st) {
    stkcr_unlock(st);
    // After a failed save the transaction is already aborted, and there is nothing left to commit.
    if (dbi_intrans()) dbi_commitx();
}

// The dialogue of one record, from its read to its end.
void stkcr_dialogue(stkcr_state& st) {
    if (st.single) openform(stkcr_main_form(st));
    putfield(stkcr_main_form(st), "warehouse", st.key_warehouse, "product", st.key_product);
    if (OuInstalled()) {
        // The copy for comparison is taken before defaults or page input touch the record. Its
        // commodity text is then replaced by the one in the EC row, when there is one.
        st.before = st.rec;
        char ec[80] = {};
        if (stkcr_ec_read(st.key, ec)) field_set(st.before.ec_commodity_text, rtrim(field_text(ec + 23, 47)));
    }
    // The pages may write rows of their own, so the transaction opens before the first page and
    // stays open until the dialogue ends, unless stkcr_store_so_far commits it on the way.
    dbi_beginx();
    stkcr_show_descriptions(st);
    if (!st.exists) {
        clear_flds(st);
    } else if (using_da0199() && rtrim(field_text(st.x.approved)).empty()) {
        // A record with no approval mark is treated as not approved; the value reaches the table
        // only if the record is saved.
        field_set(st.x.approved, "N");
    }
    // Taken after clear_flds, so it also holds for a new record, and before any page can change
    // the unit.
    field_set(st.unit_as_read, field_text(st.rec.unit_code));
    stkcr_side_rows(st);
    set_strings(st);
    st.page_index = 0;
    st.last_page = 1;
    for (;;) {
        // page_index is a place in the list and not a page number: with pages 1, 3, 4 an index of
        // 2 shows page 4. The page leaves the key that ended it in fnkey.
        const int page = st.pages[st.page_index];
        if (page == 1)
            page_one(st);
        else
            other_pages(st);
        switch (fnkey) {
            case 1:
                stkcr_abandon(st);
                stkcr_end_dialogue(st);
                return;
            case 2:
            case 3:
                st.page_index = 0;
                break;
            case 4:
            case 8:
                // In an enquiry, or when no reproduce hook is set, these keys just show the same
                // page again.
                if (st.enquiry || !stkcr_repro_hook()) break;
                // Emptied before the call, so that a recall is offered at the next prompt only if
                // this call of the hook left a key in it.
                st.recall_key[0] = '\0';
                // Left unsaved, a new record goes as with F1; a failed save
                // has aborted the transaction already.
                if (stkcr_repro_hook()(st, fnkey == 4 ? 4 : 8) == 0) stkcr_abandon(st);
                st.recall_offered = st.recall_key[0] != '\0';
                stkcr_end_dialogue(st);
                return;
            case 5:
                if (st.enquiry || !st.exists) break;
                // True ends the dialogue, as there is no longer a record to show; false returns to
                // the same page.
                if (st_delete_check(st, 0)) {
                    stkcr_end_dialogue(st);
                    return;
                }
                break;
            case 6:
                // The page after the last is the first: with 5 pages, index 4 goes to 0.
                st.page_index = (st.page_index + 1) % st.page_count;
                break;
            case 7:
                // Adding the count before taking 1 off keeps the index from going negative: with 5
                // pages, index 0 gives (0 + 5 - 1) % 5 = 4.
                st.page_index = (st.page_index + st.page_count - 1) % st.page_count;
                break;
            case 9:
                if (st.enquiry) break;
                // The result needs no test here: a failed save has already told the clerk and
                // aborted, and the dialogue ends either way.
                stkcr_save(st);
                stkcr_end_dialogue(st);
                return;
            default:
                break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- shared

const char* stkcr_main_form(const stkcr_state& st) { return st.nonstock ? "nonstock_main" : "main"; }

// The record's own number of decimals wins when it is a digit, so '3' gives 3; a blank or any
// other character falls back on the decimals of the stock settings.
int stkcr_qty_decimals(const stkcr_state& st) {
    const char dp = st.rec.number_of_dp[0];
    return dp >= '0' && dp <= '9' ? dp - '0' : st.qty_decimals;
}

const char* stkcr_key(const stkcr_state& st) { return st.key; }

// Shows errcode as it stands, so it must be called straight after the failing call, before another
// database call can change it.
void stkcr_side_failed_status(const stkcr_state& st, const char* what) {
    fpopmsg("side_write_failed", fmsg(what), rtrim(st.key), errcode);
}

bool stkcr_save_record(stkcr_state& st) { return stkcr_save(st); }

// Commits what the dialogue has written up to now. False means the commit failed and the clerk has
// been told; with no transaction open there is nothing to do and the answer is true.
bool stkcr_store_so_far(stkcr_state& st) {
    if (!dbi_intrans()) return true;
    // The commit gives back the record's lock; it is taken again at once,
    // and held until the end of the dialogue.
    if (dbi_commitx() < 0) {
        fpopmsg("write_failed", rtrim(st.key), errcode);
        return false;
    }
    if (st.enquiry || st.stock_update < 0) return true;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", st.key);
    const errcode_kept kept;
    // Read with a null buffer, so only the lock is taken and changes in st.rec that are not yet
    // saved stay as they are.
    ARead(st.stock_update, DBI_EQUAL, key, 1, 1, nullptr, 0);
    return true;
}

void stkcr_log_action(const stkcr_state& st, const char* text) { stkcr_log_key(st.key, text); }

void stkcr_log_key(const char* stock_key, const char* text) {
    // The time is fetched first, because the header line below prints sysdate and systime.
    gettime();
    sysopen();
    useprint("syslog_form");
    printfld("sys_header", "date", sysdate, "time", systime, "stock_no", stock_key);
    printfld("sys_amend", "sys_line", text);
    endprint("syslog_form");
    sysclose();
}

// Builds the order in which F6 and F7 step through the pages. Page 1 is always first, and the
// option or STSTOCKSEQ adds the rest. It needs the option and the enquiry flag, so stkcr_options
// must have run.
void stkcr_page_list(stkcr_state& st) {
    const std::string option = st.option;
    st.pages[0] = 1;
    st.page_count = 1;
    if (option != "ALL") {
        int page = 0;
        // An option for one page gives page 1 and that page: THREE makes the list 1, 4. Pages 7
        // and 8 belong to enquiries only.
        if (option == "ONEA") page = 2;
        else if (option == "TWO") page = 3;
        else if (option == "THREE") page = 4;
        else if (option == "FOUR") page = 5;
        else if (option == "FIVE") page = 6;
        else if (option == "SIX") page = st.enquiry ? 7 : 0;
        else if (option == "SEVEN") page = st.enquiry ? 8 : 0;
        else if (option == "EIGHT") page = 9;
        st.pages[st.page_count++] = page;
        return;
    }
    const std::string seq(rtrim(syskey_get("STSTOCKSEQ", "00")));
    const bool da0618 = using_da0618() != 0;
    if (trim(seq).empty()) {
        static const int with618[] = {3, 4, 5, 9, 6, 7, 8};
        static const int without[] = {3, 4, 5, 6, 7, 8};
        const int* list = da0618 ? with618 : without;
        const int n = da0618 ? 7 : 6;
        // Maintenance takes the first four of the list and an enquiry all of them. Without DA0618
        // that is 1, 3, 4, 5, 6 in maintenance, with 7 and 8 added in an enquiry.
        const int take = st.enquiry ? n : 4;
        for (int i = 0; i < take; ++i) st.pages[st.page_count++] = list[i];
        return;
    }
    size_t at = 0;
    // Page 1 is already counted, so the key can add at most seven pages; further entries are
    // ignored.
    while (at < seq.size() && st.page_count < 8) {
        while (at < seq.size() && (seq[at] == ' ' || seq[at] == ',')) ++at;
        const size_t start = at;
        while (at < seq.size() && seq[at] != ' ' && seq[at] != ',') ++at;
        // An empty token means that only separators were left, so the text is used up.
        if (start == at) break;
        const std::string token = seq.substr(start, at - start);
        int page = 0;
        // Entries are screen numbers, not page numbers, and mostly only the first character
        // counts. "2,1A" gives the pages 1, 3, 2. A plain "1" adds nothing, as page 1 is there
        // already.
        switch (token[0]) {
            case '1': page = token.size() > 1 && (token[1] == 'A' || token[1] == 'a') ? 2 : 0; break;
            case '2': page = 3; break;
            case '3': page = 4; break;
            case '4': page = 5; break;
            case '5': page = 6; break;
            case '6': page = st.enquiry ? 7 : 0; break;
            case '7': page = st.enquiry ? 8 : 0; break;
            case '8': page = da0618 ? 9 : 0; break;
            default: break;
        }
        // Unknown entries, and those not available in this run, are left out without a message.
        if (page) st.pages[st.page_count++] = page;
    }
}

// The order matters: the page list needs the options, the keys need the decimals from the
// settings, and the open needs the stock directory from the settings and the VX18546 flag from the
// keys.
void stkcr_start(stkcr_state& st, const char* option, const char* mode) {
    setapp("st", "st_stock_maint", 10);
    stkcr_options(st, option, mode);
    stkcr_page_list(st);
    long start_day = 0, end_day = 0;
    cal_getper(-1, "ST", st.period, st.period_start, st.period_end, &start_day, &end_day);
    st.current_period = std::atoi(st.period);
    sizecol_load_config(&st.code_config);
    st.family_length = st.code_config.family_length;
    stkcr_settings(st);
    stkcr_keys(st);
    stkcr_open(st);
}

// Loads a record into the state and shows it without the prompt or the page loop. It opens no
// transaction. False means the read failed for a reason other than a missing record, for example a
// lock; a missing one is set up as new.
bool stkcr_take_record(stkcr_state& st, const char* warehouse, const char* product) {
    field_set(st.key_warehouse, warehouse);
    field_set(st.key_product, product);
    stkcr_take_key(st);
    stkcr_read_batw(st);
    const int status = stkcr_read_record(st);
    if (status < 0 && status != MISSING) return false;
    st.exists = status >= 0;
    if (!st.exists) {
        stock_record_clear(st.rec);
        stock_row_key_set(st.rec, st.key);
        clear_flds(st);
    }
    stkcr_legal_row(st);
    field_set(st.unit_as_read, field_text(st.rec.unit_code));
    stkcr_side_rows(st);
    set_strings(st);
    field_set(st.page_form, stkcr_main_form(st));
    openform(st.page_form);
    set_flds(st);
    return true;
}

int st_stock_maint(const char* option, const char* mode, const char* warehouse, const char* product,
                   const char* caller, const char* project) {
    // There is one state for the whole process, and it is reset on each call. A second call made
    // while one is still running would wipe the first one's record and handles.
    static stkcr_state st;
    st = stkcr_state{};
    // Must come before stkcr_start, which sets this program's own application; restapp puts the
    // caller's back at the end of a single-record call.
    saveapp();
    stkcr_start(st, option, mode);
    // Both parts of the key must be given. With only one of them the call behaves as if there were
    // none, and the prompt is shown.
    st.single = warehouse && product && *warehouse && *product;
    st.external = caller && std::strcmp(caller, "EXTERNAL") == 0;
    field_set(st.project, project ? project : "");

    if (!st.external) blkscn();
    if (!st.single) openform(stkcr_main_form(st));
    if (st.enquiry) {
        std::string dates = std::string(rtrim(st.period_start)) + " - " + std::string(rtrim(st.period_end));
        header(fmsg("title"), "Z9/6.211.1.14", fmsg("period", rtrim(st.period)), dates);
    } else {
        header(fmsg("title"), "Z9/6.211.1.14");
    }

    for (;;) {
        if (stkcr_prompt(st, warehouse, product) == prompt_result::leave) break;
        stkcr_dialogue(st);
        // A single-record call ends after one dialogue and returns to its caller, so the forms it
        // may have opened are closed here. st.page_form can be empty, which is why each name is
        // tested first.
        if (st.single) {
            stkcr_clear_description(st);
            for (const char* form : std::initializer_list<const char*>{stkcr_main_form(st), "quantity_update", "reproduce",
                 st.page_form, "bom_details", "mrp_details", "legpap", "indian_tax_details"})
                if (form && *form) closform(form);
            restapp();
            return 0;
        }
    }
    close_all_tables();
    finish(0);
}

// The entry point of the program: the four parameters are option, mode, warehouse and product.
// Caller and project are passed empty, so a run started here is never external.
int vstr_stkcr(program_params params) {
    // The company before the options: they ask the company's projects.
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    return st_stock_maint(params[0], params[1], params[2], params[3], "", "");
}
