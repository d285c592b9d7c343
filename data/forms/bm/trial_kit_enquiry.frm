# Trial kits: the assembly chosen, its run options, one level of its bill
# with the shortages (twelve components a page, picked by their row
# number), and a component's details.
form main title="Trial kit"
  field  warehouse     L2    1 16  label="Warehouse"
  field  assembly      U20   2 16  label="Assembly"
end

form main_details title="Trial kit"
  field  kitting       -S40  1 2
end

form short_head title="Trial kit"
  field  warehouse       -S2   1 12  label="Assembly"
  field  assembly        -S20  1 15
  field  description     -S40  1 36
  field  level           -S4   2 12  label="Level"
  field  prod_no         -S40  2 20
  field  page_no         -S16  2 64
  text   3 1  "Row Seq Wh Product              Per unit   Required    Free       Short"
  field  row_number      -S3   4 1   array=12
  field  seq_number      -S3   4 5   array=12
  field  warehouse_code  -S2   4 9   array=12
  field  product_code    -S20  4 12  array=12
  field  quantity        -S10  4 33  array=12
  field  reqd_qty        -S10  4 44  array=12
  field  free_qty        -S10  4 55  array=12
  field  short_qty       -S10  4 66  array=12
  field  line_mark       -S3   4 77  array=12
  field  pick            N3    17 12 label="Row"
end

form setup_window title="Trial kit options"
  field  assy_quantity     N20.  8 30 label="Quantity of the assembly"
  field  runtime_date      D8    9 30 label="Run date"
  field  shortages_only    L1    10 30 label="Shortages only (y/n)" init="n"
  field  no_bulk_issues    L1    11 30 label="No bulk issues (y/n)" init="n"
  field  exclude_uninspect L1    12 30 label="Exclude uninspected (y/n)" init="n"
end

form details title="Component"
  field  warehouse_code  -S2   6 24 label="Component"
  field  product_code    -S20  6 27
  field  quantity        -S20  7 24 label="Per unit"
  field  reqd_qty        -S20  8 24 label="Required"
  field  phy_qty         -S20  9 24 label="Physical"
  field  all_qty         -S20  10 24 label="Allocated"
  field  free_qty        -S20  11 24 label="Free"
  field  short_qty       -S20  12 24 label="Short"
  field  order_qty       -S20  13 24 label="On order"
  field  order_date      -S10  14 24 label="Due"
end
