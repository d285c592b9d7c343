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
  field  contract          -S10  6 56 optional label="Contract"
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
