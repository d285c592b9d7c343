// The memory records of the project tables that the project postings read
// and write: the stored row with the extension columns of the installed
// projects behind it, as the record layer moves them.
#pragma once
#include <cstddef>

#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"

constexpr int PR_FILE_PRER = 335;
constexpr int PR_FILE_PRPJ = 339;
constexpr int PR_FILE_PREG = 351;
constexpr int PR_FILE_PRJX = 352;
constexpr int PR_FILE_PRTR = 354;
constexpr int PR_FILE_PRSJ = 355;
constexpr int PR_FILE_PRSG = 356;
constexpr int PR_FILE_PRST = 357;
constexpr int PR_FILE_PRSE = 358;

#pragma pack(push, 1)
// A project (798 bytes): the journal flags come from DA0715's table.
struct pr_project_record {
    prpj_row row;
    char owning_company[4];
    char authoriser[9];
    char wip_journal[2];
    char ria_journal[2];
    char wip_cont_acc[18];
    char ria_cont_acc[18];
};
// An expense or revenue code (111 bytes): code2 is the expense group,
// code_type the expense/revenue indicator.
struct pr_expense_record {
    prer_row row;
    char wip_ria_journ[2];
};
// A project transaction (733 bytes).
struct pr_transaction_record {
    prtr_row row;
    char transaction_type[4];
    char authoriser[9];
    char prod_serv_code[21];
    char prod_serv_desc[41];
    char empty_text[31];
    char recomkey[104];
    char recogkey[104];
    double workspace_amount;
    char workspace_convert[4];
    char workspace_units[11];
    double workspace_amt_units;
    char workspace_calc[4];
    char conkey[34];
    char include_in_jrn[2];
    char wip_ria_ind[2];
    char link_id[10];
    char ratecode[11];
};
#pragma pack(pop)
static_assert(sizeof(pr_project_record) == 798 && offsetof(pr_project_record, wip_journal) == 758);
static_assert(sizeof(pr_expense_record) == 111 && offsetof(pr_expense_record, wip_ria_journ) == 109);
static_assert(sizeof(pr_transaction_record) == 733);
static_assert(offsetof(pr_transaction_record, transaction_type) == 325 &&
              offsetof(pr_transaction_record, empty_text) == 400);
static_assert(offsetof(pr_transaction_record, conkey) == 674 && offsetof(pr_transaction_record, link_id) == 712 &&
              offsetof(pr_transaction_record, ratecode) == 722);
