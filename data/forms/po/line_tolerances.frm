# The tolerances of a purchase order line: the defaults that apply to it
# beside the line's own texts (empty: the default applies).
form tolerances title="Line tolerances"
  text   1 24 "Default"
  text   1 56 "This line"
  field  receipt_qty_tol_d    -S30  3 24 label="Receipt quantity"
  field  receipt_qty_tol      S30   3 56
  field  invoice_qty_tol_d    -S30  4 24 label="Invoice quantity"
  field  invoice_qty_tol      S30   4 56
  field  invoice_price_tol_d  -S30  5 24 label="Invoice price"
  field  invoice_price_tol    S30   5 56
  field  inv_line_val_tol_d   -S30  6 24 label="Invoice line value"
  field  inv_line_val_tol     S30   6 56
end
