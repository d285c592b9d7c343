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
# The choices of F2 on the detail entry screen: orders, sections, lines.
form pick_orders title="Orders for the group"
  text   1 2  "Order      Status                   Pick   Customer Customer order"
  field  sales_order     -S10  2 2   array=8
  field  status          -S24  2 13  array=8
  field  pick_list       -S6   2 38  array=8
  field  customer        -S8   2 45  array=8
  field  customer_order  -S20  2 54  array=8
  text   11 2 "Alpha    Received Created  Required"
  field  alpha_code      -S8   12 2  array=8
  field  received        -S8   12 11 array=8
  field  created         -S8   12 20 array=8
  field  required        -S8   12 29 array=8
end
form pick_sections title="Sections for the group"
  text   1 2  "Order     Section    Description               S Promised Due      Shipped"
  field  os_oskey        -S20  2 2   array=10
  field  os_description  -S25  2 23  array=10
  field  os_status       -S1   2 49  array=10
  field  os_promised     -S8   2 51  array=10
  field  os_duedate      -S8   2 60  array=10
  field  os_shipdate     -S8   2 69  array=10
end
form pick_lines title="Order lines for the group"
  text   1 2  "Order     Line Wh Product                Quantity  Allocated S"
  field  dt_order_line   -S14  2 2   array=10
  field  dt_ware         -S2   2 17  array=10
  field  dt_prod         -S20  2 20  array=10
  field  quantity        -S10  2 41  array=10
  field  alloc           -S10  2 52  array=10
  field  status          -S1   2 63  array=10
end
