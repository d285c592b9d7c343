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

# The details of a batch being received: lot, bin, dates, status and held
# codes, sampling and the inspection result.
form batch_inspection title="Batch details"
  field  warehouse           -S2    1 14  label="Warehouse"
  field  product             -S20   1 30  label="Product"
  field  batch_number        -S10   2 14  label="Batch"
  field  serial_number       -S20   2 40
  field  lot_number          S10    3 14  label="Lot"
  field  bin                 S10    4 14  label="Bin"
  field  bin_text            -S20   4 30
  field  expires             D8     5 14  label="Expires"
  field  sell_by             D8     6 14  label="Sell by"
  field  best_before         D8     7 14  label="Best before"
  field  status_code_prompt  -S20   8 2
  field  status_code         S10    8 24
  field  held_stock_prompt   -S20   9 2
  field  held_stock          Y1     9 24
  field  held_rsn_prompt     -S20   10 2
  field  held_rsn_code       S10    10 24
  field  sample_plan_prompt  -S20   11 2
  field  sample_plan         -S20   11 24
  field  sample_perc_prompt  -S20   12 2
  field  sample_percent      -S8    12 24
  field  sample_qty_prompt   -S20   13 2
  field  sample_quantity     -S20   13 24
  field  passed              S1     15 14  label="Passed"
  field  inspector           S4     16 14  label="Inspector"
  field  date                D8     17 14  label="Date"
  field  certificate         S20    18 14  label="Certificate"
end

# The serial numbers of a receipt, typed by the clerk a page at a time.
form serial_numbers title="Serial numbers"
  field  warehouse      -S2    1 14  label="Warehouse"
  field  product        -S20   1 30  label="Product"
  field  quantity       -S10   2 14  label="Quantity"
  field  serial_number  S20    4 4   array=10
  field  error          -S20   4 28  array=10
end

# A range of serial numbers that fills the free rows of the serial page.
form serial_number_range title="Serial number range"
  field  alpha          -S1    1 24  label="Letter position"
  field  numeric        -S1    2 24  label="Digit position"
  field  serial_format  -S20   3 24  label="Format"
  field  serial_number  -S20   5 24  label="From / to" array=2
  field  quantity       -S6    8 24  label="Quantity"
end

# The layers an issue takes by the clerk's choice, three lines a row, with
# their quantities and totals.
form batch_select title="Batches to issue"
  field  warehouse          -S2    1 14  label="Warehouse"
  field  product            -S20   1 30  label="Product"
  field  description        -S30   2 2
  field  long_description   -S40   2 34
  field  required_quantity  -S20   3 14  label="Required"
  field  batch              -S10   5 2   array=5 step=3
  field  serial             -S20   5 13  array=5 step=3
  field  lotno              -S10   5 34  array=5 step=3
  field  bin                -S10   5 45  array=5 step=3
  field  quantity           N20.   5 56  array=5 step=3
  field  expiry             -S8    6 2   array=5 step=3
  field  inspected          -S1    6 11  array=5 step=3
  field  status             -S11   6 13  array=5 step=3
  field  cost               -S12   6 25  array=5 step=3
  field  inspector          -S4    6 38  array=5 step=3
  field  insp_date          -S8    6 43  array=5 step=3
  field  source             -S10   6 52  array=5 step=3
  field  conformity         -S10   6 63  array=5 step=3
  field  pallet             -S20   7 13  array=5 step=3
  field  total_quantity     -S20   20 14 label="Total"
  field  total_value        -S20   21 14 label="Value"
end

# The lot and pallet searched for in the layers of a product.
form pallet_search title="Pallet search"
  field  lot_number     S10  2 16  label="Lot"
  field  pallet_number  S20  3 16  label="Pallet"
end
