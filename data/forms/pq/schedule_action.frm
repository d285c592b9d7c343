# The schedule action: the requisition number, the requisition header of
# the call-off, and the forms each requisition line passes through.
form number_entry title="Requisition from a schedule"
  field  requisition_number  -S10  6 24 label="Requisition number"
end

form requisition_details title="Requisition from a schedule"
  field  paper_number        -S10  4 16 label="Paper number"
  field  analysis            -S10  5 16 label="Analysis" array=3 wrap=1 colstep=12
  field  commit_year         -S1   6 16 label="Commit year" init=" "
  field  memo                -S10  7 16 label="Memo" array=2 wrap=1 colstep=12
  field  comment             -S60  8 16 label="Comment"
  field  price_list          -S3   9 16 label="Price list" optional
  field  buyer_date          -S8   10 16 label="Date wanted"
  field  location_code_text  -S20  11 2 optional
  field  location_code       -S10  11 24 optional
  field  consolidate_text    -S20  12 2 optional
  field  consolidate         -S1   12 24 optional
  field  req_type_msg        -S20  13 2 optional
  field  req_type            -S10  13 24 optional
  field  include_mrp         -S20  14 2 optional
  field  mrp_flag            -S1   14 24 optional init="N"
  field  mrp_firm_prompt     -S20  14 30 optional
  field  mrp_firm_planned    -S1   14 52 optional init="N"
end

form line_details title="Requisition line"
  field  warehouse       -S2   3 16 label="Warehouse"
  field  product_code    -S20  4 16 label="Product"
  field  product_desc    -S20  4 40
  field  long_desc       -S40  5 16
  field  date_required   -S8   6 16 label="Date wanted" optional
  field  unit_code       -S10  7 16 label="Unit"
  field  unit_group      -S1   7 40 optional
end

form nl_details title="Line analysis"
  field  analysis_a      -S10  8 16 label="Analysis A"
  field  analysis_b      -S10  8 30 label="B"
  field  analysis_c      -S10  8 44 label="C"
  field  nl_category     -S3   9 16 label="NL category"
end

form criteria title="Limits left"
  field  max_value       -S14  10 16 label="Max value"
  field  action_value    -S14  10 48 label="Action value"
  field  value_actioned  -S14  11 16 label="Actioned"
  field  max_value_now   -S14  11 48 label="Value left"
  field  date_required   -S8   12 16 label="Date" optional
  field  warehouse       -S2   12 48 optional
  field  product_code    -S20  12 52 optional
  field  unit_code       -S10  13 16 optional
  field  max_qty         -S14  13 48 label="Max qty" optional
  field  action_qty      -S14  14 16 label="Action qty" optional
  field  qty_actioned    -S14  14 48 label="Qty actioned" optional
  field  max_qty_now     -S14  15 16 label="Qty left" optional
end

# The product groups of the line's product: A to C always, D to F (with
# their letters) where the extended groups are in use.
form quantity_details title="Quantity"
  field  product_group_a -S10  16 16 label="Groups A-C"
  field  product_group_b -S10  16 30
  field  product_group_c -S10  16 44
  field  D_msg           -S1   17 14 optional
  field  product_group_d -S10  17 16 optional
  field  E_msg           -S1   17 28 optional
  field  product_group_e -S10  17 30 optional
  field  F_msg           -S1   17 42 optional
  field  product_group_f -S10  17 44 optional
  field  quantity        -S20  19 16 label="Quantity"
  field  unit_code       -S10  19 38
  field  price           -S20  20 16 label="Price"
  field  discount        -S20  20 46 label="Disc %"
  field  value           -S20  21 16 label="Value"
  field  nl_code         -S16  21 46 label="NL code"
  field  many_nl_codes   -S16  21 46 optional
  field  show_detail     -S1   19 64 label="Detail" optional
  field  pr_proj_code    -S20  18 16 label="Project" optional
  field  pr_exprev_code  -S20  18 46 label="Exp/rev" optional
end

form comment_entry title="Comment lines"
  field  comment_type    -S2   8 16 label="Type"
  field  comment         -S40  9 16 array=6
end
