# The serial number enquiry of the subcontract stock: a product of a warehouse, its serial units ten
# a page, and the pages of their columns. Each page form covers the same
# columns as the list of "main", so that the one in front hides the others.
form main title="Subcontract serial number enquiry"
  field  warehouse       S2     1 13  label="Warehouse"
  field  warehouse_desc  -S20   1 17
  field  product         S20    2 13  label="Product"
  field  stock_desc      -S40   2 35
  field  num_serials     -S4    3 13  label="Serials"
  field  phy_quantity    -S6    3 30  label="In stock"
  field  page            -S3    3 50  label="Page"
  field  pages           -S3    3 58  label="of"
  field  heading         -S75   5 2
  field  serial_no       -S20   6 2   array=10
  field  batch           -S10   6 23  array=10
  field  bin             -S10   6 34  array=10
  field  lot             -S10   6 45  array=10
  field  despatch        -S10   6 56  array=10
  field  rec_date        -S10   6 67  array=10
end

form page_two title="Inspection"
  field  heading         -S64   5 2
  field  txn_time_msg    -S10   5 67
  field  serial_no       -S20   6 2   array=10
  field  inspection      -S10   6 23  array=10
  field  inspector       -S10   6 34  array=10
  field  ins_date        -S10   6 45  array=10
  field  exp_date        -S10   6 56  array=10
  field  txn_time        -S10   6 67  array=10
end

form page_three title="Allocation and cost"
  field  heading         -S75   5 2
  field  serial_no       -S20   6 2   array=10
  field  allocation      -S43   6 23  array=10
  field  cost            -S10   6 67  array=10
end

form page_four title="Held status"
  field  heading         -S75   5 2
  field  serial_no       -S20   6 2   array=10
  field  held_flg        -S10   6 23  array=10
  field  status_code     -S10   6 34  array=10
  field  status_desc     -S32   6 45  array=10
end

form page_five title="Hold reason"
  field  heading         -S75   5 2
  field  serial_no       -S20   6 2   array=10
  field  reason_code     -S10   6 23  array=10
  field  reason_desc     -S43   6 34  array=10
end

form searcher title="Search the serial numbers"
  field  search_string   S20    18 24 label="Serial number with"
end

