# Purchase orders of an alpha code, twelve a page: "main" with the order
# data, "foreign_details" with the order currencies.
form main title="Purchase orders of an alpha code"
  field  order_alpha       -S8   1 10 label="Alpha"
  field  total_value       -S14  1 30 label="Value"
  field  page_no           -S4   1 56 label="Page"
  field  page_of           -S4   1 66 label="of"
  text   2 1 "Order      Ln      Value Entered  Required Supplier  Reference            St H"
  field  order_number      -S10  3 1  array=12 step=1
  field  no_lines          -S3   3 12 array=12 step=1
  field  order_value       -S10  3 16 array=12 step=1
  field  date_entered      -S8   3 27 array=12 step=1
  field  date_required     -S8   3 36 array=12 step=1
  field  supplier_code     -S8   3 45 array=12 step=1
  field  reference         -S20  3 54 array=12 step=1
  field  status            -S1   3 75 array=12 step=1
  field  held_indicator    -S1   3 77 array=12 step=1
  field  po_type_msg       -S10  15 2 optional
  text   16 1 "Requisition Split      Paper      Id       C Yr Memo 1   Memo 2   M F Type"
  field  po_type           -S10  17 70 array=1 optional
  field  requisition       -S10  17 1 array=1 optional
  field  split_requisition -S10  17 12 array=1 optional
  field  paper_number      -S10  17 23 array=1 optional
  field  req_id            -S8   17 34 array=1 optional
  field  committed         -S1   17 43 array=1 optional
  field  commit_year       -S2   17 45 array=1 optional
  field  memo_1            -S8   17 48 array=1 optional
  field  memo_2            -S8   17 57 array=1 optional
  field  mrp_flag          -S1   17 66 array=1 optional
  field  mrp_firm_planned  -S1   17 68 array=1 optional
end

form foreign_details title="Purchase orders of an alpha code: currencies"
  field  order_alpha       -S8   1 10 label="Alpha"
  field  total_value       -S14  1 30 label="Value"
  field  page_no           -S4   1 56 label="Page"
  field  page_of           -S4   1 66 label="of"
  text   2 1 "Order      Ln      Value Entered  Required Supplier  Currency             St H"
  field  order_number      -S10  3 1  array=12 step=1
  field  no_lines          -S3   3 12 array=12 step=1
  field  order_value       -S10  3 16 array=12 step=1
  field  date_entered      -S8   3 27 array=12 step=1
  field  date_required     -S8   3 36 array=12 step=1
  field  supplier_code     -S8   3 45 array=12 step=1
  field  currency_code     -S20  3 54 array=12 step=1
  field  status            -S1   3 75 array=12 step=1
  field  held_indicator    -S1   3 77 array=12 step=1
  field  foreign_value     -S14  15 2 array=1 optional
  field  foreign_order_value -S14 16 2 array=1 optional
end
