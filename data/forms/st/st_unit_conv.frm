# The conversion between two units that a clerk enters when none exists:
# the factor and method, the smallest quantities either way, and whether
# the conversion (with its reverse) is kept for later.
form main title="Unit conversion"
  field prod_msg          -S10  1 2
  field prod_code         -S20  1 14
  field from_unit         -S6   3 20  label="From unit"
  field to_unit           -S6   4 20  label="To unit"
  field conv_factor       N20.  6 20  label="Factor"
  field conv_method       S1    7 20  label="Method (* / R)"
  field from_to_to_break  N20.  9 20  label="From-to-to break"
  field to_to_from_break  N20.  10 20 label="To-to-from break"
  field write_to_file     U1    12 20 label="Keep it (Y/N)" init="Y"
end
