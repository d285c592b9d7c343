# The windows that the price routines open beside a line: the quantity
# that prices an amended line, and the discount breaks of the line's
# discount row with the break reached highlighted (the highlighted twins
# stand over the plain fields).
form select_quantity title="Quantity for the price"
  text   1 2  "The line's quantity has changed. Price it by:"
  field  current        -S20  3 24 label="Current quantity"
  field  original       -S20  4 24 label="Original quantity"
  text   6 2  "F7 Original quantity    F9 Current quantity"
end

form discounts title="Discounts"
  field  disc_type_mess  -S30  1 2
  field  disc_unit       -S6   1 38 label="Unit"
  field  break_mess      -S20  2 4
  field  perc_mess       -S20  2 26
  field  qty_pointer     -S1   3 2  array=9
  field  qty_break       -S20  3 4  array=9
  field  discount        -S20  3 26 array=9
  field  message         -S30  3 4  array=9
  field  qty_pointer2    -S1   3 47 array=9
  field  hi_qty_pointer  -S1   3 2  array=9
  field  qty_break_hi    -S20  3 4  array=9
  field  discount_hi     -S20  3 26 array=9
  field  hi_message      -S30  3 4  array=9
  field  hi_qty_pointer2 -S1   3 47 array=9
  field  start_roll      -S2   13 2 init="7"
end

# The stock-unit quantities of a line entered in another selling unit.
form mult_unit_screen title="Quantities in the stock unit"
  field qty_prompt      -S20  2 4
  field stock_qty1      -S20  2 26
  field stock_qty2      -S20  3 26
end

# The order's tax geography: ship-to and order acceptance addresses with
# their geo codes, and the store, division and customer tax indicator.
form ship_to_address title="Ship-to address and tax geography"
  text   1 2  "Ship-to address"
  field  address            S32   2 2   array=5
  field  geo_code           S11   7 12  label="Geo code"
  field  ship_to_in_city_p  -S30  8 2
  field  ship_to_in_city    Y1    8 34
  text   1 42 "Order acceptance address"
  field  oa_address         S32   2 42  array=5
  field  oa_geo_code        S11   7 52  label="Geo code"
  field  ord_acc_in_city_p  -S30  8 42
  field  ord_acc_in_city    Y1    8 74
  field  store_code         U10   11 26 label="Store code"
  field  division_code      U10   12 26 label="Division code"
  field  customer_tax_ind   U10   13 26 label="Customer tax indicator"
end

# The current line's prices, discount, cost, VAT and gross in the order's
# alternative currency (F14 on the line details).
form price_alt_curr title="Line in the alternative currency"
  text   1 2  "Currency"
  field  alt_currency         -S3   1 20
  field  current_cost_prompt  -S20  3 2
  field  current_cost         -S21  3 24
  field  list_price_prompt    -S20  4 2
  field  list_price           -S20  4 24
  field  discount_prompt      -S20  5 2
  field  discount             -S20  5 24
  field  discprice_prompt     -S20  6 2
  field  price                -S20  6 24
  field  pricing_unit         -S10  6 46
  field  nett_value_prompt    -S20  7 2
  field  value                -S20  7 24
  field  cost_msg             -S20  8 2
  field  cost                 -S20  8 24
  field  vat_prompt           -S20  9 2
  field  vat                  -S20  9 24
  field  gross_prompt         -S20  10 2
  field  gross                -S20  10 24
end

# The order number screen of order entry.
form main_1 title="Sales order entry"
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
  field  hwo_make            S1    9 34  init="N"
  field  back_to_back        S1    9 38  init="N"
  field  wh_prompt           -S20  10 2
  field  warehouse           S2    10 34
  field  short_name          S3    10 60 label="Transaction type"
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
  field  progress_message    -S40  21 2
end

# The header details: the delivery address and price date, then the codes
# and terms of the order and its delivery details.
form header_details title="Order header details"
  field  order_number        -S10  1 2
  field  currency_code       -S3   1 20
  field  currency_desc       -S30  1 26
  field  channel_number      S10   1 67  label="Channel"
  field  address             S32   2 20  label="Deliver to" array=5
  field  del_state_msg       -S17  2 55
  field  del_state           S2    2 74
  field  icms_on_ipi_msg     -S17  3 55
  field  icms_on_ipi         Y1    3 74  init="N"
  field  full_posting_msg    -S17  4 55
  field  full_posting        Y1    4 74  init="Y"
  field  fixed_asset_sale_msg -S17 5 55
  field  fixed_asset_sale    Y1    5 74  init="N"
  field  order_type          S10   6 67  label="Order type"
  field  price_date          D8    7 20  label="Price date"
  field  postcode            S32   7 40  label="Postcode"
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
  field  print_ack_prompt    -S21  9 52
  field  print_ack           L1    9 74  init="y"
  field  smt_disc            N20.5 10 17 label="Settlement %"
  field  smt_days            N10   10 52 label="Days"
  field  consol_flag_msg     -S14  11 2
  field  consol_flag         U1    11 17
  field  quote_prompt        -S20  11 26
  field  quote               U1    11 47 init="Q"
  field  vat_register        S3    11 62 label="VAT register"
  field  tran_code1_prompt   -S18  12 2
  field  tran_code1          S10   12 21
  field  tran_code2_prompt   -S18  12 34
  field  tran_code2          S10   12 53
  field  tran_code3_prompt   -S18  13 2
  field  tran_code3          S10   13 21
  field  warehouse           S2    13 53 label="Whse"
  field  smt_category        S3    13 70 label="Settlement"
  field  comment_only        U1    14 17 label="Comment only"
  field  produce_invs        U1    14 41 label="Invoices"
  field  direct_debit        U1    14 60 label="Direct debit"
  field  planning_level      S1    14 75 label="Plan level"
  field  language_prompt     -S14  15 2
  field  language            S10   15 17
  field  delmeth_prompt      -S15  15 29
  field  delmeth             S10   15 45
  field  carrier_prompt      -S14  16 2
  field  carrier             S10   16 17
  field  partial_rel_flag    S1    16 45 label="Part release"
  field  calc_date           D8    16 62 label="Calc date"
  field  payer_reference     S10   17 17 label="Payer"
  field  payer_response      S10   17 45 label="Response"
  field  tax_type_prompt     -S14  17 56
  field  tax_type            S10   17 71
  field  sale_type_prompt    -S10  18 57
  field  sale_type           S1    18 68
  field  shipnote            U1    18 17 label="Ship note" init="N"
  field  delreason           S10   18 45 label="Reason"
  field  shipper1            S10   19 17 label="Shippers"
  field  shipper2            S10   19 29
  field  shipper3            S10   19 41
  field  tax_reg_prompt      -S11  19 52
  field  tax_registration    S16   19 64
  field  shiptext            S60   20 17 label="Ship text"
  field  appear              S60   21 17 label="Appearance"
  field  shipdept            U2    21 2
end

# matrix: a product family ordered through one grid of colours by sizes.
# Quantities above, the free stock of the same cells below; the family
# and the running total stand left of the free stock; the family's
# description takes two rows of that column.
form matrix title="Order a family by size and colour"
  field  horiz_names     -S10  1 13 array=6 wrap=1 colstep=11
  field  vert_names      -S10  2 1  array=10
  field  quantities      N10.  2 13 array=60 wrap=10 colstep=11
  text   12 1 "Free stock"
  field  free_qty        -N10. 12 13 array=60 wrap=10 colstep=11
  text   14 1 "Warehouse"
  field  wh              -S2   15 1
  text   16 1 "Family"
  field  product_family  S20   17 1
  field  family_desc     -S11  18 1  array=2
  text   20 1 "Total"
  field  total_qty       -S11  21 1
end

# line_screen: the service details of a service line (the _2 twin for a
# line added during pick confirmation), the comment of a comment line
# (comments_1 where a comment is attached to a line), and the line number
# to go to on an order with original-order records.
form service_details title="Service details"
  field  description   S20   13 20  label="Description"
  field  long_desc     S40   14 20  label="Long description"
  field  cost          N20.2 15 20  label="Cost"
  field  tran_code1    S10   16 20  label="Analysis code 1"
  field  tran_code2    S10   17 20  label="Analysis code 2"
  field  tran_code3    S10   18 20  label="Analysis code 3"
end

form service_details_2 title="Service details"
  field  description   S20   13 20  label="Description"
  field  long_desc     S40   14 20  label="Long description"
  field  cost          N20.2 15 20  label="Cost"
end

form comments title="Comment"
  field  comment       S40   15 12  label="Comment"
  field  section       S10   16 12  label="Section"
end

form comments_1 title="Comment"
  field  comment            S40   15 12  label="Comment"
  field  attach_comment_to  L1    16 38  label="Attach to (n next, p previous line)" init=" "
end

form goto_line title="Go to line"
  field  line_no       S4    15 20  label="Line number"
end

# ---- line details: the details form of a line (and its twin for a line
# added during pick confirmation), the invoiced order a credit-note line
# credits, and the old and new values of a corrected invoice line.
form details title="Line details"
  # Blanks in the first and the last column: the form covers the whole
  # width of the line array it is opened over.
  text   1 1  " "
  text   1 80 " "
  field  warehouse           -S2   1 12 label="Warehouse"
  field  product             -S20  1 28 label="Product"
  field  description         S20   1 58
  field  long_desc           S40   2 14 label="Description"
  field  quantity            N20.  3 12 label="Quantity" optional
  field  despatch_quantity   N20.  3 46 label="Despatched" optional
  field  reqd_qty_prompt     -S11  3 34
  field  all_qty_prompt      -S14  4 2
  field  all_quantity        N20.  4 16
  field  bo_pick_qty_prompt  -S14  4 40
  field  bo_pick_qty         N20.  4 56
  field  unit                S6    5 12 label="Unit"
  field  pricing_unit        -S6   5 29 label="Price unit"
  field  per                 -S4   5 36
  field  factor              -S12  5 42
  field  operator            -S1   5 56
  field  list_price_prompt   -S14  6 2
  field  list_price          -S14  6 16
  field  discount_prompt     -S10  6 37
  field  discount            -S20  6 48
  field  tran_list_price     -S14  6 16
  field  tran_discount       -S14  6 48
  field  discprice_prompt    -S14  7 2
  field  price               -S14  7 16
  field  tran_price          -S14  7 16
  field  nett_value_prompt   -S10  7 37
  field  value               -S14  7 48
  field  svat_code           -S3   8 30 label="Second VAT"
  field  vat_code            S3    8 12 label="VAT code"
  field  weight              -S14  8 42 label="Weight"
  field  volume              -S14  8 64
  field  tran_code1_prompt   -S14  9 2
  field  tran_code1          S10   9 16
  field  tran_code2_prompt   -S14  9 30
  field  tran_code2          S10   9 44
  field  tran_code3_prompt   -S14  10 2
  field  tran_code3          S10   10 16
  field  dwo_make            S1    10 44 label="Works order"
  field  package             S3    11 12 label="Package"
  field  package_desc        -S30  11 18
  field  no_of_labels_msg    -S14  12 2
  field  no_of_labels        N5    12 16
  field  label_type_msg      -S14  12 30
  field  label_type          U1    12 44
  field  crsd_msg            -S14  13 2
  field  crsd                D8    13 16
  field  supplier_msg        -S14  13 30
  field  supplier_code       S8    13 44
  field  order_type_p        -S14  14 2
  field  order_type_msg      -S14  14 2
  field  order_type          S10   14 16
  field  partial_rel_prompt  -S14  14 30
  field  partial_rel_flag    S1    14 44
  field  section_prompt      -S14  15 2
  field  section             S10   15 16
  field  tplan_prompt        -S14  15 30
  field  tplan_flag          Y1    15 44
  field  update_stock_msg    -S14  16 2
  field  update_stock        S1    16 16
  field  cust_rtn_code_msg   -S14  16 30
  field  cust_rtn_code       S3    16 44
  field  cust_rtn_code_desc  -S30  16 48
  field  cust_rtn_desc       -S30  16 48
  field  geocode_msg         -S10  17 2
  field  geocode             S10   17 12
  field  in_city_msg         -S8   17 24
  field  in_city_ind         -S1   17 32
  field  product_tax_ind     S10   17 44
  field  icms_a_b_msg        -S10  18 2
  field  icms_a_code         -S4   18 12
  field  icms_b_code         -S4   18 17
  field  no_in_package_msg   -S14  18 30
  field  no_in_package       N15   18 44
  field  excise_code         S3    18 67 label="Excise" optional
  field  use_code            S10   18 71
  field  surcharge_perc_pr   -S10  19 2
  field  surcharge_perc      -S8   19 12
  field  surcharge_prompt    -S10  19 22
  field  surcharge           -S12  19 32
  field  assessable_value_pr -S10  19 46
  field  assessable_value    -S14  19 56
  field  cost_msg            -S10  20 2
  field  cost                -S12  20 12
  field  line_cost           -S13  20 31 label="Cost"
  field  stock_message       -S40  21 2
  field  product_group_a     -S10  20 44
  field  product_group_b     -S10  20 55
  field  product_group_c     -S10  20 66
  field  product_group_d     -S10  21 44
  field  product_group_e     -S10  21 55
  field  product_group_f     -S10  21 66
  # Contract billing: how the line relates to service contracts.
  field  contract_details    -S22  9 56
  field  contracted_:        -S8   10 56
  field  contracted          U1    10 66
  field  no_of_contracts     -S6   10 70
  field  contract_number_:   -S7   11 56
  field  contract_number     S15   11 64
  field  coverage_group_:    -S7   12 56
  field  coverage_group      -S10  12 64
  field  temp_system_number_: -S7  13 56
  field  temp_system_number  S10   13 64
  field  main_component_:    -S7   14 56
  field  main_component      Y1    14 64
  field  model_number_:      -S7   15 56
  field  model_number        -S10  15 64
  field  serial_number_:     -S3   17 56
  field  serial_number       -S20  17 60
end

form details_2 title="Line details (added at pick confirmation)"
  # Blanks in the first and the last column: the form covers the whole
  # width of the line array it is opened over.
  text   1 1  " "
  text   1 80 " "
  field  warehouse           -S2   1 12 label="Warehouse"
  field  product             -S20  1 28 label="Product"
  field  description         S20   1 58
  field  long_desc           S40   2 14 label="Description"
  field  quantity            N20.  3 12 label="Quantity" optional
  field  despatch_quantity   N20.  3 46 label="Despatched" optional
  field  reqd_qty_prompt     -S11  3 34
  field  all_qty_prompt      -S14  4 2
  field  all_quantity        N20.  4 16
  field  bo_pick_qty_prompt  -S14  4 40
  field  bo_pick_qty         N20.  4 56
  field  unit                S6    5 12 label="Unit"
  field  pricing_unit        -S6   5 29 label="Price unit"
  field  per                 -S4   5 36
  field  factor              -S12  5 42
  field  operator            -S1   5 56
  field  list_price_prompt   -S14  6 2
  field  list_price          -S14  6 16
  field  discount_prompt     -S10  6 37
  field  discount            -S20  6 48
  field  tran_list_price     -S14  6 16
  field  tran_discount       -S14  6 48
  field  discprice_prompt    -S14  7 2
  field  price               -S14  7 16
  field  tran_price          -S14  7 16
  field  nett_value_prompt   -S10  7 37
  field  value               -S14  7 48
  field  svat_code           -S3   8 30 label="Second VAT"
  field  vat_code            S3    8 12 label="VAT code"
  field  weight              -S14  8 42 label="Weight"
  field  volume              -S14  8 64
  field  tran_code1_prompt   -S14  9 2
  field  tran_code1          S10   9 16
  field  tran_code2_prompt   -S14  9 30
  field  tran_code2          S10   9 44
  field  tran_code3_prompt   -S14  10 2
  field  tran_code3          S10   10 16
  field  dwo_make            S1    10 44 label="Works order"
  field  package             S3    11 12 label="Package"
  field  package_desc        -S30  11 18
  field  no_of_labels_msg    -S14  12 2
  field  no_of_labels        N5    12 16
  field  label_type_msg      -S14  12 30
  field  label_type          U1    12 44
  field  crsd_msg            -S14  13 2
  field  crsd                D8    13 16
  field  supplier_msg        -S14  13 30
  field  supplier_code       S8    13 44
  field  order_type_p        -S14  14 2
  field  order_type_msg      -S14  14 2
  field  order_type          S10   14 16
  field  partial_rel_prompt  -S14  14 30
  field  partial_rel_flag    S1    14 44
  field  section_prompt      -S14  15 2
  field  section             S10   15 16
  field  tplan_prompt        -S14  15 30
  field  tplan_flag          Y1    15 44
  field  update_stock_msg    -S14  16 2
  field  update_stock        S1    16 16
  field  cust_rtn_code_msg   -S14  16 30
  field  cust_rtn_code       S3    16 44
  field  cust_rtn_code_desc  -S30  16 48
  field  cust_rtn_desc       -S30  16 48
  field  geocode_msg         -S10  17 2
  field  geocode             S10   17 12
  field  in_city_msg         -S8   17 24
  field  in_city_ind         -S1   17 32
  field  product_tax_ind     S10   17 44
  field  icms_a_b_msg        -S10  18 2
  field  icms_a_code         -S4   18 12
  field  icms_b_code         -S4   18 17
  field  no_in_package_msg   -S14  18 30
  field  no_in_package       N15   18 44
  field  excise_code         S3    18 67 label="Excise" optional
  field  use_code            S10   18 71
  field  surcharge_perc_pr   -S10  19 2
  field  surcharge_perc      -S8   19 12
  field  surcharge_prompt    -S10  19 22
  field  surcharge           -S12  19 32
  field  assessable_value_pr -S10  19 46
  field  assessable_value    -S14  19 56
  field  cost_msg            -S10  20 2
  field  cost                -S12  20 12
  field  line_cost           -S13  20 31 label="Cost"
  field  stock_message       -S40  21 2
  field  product_group_a     -S10  20 44
  field  product_group_b     -S10  20 55
  field  product_group_c     -S10  20 66
  field  product_group_d     -S10  21 44
  field  product_group_e     -S10  21 55
  field  product_group_f     -S10  21 66
end

# A credit-note line names the invoiced order it credits and the cost the
# goods were sold at; the first row says what becomes of the stock. Blank
# texts cover the line screen beneath, so that no text of it shows through.
form credit_notes title="Credited invoice"
  text   1 1  "                                                                                "
  text   2 1  "                                                                                "
  text   3 1  "                                                                                "
  text   4 1  "                                                                                "
  text   5 1  "                                                                                "
  field  stock_text          -S70  1 2
  field  cost                N20.  3 22 label="Unit cost"
  field  order_no            S10   4 22 label="Invoiced order"
end

form comparison title="Corrected line"
  text   1 22 "Old"
  text   1 46 "New"
  field  old_analysis_1      -S10  2 22 label="Analysis code 1"
  field  new_analysis_1      S10   2 46
  field  old_analysis_2      -S10  3 22 label="Analysis code 2"
  field  new_analysis_2      S10   3 46
  field  old_analysis_3      -S10  4 22 label="Analysis code 3"
  field  new_analysis_3      S10   4 46
  field  old_quantity        -S10  5 22 label="Quantity"
  field  new_quantity        -S10  5 46
  field  old_list_price      -S12  6 22 label="List price"
  field  new_list_price      S12   6 46
  field  old_discount        -S10  7 22 label="Discount"
  field  new_discount        S10   7 46
  field  old_net_price       -S12  8 22 label="Net price"
  field  new_net_price       -S12  8 46
  field  old_value           -S12  9 22 label="Value"
  field  new_value           -S12  9 46
  field  old_vat_code        -S3   10 22 label="VAT code"
  field  new_vat_code        -S3   10 46
end

# line_entry: the line array of an order on a screen of its own, eight
# lines of two rows each (line_details_pr adds the project code of
# project reservations), and the toggle views showing the analysis codes
# of the lines. The text of a comment line (description2) stands over the
# description and quantity columns, which comment lines leave empty; the
# net price and the margin have columns of their own. Blank texts cover
# the order header's form while the lines are entered.
form line_details title="Order lines"
  text   1 1  "                                                                                "
  text   4 1  "                                                                                "
  text   5 1  "                                                                                "
  text   6 1  "                                                                                "
  text   7 1  "                                                                                "
  text   8 1  "                                                                                "
  text   9 1  "                                                                                "
  text   10 1  "                                                                                "
  text   11 1  "                                                                                "
  text   12 1  "                                                                                "
  text   13 1  "                                                                                "
  text   14 1  "                                                                                "
  text   15 1  "                                                                                "
  text   16 1  "                                                                                "
  text   17 1  "                                                                                "
  text   18 1  "                                                                                "
  text   19 1  "                                                                                "
  text   20 1  "                                                                                "
  text   21 1  "                                                                                "
  field  order_number      -S10  1 1
  field  page_count        -S20  1 61
  text   2 1  "Line Wh Product              B S Description          Quantity   Unit      Value"
  text   3 1  "T Sect  A Long description           Price      Margin     Weight     Cost      "
  field  lineno            -S4   4 1 array=8 step=2
  field  warehouse         U2    4 6 array=8 step=2
  field  product           U20   4 9 array=8 step=2
  field  back_ind          -S1   4 30 array=8 step=2
  field  serial_ind        -S1   4 32 array=8 step=2
  field  description       -S20  4 34 array=8 step=2
  field  description2      -S40  4 34 array=8 step=2
  field  quantity          -S10  4 55 array=8 step=2
  field  unit              -S4   4 66 array=8 step=2
  field  value             -S10  4 71 array=8 step=2
  field  tpresent          -S1   5 1 array=8 step=2
  field  section           -S4   5 3 array=8 step=2
  field  attach_comment_to -S1   5 9 array=8 step=2
  field  long_description  -S26  5 11 array=8 step=2
  field  price             -S10  5 38 array=8 step=2
  field  margin            -S10  5 49 array=8 step=2
  field  weight            -S10  5 60 array=8 step=2
  field  line_cost         -S10  5 71 array=8 step=2
end

form line_details_pr title="Order lines"
  text   1 1  "                                                                                "
  text   4 1  "                                                                                "
  text   5 1  "                                                                                "
  text   6 1  "                                                                                "
  text   7 1  "                                                                                "
  text   8 1  "                                                                                "
  text   9 1  "                                                                                "
  text   10 1  "                                                                                "
  text   11 1  "                                                                                "
  text   12 1  "                                                                                "
  text   13 1  "                                                                                "
  text   14 1  "                                                                                "
  text   15 1  "                                                                                "
  text   16 1  "                                                                                "
  text   17 1  "                                                                                "
  text   18 1  "                                                                                "
  text   19 1  "                                                                                "
  text   20 1  "                                                                                "
  text   21 1  "                                                                                "
  field  order_number      -S10  1 1
  field  page_count        -S20  1 61
  text   2 1  "Line Wh Product              B S Description          Quantity   Unit      Value"
  text   3 1  "T Sect  A  Project    Long description  Price     Margin   Weight     Cost      "
  field  lineno            -S4   4 1 array=8 step=2
  field  warehouse         U2    4 6 array=8 step=2
  field  product           U20   4 9 array=8 step=2
  field  back_ind          -S1   4 30 array=8 step=2
  field  serial_ind        -S1   4 32 array=8 step=2
  field  description       -S20  4 34 array=8 step=2
  field  description2      -S40  4 34 array=8 step=2
  field  quantity          -S10  4 55 array=8 step=2
  field  unit              -S4   4 66 array=8 step=2
  field  value             -S10  4 71 array=8 step=2
  field  tpresent          -S1   5 1 array=8 step=2
  field  section           -S4   5 3 array=8 step=2
  field  attach_comment_to -S1   5 9 array=8 step=2
  field  proj_code         S10   5 12 array=8 step=2
  field  long_description  -S17  5 23 array=8 step=2
  field  price             -S9   5 41 array=8 step=2
  field  margin            -S9   5 51 array=8 step=2
  field  weight            -S10  5 60 array=8 step=2
  field  line_cost         -S10  5 71 array=8 step=2
end

form toggle_1 title="Order lines: analysis code 1"
  text   2 1  "      Wh Product              Analysis   Description"
  field  warehouse            U2    4 6 array=8 step=2
  field  product              U20   4 9 array=8 step=2
  field  analysis_code        -S10  4 30 array=8 step=2
  field  analysis_description -S30  4 41 array=8 step=2
  field  description2         -S40  4 30 array=8 step=2
  field  tpresent             -S1   5 1 array=8 step=2
  field  attach_comment_to    -S1   5 9 array=8 step=2
end

form toggle_2 title="Order lines: analysis code 2"
  text   2 1  "      Wh Product              Analysis   Description"
  field  warehouse            U2    4 6 array=8 step=2
  field  product              U20   4 9 array=8 step=2
  field  analysis_code        -S10  4 30 array=8 step=2
  field  analysis_description -S30  4 41 array=8 step=2
  field  description2         -S40  4 30 array=8 step=2
  field  tpresent             -S1   5 1 array=8 step=2
  field  attach_comment_to    -S1   5 9 array=8 step=2
end

form toggle_3 title="Order lines: analysis code 3"
  text   2 1  "      Wh Product              Analysis   Description"
  field  warehouse            U2    4 6 array=8 step=2
  field  product              U20   4 9 array=8 step=2
  field  analysis_code        -S10  4 30 array=8 step=2
  field  analysis_description -S30  4 41 array=8 step=2
  field  description2         -S40  4 30 array=8 step=2
  field  tpresent             -S1   5 1 array=8 step=2
  field  attach_comment_to    -S1   5 9 array=8 step=2
end

# convert: the standard order or quotation that becomes the new order.
form order_convert title="Convert a standard order or quotation"
  text   2 2  "Standard order or quotation"
  field  order_number    S10   2 34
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

# The discounts of a line or of the order, one scheme a row, with the
# value after each; the clerk adds, replaces and re-rates manual ones.
form manual_discount title="Discounts"
  text   3 2  "Scheme"
  text   3 12 "Discount"
  text   3 34 "Value after"
  field  disc_code   S8    4 2   array=10
  field  discount    -S20  4 12  array=10
  field  new_price   -S20  4 34  array=10
end

# How many copies of an asset template the line takes for the rest of its
# quantity.
form copy_templates title="Copy asset template"
  field  num_p            -S40  1 2
  field  num              N10   2 20  label="Copies"
end
