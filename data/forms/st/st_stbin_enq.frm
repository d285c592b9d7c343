# The bins of a stock item: free and physical quantities, six bins a page.
form browse_wh_stock_benq title="Bins of a stock item"
  field  warehouse  -S2    1 14  label="Warehouse"
  field  product    -S20   1 30  label="Product"
  field  stdesc     -S30   2 30
  field  key        -S10   5 2   array=6
  field  desc       -S20   5 13  array=6
  field  zone       -S6    5 34  array=6
  field  priority   -S4    5 41  array=6
  field  qty        -S12   5 46  array=6
  field  physical   -S12   5 59  array=6
end
