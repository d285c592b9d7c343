# Transport planning of orders and lines: the requirements of a plan key,
# its transport details with the planning status, and the menu of both.
form transport_planning title="Transport requirements"
  field  transport_priority  S1    2 24  label="Priority (1-9)"
  field  bookin_time         S5    3 24  label="Book-in time"
  field  plan_zone           S10   4 24  label="Planning zone"
  field  vehicle_type        S5    5 24  label="Vehicle type"
  field  vehicle_type_desc   -S30  5 31
  text   7 2 "Banned vehicle types"
  field  banned_v_types      S5    8 4   array=15 wrap=8 colstep=40
  field  banned_v_type_desc  -S30  8 10  array=15 wrap=8 colstep=40
end

form transport_details title="Transport details"
  field  planning_status       S1    2 24  label="Planning status"
  field  planning_status_desc  -S20  2 27
  field  exptd_arrival_date    -S8   3 24  label="Expected arrival"
  field  exptd_arrival_time    -S6   3 34
  field  batch_number          -S8   4 24  label="Batch"
  field  batch_description     -S40  4 34
  field  load_number           -S8   5 24  label="Load"
  field  drop_number           -S3   6 24  label="Drop"
  text   8 2 "Product type     Quantity"
  field  product_type_desc     -S15  9 2   array=5
  field  product_qty           -S5   9 19  array=5
end

form transport_browse title="Transport planning"
  field  menu_option  -S20  2 4  array=2
end
