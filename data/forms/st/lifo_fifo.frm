# The stock control settings: the stock lock found at the start of a run.
form stock_locked title="Stock locked"
  text   1 2  "Stock has been locked after a stock imbalance."
  field  date  -S32  3 20  label="Locked since"
end

# The choice of the bins that give a quantity, six bins a page.
form browse_wh_stock_bins title="Bins to take stock from"
  field  warehouse  -S2    1 14  label="Warehouse"
  field  product    -S20   1 30  label="Product"
  field  stdesc     -S30   2 30
  field  required   -S10   3 14  label="Required"
  field  selqty     -S10   3 40  label="Chosen"
  field  diff       -S10   3 64  label="To choose"
  field  key        -S10   6 2   array=6
  field  desc       -S20   6 13  array=6
  field  zone       -S6    6 34  array=6
  field  priority   -S4    6 41  array=6
  field  qty        -S12   6 46  array=6
  field  selected   -S12   6 59  array=6
end
