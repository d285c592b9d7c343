# The component an asset credited on a credit-note line belongs to, and
# the component that takes over when the first one of a system goes.
form component_entry title="Contract component"
  field  contract_number_:     -S22  2 2
  field  contract_number       -S15  2 26
  field  system_number_:       -S22  3 2
  field  system_number         -S10  3 26
  field  component_number_:    -S22  4 2
  field  component_number      -S10  4 26
  field  new_component_numb_:  -S22  5 2
  field  new_component_numb    -S10  5 26
end
