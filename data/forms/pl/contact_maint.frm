# The contact persons of a supplier: five names, positions and telephone
# numbers.
form main title="Supplier contacts"
  text   1 2   "Name"
  text   1 24  "Position"
  text   1 56  "Telephone"
  field  name       S20   2 2   array=5
  field  position   S30   2 24  array=5
  field  telephone  S20   2 56  array=5
end
