# Line confirmation: the order's lines a page at a time, the quantity that
# leaves, its package and labels asked in the row of the line.
form main title="Despatch confirmation: lines"
  field  list_1           -S70  1 2
  text   2 2  "Wh Product              Description          "
  field  qty_1_msg        -S12  2 46
  field  qty_2_msg        -S12  2 60
  field  warehouse        -S2   3 2  array=8 step=2
  field  product          -S20  3 5  array=8 step=2
  field  description      -S20  3 26 array=8 step=2
  field  allocated_qty    -S12  3 47 array=8 step=2
  field  despatch_qty     S12   3 61 array=8 step=2
  field  back_ind         -S1   3 75 array=8 step=2
  field  serial_ind       -S1   3 77 array=8 step=2
  field  description2     -S40  4 5  array=8 step=2
  field  package          S4    4 46 array=8 step=2
  field  package_desc     -S10  4 51 array=8 step=2
  field  det_value        -S12  4 62 array=8 step=2
  field  no_of_labels_msg -S16  19 2
  field  no_of_labels     N5    19 19
  field  label_type_msg   -S12  19 30
  field  label_type       U1    19 43
end

# The same with the project of each line, where project reservations are
# in use.
form main_pr title="Despatch confirmation: lines"
  field  list_1           -S70  1 2
  text   2 2  "Wh Product              Description          "
  field  qty_1_msg        -S12  2 46
  field  qty_2_msg        -S12  2 60
  field  warehouse        -S2   3 2  array=8 step=2
  field  product          -S20  3 5  array=8 step=2
  field  description      -S20  3 26 array=8 step=2
  field  allocated_qty    -S12  3 47 array=8 step=2
  field  despatch_qty     S12   3 61 array=8 step=2
  field  back_ind         -S1   3 75 array=8 step=2
  field  serial_ind       -S1   3 77 array=8 step=2
  field  description2     -S30  4 5  array=8 step=2
  field  proj_code        -S10  4 36 array=8 step=2
  field  package          S4    4 47 array=8 step=2
  field  package_desc     -S6   4 52 array=8 step=2
  field  det_value        -S12  4 62 array=8 step=2
  field  no_of_labels_msg -S16  19 2
  field  no_of_labels     N5    19 19
  field  label_type_msg   -S12  19 30
  field  label_type       U1    19 43
end
