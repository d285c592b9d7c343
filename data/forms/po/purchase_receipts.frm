# Goods receipt against purchase orders: the receipt header (with the
# supplier's return number and the debit due date where debit notes are
# raised) with the order's lines below it, two screen rows a line; the return details of a
# line; the line number asked by F11; the quantity of the supplier's
# delivery note (F5); the shipment reference of a line with landed costs.
form receipt_details title="Goods receipt"
  field  transaction_type -S1  1 13  label="Receipt"
  field  transaction_no   S5   1 14
  field  pl_company       S8   1 30  label="Company"
  field  supplier_no      S8   1 50  label="Supplier"
  field  deb_due_date     D8   1 72  label="Debit due"
  field  supplier_name    -S30 2 13
  field  supplier_currency -S3 2 50  label="Currency"
  field  receipt_date     D8   2 66  label="Date"
  field  comments         S20  3 13  label="Comment"
  field  delivery_no      S8   3 44  label="Delivery"
  field  lot_number       S10  3 63  label="Lot"
  field  po_number        S10  4 13  label="Order"
  field  receipt_time_msg -S10 4 26
  field  receipt_time     S10  4 37
  field  contract_msg     -S9  4 50
  field  contract         -S10 4 60
  field  ship_ref_prompt  -S15 5 2
  field  ship_ref         S20  5 18
  field  supp_ret_number  S20  5 50  label="Return no"
  field  in_progress      -S20 5 40
  field  page_no          -S2  5 70  label="Page"
  field  page_of          -S2  5 77  label="of"
  text   6 1  "Line Wh Product              Unit   Outstanding  Quantity   Cost      M Return S"
  field  line_no          -S4  7 1   array=6 step=2
  field  warehouse        -S2  7 6   array=6 step=2
  field  product          -S20 7 9   array=6 step=2
  field  unit             -S6  7 30  array=6 step=2
  field  quantity_os      -S11 7 37  array=6 step=2
  field  quantity         S10  7 49  array=6 step=2
  field  cost             S10  7 60  array=6 step=2
  field  more_to_come     L1   7 71  array=6 step=2
  field  returned         S7   7 73  array=6 step=2
  field  back_order       -S1  7 80  array=6 step=2
  field  description      -S20 8 9   array=6 step=2
  field  long_desc        -S30 8 30  array=6 step=2
  field  comm_desc        -S40 8 9   array=6 step=2
  field  orig_order_qty   -S11 8 62  array=6 step=2
end

form return_details title="Return details"
  field  return_code      U10  2 16  label="Reason"
  field  comment          -S30 2 28
  field  return_text      S60  3 16  label="Text" array=2
  field  original_grn     S6   5 19  label="Original receipt"
end

form back_to_back title="Back-to-back order"
  field  purchase_order   -S10 1 20  label="Purchase order"
  field  sales_order      -S10 2 20  label="Sales order"
  field  customer         -S8  3 20  label="Customer"
  field  customer_name    -S30 3 30
  field  alpha_code       -S10 4 20  label="Alpha"
end

form pageno title="Go to line"
  field  pageno           N4   1 14  label="Line"
end

form pop_receipt_dnq title="Delivery note quantity"
  field  delivery_note_qty S10 1 20  label="Delivery note"
  field  unit             -S6  1 32
end

form get_ship_ref title="Shipment reference"
  field  ship_ref         S20  1 20  label="Shipment"
  field  fnkeys           -S60 3 2
end
