# Family free-stock enquiry (vstr_opfmenq): the warehouse and family asked
# for each enquiry. The product field takes the width of the configured
# family length (VXFAMCODE) when it is read.
form main title="Family free stock"
  field warehouse  S2    3 22 label="Warehouse"
  field product    S20   5 22 label="Product family"
  text  8 4 "Leave both empty and press F9 to step through the families in turn."
end

# The colour search of the grid (F2 in the browse).
form search title="Find a colour"
  field colour     S10   16 22 label="Colour"
end
