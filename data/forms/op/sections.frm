# An order section: its descriptions and dates, shown from one of its lines.
form sections title="Order section"
  field  section        -S10  2 16  label="Section"
  field  status         -S1   2 40  label="Status"
  field  lineno         -S4   3 16  label="Line"
  field  warehouse      -S2   3 40  label="Warehouse"
  field  product        -S20  3 54  label="Product"
  field  description     S60  5 16  label="Description" array=4
  field  promise_date    D8  10 16  label="Promised"
  field  due_date        D8  11 16  label="Due"
  field  shipped_date    D8  12 16  label="Shipped"
end
