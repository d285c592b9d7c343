# The purchase order print: the page definition and the selection ranges
# of a run (or the page definition and the amended-only flag of one
# order printed at once), and the progress of the run.
form main title="Print purchase orders"
  field  dummy        -S1   1 2
  field  company      U1    2 24 label="Company letter" optional
  field  plcomp       S8    3 24 label="Ledger company" optional
  field  pagedef      S30   4 24 label="Technical pages"
  field  amended      U1    5 24 label="Amended lines only" init="N"
  field  from_supp    U8    7 24 label="Supplier from" optional
  field  to_supp      U8    7 44 label="to" optional
  field  from_order   S10   8 24 label="Order from" optional
  field  to_order     S10   8 44 label="to" optional
  field  from_buyer   U8    9 24 label="Buyer from" optional
  field  to_buyer     U8    9 44 label="to" optional
  field  from_date    D8   10 24 label="Order date from" optional
  field  to_date      D8   10 44 label="to" optional
  field  fkey_line    -S60 12 2
end

form progress title="Printing purchase orders"
  field  progress        -S40  2 2
  field  purchase_order  -S10  4 24 label="Order"
  field  detail_line     -S14  5 24 label="Line"
  field  number_spooled  -S6   6 24 label="Printed on paper"
  field  edi_no_spooled  -S6   7 24 label="Sent by EDI"
  field  number_skipped  -S6   8 24 label="Not printed"
  field  completed       -S30  9 2
end
