# The distribution of a cash-book batch line: one distribution line's
# project, expense, nominal code and amount, and the list of the ten lines.
form project_detail title="Distribution line"
  text   2 2  "Project"
  field  proj_code       S20    2 20
  field  proj_desc       -S40   2 41
  text   3 2  "Expense"
  field  exp_code        S20    3 20
  field  exp_desc        -S40   3 41
  text   4 2  "Nominal code"
  field  glcode          S16    4 20
  text   5 2  "Amount"
  field  amount          N15.2  5 20
  text   6 2  "VAT code"
  field  vat_code        S3     6 20
  text   7 2  "Goods or VAT"
  field  gorv            S1     7 20
  text   8 2  "Narrative"
  field  narrative       S20    8 20
  field  fnkey           -S70   21 2
end

form pay_form title="Distribution lines"
  field  page_head       -S60   10 2
  text   11 4  "Nominal code"
  text   11 21 "Amount"
  text   11 37 "VAT"
  text   11 41 "G"
  text   11 43 "Narrative"
  text   11 64 "Project"
  field  select          S1     12 2   array=10
  field  nlcode          -S16   12 4   array=10
  field  nl_amount       -S15   12 21  array=10
  field  vat_code        -S3    12 37  array=10
  field  gorv            -S1    12 41  array=10
  field  narrative       -S20   12 43  array=10
  field  proj_code       -S14   12 64  array=10
  field  fnkey           -S70   23 2
end
