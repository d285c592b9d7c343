// Stock to nominal categories: the list of every category to the spool.
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "stock/nominal_categories/category_fields.h"
#include "stock/nominal_categories/nominal_categories.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(stnlref_row));
constexpr int EXT = static_cast<int>(sizeof(stnlref_ext));
constexpr int KEY_BUFFER = 64;

// Gives the account without its trailing blanks, for the plain form, which takes its values as
// text.
std::string text(const char* account) { return std::string(rtrim(field_text(account, STNL_ACCOUNT))); }

// One category on the form of companies with works-order accounts by cost
// element: every account as a numbered field.
void print_by_cost_element(stnlref_row& row, stnlref_ext& extension) {
    // Joins the three lists into one run of fields. The entries hold pointers into row and
    // extension, so joining them copies no account text, and both records must stay in place until
    // newprintout has run.
    std::vector<stnl_account> accounts = stnl_category_accounts(row, extension);
    for (const std::vector<stnl_account>& more : {stnl_movement_accounts(extension), stnl_variance_accounts(extension)})
        accounts.insert(accounts.end(), more.begin(), more.end());
    int n = 0;
    // The category is field 1 and the accounts follow from 2. With no optional accounts that makes
    // 1 + 13 + 16 + 24 = 54 fields; the purchase variances add three and the intercompany accounts
    // two.
    usefield(++n, "nlcat_key", 0, field_ref(row.nlcat_key, sizeof row.nlcat_key));
    for (const stnl_account& a : accounts) usefield(++n, a.name, 0, field_ref(a.value, STNL_ACCOUNT));
    newprintout("details", n);
}

// Passes pairs of field name and text. The names are those of the print form, so sales_rets_acc
// goes out as op_rets_acc. The intercompany fields are passed even when unused, as empty text.
void print_plain(const stnlref_row& row, const stnlref_ext& extension, bool interco) {
    printfld("details", "nlcat_key", text(row.nlcat_key), "stock_bs_acc", text(row.stock_bs_acc), "issue_acc",
             text(row.issue_acc), "st_grn_acc", text(row.st_grn_acc), "sales_issue_acc", text(row.sales_issue_acc),
             "cust_returns_acc", text(row.cust_returns_acc), "po_receipts_acc", text(row.po_receipts_acc),
             "st_transf_acc", text(row.st_transf_acc), "st_prodrecpt_acc", text(row.st_prodrecpt_acc),
             "st_writeoff_acc", text(row.st_writeoff_acc), "st_badgoods_acc", text(row.st_badgoods_acc),
             "st_desp_acc", text(row.st_desp_acc), "finished_acc", text(row.finished_acc), "wo_issue_acc",
             text(row.wo_issue_acc), "dekitt_acc", text(row.dekitt_acc), "op_rets_acc", text(row.sales_rets_acc),
             "st_adj_acc", text(row.st_adj_acc), "op_int_desp_acc",
             interco ? text(extension.op_int_desp_acc) : std::string(), "op_int_rets_acc",
             interco ? text(extension.op_int_rets_acc) : std::string());
}

}  // namespace

void stnl_print(int handle) {
    int job = 0;
    // The spool is opened before anything else, so a failure here leaves the table position
    // untouched. The job number it fills in is needed to close the spool and for the closing
    // message.
    if (spoolopn(4, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("stnl_no_spool");
        return;
    }
    // Both settings are read once, so the header and every category follow the same layout.
    const bool by_cost_element = using_da0501() != 0;
    const bool interco = using_da0432() != 0;
    const char* form = by_cost_element ? "print_form_ext" : "print_form";
    useprint(form);
    gettime();
    usefield_text(1, "sysdate", 0, sysdate);
    usefield_text(2, "systime", 0, systime);
    usefield_text(3, "int_desp_prt_prompt", 0, interco ? fmsg("op_int_desp_prt") : std::string());
    usefield_text(4, "int_rets_prt_prompt", 0, interco ? fmsg("op_int_rets_prt") : std::string());
    printhdx("header", 4);

    int count = 0;
    char key[KEY_BUFFER] = {};
    stnlref_row row{};
    stnlref_ext extension{};
    // The first pass reads the first category and each later one the next; the first read that
    // fails ends the list. The 0 after the key asks for no lock, unlike the read for an edit.
    for (char mode = 'F';; mode = 'N') {
        FXMarkColumns(STNL_FILE, -1);
        if (!FileReadx(STNL_FILE, -1, handle, mode, 1, key, 0, &row, &extension, 0, ROW, EXT)) break;
        if (by_cost_element)
            print_by_cost_element(row, extension);
        else
            print_plain(row, extension, interco);
        ++count;
    }
    print_clear_fields();
    endprint(form);
    spoolcl(job);
    char start[KEY_BUFFER] = {};
    // The walk has moved the handle shared with the category prompt. This puts it back to the
    // start, because an empty category there means the one after the handle's position.
    ARead(handle, DBI_EQUAL, start, 1, 0, nullptr, 0);
    fpopmsg("stnl_printed", count, job);
}
