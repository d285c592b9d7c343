# Audit trail: the notes typed for an audited change, and the question
# whether notes are wanted for each row of a cleared table.

form Aaudit_notes_entry title="Audit notes"
  field  notes_event_desc     -S70  1 2
  field  notes_super_desc     -S70  2 2
  field  table_name           -S20  3 20  label="Table"
  field  audit_reference      -S12  3 56  label="Reference"
  field  audit_event          -S1   4 20  label="Event"
  field  key_column_name      -S20  5 2   array=8
  field  range_separator      -S1   5 23  array=8
  field  key_column_value1    -S50  5 26
  field  key_column_value2    -S50  6 26
  field  key_column_value3    -S50  7 26
  field  key_column_value4    -S50  8 26
  field  key_column_value5    -S50  9 26
  field  key_column_value6    -S50  10 26
  field  key_column_value7    -S50  11 26
  field  key_column_value8    -S50  12 26
  field  notes_for            -S40  13 2
  field  column_value_:       -S18  14 2
  field  column_value         -S56  14 22
  field  prev_column_value_:  -S18  15 2
  field  prev_column_value    -S56  15 22
  field  notes_column_name_:  -S18  16 2
  field  notes_column_name    -S20  16 22
  field  notes_type           -S3   17 22  label="Notes type"
  field  notes_type_desc      -S30  17 27
  field  notes_code_:         -S18  18 2
  field  notes_code           S10   18 22
  field  notes_code_desc      -S40  18 34
  field  notes_text1          S60   19 2
  field  notes_text2          S60   20 2
  field  options              -S78  21 2
end

form Aaudit_notes_sub title="Audit notes of a clear"
  field  notes_super_desc     -S70  1 2
  field  table_name_:         -S18  3 2
  field  table_name           -S20  3 22
  field  audit_event          -S1   4 22  label="Event"
  field  super_audit_ref      -S12  5 22  label="Reference"
  field  sub_audit_notes      Y1    7 40  label="Notes for each row of the clear?"
  field  options              -S78  9 2
end
