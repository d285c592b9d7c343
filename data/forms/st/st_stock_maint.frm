# Stock record maintenance (vstr_stkcr): the record's pages, the quantity
# update and the side details. Numeric fields are edited through display
# strings; the program gives their formats (quantity, value and weight
# decimals) when it binds them.

# Page one: the key of the record and its general details.
form main title="Stock record"
  field  warehouse          S2    1 13 label="Warehouse"
  field  wh_desc            -S30  1 17
  field  arch_label         -S12  1 55
  field  in_archive         -S4   1 68
  field  product            S20   2 13 label="Product"
  field  description        S20   3 13 label="Description"
  field  long_description   S40   3 39 label="Long"
  field  unit               S10   4 13 label="Unit"
  field  unit_desc          -S20  4 24
  field  alpha_code         S10   4 57 label="Alpha code"
  field  bin                S10   5 13 label="Bin"
  field  bin_text           -S20  5 24
  field  number_of_dp       S1    5 57 label="Decimals"
  field  default_dp         -S12  5 59
  field  product_group_1    S10   6 13 label="Groups"
  field  product_group_2    S10   6 24
  field  product_group_3    S10   6 35
  field  D_msg              -S2   6 46
  field  product_group_4    S10   6 49
  field  E_msg              -S2   7 46
  field  product_group_5    S10   7 49
  field  F_msg              -S2   8 46
  field  product_group_6    S10   8 49
  field  selling_units      S10   7 13 label="Sell unit"
  field  selling_factor     N20.9 7 24
  field  purchase_units     S10   8 13 label="Buy unit"
  field  purchase_factor    N20.9 8 24
  field  despatch_units     S10   9 13 label="Desp unit"
  field  despatch_unit_usage U1   9 35 label="Usage"
  field  st_nl_cat          S3    10 13 label="Stock cat"
  field  sales_cat          S3    10 28 label="Sales cat"
  field  purch_cat          S3    10 43 label="Purch cat"
  field  vat_type           S10   11 13 label="VAT type"
  field  vat_ind            U1    11 35 label="VAT"
  field  abc_cat            U1    11 43 label="ABC"
  field  discount_code      S8    12 13 label="Disc code"
  field  pop_discount_code  S8    12 35 label="Buy disc"
  field  buyid_prompt       -S16  13 1
  field  buyid              S8    13 18
  field  showdet_prompt     -S16  13 28
  field  showdet            S1    13 45
  field  serial_ind         U1    14 13 label="Serial"
  field  bulk_issue         U1    14 25 label="Bulk"
  field  traceability       U1    14 37 label="Trace"
  field  stock_type         S1    14 48 label="Type"
  field  stock_type_message -S20  14 50
  field  shelf_life         N20.5 15 13 label="Shelf life"
  field  date_due           D8    15 48 label="Next receipt"
  field  on_order           N20.  16 13 label="On order"
  field  pr_expense_msg     -S12  17 1
  field  pr_expense_code    S20   17 13
  field  pr_exp_desc        -S30  17 34
  field  pr_category_msg    -S12  18 1
  field  pr_category_code   S10   18 13
  field  pr_cat_desc        -S30  18 34
end

# Page one of a non-stock product: the same details and the archive flag.
form nonstock_main title="Non-stock product"
  field  warehouse          S2    1 13 label="Warehouse"
  field  wh_desc            -S30  1 17
  field  arch_label         -S12  1 55
  field  in_archive         -S4   1 68
  field  product            S20   2 13 label="Product"
  field  description        S20   3 13 label="Description"
  field  long_description   S40   3 39 label="Long"
  field  unit               S10   4 13 label="Unit"
  field  unit_desc          -S20  4 24
  field  alpha_code         S10   4 57 label="Alpha code"
  field  number_of_dp       S1    5 57 label="Decimals"
  field  default_dp         -S12  5 59
  field  product_group_1    S10   6 13 label="Groups"
  field  product_group_2    S10   6 24
  field  product_group_3    S10   6 35
  field  selling_units      S10   7 13 label="Sell unit"
  field  selling_factor     N20.9 7 24
  field  purchase_units     S10   8 13 label="Buy unit"
  field  purchase_factor    N20.9 8 24
  field  st_nl_cat          S3    10 13 label="Stock cat"
  field  sales_cat          S3    10 28 label="Sales cat"
  field  purch_cat          S3    10 43 label="Purch cat"
  field  vat_type           S10   11 13 label="VAT type"
  field  vat_ind            U1    11 35 label="VAT"
  field  discount_code      S8    12 13 label="Disc code"
  field  pop_discount_code  S8    12 35 label="Buy disc"
  field  bulk_issue         U1    14 25 label="Bulk"
  field  traceability       U1    14 37 label="Trace"
end

# Page two: sizes, weights, codes and the user's own figures.
form main2 title="Stock record: details"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  weight             N20.  2 13 label="Weight"
  field  weight_lo          N20.  2 48 label="Low weight"
  field  width              N20.  3 13 label="Width"
  field  width_unit         S4    3 35
  field  length             N20.  4 13 label="Length"
  field  length_unit        S4    4 35
  field  height             N20.  5 13 label="Height"
  field  height_unit        S4    5 35
  field  drawing            S20   6 13 label="Drawing"
  field  catalogue          S20   6 48 label="Catalogue"
  field  package            S10   7 13 label="Package"
  field  shipcat            S10   7 48 label="Ship cat"
  field  model_number_msg   -S13  8 1
  field  model_number       S10   8 15
  field  fa_integration     S1    8 48 label="Asset link"
  field  mps_type           S1    8 62 label="MPS"
  field  xtern_life         N10   9 13 label="Expiry days"
  field  delivery_qty_tol   S30   10 13 label="Del tol"
  field  call_off_qty_tol   S30   10 48 label="Call-off"
  field  receipt_ean        S13   11 13 label="EAN receipt"
  field  receipt_ean_chk    -S1   11 27
  field  stock_ean          S13   11 48 label="EAN stock"
  field  stock_ean_chk      -S1   11 62
  field  despatch_ean       S13   12 13 label="EAN despatch"
  field  despatch_ean_chk   -S1   12 27
  field  consumer_ean       S13   12 48 label="EAN consumer"
  field  consumer_ean_chk   -S1   12 62
  field  consumer_unit      S10   13 13 label="Cons unit"
  field  qty_spare          N20.  14 13 label="Quantities" array=5
  field  val_spare          N20.  14 48 label="Values" array=5
  field  obsolete           U1    19 13 label="Obsolete"
  field  master_prod        U1    19 25 label="Master"
  field  date_field1        D8    19 33
  field  date_field2        D8    19 42
  field  date_field3        D8    19 51
  field  date_field4        D8    19 60
  field  date_field5        D8    19 69
  field  date_field6        D8    20 69
  field  spare1             S10   20 2
  field  spare2             S10   20 13
  field  spare3             S10   20 24
  field  spare4             S10   20 35
  field  spare5             S10   20 46
  field  spare6             S10   20 57
  field  money1             N12.2 21 2
  field  money2             N12.2 21 15
  field  money3             N12.2 21 28
  field  money4             N12.2 21 41
  field  number1            N6.0  21 54
  field  number2            N6.0  21 61
  field  number3            N6.0  21 68
  field  number4            N6.0  21 75
end

# Page three: supersession and alternative products.
form alternatives title="Stock record: alternatives"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  super_ware         S2    2 13 label="Superseded"
  field  super_prod         S20   2 16
  field  super_date         D8    2 48 label="From"
  field  super_date2        D8    2 68 label="Until"
  field  super_ware2        S2    3 13 label="Then by"
  field  super_prod2        S20   3 16
  field  super_date3        D8    3 48 label="From"
  field  super_date4        D8    3 68 label="Until"
  text   4 2  "Alternatives        Priority"
  field  alt_wh             S2    5 4  array=10
  field  alt_prod           S20   5 7  array=10
  field  alt_priority       S1    5 29 array=10
  field  revision_num       S10   5 48 label="Revision"
  field  packaging_msg      -S20  7 34
  field  recover_packaging  S1    7 55
  field  packaging_help     -S20  7 58
  field  structure_msg      -S20  8 34
  field  default_structure  S10   8 55
  field  struct_desc_msg    -S12  9 34
  field  structure_desc     -S30  9 48
end

# Page four: costs and prices.
form bom_details title="Stock record: costs"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  text   2 16 "Standard                       Current"
  field  std_mat_cost       N20.  3 13 label="Material"
  field  cur_mat_cost       N20.  3 44
  field  std_lab_cost       N20.  4 13 label="Labour"
  field  cur_lab_cost       N20.  4 44
  field  std_oh_cost        N20.  5 13 label="Overhead"
  field  cur_oh_cost        N20.  5 44
  field  std_sub_cost       N20.  6 13 label="Subcontract"
  field  cur_sub_cost       N20.  6 44
  field  standard_weighted  -S13  7 1
  field  standard_cost      N20.  7 15
  field  last_cost          N20.  7 44 label="Last"
  field  expected_cost      N20.  8 13 label="Expected"
  field  std_price          N20.  8 44 label="Price"
  text   9 2  "Oncost %      Material  Labour    Overhead  Subcontract"
  field  std_mat_oncost     N9.2  10 14
  field  std_lab_oncost     N9.2  10 24
  field  std_oh_oncost      N9.2  10 34
  field  std_subcon_oncost  N9.2  10 44
  field  std_freeze         U1    11 13 label="Std frozen"
  field  reval_date         -S8   11 30 label="Revalued"
  field  lowest_level       -S2   11 52 label="Low level"
  field  setup_cost         N20.  12 13 label="Set-up"
  field  holding_cost       N20.  12 44 label="Holding"
  field  whprice_label      -S12  13 1
  field  wholesale_price    N20.  13 13
  field  tax_basis_prompt   -S12  13 34
  field  tax_basis          S6    13 48
  field  assess_value_prompt -S12 14 1
  field  assess_value       N20.  14 13
end

# Page five: planning, purchasing and inspection.
form mrp_details title="Stock record: planning"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  lead_time          N20.5 2 13 label="Lead time"
  field  reorder_days       N20.0 2 48 label="Buy lead"
  field  level              N20.  3 13 label="Reorder lvl"
  field  warning_level      N20.  3 48 label="Warning lvl"
  field  max_level          N20.  4 13 label="Max level"
  field  econ_order_qty     N20.  4 48 label="Order qty"
  field  reorder_rounding   N20.  5 13 label="Rounding"
  field  make_or_buy        U1    5 48 label="Make/buy"
  field  mrp_batching_mode  U1    5 60 label="Batching"
  field  mrp_safe           U1    5 70 label="Safety"
  field  pref_supplier      S8    6 13 label="Pref supp"
  field  last_supplier      S8    6 48 label="Last supp"
  field  safety_days        N20.0 7 13 label="Safety days"
  field  review_time        N20.0 7 48 label="Review"
  field  inspection_qty     N20.  8 13 label="Inspection"
  field  inspection_cycle   N6.2  8 48 label="Insp cycle"
  field  expected_yield     N6.2  9 13 label="Yield %"
  field  inspection_yield   N6.2  9 48 label="Insp yield %"
  field  batches_received   -S10  10 13 label="Batches in"
  field  reorder_freeze     U1    10 48 label="Frozen"
  field  stock_take_tolerance N20.2 11 13 label="Take tol %"
  field  default_take_tol   -S20  11 48 label="Default"
  field  apprvd_supp_prompt -S12  12 1
  field  approved_suppliers U1    12 13
  field  sample_plan        S20   12 48 label="Sample plan"
  field  sample_perc_prompt -S12  13 1
  field  sample_percent     N6.2  13 13
  field  batches_passed_prmpt -S12 14 1
  field  batches_passed     N10.0 14 13
  field  qty_passed_prompt  -S12  14 34
  field  quantity_passed    N20.  14 48
end

# Page seven (enquiry): the stock status.
form status_enquiry title="Stock record: status"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  physical           -S20  2 15 label="Physical"
  field  allocated          -S20  3 15 label="Allocated"
  field  back               -S20  4 15 label="Back orders"
  field  forward            -S20  5 15 label="Forward"
  field  on_order           -S20  6 15 label="On order"
  field  uninspected        -S20  7 15 label="Inspection"
  field  reserved_qty       -S20  8 15 label="Reserved"
  field  held_stock_prompt  -S13  9 1
  field  held_stock         -S20  9 15
  field  free               -S20  10 15 label="Free"
  field  formula            -S30  11 15 label="Formula"
  field  formula_free       -S20  12 15 label="Formula free"
  field  value              -S20  13 15 label="Value"
  field  lf_value_msg       -S13  14 1
  field  lf_value           -S20  14 15
  field  last_checked       -S8   2 55 label="Last checked"
  field  last_issued        -S8   3 55 label="Last issued"
  field  next_receipt       -S8   4 55 label="Next receipt"
  field  stock_take_tolerance -S20 5 55 label="Take tol"
  field  reorder_freeze     -S1   6 55 label="Reorder frozen"
  field  std_freeze         -S1   7 55 label="Std frozen"
  field  average_sales      -S20  8 55 label="Average"
end

# Page seven with project reservations.
form status_enquiry_pr title="Stock record: status and reservations"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  physical           -S20  2 15 label="Physical"
  field  allocated          -S20  3 15 label="Allocated"
  field  back               -S20  4 15 label="Back orders"
  field  forward            -S20  5 15 label="Forward"
  field  on_order           -S20  6 15 label="On order"
  field  uninspected        -S20  7 15 label="Inspection"
  field  reserved_qty       -S20  8 15 label="Proj reserved"
  field  held_stock_prompt  -S13  9 1
  field  held_stock         -S20  9 15
  field  free               -S20  10 15 label="Free"
  field  formula            -S30  11 15 label="Formula"
  field  formula_free       -S20  12 15 label="Formula free"
  field  value              -S20  13 15 label="Value"
  field  lf_value_msg       -S13  14 1
  field  lf_value           -S20  14 15
  field  last_checked       -S8   2 55 label="Last checked"
  field  last_issued        -S8   3 55 label="Last issued"
  field  next_receipt       -S8   4 55 label="Next receipt"
  field  stock_take_tolerance -S20 5 55 label="Take tol"
end

# Page eight (enquiry): the figures of the periods.
form 13_period_figures title="Stock record: period figures"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  text   2 1  "Per   Demand        Issues        Issue value      This month   This year"
  field  period_asteroid    -S1   3 1  array=13
  field  period_no          -S2   3 2  array=13
  field  demand             -S13  3 5  array=13
  field  issues             -S13  3 19 array=13
  field  issues_value       -S14  3 33 array=13
  field  month_to_date      -S12  3 54 array=10
  field  year_to_date       -S12  3 67 array=10
  field  month_sales        -S12  14 67 label="Sales" array=3
end

# Page nine: the details of project DA0618.
form bwmcs_details title="Stock record: engineering details"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  short_desc         -S20  1 50
  field  rel_memo           S10   2 16 label="Release memo"
  field  rel_date           S8    2 48 label="Release date"
  field  ECN_issue_memo     S10   3 16 label="ECN issue"
  field  ECN_issue_date     S8    3 48 label="ECN issue date"
  field  ECN_can_memo       S10   4 16 label="ECN cancel"
  field  ECN_can_date       S8    4 48 label="ECN cancel date"
  field  exp_asset          S1    5 16 label="Expense/asset"
  field  file_letter        S1    5 48 label="File letter"
  field  item_stat          S2    6 16 label="Item status"
  field  item_stat_desc     -S30  6 20
  field  plant_in_date      S8    7 16 label="Plant in"
  field  plant_out_date     S8    7 48 label="Plant out"
  field  pref_part          S2    8 16 label="Pref part"
  field  ECCN               S5    8 48 label="ECCN"
  field  proc_cntl          S2    9 16 label="Proc control"
  field  para_code          S6    9 48 label="Para code"
  field  freq_item          S1    10 16 label="Frequent"
  field  GVT_comm           S5    10 48 label="Gvt comm"
  field  import_code        S10   11 16 label="Import code"
  field  trace_loc          S2    11 48 label="Trace loc"
  field  date_last_cycle    S8    12 16 label="Last cycle"
  field  date_next_cycle    S8    12 48 label="Next cycle"
  field  issue_code         S1    13 16 label="Issue code"
  field  max_order_qty      N7    13 48 label="Max order"
end

# The quantity update: the stored quantities and period figures.
form quantity_update title="Quantity update"
  field  ware               -S2   1 13 label="Warehouse"
  field  prod               -S20  1 28 label="Product"
  field  physical           N20.  2 14 label="Physical"
  field  allocated          N20.  3 14 label="Allocated"
  field  wop_allocated      N20.  4 14 label="WO allocated"
  field  back_order         N20.  5 14 label="Back orders"
  field  fwd_order          N20.  6 14 label="Forward"
  field  on_order           N20.  2 55 label="On order"
  field  uninspected        N20.  3 55 label="Inspection"
  field  reserved_qty       N20.  4 55 label="Reserved"
  field  unit               S6    5 55 label="Unit"
  field  unit_desc          -S20  6 55
  text   7 1  "Per   Demand        Issues        Issue value      This month   This year"
  field  period_asteroid    -S1   8 1  array=13
  field  period_no          -S2   8 2  array=13
  field  demand             N13.  8 5  array=13
  field  issues             N13.  8 19 array=13
  field  issues_value       N14.  8 33 array=13
  field  month_to_date      N12.  8 54 array=10
  field  year_to_date       N12.  8 67 array=10
end

# The Indian excise details of the record (F11).
form indian_tax_details title="Indian tax details"
  field  excise_included_msg -S20 2 2
  field  excise_included    Y1    2 24
  field  excise_type_msg    -S20  3 2
  field  excise_type        S10   3 24
  field  use_type_msg       -S20  4 2
  field  use_type           S10   4 24
end

# The packaging structure of each unit of measure of a product (F14 on the
# third page of the stock record).
form uom_struct title="Packaging structures per unit"
  field  stock_key          -S22  1 16  label="Product"
  text   3 2  "Unit    Description  Structure   Description"
  field  unit_of_measure    -S6   4 2   array=12
  field  unit_desc          -S11  4 10  array=12
  field  default_structure  -S10  4 23  array=12
  field  structure_desc     -S30  4 35  array=12
end

# The technical description pages of a stock item (page six of the stock
# record): the page number, then its twelve lines.
form tech_details title="Technical description"
  field  page               S3    1 8  label="Page"
  field  text               S60   3 2  array=12
end

# Reproducing the record (F4, F8): the warehouse or the product code of
# each copy.
form reproduce title="Copy the stock record"
  field  new_wh_prompt      -S20  19 2
  field  new_warehouse      S2    19 23
  field  new_product        S20   20 23
end

# A new family code for a family of sizes and colours (under VX17773).
form vestra_product title="New family"
  field  product            S16   19 23 label="New family"
end
