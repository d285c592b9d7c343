# Direct invoice and credit-note entry: the document number screen and the
# document header as far as the number screen shows it.
form main_1 title="Direct invoices and credit notes"
  field  prompt          -S30  2 2
  field  number          S10   2 34
end

form main title="Document header"
  field  prompt              -S30  1 2
  field  number              -S10  1 34
  field  status_message      -S30  1 46
  field  date_received       D8    3 20  label="Received"
  field  customer_order      S20   4 20  label="Customer order"
  field  customer_number     S8    5 20  label="Customer"
  field  cust_alpha          S8    5 40  label="Alpha"
  field  address             -S32  7 2  array=5
  field  cr_limit_prompt     -S20  13 2
  field  credit_limit        -S20  13 24
  field  sl_bal_prompt       -S20  14 2
  field  sl_balance          -S20  14 24
  field  outstanding_prompt  -S20  15 2
  field  outstanding_balance -S20  15 24
end

# Beneath the header screen, which stays in view while its details are read.
form header_details title="Document header details"
  field  price_list          S3    17 24  label="Price list"
  field  consol_flag         U1    18 24  label="Consolidate (O)"
  field  due_date            D8    19 24  label="Due date"
  field  ex_rate_value       N12.6 20 24  label="Exchange rate"
end
