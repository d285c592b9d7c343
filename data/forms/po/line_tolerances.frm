# The tolerances of a purchase order line: the defaults that apply to it
# beside the line's own texts (empty: the default applies).
form tolerances title="Line tolerances"
  text   1 20 "Default"
  text   1 51 "This line"
  field  receipt_qty_tol_d    -S30  3 20 label="Receipt quantity"
  field  receipt_qty_tol      S30   3 51
  field  invoice_qty_tol_d    -S30  4 20 label="Invoice quantity"
  field  invoice_qty_tol      S30   4 51
  field  invoice_price_tol_d  -S30  5 20 label="Invoice price"
  field  invoice_price_tol    S30   5 51
  field  inv_line_val_tol_d   -S30  6 20 label="Invoice line value"
  field  inv_line_val_tol     S30   6 51
end
