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

# Purchase order entry: the order number, the header screens and the line
# list as the program shows them, one above the other; the extra header
# and the delivery address stand over the line list while they are open.
form order_number title="Purchase order"
  field  order_no     S10   1 16  label="Order number"
  field  page_no      -S2   1 64  label="Page"
  field  page_of      -S2   1 70  label="of"
end

form order_header title="Order header"
  field  order_date       D8    2 16  label="Order date"
  field  required_date    D8    3 16  label="Required"
  field  supplier_no      S8    4 16  label="Supplier"
  field  order_alpha      S8    4 34  label="Alpha"
  field  reference        S20   5 16  label="Reference"
  field  mrp_flag         U1    6 16  label="MRP" optional
  field  mrp_firm_planned U1    6 34  label="Firm" optional
  field  pl_company       S8    7 16  label="Company"
  field  address          S32   2 46  array=5
  field  fax              S30   7 46  label="Fax" optional
  field  currency_code    -S3   8 16  label="Currency" optional
  field  curr_code        -S3   8 16
  field  rate             -S20  8 34  label="Rate" optional
  field  curr_rate        -S20  8 34
  field  contract         -S10  8 68  label="Contract" optional
end

form extra_header title="Order details"
  field  nl_company     S8    10 24 label="Nominal company" optional
  field  tran_code_1    S10   11 24 label="Analysis 1"
  field  tran_code_2    S10   12 24 label="Analysis 2"
  field  tran_code_3    S10   13 24 label="Analysis 3"
  field  price_list     S3    14 24 label="Price list"
  field  memo_1         S10   15 24 label="Memo 1"
  field  memo_2         S10   16 24 label="Memo 2"
  field  buyer_id       S8    17 24 label="Buyer" optional
  field  location       S10   18 24 label="Location" optional
  field  po_type        S10   19 24 label="Order type" optional
  field  committed      -S1   10 60 label="Committed" optional
  field  comm_year      -S2   11 60 label="Year" optional
  field  req_number     -S10  12 60 label="Requisition" optional
  field  last_amend_req -S10  13 60 label="Amended by" optional
  field  paper_no       -S10  14 60 label="Paper" optional
  field  req_id         -S8   15 60 label="Raised by" optional
  field  del_state      S2    16 60 label="Delivery state" optional
  field  icms_on_ipi    S1    17 60 label="ICMS on IPI" optional
  field  icms_tax_op    S3    18 60 label="ICMS operation" optional
  field  ipi_tax_op     S3    19 60 label="IPI operation" optional
  field  transit_code   S1    20 60 label="Transit" optional
end

form del_address title="Delivery address"
  text   10 4  "Delivery address"
  field  del_address    S32   11 4  array=6
end

form order_lines title="Order lines"
  text   10 26  "Quantity     Unit   Value          Description"
  field  order_status   -S10  10 2
  field  held_message   -S10  10 14
  field  warehouse      S2    11 2   array=8
  field  product_code   S20   11 5   array=8
  field  quantity       -S12  11 26  array=8
  field  unit           -S6   11 39  array=8
  field  value          -S14  11 46  array=8
  field  description    -S19  11 61  array=8
  field  comm_desc      -S40  11 26  array=8
  field  total_value    -S20  20 16  label="Order total"
  field  local_value    -S20  20 56  label="Base total"
end

# The line list with project forms (DA0558 with PR_INSTAL): each line's
# project beside it.
form order_lines_pr title="Order lines"
  text   10 26  "Quantity     Unit   Value          Project    Desc."
  field  order_status   -S10  10 2
  field  held_message   -S10  10 14
  field  warehouse      S2    11 2   array=8
  field  product_code   S20   11 5   array=8
  field  quantity       -S12  11 26  array=8
  field  unit           -S6   11 39  array=8
  field  value          -S14  11 46  array=8
  field  project_code   -S10  11 61  array=8
  field  description    -S8   11 72  array=8
  field  comm_desc      -S40  11 26  array=8
  field  total_value    -S20  20 16  label="Order total"
  field  local_value    -S20  20 56  label="Base total"
end

# Line entry (purchasing/line_entry): the free text of a comment line.
form comments title="Comment"
  field  comment        S40   12 13  label="Comment"
end

# Line details (purchasing/line_details): the line fields, the price and
# the nominal account of one line, over the lower part of the line list;
# and the status of one line (DA0533).
form line_details title="Line details"
  field  warehouse         -S2   10 16 label="Product"
  field  product           -S20  10 19
  field  quantity          S20   11 16 label="Quantity"
  field  units             -S6   11 42 label="Unit"
  field  per               -S6   11 49
  field  description       S20   12 16 label="Description"
  field  long_desc         S40   13 16 label="Long text"
  field  required_date     D8    14 16 label="Required"
  field  show_det          S1    14 40 label="Detail"
  field  grn_req           S1    14 52 label="GRN"
  field  inv_by_qty_prompt -S14  14 56
  field  inv_by_qty        S1    14 72
  field  tran_code_1       S10   15 16 label="Analysis"
  field  tran_code_2       S10   15 28
  field  tran_code_3       S10   15 40
  field  update_ack_message -S24 15 52
  field  update_ack        Y1    15 77
  field  free_stock        -S14  16 16 label="Free"
  field  on_order          -S14  16 40 label="On order"
  field  back_order        -S14  16 66 label="Back order"
  field  orig_qty          -S14  17 16 label="First ordered"
  field  st_orig_qty       -S14  17 47 label="In stock units"
  field  list_price        S20   18 16 label="List price"
  field  discount          S10   18 48 label="Discount"
  field  pricing_unit      -S6   18 66 label="Per"
  field  price             S20   19 16 label="Price"
  field  value             -S20  19 48 label="Value"
  field  ponlacc           S16   20 16 label="Account"
  field  total_value       -S20  21 16 label="Order total"
  field  local_value       -S20  21 56 label="Base total"
end

# The line details with project forms: the line's project and expense codes.
form line_details_pr title="Line details"
  field  warehouse         -S2   10 16 label="Product"
  field  product           -S20  10 19
  field  quantity          S20   11 16 label="Quantity"
  field  units             -S6   11 42 label="Unit"
  field  per               -S6   11 49
  field  description       S20   12 16 label="Description"
  field  long_desc         S40   13 16 label="Long text"
  field  required_date     D8    14 16 label="Required"
  field  show_det          S1    14 40 label="Detail"
  field  grn_req           S1    14 52 label="GRN"
  field  inv_by_qty_prompt -S14  14 56
  field  inv_by_qty        S1    14 72
  field  tran_code_1       S10   15 16 label="Analysis"
  field  tran_code_2       S10   15 28
  field  tran_code_3       S10   15 40
  field  update_ack_message -S24 15 52
  field  update_ack        Y1    15 77
  field  free_stock        -S14  16 16 label="Free"
  field  on_order          -S14  16 40 label="On order"
  field  back_order        -S14  16 66 label="Back order"
  field  orig_qty          -S14  17 16 label="First ordered"
  field  st_orig_qty       -S14  17 47 label="In stock units"
  field  list_price        S20   18 16 label="List price"
  field  discount          S10   18 48 label="Discount"
  field  pricing_unit      -S6   18 66 label="Per"
  field  price             S20   19 16 label="Price"
  field  value             -S20  19 48 label="Value"
  field  ponlacc           S16   20 16 label="Account"
  field  pa_proj_code      S20   20 42 label="Project"
  field  pa_exprev_code    S20   12 48 label="Exp/rev"
  field  project_code      -S20  10 48 label="Project"
  field  total_value       -S20  21 16 label="Order total"
  field  local_value       -S20  21 56 label="Base total"
end

form line_status title="Line status"
  field  line_status       U1    12 20 label="Line status (R/C)"
end

# ---- line_matrix: a product family ordered through one grid, colours
# down and sizes across; F8 shows the back-order quantities over the cells.
form matrix title="Order a family by size and colour"
  field  horiz_names     -S10  1 13 array=6 wrap=1 colstep=11
  field  vert_names      -S10  2 1  array=10
  field  quantities      N10.  2 13 array=60 wrap=10 colstep=11
  text   14 1 "Warehouse"
  field  wh              -S2   15 1
  text   16 1 "Family"
  field  product_family  -S16  17 1
  field  family_desc     -S21  18 1
  text   20 1 "Total"
  field  total_qty       -S11  21 1
end
