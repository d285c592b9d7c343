# The letters a product group code may stand in.
form group_restrictions title="Product group restrictions"
  field  group_code   -S10  2 24  label="Product group"
  text   4 2  "Y allows the code in every group, N in none but those marked Y below."
  field  all_groups    U1   6 24  label="All groups"
  field  group_a       U1   8 24  label="Group A"
  field  hierarchy_a  -S10  8 28
  field  group_b       U1   9 24  label="Group B"
  field  hierarchy_b  -S10  9 28
  field  group_c       U1  10 24  label="Group C"
  field  hierarchy_c  -S10 10 28
  field  group_d       U1  11 24  label="Group D"
  field  hierarchy_d  -S10 11 28
  field  group_e       U1  12 24  label="Group E"
  field  hierarchy_e  -S10 12 28
  field  group_f       U1  13 24  label="Group F"
  field  hierarchy_f  -S10 13 28
end
