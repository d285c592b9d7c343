# The choice of a period unit: the bar picks one of the unit texts.
form period_units title="Period unit"
  text  1 2 "Choose the unit of the period:"
  field unit  -S20  3 4  array=5
end
