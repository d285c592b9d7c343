# The stock transaction report (st_transaction_rep): the ranges of the
# run, a heading for the print, whether it runs in the background, and
# the progress of the run.
form main title="Stock transaction report"
  field  from_warehouse     S2    3 24 label="Warehouse from"
  field  to_warehouse       S2    3 40 label="to"
  field  from_product       S20   5 24 label="Product from"
  field  to_product         S20   6 24 label="to"
  field  header             S20   8 24 label="Heading"
  field  background         S1    10 24 label="Background (Y/N)"
  field  status             -S40  13 2
  field  warehouse_code     -S2   14 24 label="Warehouse"
  field  product_code       -S20  15 24 label="Product"
  field  transactions       -S20  16 24 label="Transactions"
  field  value              -S20  17 24 label="Value"
  field  completed          -S40  18 2
  field  fkey_line          -S78  21 1
end
