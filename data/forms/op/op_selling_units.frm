# A sales line quantity in the product's selling unit, converted to the
# stock unit.
form unit_details title="Selling unit"
  field stock_unit  -S6    2 20  label="Stock unit"
  field stock_qty   -S20   3 20  label="Stock quantity"
  field factor      -S20   5 20  label="Selling factor"
  field sell_unit   -S11   6 20  label="Selling unit"
  field sell_qty    N20.   7 20  label="Selling quantity"
end
