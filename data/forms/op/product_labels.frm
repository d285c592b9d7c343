# Product labels of despatch and ship notes: how many labels to print for
# a line or a traced unit, and the tick-over shown while a note spools.

form get_label_quantity title="Product labels"
  field  product         -S20  2 20  label="Product"
  field  warehouse       -S2   3 20  label="Warehouse"
  field  sales_order     -S10  4 20  label="Sales order"
  field  quantity        -S20  5 20  label="Quantity"
  field  quantity_unit   -S10  5 42
  field  batch_number    -S10  6 20  label="Batch"
  field  lot_number      -S10  7 20  label="Lot"
  field  serial_number   -S20  8 20  label="Serial number"
  field  label_quantity  N4.0  10 20 label="Labels"
end

form spool_tickover title="Printing"
  field  action           -S40  2 2
  field  records_spooled  -S20  3 10  label="Records" optional
end
