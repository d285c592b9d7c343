# A purchase line quantity in the line's own unit, entered in stock units.
form unit_details title="Line unit"
  field stock_unit  -S6    2 20  label="Stock unit"
  field stock_qty   N20.   3 20  label="Stock quantity"
  field factor      -S20   5 20  label="Factor"
  field operator    -S1    5 50  label="Operator"
  field pur_qty     -S20   7 20  label="Line quantity"
end
