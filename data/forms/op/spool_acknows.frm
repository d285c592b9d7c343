# The acknowledgement run: its selection screen and the list of technical
# pages.

form main title="Acknowledgements"
  text   1 32 "From"
  text   1 56 "To"
  field  customer_number  S8    2 32  label="Customer" array=2 wrap=1 colstep=24
  field  order_number     S10   3 32  label="Order number" array=2 wrap=1 colstep=24
  field  territory        S6    4 32  label="Territory" array=2 wrap=1 colstep=24
  field  ind_class        S6    5 32  label="Industry class" array=2 wrap=1 colstep=24
  field  region           S6    6 32  label="Region" array=2 wrap=1 colstep=24
  field  skip_lock_ord_msg -S28 7 2
  field  skip_locked_ord  Y1    7 32  array=1
  field  comp_prefix      -S28  8 2
  field  prefix           U1    8 32
  field  msg_4            -S78  10 2
  field  read_msg         -S60  11 2
end

# The technical pages printed under every line.
form pagedef title="Technical pages"
  text   19 2  "Pages as numbers and ranges, e.g. 1,3-5 (blank: none)"
  field  pagedef          S30   20 32 label="Technical pages"
end
