# The lots of one sales order line: ten lots a page, each with its lot
# number, quantity, the date its expiry counts from and its expiry date.
form main title="Lots of the line"
  field  page        -S3   1 60  label="Page"
  field  pages       -S3   1 70  label="of"
  text   2 2  "Lot number"
  text   2 18 "Quantity"
  text   2 34 "From"
  text   2 46 "Expires"
  field  lot_num     S12   3 2   array=10
  field  lot_unit    N12.  3 16  array=10
  field  calc_date   D8    3 34  array=10
  field  exp_date    D8    3 46  array=10
end
