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

# The layers chosen for an allocation (or removed from a receipt's work
# rows), with their quantities and totals.
form allocate_batches title="Batches to allocate"
  field  warehouse       -S2    1 14  label="Warehouse"
  field  product         -S20   1 30  label="Product"
  field  description     -S30   2 30
  field  order_kind      -S12   3 2
  field  order_line      -S14   3 16
  field  required        -S20   3 46  label="Required"
  field  message         -S60   4 2
  field  batch           -S10   6 2   array=6
  field  lotno           -S10   6 13  array=6
  field  bin             -S10   6 24  array=6
  field  quantity        N20.   6 35  array=6
  field  inspected       -S3    6 56  array=6
  field  status          -S12   6 60  array=6
  field  total_quantity  -S20   13 35 label="Total"
  field  total_value     -S20   14 35 label="Value"
end

# The allocations of an order line chosen to be given back.
form deallocate_batches title="Batches to release"
  field  warehouse       -S2    1 14  label="Warehouse"
  field  product         -S20   1 30  label="Product"
  field  description     -S30   2 30
  field  order_kind      -S12   3 2
  field  order_line      -S14   3 16
  field  required        -S20   3 46  label="To release"
  field  message         -S60   4 2
  field  batch           -S10   6 2   array=6
  field  lotno           -S10   6 13  array=6
  field  bin             -S10   6 24  array=6
  field  quantity        N20.   6 35  array=6
  field  total_quantity  -S20   13 35 label="Total"
  field  total_value     -S20   14 35 label="Value"
end

# The code searched for in the layers of a product.
form browse_search title="Search"
  field  prompt  -S30  2 2
  field  code    S20   3 2
end
