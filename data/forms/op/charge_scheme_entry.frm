# Charge-scheme maintenance: the code of the scheme to keep, and the
# header of one scheme.
form scheme_entry title="Charge schemes"
  field  charge_scheme_code   S4     2 24  label="Charge scheme"
end

form header_details title="Charge scheme header"
  field  charge_scheme_code   -S4    2 24  label="Charge scheme"
  field  priority             S2     4 24  label="Priority"
  field  header_description   S20    5 24  label="Description"
  field  order_line           S1     6 24  label="Order or line (O/L)"
  field  foc                  S1     7 24  label="Free of charge (Y/N)"
  field  calculation          S1     8 24  label="Calculation"
  field  after_discount       S4     9 24  label="After discount of"
  field  include_services     S1    10 24  label="Include services (Y/N)"
  field  alpha_code           S10   11 24  label="Alpha code"
  field  printing_group       S4    12 24  label="Printing group"
  field  gl_code              S16   13 24  label="G/L code"
end

# The rules of a scheme, one line a row, in two halves (F11 switches).
form static_rules_one title="Scheme rules"
  text   3 1  "Rule"
  text   3 6  "Description"
  text   3 27 "From"
  text   3 36 "Customer"
  text   3 45 "Wh"
  text   3 48 "C"
  text   3 50 "Cust hier"
  text   3 61 "Product"
  field  priority           S4    4 1   array=12
  field  description        -S20  4 6   array=12
  field  start_date         -S8   4 27  array=12
  field  customer           -S8   4 36  array=12
  field  warehouse          -S2   4 45  array=12
  field  cat_type           -S1   4 48  array=12
  field  cust_hier          -S10  4 50  array=12
  field  product            -S18  4 61  array=12
end

form static_rules_two title="Scheme rules"
  text   3 1  "Rule"
  text   3 6  "Product"
  text   3 27 "Prod hier"
  text   3 38 "To"
  text   3 47 "Lst"
  text   3 51 "Qty from"
  text   3 60 "Unit"
  text   3 67 "E"
  text   3 69 "C"
  field  priority           S4    4 1   array=12
  field  product            -S20  4 6   array=12
  field  prod_hier          -S10  4 27  array=12
  field  end_date           -S8   4 38  array=12
  field  price_list         -S3   4 47  array=12
  field  qty_greaterequal   -S7   4 51  array=12
  field  unit_code          -S6   4 60  array=12
  field  expressed          -S1   4 67  array=12
  field  cat_type           -S1   4 69  array=12
end

# One line of a rule: what it applies to and, on its last line, the kind
# of charge it raises (S, T, P, F) or how the next line joins it (A, O).
form charge_scheme_rules title="Scheme rule"
  field  warehouse          S2    3 20  label="Warehouse"
  field  customer           S8    4 20  label="Customer"
  field  product            S20   5 20  label="Product"
  field  start_date         D8    6 20  label="From date"
  field  qty_greaterequal   S9    7 20  label="Quantity from"
  field  cat_type           S1    8 20  label="Kind (S/T/P/F/A/O)"
  field  description        S20   9 20  label="Description"
  field  unit_type          S6    7 52  label="Unit"
  field  end_date           D8    6 52  label="To date"
  field  cust_hier          S10   4 52  label="Cust hierarchy"
  field  prod_hier          S10   5 56  label="Prod hierarchy"
  field  price_list         S3    3 52  label="Price list"
  field  unit_exp           S1    8 52  label="In this unit (Y/N)"
end

# A simple charge: an amount or a percentage, per unit or not.
form simple title="Simple charge"
  field  rate_qualifier     S10   4 30  label="Qualifier (%/B/T/curr.)"
  field  split_discount     S1    5 30  label="Split discount (Y/N)"
  field  amount_perc        S10   6 30  label="Amount or percentage"
  field  per_unit           S1    7 30  label="Per unit (Y/N)"
  field  unit               S6    8 30  label="Unit"
end

# A part/full charge: one rate for full units, one for the part unit.
form part_full title="Part/full charge"
  field  unit_type          S6    4 30  label="Unit"
  field  rate_qualifier     S10   5 30  label="Qualifier (%/B/T/curr.)"
  field  part               N11.2 6 30  label="Part unit rate"
  field  full               N11.2 7 30  label="Full unit rate"
end

# A threshold charge: cumulative (C) or by the band reached (T), each band
# its from and to values and its amount or percentage.
form threshold title="Threshold charge"
  field  cum_thresh         S1    3 28  label="Cumulative or threshold"
  field  rate_qualifier     S10   4 28  label="Qualifier (%/B/T/curr.)"
  field  unit_type          S6    5 28  label="Unit or currency"
  field  split_discount     S1    6 28  label="Split discount (Y/N)"
  text   8 4  "From"
  text   8 18 "To"
  text   8 30 "Value"
  field  from_value         N11.2 9 2   array=10
  field  to_value           N11.2 9 15  array=10
  field  value_perc         S8    9 30  array=10
end

# A free-of-charge charge: the free products, once (N) or per step of
# quantity (Q) or value (V).
form free_of_charge title="Free of charge"
  field  multiple           S1    3 24  label="Multiple (N/Q/V)"
  field  curr_unit          S6    4 24  label="Step unit/currency"
  field  value_qty          S9    5 24  label="Step"
  field  value_break        N9.2  6 24  label="Value break"
  field  currency           S3    7 24  label="Currency"
  field  prod_hier          S10   3 60  label="Prod hierarchy"
  field  hier_message       -S30  4 45
  text   9 2  "Quantity"
  text   9 11 "Unit"
  text   9 19 "Product"
  field  quantity           S7    10 2  array=10
  field  unit_type          S6    10 11 array=10
  field  product_code       S18   10 19 array=10
end

# The hierarchy the rules are put in order by.
form Hierarchy title="Order rules by"
  field  hierarchy          S15   3 4   array=2
end
