# The progress of the equipment systems built after a despatch.
form equip_progress title="Building contract systems"
  field  status              -S60  4 2
  field  contract_number     -S15  6 22 label="Contract"
  field  coverage_group      -S10  7 22 label="Coverage group"
  field  temp_system_number  -S10  8 22 label="System"
  field  systems             -S8   10 22 label="Systems"
  field  components          -S8   11 22 label="Components"
  field  errors              -S8   12 22 label="Errors"
end
