# Requisition entry: the budgets a requisition would exceed, and the
# status change with the next user.
form exceeded_budgets title="Budgets exceeded"
  text   1 2  "The requisition exceeds these budgets"
  text   3 2  "Nominal code      To be committed   Available"
  field  gl_code           -S16  4 2   array=12
  field  to_be_committed   -S16  4 20  array=12
  field  available_budget  -S16  4 38  array=12
end

form enh_exceeded_budgets title="Budgets exceeded"
  text   1 2  "The requisition exceeds these budgets"
  text   3 2  "Nominal code      To be committed Available     Available gross"
  field  gl_code           -S16  4 2   array=12
  field  to_be_committed   -S14  4 20  array=12
  field  avail_c_budget    -S14  4 35  array=12
  field  avail_g_budget    -S14  4 50  array=12
end

form pr_exceeded_budgets title="Project budgets exceeded"
  text   1 2  "The requisition exceeds these project budgets"
  text   3 2  "Project         Expense code    To commit   Available   Avail gross"
  field  proj_code         -S15  4 2   array=12
  field  expense_code      -S15  4 18  array=12
  field  commited_amount   -S11  4 34  array=12
  field  avail_c_bud       -S11  4 46  array=12
  field  avail_g_bud       -S11  4 58  array=12
end
