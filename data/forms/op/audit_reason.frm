# Column audit of sales order headers: the reason for a change of an
# audited column.

form audit_reason_input title="Reason for the change"
  field  table_name           -S20  1 20  label="Table"
  field  table_key            -S22  2 20  label="Key"
  field  event                -S1   3 20  label="Event"
  field  column_name          -S20  4 20  label="Column"
  field  new_value_char       -S40  5 20  label="New value"
  field  new_value_date       -S10  5 62
  field  new_value_dbl        -S20  6 20
  field  new_value_int        -S12  6 42
  field  old_value_:          -S16  7 2
  field  old_value_char       -S40  7 20
  field  old_value_date       -S10  7 62
  field  old_value_dbl        -S20  8 20
  field  old_value_int        -S12  8 42
  field  reason               S10   10 20  label="Reason"
  field  reason_description   -S40  10 32
  field  notes1               S60   11 2
  field  notes2               S60   12 2
end
