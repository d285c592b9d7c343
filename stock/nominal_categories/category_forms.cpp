// Stock to nominal categories: the category form, the two works-order
// forms, and the checks of the accounts typed into them.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "stock/nominal_categories/category_fields.h"
#include "stock/nominal_categories/nominal_categories.h"
#include "table_modules/nominal.h"

namespace {

constexpr int NLMAST_ROW = 1192;
constexpr int NLMAST_CODE = 17;
constexpr int NLCODE_FILE = 241;
constexpr int NLCODE_ROW = 340;
constexpr int SHORT_CODE = 10;
constexpr int BROWSE_SLOT = 2;

// Decides whether accounts are checked and browsed at all; without the nominal ledger any text is
// accepted.
bool nl_installed() { return syskey_nl_instal_yes() != 0; }

// The segment lengths of the nominal code structure.
void code_structure(int (&lengths)[NL_SEGMENTS]) {
    for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = nl_codestr_part(i);
}

// F2 and F3 on an account: the browse of posting codes or of short codes
// from the account; true when one was chosen into it.
bool browse_into(int key, char* account) {
    // Any key but 2 takes the short code path, so callers must pass 2 or 3. When the clerk leaves
    // either browse without choosing, the account keeps its text.
    if (key == 2) {
        char row[NLMAST_ROW] = {};
        field_set(row, NLMAST_CODE, field_text(account, STNL_ACCOUNT));
        if (!nl_code_browse_std(nlmast_handle(3, BROWSE_SLOT), row, 0, "D", "", "", "")) return false;
        field_set(account, STNL_ACCOUNT, rtrim(field_text(row, NLMAST_CODE)));
        return true;
    }
    char row[NLCODE_ROW] = {};
    // Only the first ten characters of the account start the search, as a short code is no longer
    // than that; the extra byte is for the NUL.
    field_set(row, SHORT_CODE + 1, field_text(account, SHORT_CODE));
    if (short_code_browse(FileOpen(NLCODE_FILE, BROWSE_SLOT), row) != KEY_F9) return false;
    // The short code itself goes into the account. The check made on F9 hands it to
    // nl_validate_code and stores what that leaves in its buffer.
    field_set(account, STNL_ACCOUNT, rtrim(field_text(row, SHORT_CODE)));
    return true;
}

// The browse asked for on the field the read ended on; the field number
// after it (the next field when the category form's posting code browse
// chose a code).
int browse_field(int key, std::vector<stnl_account>& accounts, int field, bool next_after_code) {
    // The category form offers F2 and F3 even without the nominal ledger, so the refusal is made
    // here; the works-order forms leave both keys out.
    if (!nl_installed()) {
        fpopmsg("no_browse_available");
        return field;
    }
    if (field < 1 || field > static_cast<int>(accounts.size())) {
        fpopmsg("fieldnum_error", field);
        return 1;
    }
    const bool chosen = browse_into(key, accounts[static_cast<size_t>(field - 1)].value);
    // Moving on from the last field gives a number past the end, which the form loop turns back to
    // 1: with 13 accounts, field 13 becomes 14 and then 1.
    return chosen && key == 2 && next_after_code ? field + 1 : field;
}

// Checks every account in order; the number of the first that fails, or 0.
int first_invalid(std::vector<stnl_account>& accounts) {
    for (size_t i = 0; i < accounts.size(); ++i)
        if (!stnl_validate_account(accounts[i].value, STNL_ACCOUNT)) return static_cast<int>(i) + 1;
    return 0;
}

// Field numbers follow the list order from 1, so fieldnum minus 1 is the index of the account. The
// buffers are bound by reference: the records behind the list must live as long as the form reads
// into them.
void bind(const std::vector<stnl_account>& accounts) {
    int n = 0;
    for (const stnl_account& a : accounts) usefield(++n, a.name, 0, field_ref(a.value, STNL_ACCOUNT), "S16");
}

// One works-order form over a working copy of the extension.
struct wo_form {
    const char* form;
    std::vector<stnl_account> (*accounts)(stnlref_ext&);
    int other_key;             // opens the other form
    const char* other_label;   // its key label
    void (*other)(stnlref_ext&, bool);
};

// Typing goes into the copy, and F1 leaves the caller's extension as it was. The new_category flag
// matters for the first read alone.
void run_wo_form(const wo_form& f, stnlref_ext& caller, bool new_category) {
    stnlref_ext work = caller;
    const bool nl = nl_installed();
    openform(f.form);
    enum { GO_ON, ABANDON, ACCEPT } exit = GO_ON;
    bool first = true;
    int field = 1;
    while (exit == GO_ON) {
        useform(f.form);
        // The list points into the working copy. Taking it from the caller's extension instead
        // would make F1 unable to drop what was typed.
        std::vector<stnl_account> accounts = f.accounts(work);
        bind(accounts);
        if (nl) {
            fkeys(fnkey_prompt({"1", "browse_pcodes", "browse_shcodes", f.other_label, "9"}));
            setkeys({{1, 1}, {2, 1}, {3, 1}, {f.other_key, 2}, {9, 2}});
        } else {
            fkeys(fnkey_prompt({"1", f.other_label, "9"}));
            setkeys({{1, 1}, {f.other_key, 2}, {9, 2}});
        }
        if (field < 1 || field > static_cast<int>(accounts.size())) field = 1;
        WRecordSourceLocation("NEWGET", "category_forms", __LINE__);
        const int k = enewget(field, first && new_category ? 1 : 0);
        first = false;
        field = fieldnum;
        if (k == 1) {
            exit = ABANDON;
        } else if (k == 2 || k == 3) {
            field = browse_field(k, accounts, field, false);
        } else if (k == f.other_key) {
            // The other form is given this form's copy, not the caller's extension, so accounts
            // typed in both forms reach the caller together through the assignment after the loop.
            f.other(work, new_category);
            exit = ACCEPT;
        } else if (k == 9 || k == 0) {
            const int bad = first_invalid(accounts);
            // A failing account keeps the form open, and the next read starts on its field.
            if (bad) field = bad;
            else exit = ACCEPT;
        }
    }
    if (exit == ACCEPT) caller = work;
    // The key that closed this form is cleared, so that it does not linger in the global for the
    // form underneath.
    fnkey = 0;
    setkeys({});
    closform(f.form);
}

}  // namespace

// The tests here must match those in stnl_category_accounts; otherwise a prompt would stand beside
// a field that is not read, or a field would have no prompt. Prompts that do not apply are
// overwritten with empty text.
void stnl_show_prompts() {
    const bool wo = using_da0501() != 0;
    const bool ic = using_da0432() != 0;
    // The purchase variance accounts are kept only while their extension
    // table is in use: otherwise they are not offered.
    const bool variances = stnl_extension_installed(STNL_WORKS_FILE);
    for (const char* p : {"po_ppv_acc_msg", "po_pev_acc_msg", "po_pqv_acc_msg"})
        putfield("main", p, variances ? fmsg(p) : std::string());
    for (const char* p : {"finished_acc_msg", "wo_issue_acc_msg", "dekitt_acc_msg"})
        putfield("main", p, wo ? std::string() : fmsg(p));
    putfield("main", "int_desp_prompt", ic ? fmsg("op_int_desp_acc") : std::string());
    putfield("main", "int_rets_prompt", ic ? fmsg("op_int_rets_acc") : std::string());
}

void stnl_wo_form(stnlref_ext& extension, bool new_category) {
    // Key 7 leads to the variances and key 6 to the movements, the same numbers as on the category
    // form.
    static const wo_form movements = {"st_nl_xref_ext", stnl_movement_accounts, 7, "wo_variances", stnl_var_form};
    run_wo_form(movements, extension, new_category);
}

void stnl_var_form(stnlref_ext& extension, bool new_category) {
    static const wo_form variances = {"st_nl_xref_ext2", stnl_variance_accounts, 6, "wo_movements", stnl_wo_form};
    run_wo_form(variances, extension, new_category);
}

// Returns 1 for abandon, 5 for delete and 9 for save. The row is edited in place without a working
// copy, so after 1 or 5 it may hold unchecked text and the caller must not write it.
int stnl_edit_form(stnlref_row& row, bool new_category, stnlref_ext& extension) {
    const bool wo = using_da0501() != 0;
    bool first = true;
    int field = 1;
    for (;;) {
        useform("main");
        stnl_show_prompts();
        std::vector<stnl_account> accounts = stnl_category_accounts(row, extension);
        bind(accounts);
        // Without works-order accounts by cost element the labels of keys 6 and 7 are empty, and
        // the key list below leaves both keys out.
        fkeys(fnkey_prompt({"1", "browse_pcodes", "browse_shcodes", "5", wo ? "wo_movements" : "",
                            wo ? "wo_variances" : "", "9"}));
        if (wo)
            setkeys({{1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {7, 2}, {9, 2}});
        else
            setkeys({{1, 1}, {2, 1}, {3, 1}, {5, 1}, {9, 2}});
        if (field < 1 || field > static_cast<int>(accounts.size())) field = 1;
        WRecordSourceLocation("NEWGET", "category_forms", __LINE__);
        const int k = enewget(field, first && new_category ? 1 : 0);
        first = false;
        field = fieldnum;
        if (k == 1 || k == 5) {
            setkeys({});
            return k;
        }
        if (k == 2 || k == 3) {
            field = browse_field(k, accounts, field, true);
        } else if (k == 6 && wo) {
            // Accepted changes land in the extension held by the caller and are stored only when
            // this form itself ends with F9.
            stnl_wo_form(extension, new_category);
        } else if (k == 7 && wo) {
            stnl_var_form(extension, new_category);
        } else if (k == 9 || k == 0) {
            const int bad = first_invalid(accounts);
            if (bad) {
                field = bad;
                continue;
            }
            // The check of the whole row comes after the single accounts have passed, and is
            // skipped without the nominal ledger.
            if (nl_installed() && !stnl_row_check(row)) continue;
            setkeys({});
            return 9;
        }
    }
}

// Draws the code structure as X's with hyphens between segments: lengths 4, 3, 0 give "XXXX-XXX".
// The first length of zero or less ends the structure, and no segments at all give an empty text.
// The out buffer needs 17 bytes.
void stnl_acc_mask_of(const int* lengths, char* out) {
    constexpr int MASK = 16;
    std::memset(out, 'X', MASK);
    out[MASK] = '\0';
    int end = 0;
    for (int i = 0; i < NL_SEGMENTS && lengths[i] > 0; ++i) {
        end += lengths[i];
        // Segments and hyphens together are cut at 16 characters: lengths 10 and 6 reach 17, so
        // the mask is ten X's, a hyphen and five X's.
        if (end >= MASK) {
            end = MASK;
            break;
        }
        out[end] = '-';
        ++end;
    }
    // The text ends after the last segment: the hyphen after it goes.
    if (end > 0 && end <= MASK && out[end - 1] == '-') --end;
    out[end] = '\0';
}

void stnl_acc_mask(char* out) {
    int lengths[NL_SEGMENTS];
    code_structure(lengths);
    stnl_acc_mask_of(lengths, out);
}

// An empty account is valid, one with a question mark is checked against the segment structure
// alone, and any other must pass nl_validate_code.
bool stnl_validate_account(char* account, size_t size) {
    if (!nl_installed()) return true;
    // The flag is set for the length of the check and put back to 0 at the end, so a return added
    // in between would leave it set.
    nl_valid_ctx_flag(-1);
    bool valid = true;
    const std::string given(rtrim(field_text(account, size)));
    if (given.empty()) {
        valid = true;
    } else if (given.find('?') != std::string::npos) {
        int lengths[NL_SEGMENTS];
        code_structure(lengths);
        valid = op_split_code(account, size, lengths) == 0;
        if (!valid) fpopmsg("invalid_wild", given);
    } else {
        // The check works on a copy, so an account that fails stays as the clerk typed it.
        char code[24] = {};
        field_set(code, sizeof code, given);
        char record[NLMAST_ROW];
        valid = nl_validate_code(code, record, nl_valid_ctx(0), nullptr) == NL_VALID;
        // The validated code replaces the account only if it fits with its NUL, which for 18 bytes
        // means at most 17 characters.
        if (valid && std::strlen(code) < size) field_set(account, size, code);
    }
    nl_valid_ctx_flag(0);
    return valid;
}

// Accepts every row, so this step never holds a save back.
bool stnl_row_check(const stnlref_row&) { return true; }
