# Product unit conversions from one unit: the product, then each to-unit
# with its factor, operator and breaks (the reverse is kept with it).
form product_selection title="Product unit conversions"
  text   1 2  "Choose the product whose conversions to change"
  field  warehouse     S2    3 24  label="Warehouse"
  field  product       S20   4 24  label="Product"
end

form conv_details title="Product unit conversions"
  field  for                -S20  1 2
  field  warehouse          -S2   2 24  label="Warehouse"
  field  product            -S20  3 24  label="Product"
  field  from_unit          -S6   4 24  label="From unit"
  field  to_unit            S6    6 24  label="To unit"
  field  to_unit_desc       -S10  6 34
  field  conversion_factor  N20.  8 24  label="Factor"
  field  conversion_method  S1    9 24  label="Operator (* / R)"
  field  from_to_to_break   N20.  11 24 label="Break from unit"
  field  to_to_from_break   N20.  12 24 label="Break to unit"
  field  to_unit2           -S6   12 46
end
