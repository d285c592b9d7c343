# Initial values of the columns of dd_test_defaults, for the tests of
# common/screens/record_defaults only.
form entry title="Defaults"
  field  code    S8    1 10 init="?"
  field  name    S20   2 10 init="="
  field  qty     N6    3 10 init="12"
  field  price   N10.2 4 10
  field  due     D8    5 10 init="01/02/24"
  field  flag    Y1    6 10
  field  at      S8    7 10 init="07:45"
  field  note    S12   8 10
end

form no_due title="Defaults without a date"
  field  code    S8    1 10 init="FIXED"
  field  due     D8    5 10
end
