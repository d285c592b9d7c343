# The sections of an order, one a line.
form formbrowse title="Order sections"
  field  section      -S12  2 2   array=8
  field  description  -S30  2 15  array=8
  field  sstatus      -S2   2 46  array=8
  field  promised     -S10  2 49  array=8
  field  duedate      -S10  2 60  array=8
  field  shipdate     -S10  2 71  array=8
  field  hdkey        -S12  11 2  array=8
  field  despatch     -S4   11 15 array=8
end
