# The quotation run: its selection screen and the list of technical pages.

form main title="Quotations"
  text   1 32 "From"
  text   1 56 "To"
  field  customer_number  S8    2 32  label="Customer" array=2 wrap=1 colstep=24
  field  order_number     S10   3 32  label="Quotation number" array=2 wrap=1 colstep=24
  field  territory        S6    4 32  label="Territory" array=2 wrap=1 colstep=24
  field  ind_class        S6    5 32  label="Industry class" array=2 wrap=1 colstep=24
  field  region           S6    6 32  label="Region" array=2 wrap=1 colstep=24
  field  date             D8    7 32  label="Order date" array=2 wrap=1 colstep=24
  field  comp_prefix      -S28  8 2
  field  prefix           U1    8 32
  field  tran_msg1        -S28  9 2
  field  tranco1f         S10   9 32
  field  tranco1t         S10   9 56
  field  tran_msg2        -S28  10 2
  field  tranco2f         S10   10 32
  field  tranco2t         S10   10 56
  field  tran_msg3        -S28  11 2
  field  tranco3f         S10   11 32
  field  tranco3t         S10   11 56
  field  quote            U1    12 32 label="Quotation kind (Q/P)" init="Q"
  field  msg_4            -S70  14 2
  field  spooled_msg      -S40  15 2
  field  value_nett_msg   -S28  16 2
  field  total_value_nett -S20  16 32
  field  value_gross_msg  -S28  17 2
  field  total_value_gross -S20 17 32
end

# The technical pages printed under every line.
form pagedef title="Technical pages"
  text   19 2  "Pages as numbers and ranges, e.g. 1,3-5 (blank: none)"
  field  pagedef          S30   20 32 label="Technical pages"
end
