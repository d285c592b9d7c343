# The upkeep of despatch groups. "detail_entry": the orders, sections or
# lines put on a group, one kind at a time (only the columns of the kind
# being entered take input).
form detail_entry title="Despatch group details"
  field  group_number        -S10  1 14  label="Group"
  text   3 2  "Order"
  text   3 16 "Order"
  text   3 28 "Section"
  text   3 42 "Order"
  text   3 54 "Line"
  field  order_no            S10   4 2   array=15
  field  section_order_no    S10   4 16  array=15
  field  section             S10   4 28  array=15
  field  line_no_order_no    S10   4 42  array=15
  field  line_no             S4    4 54  array=15
end
# "details": the orders, sections and lines on a group, one a line.
form details title="Despatch group details"
  text   1 2  "Order        Section/line T S      Value     Weight"
  field  order     -S10  2 2   array=10
  field  line      -S10  2 15  array=10
  field  type      -S1   2 28  array=10
  field  lstatus   -S1   2 30  array=10
  field  value     -S10  2 32  array=10
  field  weight    -S10  2 43  array=10
end
