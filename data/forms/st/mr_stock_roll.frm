# The documents behind the lines of the stock roll, each shown read-only
# until a key: a sales order, a purchase order, a requisition, a works
# order.
form so_header title="Sales order"
  field  order_number      -S10  2 16 label="Order"
  field  customer_order    -S20  2 44 label="Customer order"
  field  customer_code     -S8   3 16 label="Customer"
  field  alpha_code        -S8   3 44 label="Alpha"
  field  date_entered      -S8   4 16 label="Received"
  field  date_required     -S8   4 44 label="Required"
  field  status            -S1   5 16 label="Status"
  field  status_msg        -S30  5 18
  field  held              -S1   6 16 label="Held"
  field  held_msg          -S30  6 18
  field  crsd_label        -S20  7 2  optional
  field  crsd_date         -S10  7 24 optional
  field  address_1         -S33  9 16 label="Address"
  field  address_2         -S33  10 16
  field  address_3         -S33  11 16
  field  address_4         -S33  12 16
  field  address_5         -S33  13 16
end

form po_header title="Purchase order"
  field  order_number      -S10  2 16 label="Order"
  field  supplier_ref      -S20  2 44 label="Reference"
  field  supplier_code     -S8   3 16 label="Supplier"
  field  alpha_code        -S8   3 44 label="Alpha"
  field  date_entered      -S8   4 16 label="Ordered"
  field  date_required     -S8   4 44 label="Required"
  field  status            -S1   5 16 label="Status"
  field  status_msg        -S30  5 18
  field  held              -S1   6 16 label="Held"
  field  held_msg          -S30  6 18
  field  contract          -S10  6 60 optional label="Contract"
  field  include_mrp       -S12  7 2  optional
  field  mrp_flag          -S1   7 16 optional
  field  mrp_firm_prompt   -S12  7 30 optional
  field  mrp_firm_planned  -S1   7 44 optional
  field  ssd_label         -S20  8 2  optional
  field  ssd_date          -S10  8 24 optional
  field  address_1         -S33  9 16 label="Address"
  field  address_2         -S33  10 16
  field  address_3         -S33  11 16
  field  address_4         -S33  12 16
  field  address_5         -S33  13 16
end

form pq_header title="Purchase requisition"
  field  requisition_number -S10 2 16 label="Requisition"
  field  supplier_ref      -S20  2 44 label="Reference"
  field  supplier_code     -S8   3 16 label="Supplier"
  field  alpha_code        -S8   3 44 label="Alpha"
  field  date_entered      -S8   4 16 label="Entered"
  field  date_required     -S8   4 44 label="Required"
  field  status            -S1   5 16 label="Status"
  field  status_msg        -S30  5 18
  field  include_mrp       -S12  7 2  optional
  field  mrp_flag          -S1   7 16 optional
  field  mrp_firm_prompt   -S12  7 30 optional
  field  mrp_firm_planned  -S1   7 44 optional
  field  address_1         -S33  9 16 label="Address"
  field  address_2         -S33  10 16
  field  address_3         -S33  11 16
  field  address_4         -S33  12 16
  field  address_5         -S33  13 16
end

form wo_header title="Works order"
  field  order_number      -S10  2 16 label="Order"
  field  warehouse         -S2   2 44 label="Warehouse"
  field  product           -S20  3 16 label="Product"
  field  description       -S40  4 16 label="Description"
  field  alpha_code        -S10  5 16 label="Alpha"
  field  customer          -S8   5 44 label="Customer"
  field  quantity_required -S14  6 16 label="Required"
  field  quantity_finished -S14  6 44 label="Finished"
  field  date_entered      -S8   7 16 label="Entered"
  field  date_required     -S8   7 44 label="Due"
  field  status            -S1   8 16 label="Status"
  field  status_msg        -S30  8 18
  field  sales_order       -S10  9 16 label="Sales order"
  field  include_mrp       -S12  10 2 optional
  field  mrp_flag          -S1   10 16 optional
  field  mrp_firm_prompt   -S12  10 30 optional
  field  mrp_firm_planned  -S1   10 44 optional
  field  instruction_1     -S31  12 16 label="Instructions"
  field  instruction_2     -S31  13 16
  field  instruction_3     -S31  14 16
  field  instruction_4     -S31  15 16
end

# The roll-on enquiry: the product and its stock figures.
form main title="Stock roll"
  field  warehouse         S2    2 14 label="Warehouse"
  field  product           S20   2 30 label="Product"
  field  description       -S30  3 14 label="Description"
  field  alpha_code        -S11  3 58 label="Alpha"
  field  bin_location      -S10  4 14 label="Bin"
  field  units             -S10  4 40 label="Units"
  field  bulk_issue        -S12  4 58
  field  on_hand           -S14  6 14 label="On hand"
  field  allocated         -S14  6 44 label="Allocated"
  field  due_in            -S14  7 14 label="Due in"
  field  uninspected       -S14  7 44 label="Uninspected"
  field  lead_time         -S10  9 14 label="Lead time"
  field  reorder_time      -S10  9 44 label="Reorder time"
  field  safe_time         -S10  10 14 label="Safety time"
  field  safe_leadtime     -S10  10 44 label="Safe lead"
  field  safe_reod_time    -S10  11 14 label="Safe reorder"
  field  mrp_safety_level  -S1   11 44 label="MRP safety"
  field  reorder_level     -S14  12 14 label="Reorder lvl"
  field  safety_level      -S14  12 44 label="Safety lvl"
  field  mrp_screen_supp_msg -S12 13 2 optional
  field  mrp_chosen_supp   -S8   13 16 optional
  field  mrp_screen_lead_msg -S20 13 30 optional
  field  supp_lead         -S6   13 52 optional
end

# The options of a roll showing.
form k_mr_gr_option title="Stock roll options"
  field  gr_option         L1    15 30 label="Gross requirements (y/n)" init="n"
  field  mps_option        L1    16 30 label="Master schedule (y/n)" init="n"
  field  mr_option         L1    17 30 label="MRP recommendations (y/n)" init="n"
end

form k_mr_gr_option_pr title="Stock roll options"
  field  gr_option         L1    15 30 label="Gross requirements (y/n)" init="n"
  field  mps_option        L1    16 30 label="Master schedule (y/n)" init="n"
  field  mr_option         L1    17 30 label="MRP recommendations (y/n)" init="n"
  field  pr_option         L1    18 30 label="Project lines (y/n)" init="y"
end

# The options of the simple stock roll.
form mr_gr_option title="Stock roll options"
  field  gr_option         L1    15 30 label="Forecasts (y/n)" init="n"
  field  mr_option         L1    16 30 label="MRP recommendations (y/n)" init="n"
end

# The roll of the product, a page of lines at a time.
form details title="Stock roll"
  field  stock_text        -S40  1 2
  field  page_number       -S12  1 60
  field  opening_bal       -S14  2 14 label="Opening"
  field  unins_msg         -S22  2 32
  field  opening_unins     -S14  2 56
  text   3 1 "Order          Date      Supply    Made    Demand      Used       Free"
  field  order             -S14  4 1  array=12
  field  date              -S8   4 16 array=12
  field  cdate             -S8   4 16 array=12
  field  po_qty            -S9   4 25 array=12
  field  bflag             -S1   4 34 array=12
  field  prod_qty          -S9   4 36 array=12
  field  mflag             -S1   4 45 array=12
  field  so_qty            -S9   4 47 array=12
  field  gflag             -S1   4 56 array=12
  field  used_qty          -S9   4 58 array=12
  field  rflag             -S1   4 67 array=12
  field  free_qty          -S10  4 69 array=12
  field  dflag             -S1   4 79 array=12
  field  time_fence        -S40  4 25 array=12
end

# The header of a master schedule or a forecast behind a roll line.
form mps_header title="Master schedule"
  field  reference         -S10  2 16 label="Reference"
  field  description       -S31  2 44 label="Description"
  field  customer_code     -S9   3 16 label="Customer"
  field  date_entered      -S8   3 44 label="Entered"
  field  type              -S1   4 16 label="Type"
  field  address_1         -S33  6 16 label="Address"
  field  address_2         -S33  7 16
  field  address_3         -S33  8 16
  field  address_4         -S33  9 16
  field  address_5         -S33  10 16
end

form grp_header title="Forecast"
  field  reference         -S10  2 16 label="Reference"
  field  description       -S31  2 44 label="Description"
  field  customer_code     -S9   3 16 label="Customer"
  field  date_entered      -S8   3 44 label="Entered"
  field  type              -S1   4 16 label="Type"
  field  type_msg          -S30  4 18
  field  address_1         -S33  6 16 label="Address"
  field  address_2         -S33  7 16
  field  address_3         -S33  8 16
  field  address_4         -S33  9 16
  field  address_5         -S33  10 16
end
