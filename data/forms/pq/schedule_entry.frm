# Purchase contracts and schedules: the number and the acting user, the
# header, the line header that the lines stand under, and the copy of a
# contract.
form contract_main title="Purchase contracts"
  field  schedule       -S10  1 16 label="Contract"
  field  user_id        -S8   2 16 label="User"
  field  user_name      -S20  2 26
  field  type           -S1   1 40 optional
  field  last_activity  -S8   3 16 label="Last change"
  field  print_status   -S1   3 40 label="Printed"
end

form sched_main title="Purchase schedules"
  field  schedule       -S10  1 16 label="Schedule"
  field  user_id        -S8   2 16 label="User"
  field  user_name      -S20  2 26
  field  type           -S1   1 40 label="Type B/C"
  field  last_activity  -S8   3 16 optional
  field  print_status   -S1   3 40 optional
end

form contract_header title="Contract"
  field  schedule          -S10  5 16 label="Contract"
  field  type_msg          -S20  5 30
  field  create_date       -S8   5 62 label="Created"
  field  supplier_code     -S8   6 16 label="Supplier"
  field  supplier_name     -S20  6 26
  field  supplier_ref      -S20  6 58 label="Reference"
  field  pl_company        -S8   7 16 label="PL company"
  field  nl_company        -S16  7 40 label="NL company"
  field  currency_code     -S3   7 71 label="Currency"
  field  suspended         -S1   8 16 label="Suspended"
  field  suspended_reason  -S10  8 40 label="Reason"
  field  supplier_pay_terms -S4  8 71 label="Supp terms"
  field  expiry_date       -S8   9 16 label="Expires"
  field  price_list        -S3   9 58 label="Price list" optional
  field  description       -S20  10 16 label="Description"
  field  delivery_address  -S10  10 58 label="Delivery" optional
  field  max_value         -S20  11 16 label="Max value"
  field  location_code     -S10  11 58 label="Location" optional
  field  max_value_action  -S20  12 16 label="Action value"
  field  consolidate       -S1   12 58 label="Consol." optional
  field  value             -S20  13 16 label="Ordered"
  field  complete          -S1   14 16 label="Complete"
  field  print_status      -S1   14 40 label="Printed"
  field  payment_terms     -S4   15 16 label="Pay terms"
  field  delivery_terms    -S10  15 40 label="Del terms"
  field  contract_rate     -S10  16 16 label="Rate"
  field  cross_reference_1 -S10  17 16 label="Cross refs"
  field  cross_reference_2 -S10  17 28
  field  cross_reference_3 -S10  17 40
  field  cross_reference_4 -S10  17 52
  field  cross_reference_5 -S10  17 64
end

form sched_header title="Schedule"
  field  schedule          -S10  5 16 label="Schedule"
  field  type_msg          -S20  5 30
  field  create_date       -S8   5 62 label="Created"
  field  supplier_code     -S8   6 16 label="Supplier"
  field  supplier_name     -S20  6 26
  field  supplier_ref      -S20  6 58 label="Reference"
  field  pl_company        -S8   7 16 label="PL company"
  field  nl_company        -S16  7 40 label="NL company"
  field  currency_code     -S3   7 71 label="Currency"
  field  suspended         -S1   8 16 label="Suspended"
  field  supplier_pay_terms -S4  8 71 label="Supp terms"
  field  expiry_date       -S8   9 16 label="Expires"
  field  price_list        -S3   9 58 label="Price list" optional
  field  description       -S20  10 16 label="Description"
  field  delivery_address  -S10  10 58 label="Delivery" optional
  field  max_value         -S20  11 16 label="Max value" optional
  field  location_code     -S10  11 58 label="Location" optional
  field  max_value_action  -S20  12 16 label="Action value" optional
  field  consolidate       -S1   12 58 label="Consol." optional
  field  value             -S20  13 16 label="Ordered" optional
end

form contract_line_header title="Contract lines"
  field  schedule          -S10  5 16 label="Contract"
  field  description       -S20  5 30
  field  suspended_msg     -S10  4 1
  field  suspended         -S1   4 12
  field  complete_msg      -S10  4 16
  field  total_msg         -S14  4 40
  field  total             -S16  4 56
end

form sched_line_header title="Schedule lines"
  field  schedule          -S10  5 16 label="Schedule"
  field  description       -S20  5 30
  field  suspended_msg     -S10  4 1
  field  suspended         -S1   4 12
  field  complete_msg      -S10  4 16
  field  total_msg         -S14  4 40
  field  total             -S16  4 56
end

form contract_copy title="Copy a contract"
  field  source_contract   -S10  6 22 label="Copy contract"
  field  target_contract   -S10  7 22 label="To contract"
end

form copy_contract_line title="Copy a contract line"
  field  warehouse           -S2   5 16 label="Warehouse"
  field  product_code        -S20  6 16 label="Product"
  field  description         -S20  7 16
  field  repeat_period_size  S3    9 16 label="Period"
  text   9 21 "M, nnD (days) or nnW (weeks)"
  field  number_of_periods   N3    10 16 label="Periods"
end

# On the line lists a comment line's words stand over the item's columns,
# which it has none of.
form contract_lines title="Contract lines"
  field  page          -S4   6 70 label="Page"
  text   7 1  "Line Wh Product              Description         Max qty      Price  Disc"
  field  line          -S4   8 1   array=10
  field  warehouse     S2    8 6   array=10
  field  product       S20   8 9   array=10
  field  description   -S18  8 30  array=10
  field  max_qty       -S10  8 49  array=10
  field  price         -S10  8 60  array=10
  field  discount      -S6   8 71  array=10
  field  comment_text  -S40  8 30  array=10
end

form contract_lines_2 title="Contract lines and terms"
  field  page             -S4   6 70 label="Page"
  text   7 1  "Line Wh Product              Unit   Start    End      C S  Remaining  Value"
  field  line             -S4   8 1   array=10
  field  warehouse        S2    8 6   array=10
  field  product          S20   8 9   array=10
  field  unit_code        -S6   8 30  array=10
  field  line_start_date  -S8   8 37  array=10
  field  line_end_date    -S8   8 46  array=10
  field  complete         -S1   8 55  array=10
  field  suspended        -S1   8 57  array=10
  field  remaining        -S10  8 60  array=10
  field  value            -S10  8 71  array=10
  field  comment_text     -S40  8 30  array=10
end

form sched_lines title="Schedule lines"
  field  page          -S4   6 70 label="Page"
  text   7 1  "Line Wh Product              Description         Max qty      Price  Disc"
  field  line          -S4   8 1   array=10
  field  warehouse     S2    8 6   array=10
  field  product       S20   8 9   array=10
  field  description   -S18  8 30  array=10
  field  max_qty       -S10  8 49  array=10
  field  price         -S10  8 60  array=10
  field  discount      -S6   8 71  array=10
end

form contract_line_entry title="Contract line"
  field  line             -S4   5 16 label="Line"
  field  warehouse        S2    5 40 label="Warehouse"
  field  product          S20   5 44
  field  currency_code    -S3   5 76 label="Currency"
  field  description      -S20  6 16 label="Description"
  field  stock_unit_code  -S10  6 56 label="Stock unit"
  field  unit_code        S10   7 16 label="Unit"
  field  analysis_a       S10   7 40 label="Analysis"
  field  analysis_b       S10   7 51
  field  analysis_c       S10   7 62
  field  max_qty          S20   8 16 label="Max quantity"
  field  quantity         -S20  8 56 label="Ordered"
  field  max_qty_action   S20   9 16 label="Action qty"
  field  remaining_msg    -S9   9 46
  field  remaining        -S20  9 56
  field  price            S20   10 16 label="Price"
  field  nl_code          S16   10 56 label="Account"
  field  discount         S20   11 16 label="Discount %"
  field  pr_proj_code     S20   12 16 label="Project" optional
  field  pr_exprev_code   S20   12 56 label="Expense" optional
  field  line_start_date  S8    13 16 label="Starts"
  field  line_end_date    S8    13 40 label="Ends"
  field  suspended        U1    14 16 label="Suspended" init="N"
  field  status_reason    S10   14 40 label="Reason"
  field  complete         U1    14 64 label="Complete"
  field  prod_grp_a       -S10  15 16 label="Groups"
  field  prod_grp_b       -S10  15 27
  field  prod_grp_c       -S10  15 38
  field  D_msg            -S1   16 14
  field  prod_grp_d       -S10  16 16
  field  E_msg            -S1   16 25
  field  prod_grp_e       -S10  16 27
  field  F_msg            -S1   16 36
  field  prod_grp_f       -S10  16 38
  text   16 48 "Defaults"
  field  call_off_tol          S30   17 16 label="Call-off tol"
  field  call_off_tol_def      -S30  17 48
  field  delivery_qty_tol      S30   18 16 label="Delivery tol"
  field  delivery_qty_tol_def  -S30  18 48
  field  invoice_value_tol     S30   19 16 label="Inv value tol"
  field  invoice_val_tol_def   -S30  19 48
  field  invoice_price_tol     S30   20 16 label="Inv price tol"
  field  inv_price_tol_def     -S30  20 48
  field  invoice_quantity_tol  S30   21 16 label="Inv qty tol"
  field  invoice_qty_tol_def   -S30  21 48
end

form product_entry title="Schedule line"
  field  line             -S4   5 16 label="Line"
  field  warehouse        S2    6 16 label="Warehouse"
  field  product          S20   6 20
  field  currency_code    -S3   6 76 label="Currency"
  field  description      -S20  7 16 label="Description"
  field  stock_unit_code  -S10  7 56 label="Stock unit"
  field  unit_code        S10   8 16 label="Unit"
  field  analysis_a       S10   8 40 label="Analysis"
  field  analysis_b       S10   8 51
  field  analysis_c       S10   8 62
  field  max_qty          S20   9 16 label="Max quantity"
  field  quantity         -S20  9 56 label="Ordered"
  field  max_qty_action   S20   10 16 label="Action qty"
  field  remaining_msg    -S9   10 46
  field  remaining        -S20  10 56
  field  price            S20   11 16 label="Price"
  field  nl_code          S16   11 56 label="Account"
  field  discount         S20   12 16 label="Discount %"
  field  pr_proj_code     S20   13 16 label="Project" optional
  field  pr_exprev_code   S20   13 56 label="Expense" optional
  field  prod_grp_a       -S10  14 16 label="Groups"
  field  prod_grp_b       -S10  14 27
  field  prod_grp_c       -S10  14 38
  field  D_msg            -S1   15 14
  field  prod_grp_d       -S10  15 16
  field  E_msg            -S1   15 25
  field  prod_grp_e       -S10  15 27
  field  F_msg            -S1   15 36
  field  prod_grp_f       -S10  15 38
end

# The product groups of a line's item (F6 on the line detail).
form product_groups title="Product groups"
  text   8 20 "Group      Description"
  field  product_group       -S10  9 20 array=6
  field  product_group_desc  -S20  9 31 array=6
end

form comment_entry title="Comment"
  field  comment_text     S40   10 16 label="Comment"
end

# The delivery address of a header (F7) and the supplier's details (F8).
form delivery title="Delivery address"
  field  delivery_code   -S10  6 15  label="Delivery"
  field  source_msg      -S20  6 30
  field  delivery_name   S32   7 15  label="Name"
  field  address_1       S32   8 15  label="Address"
  field  address_2       S32   9 15
  field  address_3       S32   10 15
  field  address_4       S32   11 15
  field  address_5       S32   12 15
end

form sched_supplier title="Supplier"
  field  supplier_code     -S8   6 15 label="Supplier"
  field  supplier_name     -S33  6 26
  field  supplier_alpha    -S8   7 15 label="Alpha"
  field  currency_code     -S3   7 40 label="Currency"
  field  supplier_ref      -S20  8 15 label="Reference"
  field  supplier_pay_terms -S4  8 50 label="Pay terms"
  field  address_1         -S33  9 15 label="Address"
  field  address_2         -S33  10 15
  field  address_3         -S33  11 15
  field  address_4         -S33  12 15
  field  address_5         -S33  13 15
  field  price_list_msg    -S14  14 2 optional
  field  price_list        -S3   14 17 optional
  field  sp_price_list_msg -S14  15 2 optional
  field  sp_price_list     -S3   15 17 optional
  field  supp_disc_msg     -S14  16 2 optional
  field  discount_code     -S4   16 17 optional
end
