# The posting of a batch of sales cash or refunds: the settings of the run
# before it starts, the remittance question of refunds and the totals
# after it; "main" asks the first cheque number of a refund batch. The
# totals stand below the middle rows, where the pop-up after the posting
# ("Press a key to continue") would hide them.
form cash_posting title="Post sales cash"
  text   1 2  "Sales cash and refund posting"
  field  batch_no          -S6    3 24  label="Batch"
  field  nlfile_msg        -S60   5 2
  field  slper_nlper_diff  -S60   6 2
  field  cbfile_msg        -S60   7 2
  field  slper_cbper_diff  -S60   8 2
  field  printrem          Y1     9 24 label="Print remittances" init="N"
  field  no_of_records     -S10   14 24 label="Items"
  field  total_cash        -S20   15 24 label="Cash"
  field  total_disc        -S20   16 24 label="Discount"
  field  total_exch_diff   -S20   17 24 label="Exchange difference"
  field  total_posted      -S20   18 24 label="Total posted"
  field  no_of_errors      -S10   19 24 label="Errors"
end

form main title="Refund cheques"
  field  cheqno            S10    2 24 label="First cheque number"
end
