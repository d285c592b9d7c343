# Purchase orders of a product: what is on order and the product's lines.
form main title="Purchase orders of a product"
  field  product           S22   1 10 label="Product"
  field  description       -S20  1 34
  field  units             -S11  1 60 label="Unit"
  field  quantity_on_order -S14  2 12 label="On order"
  field  value             -S14  2 36 label="Value"
  field  page_no           -S4   2 62 label="Page"
  field  page_of           -S4   2 72 label="of"
  field  po_type_msg       -S10  3 2 optional
  text   4 1 "Order      Required Supplier Wh   Ordered  Received      Value Cur    Foreign St"
  field  order_number      -S10  5 1  array=8 step=2
  field  date_required     -S8   5 12 array=8 step=2
  field  supplier_number   -S8   5 21 array=8 step=2
  field  warehouse         -S2   5 30 array=8 step=2
  field  qty_ordered       -S9   5 33 array=8 step=2
  field  qty_received      -S9   5 43 array=8 step=2
  field  local_value       -S10  5 53 array=8 step=2
  field  currency_code     -S3   5 64 array=8 step=2
  field  foreign_value     -S10  5 68 array=8 step=2
  field  status            -S1   5 79 array=8 step=2
  field  po_type           -S10  6 1  array=8 step=2 optional
  field  requisition       -S10  6 12 array=8 step=2
  field  split_requisition -S10  6 23 array=8 step=2
  field  paper_number      -S10  6 34 array=8 step=2
  field  req_id            -S8   6 45 array=8 step=2
  field  committed         -S1   6 54 array=8 step=2
  field  commit_year       -S2   6 56 array=8 step=2
  field  memo_1            -S8   6 59 array=8 step=2
  field  memo_2            -S8   6 68 array=8 step=2
  field  mrp_flag          -S1   6 77 array=8 step=2
  field  mrp_firm_planned  -S1   6 79 array=8 step=2
  field  f_keys            -S70  21 2
  field  reply             S1    21 78
end
