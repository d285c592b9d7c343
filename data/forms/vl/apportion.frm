# The manual apportionment of a posting line over vote accounts: each
# account with the system's amount, its maximum and the amount it takes.
form apportion title="Vote apportionment"
  field  code           -S8    2 14  label="Code"
  field  invoice        -S10   2 40  label="Invoice"
  text   4 2  "Vote account"
  text   4 19 "Nominal account"
  text   4 36 "Original"
  text   4 48 "Maximum"
  text   4 60 "Amount"
  text   4 73 "V"
  field  vote_account   -S16   5 2   array=10
  field  nom_account    -S16   5 19  array=10
  field  original       -S11   5 36  array=10
  field  maximum        -S11   5 48  array=10
  field  line_amount    N12.2  5 60  array=10
  field  vat_indicator  -S1    5 73  array=10
  field  user_total     -S12   16 36 label="Total"
  field  control_total  -S12   16 60 label="Control"
end
