# The order lines behind one original line: the base order's line, then
# the derived orders', with their sections and despatch groups.
form formbrowse title="Order lines of the original line"
  text   1 2  "Desp Date     St   Ordered  Allocated Despatched Section    St Promised"
  field  desp            -S3   2 2   array=8
  field  date            -S8   2 7   array=8
  field  status          -S2   2 16  array=8
  field  oqty            -S10  2 19  array=8
  field  aqty            -S10  2 30  array=8
  field  dqty            -S10  2 41  array=8
  field  section         -S10  2 52  array=8
  field  sstatus         -S1   2 63  array=8
  field  promise_date    -S8   2 66  array=8
  text   11 2 "Section description            Due      Shipped  Group  S Pick list"
  field  description     -S30  12 2  array=8
  field  due_date        -S8   12 33 array=8
  field  shipped_date    -S8   12 42 array=8
  field  despatch_group  -S6   12 51 array=8
  field  despatch_status -S1   12 58 array=8
  field  despatch_pick   -S10  12 60 array=8
end
