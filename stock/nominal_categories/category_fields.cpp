/*
 * Builds the lists of nominal accounts that the category, movements and variances forms edit and
 * the print walks through. Each entry pairs a field name with a pointer into the caller's row or
 * extension, so a form bound to a list types straight into those records, and a list must not
 * outlive them. The category list changes with the installed extension and two site settings, so a
 * field number holds good just for the list it was built with.
 */
#include "stock/nominal_categories/category_fields.h"

#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"

namespace {

// The position of a name is its index in wo_movements: wo_rework_lab, the sixth name, stands for
// element 5. Reordering the names would show accounts under the wrong fields.
const char* const movement_names[16] = {
    "wo_fin_mat",    "wo_fin_lab",    "wo_fin_ovh",    "wo_fin_out",    "wo_rework_mat", "wo_rework_lab",
    "wo_rework_ovh", "wo_rework_out", "wo_issues_mat", "wo_issues_lab", "wo_issues_ovh", "wo_issues_out",
    "wo_dekit_mat",  "wo_dekit_lab",  "wo_dekit_ovh",  "wo_dekit_out",
};

// The variances as the form shows them, and where each lies in the
// extension (plan, alternative plan, supplier plan, actual, alternative
// actual, supplier actual; four cost elements each).
struct variance_field {
    const char* name;
    int slot;
};
// Form order and storage order differ, so each name carries its slot: the fifth field,
// actual_var_mat, lies in slot 12, while slot 4 belongs to alt_plan_var_mat, the ninth.
const variance_field variance_fields[24] = {
    {"plan_var_mat", 0},        {"plan_var_lab", 1},        {"plan_var_ovh", 2},        {"plan_var_out", 3},
    {"actual_var_mat", 12},     {"actual_var_lab", 13},     {"actual_var_ovh", 14},     {"actual_var_out", 15},
    {"alt_plan_var_mat", 4},    {"alt_plan_var_lab", 5},    {"alt_plan_var_ovh", 6},    {"alt_plan_var_out", 7},
    {"sup_plan_var_mat", 8},    {"sup_plan_var_lab", 9},    {"sup_plan_var_ovh", 10},   {"sup_plan_var_out", 11},
    {"alt_actual_var_mat", 16}, {"alt_actual_var_lab", 17}, {"alt_actual_var_ovh", 18}, {"alt_actual_var_out", 19},
    {"sup_actual_var_mat", 20}, {"sup_actual_var_lab", 21}, {"sup_actual_var_ovh", 22}, {"sup_actual_var_out", 23},
};

}  // namespace

bool stnl_extension_installed(int extension_file) {
    const fx_definition* definition = Fxi(STNL_FILE);
    // A missing definition counts as not installed, which leaves the purchase variance accounts
    // out.
    if (!definition) return false;
    for (const fx_item& item : definition->items)
        if (item.file == extension_file) return item.installed != 0;
    return false;
}

std::vector<stnl_account> stnl_category_accounts(stnlref_row& row, stnlref_ext& extension) {
    std::vector<stnl_account> a = {
        {"stock_bs_acc", row.stock_bs_acc},       {"st_grn_acc", row.st_grn_acc},
        {"st_prodrecpt_acc", row.st_prodrecpt_acc}, {"issue_acc", row.issue_acc},
        {"st_adj_acc", row.st_adj_acc},           {"st_transf_acc", row.st_transf_acc},
        {"st_writeoff_acc", row.st_writeoff_acc}, {"st_desp_acc", row.st_desp_acc},
        {"cust_returns_acc", row.cust_returns_acc}, {"sales_issue_acc", row.sales_issue_acc},
        {"sales_rets_acc", row.sales_rets_acc},   {"po_receipts_acc", row.po_receipts_acc},
        {"st_badgoods_acc", row.st_badgoods_acc},
    };
    // The optional accounts follow the 13 fixed ones, so fields 1 to 13 keep their numbers at
    // every site, while finished_acc is field 14 without the purchase variances and 17 with them.
    if (stnl_extension_installed(STNL_WORKS_FILE)) {
        a.push_back({"po_ppv_acc", extension.po_ppv_acc});
        a.push_back({"po_pev_acc", extension.po_pev_acc});
        a.push_back({"po_pqv_acc", extension.po_pqv_acc});
    }
    if (!using_da0501()) {
        a.push_back({"finished_acc", row.finished_acc});
        a.push_back({"wo_issue_acc", row.wo_issue_acc});
        a.push_back({"dekitt_acc", row.dekitt_acc});
    }
    if (using_da0432()) {
        a.push_back({"op_int_desp_acc", extension.op_int_desp_acc});
        a.push_back({"op_int_rets_acc", extension.op_int_rets_acc});
    }
    return a;
}

std::vector<stnl_account> stnl_movement_accounts(stnlref_ext& extension) {
    std::vector<stnl_account> a;
    for (int i = 0; i < 16; ++i) a.push_back({movement_names[i], extension.wo_movements[i]});
    return a;
}

std::vector<stnl_account> stnl_variance_accounts(stnlref_ext& extension) {
    std::vector<stnl_account> a;
    for (const variance_field& f : variance_fields) a.push_back({f.name, extension.wo_variances[f.slot]});
    return a;
}
