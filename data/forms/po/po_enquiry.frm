# Purchase order enquiry (vstr_poenq): the menu of searches, the key entry
# and order screen (one form: the key's field at the top, the order below
# it), the full detail of a line and the non-recoverable VAT of an order.

form po_enquiry_menu title="Purchase order enquiry"
  text   2 4  "Find purchase orders by:"
  field  option_name   -S20  4 8  array=7 step=1
end

form main title="Purchase order enquiry"
  field  prompt          -S14  1 2
  field  order_number    S10   1 17 optional
  field  ord_alpha_code  S8    1 17 optional
  field  supplier_code   S8    1 17 optional
  field  item            S20   1 17 optional
  field  order_type      S10   1 17 optional
  field  search_key      -S22  1 57
  field  order_date      -S8   2 10 label="Ordered"
  field  required_date   -S8   2 29 label="Required"
  field  supplier_number -S8   2 47 label="Supplier"
  field  order_alpha     -S8   2 64 label="Alpha"
  field  supplier_ref    -S20  3 10 label="Ref"
  field  order_status    -S20  3 33
  field  held_message    -S10  3 55
  field  currency_code   -S3   3 70 label="Cur"
  field  address         -S34  4 2  array=5 step=1
  field  currency_rate   -S12  4 50 label="Rate"
  field  total_value     -S14  5 50 label="Value"
  field  local_value     -S14  6 50 label="Local"
  field  fax             -S20  7 50 label="Fax"
  field  contract        -S10  8 50 label="Contract"
  field  del_terms       -S10  8 68 label="Terms"
  field  requisition     -S10  9 6  label="Req"
  field  split_requisition -S10 9 17
  field  paper_number    -S10  9 34 label="Paper"
  field  req_id          -S8   9 48 label="Id"
  field  committed       -S1   9 64 label="Commit"
  field  commit_year     -S2   9 66
  field  memo_1          -S10  10 7 label="Memo"
  field  memo_2          -S10  10 18
  field  include_mrp     -S20  10 30 optional
  field  po_type_msg     -S28  10 51 optional
  field  back2prompt     -S14  11 2 optional
  field  back2back       -S14  11 17 optional
  field  page_no         -S2   11 66 label="Page"
  field  page_of         -S2   11 73 label="of"
  field  in_progress     -S20  11 30 optional
  text   12 1 " Wh Product              Description          Required  Ordered   Received   St"
  field  cursor          -S1   13 1  array=4 step=2
  field  warehouse       -S2   13 2  array=4 step=2
  field  product         -S20  13 5  array=4 step=2
  field  comm_desc       -S40  13 26 array=4 step=2
  field  description     -S20  13 26 array=4 step=2
  field  line_req_date   -S8   13 47 array=4 step=2
  field  qty_ordered     -S10  13 56 array=4 step=2
  field  qty_received    -S10  13 67 array=4 step=2
  field  status          -S1   13 79 array=4 step=2
  field  unit            -S6   14 5  array=4 step=2
  field  long_desc       -S40  14 12 array=4 step=2
  field  line_value      -S12  14 53 array=4 step=2
  field  ssd             -S8   14 66 array=4 step=2
end

form detail title="Purchase order line"
  field  order_no          -S10 1 10 label="Order"
  field  order_line_no     -S4  1 25 label="Line"
  field  line_type         -S1  1 35 label="Type"
  field  status            -S1  1 45 label="Status"
  field  warehouse         -S2  1 52 label="Wh"
  field  product           -S20 1 59 label="Prod"
  field  description       -S20 2 10 label="Descr."
  field  long_description  -S40 2 40 label="Long"
  field  unit_code         -S10 3 10 label="Unit"
  field  nl_category       -S3  3 28 label="Cat"
  field  date_required     -S8  3 43 label="Required"
  field  date_completed    -S8  3 64 label="Completed"
  field  qty_ordered        -S11 4 9 label="Ordered"
  field  qty_received       -S11 4 29 label="Received"
  field  qty_invoiced       -S11 4 49 label="Invoiced"
  field  tran_order_qty     -S11 4 69 label="Tr ord"
  field  tran_recd_qty      -S11 5 9 label="Tr recd"
  field  tran_inv_qty       -S11 5 29 label="Tr inv"
  field  local_expect_cost  -S11 5 49 label="Cost"
  field  foreign_exp_cost   -S11 5 69 label="F cost"
  field  tran_exp_cost      -S11 6 9 label="Tr cost"
  field  tran_exp_fcost     -S11 6 29 label="Tr fcost"
  field  local_total_expect -S11 6 49 label="Tot exp"
  field  foreign_total_exp  -S11 6 69 label="F tot"
  field  local_total_actual -S11 7 9 label="Actual"
  field  foreign_total_act  -S11 7 29 label="F actual"
  field  alloc_expect_cost  -S11 7 49 label="Alloc"
  field  discount           -S11 7 69 label="Disc"
  field  weight             -S11 8 9 label="Weight"
  field  unit_factor        -S11 8 29 label="Factor"
  field  unalloc_qty        -S11 8 49 label="Unalloc"
  field  qty_issued         -S11 8 69 label="Issued"
  field  orig_qty           -S11 9 9 label="Orig"
  field  tran_orig_orderq   -S11 9 29 label="Tr orig"
  field  qty_returned       -S11 9 49 label="Returned"
  field  tran_qty_returned  -S11 9 69 label="Tr ret"
  field  cost_per_unit      -S11 10 9 label="Per unit"
  field  inv_value_logged   -S11 10 29 label="Logged"
  field  inv_value_posted   -S11 10 49 label="Posted"
  field  inv_qty_to_date    -S11 10 69 label="Inv qty"
  field  vat_value          -S11 11 9 label="VAT"
  field  non_recov_value    -S11 11 29 label="Non-rec"
  field  vat_percent        -S11 11 49 label="VAT %"
  field  non_rec_percent    -S11 11 69 label="NR %"
  field  pricing_unit_fact  -S11 12 9 label="P factor"
  field  discount_tran_u    -S11 12 29 label="Disc tr"
  field  list_cost_stock_u  -S11 12 49 label="List st"
  field  list_cost_tran_u   -S11 12 69 label="List tr"
  field  list_cost_price_u  -S11 13 9 label="List pr"
  field  cost_price_u       -S11 13 29 label="Cost pr"
  field  discount_price_u   -S11 13 49 label="Disc pr"
  field  tran_code         -S10 14 10 array=3 wrap=1 colstep=11 label="Codes"
  field  delivery_no       -S8  14 50 array=3 wrap=1 colstep=9 label="Deliv"
  field  analysis_a        -S10 15 10 label="Anal"
  field  analysis_b        -S10 15 21
  field  analysis_c        -S10 15 32
  field  analysis_d        -S10 15 43
  field  analysis_e        -S10 15 54
  field  analysis_f        -S10 15 65
  field  vat_account       -S16 16 10 label="VAT acc"
  field  debit_account     -S16 16 36 label="Debit"
  field  credit_account    -S16 16 62 label="Credit"
  field  serial_indic       -S1 17 5 label="Ser"
  field  mrp_flag           -S1 17 12 label="MRP"
  field  stock_unit_dp      -S1 17 19 label="Sdp"
  field  trans_unit_dp      -S1 17 26 label="Tdp"
  field  unit_group         -S1 17 33 label="Grp"
  field  unit_operand       -S1 17 40 label="Op"
  field  level_of_detail    -S1 17 47 label="Lvl"
  field  grn_required       -S1 17 54 label="GRN"
  field  log_inv_by_qty     -S1 17 61 label="Inv"
  field  new_rec_this_run   -S1 17 68 label="New"
  field  goods_vat_ind      -S1 17 75 label="GV"
  field  value_disc_flag   -S1  18 5 label="VD"
  field  pricing_unit_op   -S1  18 12 label="POp"
  field  new_vat_code      -S3  18 19 label="VAT"
  field  discount_code     -S8  18 29 label="Disc"
  field  pricing_unit      -S6  18 47 label="Price u"
  field  bundle_line_ref   -S5  18 62 label="Bundle"
  field  ship_date         -S8  19 10 label="Ship"
  field  drawing_number    -S20 19 28 label="Drawing"
  field  revision_number   -S10 19 55 label="Rev"
  field  delivery_qty_tol  -S19 20 10 label="Tol"
  field  invoice_price_tol -S19 20 30
  field  invoice_qty_tol   -S19 20 50
  field  invoice_value_tol -S9 20 70
end

form non_recover_vat title="Non-recoverable VAT"
  text   2 22 "Order currency        Local currency"
  field  total_value         -S18 3 20 label="Goods"
  field  total_value_loc     -S18 3 42
  field  total_value_vat     -S18 4 20 label="With VAT"
  field  total_value_loc_vat -S18 4 42
  field  total_nonrecov      -S18 5 20 label="Non-recoverable"
  field  total_nonrecov_loc  -S18 5 42
  field  recovvat            -S18 6 20 label="Recoverable"
  field  recovvat_loc        -S18 6 42
end
