# The charge engine's browses: the internal variables and the special
# functions that a token's cross-reference can name, to choose one.
form internal_browse title="Internal variables"
  text   1 2  "Name"
  text   1 23 "Type"
  text   1 34 "Description"
  field  internal_name         -S20  2 2   array=12
  field  internal_type         -S10  2 23  array=12
  field  internal_description  -S40  2 34  array=12
end

form function_browse title="Special functions"
  text   1 2  "Name"
  text   1 23 "Description"
  field  function_name         -S20  2 2   array=12
  field  function_description  -S40  2 23  array=12
end
