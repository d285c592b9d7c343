# Size code maintenance (vstr_sizcol S): one size a pass. The code field
# takes the width of the configured size length (VXSIZCODE) when it is read.
form main title="Size codes"
  field code              S10   2 22 label="Size code"
  field seqno             S4    4 22 label="Sequence"
  field description       S10   5 22 label="Description"
  field long_description  S40   6 22 label="Long description"
  text  9 4 "A size's sequence number orders it on the size by colour grid."
end
