# The date lines of a blanket schedule and the header of one date.
form sched_dates title="Schedule dates"
  field  page_number       -S20  3 58
  text   4 2  "Date       Max value            Action value         Actioned"
  field  date              -S10  5 2  array=12
  field  max_value         -S20  5 13 array=12
  field  max_value_action  -S20  5 34 array=12
  field  value             -S20  5 55 array=12
end

form sched_date_header title="Schedule date"
  field  schedule          -S10  3 16 label="Schedule"
  field  type_msg          -S20  3 30
  field  supplier_code     -S8   4 16 label="Supplier"
  field  date              -S10  4 40 label="Date"
  field  max_val_msg       -S14  5 2
  field  max_value         -S18  5 16
  field  max_val_act_msg   -S14  6 2
  field  max_value_action  -S18  6 16
  field  value_msg         -S14  7 2
  field  value             -S18  7 16
end
