# Purchase orders of a supplier: the supplier's totals and orders; "newmain"
# when the purchase order enquiry calls it.
form main title="Purchase orders of a supplier"
  field  supplier_number   S10   1 10 label="Supplier"
  field  supplier_alpha    -S8   1 24
  field  address           -S34  2 2  array=5 step=1
  field  total_value       -S14  2 50 label="Value"
  field  currency_code     -S3   3 50 label="Cur"
  field  foreign_value     -S14  4 50 label="Foreign"
  field  page_no           -S4   5 50 label="Page"
  field  page_of           -S4   5 62 label="of"
  field  po_type_msg       -S10  6 50 optional
  text   7 1 "Order      Ln      Value Entered  Required Reference           St H Requisition"
  field  order_number      -S10  8 1  array=6 step=2
  field  no_lines          -S3   8 12 array=6 step=2
  field  order_value       -S10  8 16 array=6 step=2
  field  date_entered      -S8   8 27 array=6 step=2
  field  date_required     -S8   8 36 array=6 step=2
  field  reference         -S20  8 45 array=6 step=2
  field  status            -S1   8 66 array=6 step=2
  field  held_indicator    -S1   8 68 array=6 step=2
  field  requisition       -S10  8 70 array=6 step=2
  field  split_requisition -S10  9 1  array=6 step=2
  field  paper_number      -S10  9 12 array=6 step=2
  field  req_id            -S8   9 23 array=6 step=2
  field  committed         -S1   9 32 array=6 step=2
  field  commit_year       -S2   9 34 array=6 step=2
  field  memo_1            -S8   9 37 array=6 step=2
  field  memo_2            -S8   9 46 array=6 step=2
  field  mrp_flag          -S1   9 55 array=6 step=2
  field  mrp_firm_planned  -S1   9 57 array=6 step=2
  field  po_type           -S10  9 60 array=6 step=2 optional
end

form newmain title="Purchase orders of a supplier"
  field  supplier_number   S10   1 10 label="Supplier"
  field  supplier_alpha    -S8   1 24
  field  address           -S34  2 2  array=5 step=1
  field  total_value       -S14  2 50 label="Value"
  field  currency_code     -S3   3 50 label="Cur"
  field  foreign_value     -S14  4 50 label="Foreign"
  field  page_no           -S4   5 50 label="Page"
  field  page_of           -S4   5 62 label="of"
  field  po_type_msg       -S10  6 50 optional
  text   7 1 "Order      Ln      Value Entered  Required Reference           St H Requisition"
  field  order_number      -S10  8 1  array=6 step=2
  field  no_lines          -S3   8 12 array=6 step=2
  field  order_value       -S10  8 16 array=6 step=2
  field  date_entered      -S8   8 27 array=6 step=2
  field  date_required     -S8   8 36 array=6 step=2
  field  reference         -S20  8 45 array=6 step=2
  field  status            -S1   8 66 array=6 step=2
  field  held_indicator    -S1   8 68 array=6 step=2
  field  requisition       -S10  8 70 array=6 step=2
  field  split_requisition -S10  9 1  array=6 step=2
  field  paper_number      -S10  9 12 array=6 step=2
  field  req_id            -S8   9 23 array=6 step=2
  field  committed         -S1   9 32 array=6 step=2
  field  commit_year       -S2   9 34 array=6 step=2
  field  memo_1            -S8   9 37 array=6 step=2
  field  memo_2            -S8   9 46 array=6 step=2
  field  mrp_flag          -S1   9 55 array=6 step=2
  field  mrp_firm_planned  -S1   9 57 array=6 step=2
  field  po_type           -S10  9 60 array=6 step=2 optional
end
