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
  field  disc_unit       -S6   1 34 label="Unit"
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
# list as the program shows them.
form order_number title="Purchase order"
  field  order_no     S10   1 20  label="Order number"
  field  page_no      -S2   1 60  label="Page"
  field  page_of      -S2   1 70  label="of"
end

form order_header title="Order header"
  field  order_date       D8    3 20  label="Order date"
  field  required_date    D8    4 20  label="Required"
  field  supplier_no      S8    5 20  label="Supplier"
  field  order_alpha      S8    5 50  label="Alpha"
  field  reference        S20   6 20  label="Reference"
  field  mrp_flag         U1    7 20  label="MRP"
  field  mrp_firm_planned U1    7 50  label="Firm planned"
  field  pl_company       S8    8 20  label="Company"
  field  address          S32   10 20 label="Address" array=5
  field  fax              S30   15 20 label="Fax"
  field  currency_code    -S3   16 20 label="Currency"
  field  curr_code        -S3   16 30
  field  rate             -S20  16 40 label="Rate"
  field  curr_rate        -S20  17 40
  field  contract         -S10  18 20 label="Contract"
end

form extra_header title="Order details"
  field  nl_company     S8    1 24  label="Nominal company"
  field  tran_code_1    S10   2 24  label="Analysis 1"
  field  tran_code_2    S10   3 24  label="Analysis 2"
  field  tran_code_3    S10   4 24  label="Analysis 3"
  field  price_list     S3    5 24  label="Price list"
  field  memo_1         S10   6 24  label="Memo 1"
  field  memo_2         S10   7 24  label="Memo 2"
  field  buyer_id       S8    8 24  label="Buyer"
  field  location       S10   9 24  label="Location"
  field  po_type        S10   10 24 label="Order type"
  field  committed      -S1   12 24 label="Committed"
  field  comm_year      -S2   12 50 label="Year"
  field  req_number     -S10  13 24 label="Requisition"
  field  last_amend_req -S10  13 50 label="Amended by"
  field  paper_no       -S10  14 24 label="Paper"
  field  req_id         -S8   14 50 label="Raised by"
end

form del_address title="Delivery address"
  field  del_address    S32   2 4   array=6
end

form order_lines title="Order lines"
  field  order_status   -S10  1 2
  field  held_message   -S10  1 14
  field  warehouse      S2    3 2   array=8
  field  product_code   S20   3 5   array=8
  field  quantity       -S12  3 26  array=8
  field  unit           -S6   3 39  array=8
  field  value          -S14  3 46  array=8
  field  description    -S20  3 61  array=8
  field  comm_desc      -S40  3 26  array=8
  field  total_value    -S20  12 40 label="Order total"
  field  local_value    -S20  13 40 label="Base total"
end
