# What a clerk sees while a works order is created: its number and the
# line being written.
form tickover title="Works order creation"
  field  order   -S10   2 20  label="Works order"
  field  detail  -S14   3 20  label="Line"
  field  error   -S60   5 2
end
