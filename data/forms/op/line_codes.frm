# The nominal accounts of an order line.
form nl_code_form title="Line nominal codes"
  field sales_acc_msg  -S30  2 2
  field sales_acc      S16   2 34
  field disc_acc_msg   -S30  3 2
  field discount_acc   -S16  3 34
  field st_acc_msg     -S30  4 2
  field stock_acc      -S16  4 34
  field cst_acc_msg    -S30  5 2
  field cost_acc       -S16  5 34
  field key_msg_1      -S60  7 2
  field key_msg_2      -S60  8 2
end

# The nominal account, project and revenue code of an order line.
form nl_code_form_pr title="Line project codes"
  field sales_acc_msg  -S30  2 2
  field sales_acc      S16   2 34
  field proj_code      S20   3 34  label="Project"
  field reven_code     S20   4 34  label="Revenue code"
  field disc_acc_msg   -S30  5 2
  field discount_acc   S16   5 34
end

# The job-costing jobs and expense codes of an order line's postings.
form job_codes title="Line job codes"
  text  2 24 "Job"
  field rev_exp_code   -S20  2 38
  field sales_job_msg  -S20  3 2
  field st_job_msg     -S20  4 2
  field cst_job_msg    -S20  5 2
  field jobcode        S10   3 24  array=3
  field expcode        S10   3 38  array=3
  field key_msg_1      -S60  7 2
end
