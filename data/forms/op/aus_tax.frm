# Australian sales tax: whether the hard copy of a customer's exemption or
# quotation is held.

form hard_copy title="Sales tax exemption"
  text   1 2  "Is the hard copy of the exemption held?"
  field  hard_copy  Y1  3 40  label="Hard copy held (Y/N)"
end
