# The sales ledger's batch posting of invoices: the settings of the run
# before it starts and its totals after it.
form post_batch title="Post sales invoices"
  text   1 2  "Sales invoice posting"
  field  batch_no          -S6    3 24  label="Batch"
  field  nlfile_msg        -S60   5 2
  field  jcfile_msg        -S60   6 2
  field  slper_nlper_diff  -S60   7 2
  field  slper_jcper_diff  -S60   8 2
  field  no_of_records     -S10  10 24  label="Invoices posted"
  field  total_inv_amount  -S20  11 24  label="Goods"
  field  total_vat         -S20  12 24  label="VAT"
  field  total_amount      -S20  13 24  label="Total"
  field  total_tax         -S20  14 24  label="Withholding tax"
  field  nl_dist_lines     -S10  15 24  label="Nominal lines"
  field  no_of_errors      -S10  16 24  label="Errors"
  field  accounts_missing  -S10  17 24  label="Customers missing"
end
