# The usage history of a covered item: the readings of a metered usage
# type ("browse"), else its consumption ("consumeables", with a second
# page of its orders).

form browse title="Usage history: readings"
  text   3 1  "Record"
  text   3 8  "Effective"
  text   3 17 "Read on"
  text   3 26 "Reading"
  text   3 39 "Used"
  text   3 52 "Free"
  text   3 65 "T"
  text   3 67 "S"
  text   3 69 "Usage type"
  field  record          -S6   4 1   array=12
  field  effective_date  -S8   4 8   array=12
  field  reading_date    -S8   4 17  array=12
  field  reading_value   -S12  4 26  array=12
  field  quantity_used   -S12  4 39  array=12
  field  free_quantity   -S12  4 52  array=12
  field  value_type      -S1   4 65  array=12
  field  value_status    -S1   4 67  array=12
  field  usage_type      -S10  4 69  array=12
end

form consumeables title="Usage history: consumption"
  text   3 1  "Record"
  text   3 8  "Effective"
  text   3 17 "Used"
  text   3 30 "Unit"
  text   3 37 "Product"
  text   3 58 "Service"
  field  record          -S6   4 1   array=12
  field  effective_date  -S8   4 8   array=12
  field  quantity_used   -S12  4 17  array=12
  field  unit_code_tran  -S6   4 30  array=12
  field  product         -S20  4 37  array=12
  field  service         -S20  4 58  array=12
end

form consumeables_02 title="Usage history: consumption, orders"
  text   3 1  "Record"
  text   3 8  "Order"
  text   3 19 "Line"
  text   3 36 "Price cat."
  text   3 47 "S"
  text   3 49 "Usage type"
  field  record          -S6   4 1   array=12
  field  order_no        -S10  4 8   array=12
  field  order_line_no   -S15  4 19  array=12
  field  price_category  -S10  4 36  array=12
  field  value_status    -S1   4 47  array=12
  field  usage_type      -S10  4 49  array=12
end
