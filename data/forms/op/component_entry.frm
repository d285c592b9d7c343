# The component an asset credited on a credit-note line belongs to, and
# the component that takes over when the first one of a system goes.
form component_entry title="Contract component"
  field  contract_number_:     -S22  13 2
  field  contract_number       -S15  13 26
  field  system_number_:       -S22  14 2
  field  system_number         -S10  14 26
  field  component_number_:    -S22  15 2
  field  component_number      -S10  15 26
  field  new_component_numb_:  -S22  16 2
  field  new_component_numb    -S10  16 26
end
