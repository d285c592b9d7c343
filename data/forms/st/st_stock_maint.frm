# The packaging structure of each unit of measure of a product (F14 on the
# third page of the stock record).
form uom_struct title="Packaging structures per unit"
  field  stock_key          -S22  1 16  label="Product"
  text   3 2  "Unit    Description  Structure   Description"
  field  unit_of_measure    -S6   4 2   array=12
  field  unit_desc          -S11  4 10  array=12
  field  default_structure  -S10  4 23  array=12
  field  structure_desc     -S30  4 35  array=12
end
