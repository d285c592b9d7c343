# Despatch confirmation: the order number, then the order's header with
# its delivery details and the decision keys.
form main1 title="Despatch confirmation"
  text   2 2  "Order to confirm as despatched"
  field  order               S10   4 20  label="Order number"
  field  session_end         -S76  6 2
end

form header title="Confirm despatch"
  field  order               -S10  1 12  label="Order"
  field  customer            -S8   1 34  label="Customer"
  field  cust_order          -S20  1 58  label="Reference"
  field  date_entered        -S8   2 12  label="Entered"
  field  date_received       -S8   2 34  label="Received"
  field  pages               -S16  2 58
  field  territory           -S6   3 12  label="Territory"
  field  ind_class           -S6   3 34  label="Class"
  field  region              -S6   3 58  label="Region"
  field  status_msg          -S30  4 12  label="Status"
  field  hold_msg            -S20  4 58
  field  value               -S20  5 12  label="Value"
  field  value_gross         -S20  5 48  label="Gross"
  field  address_line        S32   6 20  label="Deliver to" array=6
  field  delmeth             S10   12 20 label="Delivery method"
  field  delmeth_desc        -S30  12 32
  field  payer_reference     S10   13 20 label="Payer"
  field  payer_ref_desc      -S30  13 32
  field  payer_response      S10   14 20 label="Response"
  field  payer_response_desc -S30  14 32
  field  shipnote            U1    15 20 label="Ship note"
  field  delreason           S10   15 45 label="Reason"
  field  delreason_desc      -S20  15 57
  field  shipper1            S10   16 20 label="Shippers"
  field  shipper2            S10   16 32
  field  shipper3            S10   16 44
  field  shiptext            S60   17 20 label="Ship text"
  field  appear              S60   18 20 label="Appearance"
  field  shipdept            U2    19 20 label="Ship dept"
  field  date_despatched     D8    19 45 label="Despatched"
  field  vehicle_reference   S10   19 67 label="Vehicle"
  field  postcode            S32   20 20 label="Postcode"
end

# Line confirmation: the order's lines a page at a time, two rows a line,
# the quantity that leaves, its package and labels asked in the row of the
# line; the key prompt of the screen below the rows.
form main title="Despatch confirmation: lines"
  text   1 2  "Wh Product              Description"
  field  qty_1_msg        -S10  1 46
  field  qty_2_msg        -S10  1 57
  text   2 5  "Text"
  text   2 46 "Package"
  text   2 68 "Value"
  field  warehouse        -S2   3 2  array=8 step=2
  field  product          -S20  3 5  array=8 step=2
  field  description      -S20  3 26 array=8 step=2
  field  allocated_qty    -S10  3 46 array=8 step=2
  field  despatch_qty     S20   3 57 array=8 step=2
  field  back_ind         -S1   3 78 array=8 step=2
  field  serial_ind       -S1   3 80 array=8 step=2
  field  description2     -S40  4 5  array=8 step=2
  field  package          S4    4 46 array=8 step=2
  field  package_desc     -S16  4 51 array=8 step=2
  field  det_value        -S10  4 68 array=8 step=2
  field  no_of_labels_msg -S16  19 2
  field  no_of_labels     N5    19 19
  field  label_type_msg   -S12  19 30
  field  label_type       U1    19 43
  field  list_1           -S78  20 2
end

# The same with the project of each line, where project reservations are
# in use.
form main_pr title="Despatch confirmation: lines"
  text   1 2  "Wh Product              Description"
  field  qty_1_msg        -S10  1 46
  field  qty_2_msg        -S10  1 57
  text   2 5  "Text                         Project"
  text   2 46 "Package"
  text   2 68 "Value"
  field  warehouse        -S2   3 2  array=8 step=2
  field  product          -S20  3 5  array=8 step=2
  field  description      -S20  3 26 array=8 step=2
  field  allocated_qty    -S10  3 46 array=8 step=2
  field  despatch_qty     S20   3 57 array=8 step=2
  field  back_ind         -S1   3 78 array=8 step=2
  field  serial_ind       -S1   3 80 array=8 step=2
  field  description2     -S28  4 5  array=8 step=2
  field  proj_code        -S10  4 34 array=8 step=2
  field  package          S4    4 46 array=8 step=2
  field  package_desc     -S16  4 51 array=8 step=2
  field  det_value        -S10  4 68 array=8 step=2
  field  no_of_labels_msg -S16  19 2
  field  no_of_labels     N5    19 19
  field  label_type_msg   -S12  19 30
  field  label_type       U1    19 43
  field  list_1           -S78  20 2
end

# A service added at despatch (F8 on the lines): the service, its
# details, its price and discount, one step after another.
form add_service title="Add a service to the order"
  field  service_code      S20   2 20  label="Service"
  field  service_desc      -S40  2 41
  field  quantity          N20.2 4 20  label="Quantity"
  field  unit              -S12  4 46  label="Unit"
  field  short_desc        S20   5 20  label="Description"
  field  long_desc         S40   6 20  label="Long description"
  field  cost              N20.2 7 20  label="Cost"
  field  vat_code          S3    8 20  label="VAT code"
  field  svat_code         -S3   8 42  label="Second VAT code"
  field  tran_msg_1        -S16  9 2
  field  tran_code1        S10   9 20
  field  tran_msg_2        -S16  10 2
  field  tran_code2        S10   10 20
  field  tran_msg_3        -S16  11 2
  field  tran_code3        S10   11 20
  field  package           S4    12 20 label="Package"
  field  package_desc      -S30  12 26
  field  list_price        N20.2 14 20 label="List price"
  field  discount          S20   15 20 label="Discount"
  field  price             N20.2 16 20 label="Price"
  field  value             -S20  17 20 label="Value"
end

# Bulk confirmation: up to 50 orders, twelve to a page, each with its
# customer and the despatch date asked for it.
form bulk title="Bulk despatch confirmation"
  text   2 2  "Order      Customer Name                            Despatch"
  field  order               S10   3 2  array=12
  field  customer            -S8   3 13 array=12
  field  name                -S32  3 22 array=12
  field  date                D8    3 56 array=12
  field  page_number         -S3   16 60 label="Page"
  field  page_total          -S3   16 70 label="of"
  field  status_message      -S50  17 2
end

form bulk_progress title="Despatching the orders"
  field  order_no            -S10  19 20 label="Order"
  field  number              -S8   19 50 label="Orders processed"
end

# The load of a transport batch and route to despatch.
form bulk_desp_by_load title="Despatch a load"
  field  batch_no            S8    6 24 label="Batch number"
  field  route_no            S8    7 24 label="Route number"
  field  del_date            D8    8 24 label="Delivery date"
end
