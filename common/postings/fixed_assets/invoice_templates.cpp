// The asset templates of invoice line slots: category accounts and masks,
// the line checks, deleting, saving, restoring and re-costing the templates
// of an invoice.
#include "common/postings/fixed_assets/invoice_templates.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "extensions/projects_works.h"
#include "extensions/purchasing.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"
#include "tables/purchase_ledger_items.h"
#include "tables/sales_invoices.h"

namespace {

// The offsets and sizes here must agree with the table layouts. A work row is 650 bytes: the key
// area takes 0 to 33, the template row starts at 34 and its extension at 534. That leaves 500
// bytes for a fatemp_row and 116 for a fatemp_x; a structure grown beyond that would overwrite its
// neighbour or run past the row.
constexpr int SL_INVOICE_FILE = 156;
constexpr int PL_INVOICE_FILE = 208;
constexpr int SLOTS = 10;
constexpr int POSTED_AT = 1080;
constexpr int BASE_AT = 982;
constexpr int WORK_ROW = 650;
constexpr int WORK_KEY = 34;
constexpr int WORK_TEMPLATE_AT = 34;
constexpr int WORK_X_AT = 534;

// One invoice row as the template routines see it: its key, its bytes and
// the slots' flags and codes.
struct invoice_view {
    // The first 24 characters name the invoice and the last 4 tell its rows apart, which is why
    // the routines for a whole invoice walk with a length of 24.
    std::string key;   // 28 characters
    // Points into a row local to invoice_rows, so it holds good only while the callback runs; copy
    // what is needed later.
    const char* bytes = nullptr;
    // Two bytes belong to each slot and flag() reads the first of them, so slot 3 has its flag at
    // byte 6.
    char flags[20] = {};
    // Ten bytes per slot without a terminator: slot 3 starts at byte 30. code() trims the blanks,
    // so an unused slot gives an empty string.
    char codes[100] = {};
    std::string code(int slot) const { return std::string(rtrim(field_text(codes + 10 * slot, 10))); }
    char flag(int slot) const { return flags[2 * slot]; }
    bool unposted() const { return std::toupper(static_cast<unsigned char>(bytes[POSTED_AT])) == 'N'; }
    // The amounts are ten doubles in a row from byte 982, so slot 2 is read at 998.
    double base(int slot) const { return row_double_at(bytes, BASE_AT + 8 * slot); }
};

// Reads the rows of the side's invoice table from key on while their first
// length characters equal it; fn answers false to stop.
void invoice_rows(char side, const char* key, int length, const std::function<bool(const invoice_view&)>& fn) {
    const bool sales = side == 's';
    const int file = sales ? SL_INVOICE_FILE : PL_INVOICE_FILE;
    dbi_handle h;
    const std::string path = buildpath(sales ? "SLFILESDD" : "PLFILESDD", sales ? "slinv.m" : "plinv.m");
    AOpen(path.c_str(), sales ? "sl_invoice" : "pl_transaction", 0, h.out(), 0, 0);
    // A table that cannot be opened looks to the callers like an invoice without rows; no status
    // is passed back.
    if (!h.ok()) return;
    // With a null or empty key the prefix is empty and equals the start of every row, so the walk
    // then covers the whole table. Callers that delete must pass a real key.
    const std::string wanted = std::string(key ? key : "").substr(0, static_cast<size_t>(length));
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", wanted.c_str());
    // No row is fetched and the result is not looked at: the call serves to place the cursor, and
    // the prefix test in the loop decides which rows belong.
    dbi_read(h.get(), DBI_EQUAL, k, 1, 0, nullptr, 0);
    for (;;) {
        slinv_row sr{};
        slinv_x sx{};
        plinv_row pr{};
        plinv_x px{};
        FXMarkColumns(file, -1);
        const bool read = sales ? FileReadx(file, 1, h.get(), 'N', 1, k, 0, &sr, &sx, 0, static_cast<int>(sizeof sr),
                                            static_cast<int>(sizeof sx))
                                : FileReadx(file, 1, h.get(), 'N', 1, k, 0, &pr, &px, 0, static_cast<int>(sizeof pr),
                                            static_cast<int>(sizeof px));
        if (!read) break;
        invoice_view v;
        v.bytes = sales ? reinterpret_cast<const char*>(&sr) : reinterpret_cast<const char*>(&pr);
        v.key = std::string(v.bytes, 28);
        // Zero bytes would end the key early where work_key takes it as a C string, and would
        // differ from a blank-padded prefix in the comparison below. As blanks they keep all 28
        // characters in place.
        for (char& c : v.key)
            if (c == '\0') c = ' ';
        if (v.key.compare(0, wanted.size(), wanted) != 0) break;
        // Flags and codes come from the extension record, while the posted mark and the amounts
        // are read from the main row through bytes.
        std::memcpy(v.flags, sales ? sx.det_fa_flag : px.det_fa_flag, sizeof v.flags);
        std::memcpy(v.codes, sales ? sx.det_fa_tempno : px.det_fa_tempno, sizeof v.codes);
        if (!fn(v)) break;
    }
}

// Gives 32 characters: the row key padded to 28 and the slot right-aligned in 4, so slot 3 ends in
// three blanks and a 3. Saving and restoring must both build the key here, or the copy is not
// found again.
std::string work_key(const std::string& invoice_key, int slot) {
    char k[48];
    std::snprintf(k, sizeof k, "%-28s%4d", invoice_key.c_str(), slot);
    return k;
}

// The second kind of key in the same work table, for a template saved by its code alone: code AB12
// gives tempAB12 followed by four blanks. fa_template_save_one writes under it and
// fa_template_line_write reads it back.
std::string single_key(const char* code) {
    char k[48];
    std::snprintf(k, sizeof k, "%-4s%-8s", "temp", std::string(fa_text(code, 8)).c_str());
    return k;
}

// The row buffer must hold WORK_ROW bytes. False stands for a key not found and for a failed read
// alike.
bool work_read(int work, const std::string& key, char* row) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return dbi_read(work, DBI_EQUAL, k, 1, 0, row, WORK_ROW) >= 0;
}

// Answers 1 for a new copy, 0 when the key already has one, and errcode when the write fails. The
// first copy stays, so saving again after the template has changed does not replace the earlier
// state.
int work_save(int work, const std::string& key, const fatemp_row& t, const fatemp_x& x) {
    char row[WORK_ROW] = {};
    if (work_read(work, key, row)) return 0;
    // The lookup used the same buffer, so it is cleared again; the gaps between key, template and
    // extension are then written as zeros.
    std::memset(row, 0, sizeof row);
    std::snprintf(row, WORK_KEY, "%s", key.c_str());
    std::memcpy(row + WORK_TEMPLATE_AT, &t, sizeof t);
    std::memcpy(row + WORK_X_AT, &x, sizeof x);
    return dbi_write(work, row, WORK_ROW, 0) < 0 ? errcode : 1;
}

// Puts a saved template back: rewritten when it exists, else written.
int work_restore(int templates, const char* row) {
    fatemp_row t{};
    fatemp_x x{};
    std::memcpy(&t, row + WORK_TEMPLATE_AT, sizeof t);
    std::memcpy(&x, row + WORK_X_AT, sizeof x);
    fatemp_row current{};
    fatemp_x current_x{};
    char code[16];
    std::snprintf(code, sizeof code, "%-8.8s", t.template_code);
    // What is read into current is not used. The read finds out whether the template is still
    // there and holds it for the rewrite, which then replaces the whole record, including changes
    // made since the copy was saved.
    const bool exists = fa_wait_read([&] { return fa_read_template(templates, code, &current, &current_x, 1); },
                                     "template_locked", fa_text(code, 8)) >= 0;
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    if (exists)
        FileRewritex(FA_TEMPLATE_FILE, 1, templates, &t, &x, nullptr, static_cast<int>(sizeof t), static_cast<int>(sizeof x));
    else
        FileWritex(FA_TEMPLATE_FILE, 1, templates, &t, &x, 0, static_cast<int>(sizeof t), static_cast<int>(sizeof x));
    // Taken before the unlock, so that a later database call cannot alter the status that is
    // returned.
    const int status = errcode;
    dbi_unlock(templates, 0);
    return status < 0 ? status : 0;
}

}  // namespace

// Answers 0 for a match and -1 otherwise. A lower-case x in the mask takes any character. Only the
// code's own length is checked: 4100A fits 4100x, 4100AB fails because the mask has run out, and a
// shorter code such as 41, or an empty one, fits as well.
int mask_match(const char* code, const char* mask) {
    const size_t n = std::strlen(code);
    const size_t m = std::strlen(mask);
    for (size_t i = 0; i < n; ++i) {
        const char c = i < m ? mask[i] : '\0';
        if (c == 'x') continue;
        if (c != code[i]) return -1;
    }
    return 0;
}

// The account buffer needs 17 bytes. It is emptied first, so on an answer of 0 it holds an empty
// string and not an old account.
int fa_category_additions(const char* directory, const char* category, char* account, int report) {
    const app_context_scope app("fa", "fa_integration", 10);
    account[0] = '\0';
    dbi_handle h;
    const std::string path = fa_path(directory, "fanlcat.m");
    if (!path.empty()) AOpen(path.c_str(), "fa_nl_category", 0, h.out(), 0, 0);
    std::string found;
    // True means that the category row was read, even when its account is blank; found then stays
    // empty. The caller needs both facts.
    const auto additions = [&](const char* key_text) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", key_text);
        fanlcat_row row{};
        if (!h.ok() || dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return false;
        found = std::string(rtrim(field_text(row.additions, sizeof row.additions)));
        return true;
    };
    char own[8], group[8];
    std::snprintf(own, sizeof own, "%-4.4s", category);
    std::snprintf(group, sizeof group, "%-2.2s", category);
    // The two-character group is tried only when the full category is on file with a blank
    // account. For PC01 that means PC01 first, then PC; if PC01 itself is not on file, PC is not
    // looked up.
    if (additions(own) && found.empty()) additions(group);
    if (found.empty()) {
        if (report == 1) fpopmsg("can't_find_additions", std::string(rtrim(own)));
        return 0;
    }
    std::snprintf(account, 17, "%s", found.c_str());
    return 1;
}

// Answers 1 when the line may use the template. Two things are compared: the nominal code with the
// account mask of the template's category, then the line's value with the template's capital cost.
// The second may change either the caller's value or the template.
int fa_template_check(const char* directory, int confirm, const char* code, const char* nl_code, double* value) {
    const app_context_scope app("fa", "fa_integration", 10);
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, directory, 1) || !templates.ok()) return 0;
    fatemp_row t{};
    if (!fa_template_read(templates.get(), code, &t, 1)) return 0;
    int result = 1;
    const std::string shown = fa_text(code, 8);
    const std::string category = fa_text(t.nl_category, sizeof t.nl_category);
    const std::string nominal(rtrim(nl_code ? nl_code : ""));
    char account[32] = {};
    bool matched = false;
    {
        dbi_handle cats;
        const std::string path = fa_path(directory, "fanlcat.m");
        if (!path.empty()) AOpen(path.c_str(), "fa_nl_category", 0, cats.out(), 0, 0);
        // Account keeps the mask of the last row that was read, so the message below shows the
        // two-character group's mask when both rows were tried and found.
        const auto try_row = [&](const char* format) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, format, category.c_str());
            fanlcat_row row{};
            if (!cats.ok() || dbi_read(cats.get(), DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return false;
            std::snprintf(account, sizeof account, "%s", std::string(rtrim(field_text(row.additions, sizeof row.additions))).c_str());
            return mask_match(nominal.c_str(), account) == 0;
        };
        // Unlike in fa_category_additions, the group is also tried when the full category is
        // missing or its mask does not fit; one match is enough.
        matched = try_row("%-4.4s") || try_row("%-2.2s");
    }
    if (!matched) {
        const std::string line = fmsg("fa_glcode_match", shown, nominal, std::string(account));
        // With confirm set the clerk may accept the mismatch with F9, and any other key refuses
        // the line. Without it the mismatch is shown and always refuses.
        if (confirm) {
            poplist_keys({line, fmsg("F9F1_confirm")}, {1, 9});
            if (gotkey != 9) result = 0;
        } else {
            poplist({line});
            result = 0;
        }
    }
    if (result && value && *value != t.capital_cost) {
        allowkey({1, 9});
        poplist_keys({fmsg("fa_value_wrong", shown), fmsg("F9accept_F1reject")}, {1, 9});
        if (gotkey != 9) {
            *value = t.capital_cost;
        } else if (*value <= 0) {
            fpopmsg("invalid_ccost");
        } else {
            t.capital_cost = *value;
            if (ARewrite(templates.get(), &t, static_cast<int>(sizeof t), 0) < 0) result = 0;
        }
    }
    // The template has been held since the read at the top, through the questions to the clerk,
    // because the rewrite above depends on it.
    dbi_unlock(templates.get(), 0);
    return result;
}

namespace {

// The line (0 to 9) of the field the last read ended on among elements 1
// to 10 of the arrays names on the current form; 10 when none.
int line_of_field(std::initializer_list<const char*> names) {
    // Names are tried in order and elements count from 1 while lines count from 0, so the fourth
    // amount field gives 3. The test for a number above 0 keeps a name that yields no field from
    // matching a fieldnum of 0.
    for (const char* name : names)
        for (int row = 1; row <= SLOTS; ++row) {
            const int number = getfieldno(name, row);
            if (number > 0 && number == fieldnum) return row - 1;
        }
    return SLOTS;
}

}  // namespace

// Also knows the goods_vat fields, which fa_line_field_index does not; there the same field gives
// 10, meaning no line.
void fa_invoice_line_of_field(int* line) {
    const int found =
        line_of_field({"nl_code", "vat_code", "amount", "gorv", "goods_vat", "expense_code", "project_code"});
    if (line) *line = found;
}

void fa_line_field_index(int* index) {
    const int found = line_of_field({"nl_code", "vat_code", "amount", "gorv", "project_code", "expense_code"});
    if (index) *index = found;
}

void fa_invoice_templates_show(const char* form, const char* codes) {
    for (int slot = 0; slot < SLOTS; ++slot)
        putarray(form ? form : "", "fa_tempno", slot + 1, std::string(rtrim(field_text(codes + 10 * slot, 10))));
}

// Works on a table the caller has opened, and answers 1 only when the record was erased. Leaving,
// a failed read, a refused confirmation and a failed erase all give 0.
int fa_template_erase(const char* code, int templates, int confirm) {
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string shown = fa_text(code, 8);
    fatemp_row t{};
    fatemp_x x{};
    // The clerk is told before each new try and leaves with F1; a run
    // without one gives up after about a minute.
    bool left = false;
    row_lock_policy policy;
    policy.pace = [&] {
        fpopmsg("template_locked", shown);
        // Remembers that the clerk chose to leave, so that the status returned by the wait is not
        // reported as a read error afterwards.
        left = gotkey == 1;
        return !left;
    };
    policy.give_up = [&] { printlog(fmsg("template_locked", shown)); };
    const int status = wait_for_row_lock([&] { return fa_read_template(templates, code, &t, &x, 1); }, policy);
    if (left) return 0;
    if (status < 0) {
        // A lock that outlasted the wait has already been told by the policy, so only other
        // failures get a message here.
        if (status != LOCKED) fpopmsg("read_err_temp", shown);
        return 0;
    }
    // Only -1 asks; any other value, 1 included, erases without a question.
    if (confirm == -1 && !AConfirmErase(templates, 0, 0)) {
        dbi_unlock(templates, 0);
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code);
    // The two calls answer differently: FileErasex gives true for success and AErase a negative
    // status for failure. Both are brought to negative for failure. AErase gets no key and depends
    // on the read above having made this template the current record.
    const int erased = using_da0476() ? (FileErasex(FA_TEMPLATE_FILE, 1, templates, key, 1) ? 0 : errcode) : AErase(templates);
    dbi_unlock(templates, 0);
    return erased < 0 ? 0 : 1;
}

int fa_template_delete(const char* code, const char* directory, int confirm) {
    const app_context_scope app("fa", "fa_integration", 10);
    // A blank code is refused before the table is opened, so no read with an empty key is tried.
    if (!code || fa_blank(code)) {
        fpopmsg("fa_no_delete");
        return 0;
    }
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, directory, 1) || !templates.ok()) return 0;
    return fa_template_erase(code, templates.get(), confirm);
}

// Walks the rows under the key, deletes the templates of unposted ones and answers how many went.
// by_flag 0 takes every filled slot, another value only slots flagged y. With -1 and a work table,
// the slots flagged c are afterwards put back from their saved copies.
int fa_invoice_templates_drop(char side, const char* key, int key_length, int by_flag, int work, const char* directory) {
    int deleted = 0;
    std::string first_key;
    invoice_rows(side, key, key_length, [&](const invoice_view& v) {
        // Taken before the posted test, so a posted first row still names the invoice for the
        // restore; cut to 24 characters, the length the restore walks with.
        if (first_key.empty()) first_key = v.key.substr(0, 24);
        if (!v.unposted()) return true;
        for (int slot = 0; slot < SLOTS; ++slot) {
            const std::string code = v.code(slot);
            if (code.empty() || (by_flag && v.flag(slot) != 'y')) continue;
            deleted += fa_template_delete(code.c_str(), directory, 0);
        }
        return true;
    });
    // Runs after the walk has ended, so no template is restored and then deleted by a later row.
    if (work >= 0 && by_flag == -1 && !first_key.empty()) fa_invoice_templates_restore(side, directory, first_key.c_str(), work);
    return deleted;
}

// Copies each template of the invoice to the work table under row key and slot, and answers the
// number of new copies. Slots without a code, templates that cannot be read and slots already
// saved do not count.
int fa_invoice_templates_save(char side, const char* directory, int work, const char* invoice_key) {
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 0, directory, 1) || !templates.ok()) return 0;
    int saved = 0;
    invoice_rows(side, invoice_key, 24, [&](const invoice_view& v) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            const std::string code = v.code(slot);
            if (code.empty()) continue;
            fatemp_row t{};
            fatemp_x x{};
            if (!fa_template_read(templates.get(), code.c_str(), &t, 1, &x)) continue;
            if (work_save(work, work_key(v.key, slot), t, x) == 1) ++saved;
            dbi_unlock(templates.get(), 0);
        }
        return true;
    });
    return saved;
}

int fa_invoice_templates_restore(char side, const char* directory, const char* invoice_key, int work) {
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, directory, 1) || !templates.ok()) return errcode;
    int status = 0;
    invoice_rows(side, invoice_key, 24, [&](const invoice_view& v) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            // Only slots flagged c are put back. The copy is found by row and slot, not by the
            // code now in the slot, so a slot whose code has changed still brings back the
            // template it had when saved.
            if (v.flag(slot) != 'c') continue;
            char row[WORK_ROW];
            if (!work_read(work, work_key(v.key, slot), row)) continue;
            const int st = work_restore(templates.get(), row);
            // The first failure is kept as the answer and the remaining slots are still tried.
            if (st < 0 && status == 0) status = st;
        }
        return true;
    });
    return status;
}

// Brings each template's capital cost to the amount in its slot. With create set and a work table
// given, a missing template is written back from the copy saved under its code.
int fa_invoice_templates_cost_update(char side, const char* directory, int create, const char* invoice_key, int work) {
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, directory, 1) || !templates.ok()) return errcode;
    int status = 0;
    invoice_rows(side, invoice_key, 24, [&](const invoice_view& v) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            const std::string code = v.code(slot);
            if (code.empty()) continue;
            fatemp_row t{};
            fatemp_x x{};
            const int read = fa_wait_read([&] { return fa_read_template(templates.get(), code.c_str(), &t, &x, 1); },
                                          "template_locked", code);
            if (read >= 0) {
                // An unchanged template is not rewritten. The comparison is exact, so even a
                // difference in the last digits leads to a rewrite.
                if (t.capital_cost != v.base(slot)) {
                    t.capital_cost = v.base(slot);
                    const int st = ARewrite(templates.get(), &t, static_cast<int>(sizeof t), 0);
                    if (st < 0 && status == 0) status = st;
                }
                dbi_unlock(templates.get(), 0);
            } else if (read == MISSING && create && work >= 0) {
                const int st = fa_template_line_write(directory, code.c_str(), work);
                if (st < 0 && status == 0) status = st;
            }
        }
        return true;
    });
    return status;
}

// Answers 0 both when the copy was made and when one was there already; a negative status tells of
// a failure.
int fa_template_save_one(const char* directory, const char* code, int work) {
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 0, directory, 1) || !templates.ok()) return errcode;
    fatemp_row t{};
    fatemp_x x{};
    if (!fa_template_read(templates.get(), code, &t, 1, &x)) return errcode;
    const int st = work_save(work, single_key(code), t, x);
    dbi_unlock(templates.get(), 0);
    return st < 0 ? st : 0;
}

int fa_template_line_write(const char* directory, const char* code, int work) {
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, directory, 1) || !templates.ok()) return errcode;
    char row[WORK_ROW];
    // Sets errcode as well as returning it, so callers that look at either see that no copy was
    // saved.
    if (!work_read(work, single_key(code), row)) return errcode = MISSING;
    return work_restore(templates.get(), row);
}

// Fills the x places of a nominal mask, from left to right, with the template's department. With
// department 07, 41xx becomes 4107; with 7 it becomes 417x, since places without a character keep
// their x. The mask is changed in place and keeps its length.
void fa_nl_code_fill(const char* code, char* mask) {
    const int n = syskey_int("FADEPTNO", "00");
    // The number picks one of nine analysis fields; outside 1 to 9 the mask stays untouched, as
    // reading on would leave the analysis area.
    if (n <= 0 || n > 9 || !mask) return;
    dbi_handle templates;
    const std::string path = buildpath("FAFILESDD", "fatemp.m");
    if (!path.empty()) AOpen(path.c_str(), "fa_template", 0, templates.out(), 0, 0);
    fatemp_row t{};
    if (!templates.ok() || fa_read_template(templates.get(), code, &t, nullptr, 0) < 0) return;
    // Fields lie 12 bytes apart with 10 in use: number 3 is read from byte 24.
    const std::string department(rtrim(field_text(t.analysis + 12 * (n - 1), 10)));
    size_t next = 0;
    for (char* c = mask; *c && next < department.size(); ++c)
        if (*c == 'x') *c = department[next++];
}

// Answers an open handle or a negative status, and leaves the table's path in the caller's buffer.
int fa_template_work_create(char* path, size_t size) {
    char name[32];
    std::snprintf(name, sizeof name, "fat%05ld.t", uniqueno() % 100000);
    const std::string p = buildpath("WORKDD", name);
    if (p.empty()) return errcode = DBI_ERROR;
    std::snprintf(path, size, "%s", p.c_str());
    // Only the last five digits of the number go into the name, so 123456 gives fat23456.t and
    // names can come round again. A table left under the same name is dropped first; usually there
    // is none, so the result is ignored.
    dbi_drop(path, 0, 0);
    // The index covers 32 bytes, exactly the length work_key builds; the two spare bytes of the
    // key area leave room for the terminator.
    const int made = dbi_create(path, 0, WORK_ROW, 0, 1, {{0, WORK_KEY - 2}});
    if (made < 0) return made;
    return dbi_open(path, 1, 0, 1);
}
