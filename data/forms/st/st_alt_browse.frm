# The alternative products of a stock record: choose one with F9.
form browse title="Alternative products"
  text   1 2  "Alternative product      Description            Free stock"
  field  alternative    -S22  2 2  array=9
  field  description    -S21  2 27 array=9
  field  free_stock     -S20  2 50 array=9
end
