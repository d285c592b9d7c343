# A purchase line quantity in the product's buying unit, converted to the
# stock unit.
form unit_details title="Buying unit"
  field stock_unit  -S6    2 20  label="Stock unit"
  field stock_qty   -S20   3 20  label="Stock quantity"
  field factor      -S20   5 20  label="Buying factor"
  field pur_unit    -S11   6 20  label="Buying unit"
  field pur_qty     N20.   7 20  label="Buying quantity"
end
