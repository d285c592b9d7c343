# A sales line quantity in its selling unit, entered in stock units.
form unit_details title="Selling unit"
  field stock_unit  -S6    2 20  label="Stock unit"
  field stock_qty   N20.   3 20  label="Stock quantity"
  field factor      -S20   5 20  label="Factor"
  field operator    -S1    5 50  label="Operator"
  field sell_unit   -S11   6 20  label="Selling unit"
  field sell_qty    -S20   7 20  label="Selling quantity"
end

# A sales line quantity in the stock, selling or any order unit; where the
# quantity falls between two pack multiples both are offered.
form alt_unit_details title="Quantity in other units"
  text  1 14 "Unit     Quantity              Factor      Op"
  field st_unit      -S6    2 14  label="Stock"
  field st_qty       N20.   2 23
  field sl_unit      -S6    3 14  label="Selling"
  field sl_qty       -S20   3 23
  field sl_factor    -S10   3 45
  field sl_operator  -S1    3 57
  field or_unit      S6     4 14  label="Order"
  field or_qty       N20.   4 23
  field or_factor    -S10   4 45
  field or_operator  -S1    4 57
  text  6 14 "Lower                 Upper"
  field lo_qty       -S20   7 14
  field hi_qty       -S20   7 37
  field units        -S6    7 59
  field st_lo_qty    -S20   8 14
  field st_hi_qty    -S20   8 37
  field st_units     -S6    8 59
  field sl_lo_qty    -S20   9 14
  field sl_hi_qty    -S20   9 37
  field sl_units     -S6    9 59
end
