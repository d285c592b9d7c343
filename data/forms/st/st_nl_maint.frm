# Stock to nominal categories (stnl_program): the category and its nominal
# accounts. The prompts of the accounts that the installed projects add or
# take away are fields, filled by the program.
form main title="Stock to nominal categories"
  field  nlcat_key          S3     1 22 label="NL category"
  field  acc_structure      -S16   1 62 label="Account structure"
  text   3 2  "Stock accounts"
  text   3 41 "Sales and purchase accounts"
  field  stock_bs_acc       S16    4 22 label="Stock balance"
  field  st_grn_acc         S16    5 22 label="Goods received"
  field  st_prodrecpt_acc   S16    6 22 label="Production receipt"
  field  issue_acc          S16    7 22 label="Issues"
  field  st_adj_acc         S16    8 22 label="Adjustments"
  field  st_transf_acc      S16    9 22 label="Transfers"
  field  st_writeoff_acc    S16   10 22 label="Write-offs"
  field  st_desp_acc        S16   11 22 label="Despatches"
  field  cust_returns_acc   S16    4 62 label="Customer returns"
  field  sales_issue_acc    S16    5 62 label="Sales issues"
  field  sales_rets_acc     S16    6 62 label="Sales returns"
  field  po_receipts_acc    S16    7 62 label="Purchase receipts"
  field  st_badgoods_acc    S16    8 62 label="Bad goods"
  field  po_ppv_acc_msg     -S20   9 41
  field  po_ppv_acc         S16    9 62
  field  po_pev_acc_msg     -S20  10 41
  field  po_pev_acc         S16   10 62
  field  po_pqv_acc_msg     -S20  11 41
  field  po_pqv_acc         S16   11 62
  field  finished_acc_msg   -S19  13 2
  field  finished_acc       S16   13 22
  field  wo_issue_acc_msg   -S19  14 2
  field  wo_issue_acc       S16   14 22
  field  dekitt_acc_msg     -S19  15 2
  field  dekitt_acc         S16   15 22
  field  int_desp_prompt    -S20  13 41
  field  op_int_desp_acc    S16   13 62
  field  int_rets_prompt    -S20  14 41
  field  op_int_rets_acc    S16   14 62
end

# The works-order accounts of a category by cost element: movements.
form st_nl_xref_ext title="Works-order movement accounts"
  text   1 2  "Works-order movements"
  text   3 14 "Material"
  text   3 31 "Labour"
  text   3 48 "Overhead"
  text   3 65 "Outwork"
  text   4 2  "Finished"
  field  wo_fin_mat         S16    4 14
  field  wo_fin_lab         S16    4 31
  field  wo_fin_ovh         S16    4 48
  field  wo_fin_out         S16    4 65
  text   5 2  "Rework"
  field  wo_rework_mat      S16    5 14
  field  wo_rework_lab      S16    5 31
  field  wo_rework_ovh      S16    5 48
  field  wo_rework_out      S16    5 65
  text   6 2  "Issues"
  field  wo_issues_mat      S16    6 14
  field  wo_issues_lab      S16    6 31
  field  wo_issues_ovh      S16    6 48
  field  wo_issues_out      S16    6 65
  text   7 2  "De-kitting"
  field  wo_dekit_mat       S16    7 14
  field  wo_dekit_lab       S16    7 31
  field  wo_dekit_ovh       S16    7 48
  field  wo_dekit_out       S16    7 65
end

# The works-order accounts of a category by cost element: variances.
form st_nl_xref_ext2 title="Works-order variance accounts"
  text   1 2  "Works-order variances"
  text   3 14 "Material"
  text   3 31 "Labour"
  text   3 48 "Overhead"
  text   3 65 "Outwork"
  text   4 2  "Plan"
  field  plan_var_mat       S16    4 14
  field  plan_var_lab       S16    4 31
  field  plan_var_ovh       S16    4 48
  field  plan_var_out       S16    4 65
  text   5 2  "Actual"
  field  actual_var_mat     S16    5 14
  field  actual_var_lab     S16    5 31
  field  actual_var_ovh     S16    5 48
  field  actual_var_out     S16    5 65
  text   6 2  "Alt. plan"
  field  alt_plan_var_mat   S16    6 14
  field  alt_plan_var_lab   S16    6 31
  field  alt_plan_var_ovh   S16    6 48
  field  alt_plan_var_out   S16    6 65
  text   7 2  "Supp. plan"
  field  sup_plan_var_mat   S16    7 14
  field  sup_plan_var_lab   S16    7 31
  field  sup_plan_var_ovh   S16    7 48
  field  sup_plan_var_out   S16    7 65
  text   8 2  "Alt. actual"
  field  alt_actual_var_mat S16    8 14
  field  alt_actual_var_lab S16    8 31
  field  alt_actual_var_ovh S16    8 48
  field  alt_actual_var_out S16    8 65
  text   9 2  "Supp. actual"
  field  sup_actual_var_mat S16    9 14
  field  sup_actual_var_lab S16    9 31
  field  sup_actual_var_ovh S16    9 48
  field  sup_actual_var_out S16    9 65
end
