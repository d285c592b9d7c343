# Stock transfers (st_transfers): the transaction prompt, the header of
# the transaction and the lines of a page. main_1 serves warehouse
# transfers (with the client, packages and shipping note), main_2 moves
# between bins of one warehouse. The unit column takes input in multi-unit
# mode only.
form main_1 title="Stock transfers"
  field  type               -S1   1 2
  field  transaction        S5    1 14 label="Number"
  field  date               D8    1 30 label="Date"
  field  page_number        -S16  1 62
  field  from_warehouse     S2    2 14 label="From"
  field  from_name          -S20  2 18
  field  to_warehouse       S2    3 14 label="To"
  field  to_name            -S20  3 18
  field  client             S10   3 50 label="Client"
  field  comment_prompt     -S11  4 2
  field  comment            S60   4 14
  field  uplift_percent     S20   4 14
  text   5 1 "Product              Quantity     Unit              Description    B S"
  field  package_head       -S10  5 42
  field  product            S20   6 1  array=10
  field  quantity           S12   6 22 array=10
  field  unit               S6    6 35 array=10
  field  package            S10   6 42 array=10
  field  description        -S14  6 53 array=10
  field  back_ind           -S1   6 68 array=10
  field  serial_ind         -S1   6 70 array=10
  field  unposted           -S1   6 72 array=10
  field  package_desc       -S6   6 74 array=10
  field  unposted_title     -S20  17 60
end

form main_2 title="Bin to bin moves"
  field  type               -S1   1 2
  field  transaction        S5    1 14 label="Number"
  field  date               D8    1 30 label="Date"
  field  page_number        -S16  1 62
  field  from_warehouse     S2    2 14 label="Warehouse"
  field  from_name          -S20  2 18
  field  bin_transfers      -S20  2 50
  field  retain_date        U1    3 14 label="Keep dates" init="N"
  field  comment_prompt     -S11  4 2
  field  comment            S60   4 14
  text   5 1 "Product              Quantity     Unit   Description          B S"
  field  product            S20   6 1  array=10
  field  quantity           S12   6 22 array=10
  field  unit               S6    6 35 array=10
  field  description        -S20  6 42 array=10
  field  back_ind           -S1   6 63 array=10
  field  serial_ind         -S1   6 65 array=10
  field  unposted           -S1   6 67 array=10
  field  unposted_title     -S20  17 60
end
