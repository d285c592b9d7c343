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
  field  cr_limit_message    -S20  16 2
  field  credit_limit        -S20  13 24
  field  sl_bal_prompt       -S20  14 2
  field  sl_balance          -S20  14 24
  field  outstanding_prompt  -S20  15 2
  field  outstanding_balance -S20  15 24
  field  acn_inv_prompt      -S30  3 46
end

# Over the header screen while its details are read; the header is seen
# again when they are accepted or left.
form header_details title="Document header details"
  field  number              -S10  1 2
  field  currency_code       -S3   1 20
  field  currency_desc       -S30  1 26
  field  territory_prompt    -S14  3 2
  field  territory           S6    3 17
  field  ind_class_prompt    -S14  3 26
  field  ind_class           S6    3 41
  field  region_prompt       -S10  3 50
  field  grid                S6    3 61
  field  due_date_prompt     -S14  4 2
  field  due_date            D8    4 17
  field  price_list_prompt   -S14  4 26
  field  price_list          S3    4 41
  field  consol_flag_msg     -S14  4 50
  field  consol_flag         U1    4 65
  field  smt_disc_prompt     -S14  5 2
  field  smt_disc            N20.5 5 17
  field  smt_days_prompt     -S10  5 40
  field  smt_days            N10   5 51
  field  ex_rate             -S14  6 2
  field  ex_rate_value       N12.6 6 17
  field  comment_only_fld    -S14  7 2
  field  comment_only        U1    7 17
  field  produce_invs_fld    -S21  7 22
  field  produce_invs        U1    7 44
  field  direct_debit_fld    -S14  7 50
  field  direct_debit        U1    7 65
  field  language_prompt     -S14  8 2
  field  language            S10   8 17
  field  language_desc       -S30  8 29
  field  delmeth_prompt      -S14  9 2
  field  delmeth             S10   9 17
  field  delmeth_desc        -S30  9 29
  field  carrier_prompt      -S14  10 2
  field  carrier             S10   10 17
  field  carrier_desc        -S30  10 29
  field  cust_return_prompt  -S14  11 2
  field  cust_return_code    S10   11 17
  field  cust_return_desc    -S30  11 29
  field  match_items_prompt  -S40  12 2
  field  match_items_flag    Y1    12 45
  field  del_state_msg       -S17  13 2
  field  del_state           S2    13 20
  field  icms_on_ipi_msg     -S17  13 26
  field  icms_on_ipi         Y1    13 44  init="N"
  field  full_posting_msg    -S17  20 2
  field  full_posting        Y1    20 20  init="Y"
  field  fixed_asset_sale_msg -S17 20 26
  field  fixed_asset_sale    Y1    20 44  init="N"
  field  ord_type_prompt     -S14  21 2
  field  order_type          S10   21 17
  field  channel_prompt      -S14  21 30
  field  channel_number      S10   21 45
  field  payer_prompt        -S14  14 2
  field  payer_reference     S10   14 17
  field  response_prompt     -S14  14 30
  field  payer_response      S10   14 45
  field  shipnote_prompt     -S14  15 2
  field  shipnote            U1    15 17 init="N"
  field  delreason_prompt    -S14  15 30
  field  delreason           S10   15 45
  field  shipper_prompt      -S14  16 2
  field  shipper1            S10   16 17
  field  shipper2            S10   16 29
  field  shipper3            S10   16 41
  field  shiptext_prompt     -S14  17 2
  field  shiptext            S60   17 17
  field  appear_prompt       -S14  18 2
  field  appear              S60   18 17
  field  shipdept_prompt     -S14  19 2
  field  shipdept            U2    19 17
end
