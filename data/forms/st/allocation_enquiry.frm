# The allocation enquiry: the allocations of one order line, or of every
# line of an order, five rows a page; bank 1 the batch details, bank 2 the
# certificate and cost.
form line_bank1 title="Allocations of an order line"
  field  head1          -S10   1 2
  field  order_number   -S10   2 20  label="Order number"
  field  line_number    -S4    2 40  label="Line"
  field  h_warehouse    -S2    3 20  label="Warehouse"
  field  h_product      -S20   3 34  label="Product"
  field  h_unit_code    -S10   3 60  label="Unit"
  field  head2          -S10   5 2
  field  pallet_msg     -S20   5 60
  field  lno            -S4    6 2   array=5
  field  warehouse      -S2    6 7   array=5
  field  product        -S20   6 10  array=5
  field  allocated      -S20   6 31  array=5
  field  batch          -S10   6 52  array=5
  field  lot            -S10   6 63  array=5
  field  bin            -S10   12 2  array=5
  field  expiry_date    -S8    12 13 array=5
  field  date_received  -S8    12 22 array=5
  field  pallet_number  -S20   12 31 array=5
  field  batch_type     -S10   12 52 array=5
  field  unit_desc      -S10   12 63 array=5
end

form line_serial_bank1 title="Allocations of an order line"
  field  head1          -S10   1 2
  field  order_number   -S10   2 20  label="Order number"
  field  line_number    -S4    2 40  label="Line"
  field  h_warehouse    -S2    3 20  label="Warehouse"
  field  h_product      -S20   3 34  label="Product"
  field  h_unit_code    -S10   3 60  label="Unit"
  field  head2          -S10   5 2
  field  pallet_msg     -S20   5 60
  field  lno            -S4    6 2   array=5
  field  warehouse      -S2    6 7   array=5
  field  product        -S20   6 10  array=5
  field  allocated      -S20   6 31  array=5
  field  batch          -S10   6 52  array=5
  field  lot            -S10   6 63  array=5
  field  bin            -S10   12 2  array=5
  field  expiry_date    -S8    12 13 array=5
  field  date_received  -S8    12 22 array=5
  field  pallet_number  -S20   12 31 array=5
  field  sno_start      -S5    11 52
  field  sno_end        -S5    11 58
  field  serial_number  -S20   12 52 array=5
end

form line_bank2 title="Allocations of an order line: costs"
  field  lno            -S4    6 2   array=5
  field  warehouse      -S2    6 7   array=5
  field  product        -S20   6 10  array=5
  field  allocated      -S20   6 31  array=5
  field  unit_code      -S10   6 52  array=5
  field  c_o_c          -S20   12 2  array=5
  field  unit_cost      -S20   12 23 array=5
  field  pallet_number  -S20   12 44 array=5
end

form order_bank1 title="Allocations of an order"
  field  head1          -S10   1 2
  field  order_number   -S10   2 20  label="Order number"
  field  line_number    -S4    2 40  label="Line"
  field  head2          -S10   5 2
  field  pallet_msg     -S20   5 60
  field  lno            -S4    6 2   array=5
  field  warehouse      -S2    6 7   array=5
  field  product        -S20   6 10  array=5
  field  allocated      -S20   6 31  array=5
  field  batch          -S10   6 52  array=5
  field  lot            -S10   6 63  array=5
  field  bin            -S10   12 2  array=5
  field  expiry_date    -S8    12 13 array=5
  field  date_received  -S8    12 22 array=5
  field  pallet_number  -S20   12 31 array=5
  field  batch_type     -S10   12 52 array=5
  field  unit_desc      -S10   12 63 array=5
end

form order_bank2 title="Allocations of an order: costs"
  field  lno            -S4    6 2   array=5
  field  warehouse      -S2    6 7   array=5
  field  product        -S20   6 10  array=5
  field  allocated      -S20   6 31  array=5
  field  unit_code      -S10   6 52  array=5
  field  c_o_c          -S20   12 2  array=5
  field  unit_cost      -S20   12 23 array=5
  field  pallet_number  -S20   12 44 array=5
end
