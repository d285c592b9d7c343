# The nominal coding of a purchase line: its value split over accounts,
# by value or by percent, with job codes where job costing codes purchase
# lines; "main_pa" with the project and its expense/revenue code on each
# row. The VAT code and inclusive flag of a row are used where rows carry
# their own VAT.
form main title="Line nominal coding"
  field  product        -S20  1 14  label="Product"
  field  calc_type      -S20  1 50
  field  nlcat          -S3   2 14  label="Category"
  field  line_value     -N20.2 2 50 label="Line value"
  text   4 2  "Account"
  text   4 20 "Value"
  field  job_code_title -S10  4 41
  field  exp_code_title -S11  4 53
  text   4 65 "VAT"
  text   4 69 "Inc"
  field  accounts       S16   5 2   array=6
  field  values         N20.2 5 20  array=6
  field  job_code       U10   5 41  array=6
  field  exp_code       U10   5 53  array=6
  field  vat_code       U3    5 65  array=6
  field  vat_inc        S1    5 70  array=6
end

form main_pa title="Line nominal coding"
  field  product        -S20  1 14  label="Product"
  field  calc_type      -S20  1 50
  field  nlcat          -S3   2 14  label="Category"
  field  line_value     -N20.2 2 50 label="Line value"
  text   4 2  "Account"
  text   4 19 "Value"
  text   4 32 "Project"
  text   4 53 "Expense/revenue"
  text   4 74 "VAT"
  field  accounts       S16   5 2   array=6
  field  values         N12.2 5 19  array=6
  field  pa_proj_code   U20   5 32  array=6
  field  pa_exprev_code U20   5 53  array=6
  field  vat_code       U3    5 74  array=6
  field  vat_inc        S1    5 78  array=6
end

# ---- VAT GL codes and non-recoverable VAT of the coding rows (kept as one
# block: the line coding screen's own forms sit beside it in this file).
form vat_glcodes title="VAT GL codes"
  field  goods_account     -S16  2 9  label="Goods"
  field  goods_acc_value   -S20  2 27
  field  vat_account       -S16  3 9  label="VAT"
  field  vat_acc_value     -S20  3 27
  field  debit_account     -S16  4 9  label="Debit"
  field  debit_acc_value   -S20  4 27
  field  credit_account    -S16  5 9  label="Credit"
  field  credit_acc_value  -S20  5 27
end

form apport_nonrecvat title="Non-recoverable VAT"
  field  nonrecvat  N20.  2 24  label="Non-recoverable VAT" array=10
end
# ---- end of the VAT GL codes block
