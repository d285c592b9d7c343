# What a clerk sees while a route is loaded into a works order.
form tickover title="Route load"
  field  text       -S40   2 2
  field  operation  -S4    3 20  label="Operation"
end
