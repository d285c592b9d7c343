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
  field  page_head       -S60   1 2
  text   2 4  "Nominal code"
  text   2 21 "Amount"
  text   2 37 "VAT"
  text   2 41 "G"
  text   2 43 "Narrative"
  text   2 64 "Project"
  field  select          S1     3 2   array=10
  field  nlcode          -S16   3 4   array=10
  field  nl_amount       -S15   3 21  array=10
  field  vat_code        -S3    3 37  array=10
  field  gorv            -S1    3 41  array=10
  field  narrative       -S20   3 43  array=10
  field  proj_code       -S14   3 64  array=10
  field  fnkey           -S70   14 2
end

# The description pages of the list: the lines' projects, then expenses.
form proj_desc title="Projects of the distribution lines"
  text   2 4  "Project"
  text   2 26 "Description"
  field  code            -S20   3 4   array=10
  field  description     -S40   3 26  array=10
  field  fnkey           -S70   14 2
end

form exp_desc title="Expense codes of the distribution lines"
  text   2 4  "Expense"
  text   2 26 "Description"
  field  code            -S20   3 4   array=10
  field  description     -S40   3 26  array=10
  field  fnkey           -S70   14 2
end

# The non-recoverable part of the VAT of each distribution line.
form nr_vat title="Non-recoverable VAT"
  text   2 2  "Nominal code"
  text   2 20 "Amount"
  text   2 41 "VAT"
  text   2 46 "Non-recoverable VAT"
  field  nlcode          -S16   3 2   array=10
  field  nl_amount       -S20   3 20  array=10
  field  vat_code        -S3    3 41  array=10
  field  nr_amount       N20.2  3 46  array=10
  field  fnkey           -S70   14 2
end
