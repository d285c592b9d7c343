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
