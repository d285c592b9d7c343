# Supplier debit notes: the selection of batch, receipt and dates; the
# receipt line being read; the amendment of a debit line; comment and
# service lines added to a batch; the rate of a line; the posting
# confirmation.
form main title="Supplier debit notes"
  field  batch            S4   2 20  label="Batch"
  field  receipt          S5   3 20  label="Receipt"
  field  debit_due_date   D8   4 20  label="Due date"
  field  effective_date   D8   5 20  label="Effective date"
end

form po_debit_tick_over1 title="Reading the receipt"
  field  receipt          -S6  1 16  label="Receipt"
  field  supplier         -S8  2 16  label="Supplier"
  field  po_number        -S10 3 16  label="Order"
  field  wh_product       -S22 4 16  label="Product"
end

form po_debit_amend title="Debit line"
  field  receipt_no       -S6  1 16  label="Receipt"
  field  supp_code        -S8  2 16  label="Supplier"
  field  supp_code_desc   -S30 2 26
  field  wh_product       -S22 3 16  label="Product"
  field  wh_prod_desc     -S30 3 40
  field  purchase_unit    -S10 4 16  label="Unit"
  field  currency         -S4  4 40  label="Currency"
  field  rate             -S12 4 56  label="Rate"
  field  inv_qty          -S12 5 16  label="Invoiced"
  field  ret_qty          -S12 5 40  label="Returned"
  field  rec_qty          -S12 5 64  label="Received"
  field  po_number        -S10 6 16  label="Order"
  field  for_cost         -S12 7 16  label="Cost"
  field  loc_cost         -S12 7 40  label="Base cost"
  field  for_value        -S12 8 16  label="Value"
  field  loc_value        -S12 8 40  label="Base value"
  field  deb_qty          N20.2 10 16 label="Debit quantity"
  field  deb_cost         N20.2 11 16 label="Debit cost"
end

form po_comments title="Comment line"
  field  comment          S40  2 12  label="Comment"
end

form add_menu title="Add a line"
  field  choice_1         -S20 2 4
  field  choice_2         -S20 3 4
end

form po_service_codes title="Service line"
  field  receipt_no       -S6  1 16  label="Receipt"
  field  supp_code        -S8  2 16  label="Supplier"
  field  curr_code        -S4  2 40  label="Currency"
  field  service_code     S20  4 16  label="Service"
  field  service_val      N20.2 5 16 label="Value"
end

form po_debit_currency title="Exchange rate"
  field  currency_rate    N10.6 2 16 label="Rate"
end

form post_debit_note title="Post the debit note"
  field  confirm_post     S7   2 30  label="Type CONFIRM to post"
end
