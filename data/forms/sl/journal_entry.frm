# The posting of a batch of sales-ledger journals: the settings of the run
# before it starts and its totals after it.
form post_batch title="Post sales journals"
  text   1 2  "Sales journal posting"
  field  batch_no          -S6    3 24  label="Batch"
  field  nlfile_msg        -S60   5 2
  field  slper_nlper_diff  -S60   6 2
  field  no_of_items       -S10   8 24  label="Journals"
  field  total_amount      -S20   9 24  label="Total"
  field  no_of_errors      -S10  10 24  label="Errors"
end
