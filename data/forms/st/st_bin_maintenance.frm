# Bin maintenance: the bin number, and the details of the bin it names.
form main title="Bin maintenance"
  field  warehouse      -S2    2 20  label="Warehouse"
  field  bin_number     S10    3 20  label="Bin number"
  field  status         -S9    3 50  label="Status"
  field  description    S20    5 20  label="Description"
  field  alpha_code     S10    6 20  label="Alpha code"
  field  volume         N12.3  7 20  label="Volume"
  field  volume_unit    S4     7 50  label="Unit"
  field  priority       S4     8 20  label="Priority"
  field  analysis_a     S10    9 20  label="Analysis A"
  field  analysis_b     S10   10 20  label="Analysis B"
  field  analysis_c     S10   11 20  label="Analysis C"
  field  zone           S6    12 20  label="Zone"
  field  oup_interface  U1    13 20  label="Interface bin" init="N"
end

# The search of the browse by bin number.
form browse_search title="Find a bin"
  field  bin_prompt     -S20   2 2
  field  code           S10    2 24
end
