# Pick confirmation runs the order entry screens on orders awaiting despatch.

# The order number screen of pick confirmation.
form main_1 title="Pick confirmation"
  field  prompt          -S30  2 2
  field  order_number    S10   2 34
end

# The order header: dates, reference, customer and the flags of the order,
# with its status, credit position and totals shown.
form main title="Order header"
  field  prompt              -S30  1 2
  field  order_number        -S10  1 34
  field  status_message      -S30  1 46
  field  hold_message        -S12  2 46
  field  page_count          -S20  2 2
  field  date_received       D8    3 20  label="Received"
  field  date_required       D8    4 20  label="Required"
  field  date_promised       D8    5 20  label="Promised"
  field  customer_order      S20   6 20  label="Customer order"
  field  customer_number     S8    7 20  label="Customer"
  field  ship_site           U2    7 40  label="Site"
  field  cust_alpha          S8    8 20  label="Alpha"
  field  make_prompt         -S30  9 2
  field  hwo_make            S1    9 34  init="Y"
  field  back_to_back        S1    9 38  init="N"
  field  wh_prompt           -S20  10 2
  field  warehouse           S2    10 34
  field  address             -S32  11 20 array=5
  field  picking_status      -S20  16 2
  field  cr_limit_prompt     -S14  17 2
  field  credit_limit        -S14  17 17
  field  sl_bal_prompt       -S14  18 2
  field  sl_balance          -S14  18 17
  field  outstanding_prompt  -S14  19 2
  field  outstanding_balance -S14  19 17
  field  order_val_msg       -S14  17 40
  field  order_value         -S14  17 56
  field  order_value_g       -S14  18 56
  field  date_entered        -S8   19 56
  field  currcode            -S3   16 40
  field  currdesc            -S30  16 46
  field  order_cost          -S14  19 40
  field  order_discount      -S14  20 56
end

# The header details: the delivery address and price date, then the codes
# and terms of the order and its delivery details.
form header_details title="Order header details"
  field  order_number        -S10  1 2
  field  currency_code       -S3   1 20
  field  currency_desc       -S30  1 26
  field  address             S32   2 20  label="Deliver to" array=5
  field  price_date          D8    7 20  label="Price date"
  field  territory_prompt    -S14  8 2
  field  territory           S6    8 17
  field  ind_class_prompt    -S14  8 26
  field  ind_class           S6    8 41
  field  region_prompt       -S10  8 50
  field  grid                S6    8 61
  field  price_list_prompt   -S14  9 2
  field  price_list          S3    9 17
  field  due_date_prompt     -S14  9 26
  field  due_date            D8    9 41
  field  print_ack_prompt    -S14  9 52
  field  print_ack           L1    9 67  init="y"
  field  smt_disc            N20.5 10 17 label="Settlement %"
  field  smt_days            N10   10 52 label="Days"
  field  consol_flag_msg     -S14  11 2
  field  consol_flag         U1    11 17
  field  quote_prompt        -S14  11 26
  field  quote               U1    11 41 init="Q"
  field  tran_code1_prompt   -S14  12 2
  field  tran_code1          S10   12 17
  field  tran_code2_prompt   -S14  12 30
  field  tran_code2          S10   12 45
  field  tran_code3_prompt   -S14  13 2
  field  tran_code3          S10   13 17
  field  warehouse           S2    13 45 label="Whse"
  field  comment_only        U1    14 17 label="Comment only"
  field  produce_invs        U1    14 41 label="Invoices"
  field  direct_debit        U1    14 60 label="Direct debit"
  field  language_prompt     -S14  15 2
  field  language            S10   15 17
  field  delmeth_prompt      -S14  15 30
  field  delmeth             S10   15 45
  field  carrier_prompt      -S14  16 2
  field  carrier             S10   16 17
  field  partial_rel_flag    S1    16 45 label="Part release"
  field  payer_reference     S10   17 17 label="Payer"
  field  payer_response      S10   17 45 label="Response"
  field  shipnote            U1    18 17 label="Ship note" init="N"
  field  delreason           S10   18 45 label="Reason"
  field  shipper1            S10   19 17 label="Shippers"
  field  shipper2            S10   19 29
  field  shipper3            S10   19 41
  field  shiptext            S60   20 17 label="Ship text"
  field  appear              S60   21 17 label="Appearance"
  field  shipdept            U2    21 2
end

# ---- order advances: the customer's open advance payments allocated to
# the order when it is finished.
form adv_alloc title="Advance payments"
  field  cust_prompt        -S20  2 2
  field  cust_no            -S8   2 24
  field  min_adv_prompt     -S20  3 2
  field  min_adv_req        -S12  3 24
  field  advance_no_prompt  -S12  5 2
  field  balance_prompt     -S12  5 16
  field  alloc_prompt       -S12  5 32
  field  advance_no         -S10  6 2   array=12
  field  balance            -S12  6 16  array=12
  field  alloc_amnt         N12.2 6 32  array=12
end

# ---- order serials: the serial number of every unit that leaves with the
# order, page by page.
form serial_entry title="Serial numbers"
  field  page       -S30  1 2
  text   3 2  "Wh"
  text   3 6  "Product"
  text   3 28 "Serial number"
  field  warehouse  S2    4 2   array=12
  field  product    S20   4 6   array=12
  field  serial     S20   4 28  array=12
end
