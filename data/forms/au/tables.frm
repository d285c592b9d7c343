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

# The row audit enquiry: the head of a row, its current values, the
# history of its audit events, one event and its saved values, a value in
# full and the notes.
form Arow_head title="Row audit enquiry"
  field  table_name           -S20  1 2
  field  table_description    -S50  1 24
  field  comment              -S76  2 2
  field  key_column_name      -S20  3 2   array=8
  field  range_separator      -S1   3 23  array=8
  field  key_column_value1    -S50  3 24
  field  key_column_value2    -S50  4 24
  field  key_column_value3    -S50  5 24
  field  key_column_value4    -S50  6 24
  field  key_column_value5    -S50  7 24
  field  key_column_value6    -S50  8 24
  field  key_column_value7    -S50  9 24
  field  key_column_value8    -S50  10 24
end

form Abig_row title="Current values"
  field  column_name          -S20  8 2  array=12
  field  column_value         -S54  8 24 array=12
end

form Arow title="Current values"
  field  column_name          -S20  12 2  array=8
  field  column_value         -S54  12 24 array=8
end

form Abig_audit_events title="Row history"
  field  audit_reference      -S12  8  2  array=12
  field  audit_event          -S1   8  15 array=12
  field  name_or_event        -S16  8  17 array=12
  field  by                   -S3   8  34 array=12
  field  audit_user           -S8   8  38 array=12
  field  in                   -S3   8  47 array=12
  field  audit_program        -S12  8  51 array=12
  field  audit_date           -S8   8  64 array=12
  field  audit_time           -S8   8  73 array=12
end

form Abig_audit_events_02 title="Row history, what was kept"
  field  name_or_event        -S16  8  2  array=12
  field  audit_key_table      -S1   8  20 array=12
  field  audit_saved          -S1   8  23 array=12
  field  saved_few_char       -S1   8  26 array=12
  field  saved_many_char      -S1   8  29 array=12
  field  saved_common         -S1   8  32 array=12
  field  saved_other          -S1   8  35 array=12
  field  maybe_notes          -S1   8  38 array=12
  field  super_audit_ref      -S12  8  41 array=12
end

form Aaudit_events title="Row history"
  field  audit_reference      -S12  12 2  array=8
  field  audit_event          -S1   12 15 array=8
  field  name_or_event        -S16  12 17 array=8
  field  by                   -S3   12 34 array=8
  field  audit_user           -S8   12 38 array=8
  field  in                   -S3   12 47 array=8
  field  audit_program        -S12  12 51 array=8
  field  audit_date           -S8   12 64 array=8
  field  audit_time           -S8   12 73 array=8
end

form Aaudit_events_02 title="Row history, what was kept"
  field  name_or_event        -S16  12 2  array=8
  field  audit_key_table      -S1   12 20 array=8
  field  audit_saved          -S1   12 23 array=8
  field  saved_few_char       -S1   12 26 array=8
  field  saved_many_char      -S1   12 29 array=8
  field  saved_common         -S1   12 32 array=8
  field  saved_other          -S1   12 35 array=8
  field  maybe_notes          -S1   12 38 array=8
  field  super_audit_ref      -S12  12 41 array=8
end

form Aaudit_event title="Audit event"
  field  table_name           -S20  1 2
  field  table_description    -S50  1 24
  field  key_column_name      -S20  2 2   array=8
  field  range_separator      -S1   2 23  array=8
  field  key_column_value1    -S30  2 24
  field  key_column_value2    -S30  3 24
  field  key_column_value3    -S30  4 24
  field  key_column_value4    -S30  5 24
  field  key_column_value5    -S30  6 24
  field  key_column_value6    -S30  7 24
  field  key_column_value7    -S30  8 24
  field  key_column_value8    -S30  9 24
  field  audit_reference      -S12  2 61  label="Ref"
  field  audit_event          -S1   3 61  label="Event"
  field  name_or_event        -S18  3 63
  field  audit_user           -S8   4 61  label="User"
  field  audit_program        -S12  5 61  label="Prog"
  field  audit_date           -S8   6 61  label="Date"
  field  audit_time           -S8   7 61  label="Time"
  field  audit_saved          -S1   8 61  label="Kept"
  field  maybe_notes          -S1   8 71  label="Notes"
  field  super_audit_ref_:    -S18  10 2
  field  super_audit_ref      -S12  10 22
  field  option_name          -S20  10 36
  field  event_name           -S10  10 58
  field  notes_type           -S3   11 2
  field  notes_code           -S10  11 6
  field  notes_text1          -S60  11 17
end

form Aaudit_row title="Saved values"
  field  column_name          -S20  12 2  array=8
  field  column_value         -S26  12 23 array=8
  field  prev_column_value    -S26  12 50 array=8
  field  value_changed        -S1   12 77 array=8
end

form Aaudit_column title="Value"
  field  column_name          -S20  14 2
  field  column_value         -S76  15 2
  field  prev_column_value_:  -S18  16 2
  field  prev_column_value    -S76  17 2
end

form Aaudit_notes title="Audit notes"
  field  notes_column_name_:  -S18  12 2
  field  notes_column_name    -S20  12 22
  field  notes_type           -S3   13 2
  field  notes_type_desc      -S30  13 6
  field  notes_code           -S10  14 2
  field  notes_code_desc      -S40  14 14
  field  notes_text1          -S60  15 2
  field  notes_text2          -S60  16 2
  field  col_notes_type       -S3   17 2
  field  col_notes_type_desc  -S30  17 6
  field  col_notes_code       -S10  18 2
  field  col_notes_code_desc  -S40  18 14
  field  col_notes_text1      -S60  19 2
  field  col_notes_text2      -S60  20 2
end

# The search key of the browses of audited tables.
form Asearch_key title="Search"
  field  search_key           S78   2 1
end

# Archive sets: the entry of a set and path, and the archive history of
# one archive.
form Aarchive_set_entry title="Archive set"
  field  main_table           -S20  1 20  label="Table"
  field  archive_set          -S3   3 20  label="Latest archive"
  field  archive_number       -S6   3 26
  field  archive_date         -D8   3 34
  field  archive_file         -S8   3 44
  field  archive_path         -S30  4 20
  field  archive_set_enter    S3    6 20  label="Archive set"
  field  archive_path_enter   S30   7 20  label="Directory"
end

form Aarchive_enquiry title="Archive history"
  field  archive_set          -S3   1 20  label="Archive set"
  field  set_instance         -S6   1 26
  field  archive_number       -S6   1 34
  field  table_name           -S20  2 20  label="Table"
  field  table_description    -S50  3 20
  field  archive_date         -D8   4 20  label="Date"
  field  archive_time         -S8   4 30
  field  audit_reference      -S12  5 20  label="Reference"
  field  archive_file         -S8   6 20  label="File"
  field  archive_path         -S30  7 20  label="Directory"
  field  archive_user         -S8   8 20  label="User"
  field  completed            -S1   9 20  label="Completed"
  field  rows_written         -S10  10 20 label="Rows written"
  field  rows_missed          -S10  11 20 label="Rows missed"
  field  archive_path_now     S30   13 20 label="Read from"
end

# The joins of a row: each join from or to its table, the table it leads
# to, this table's first join column and the key built from the row.
form Ajoins title="Joins of the row"
  field  table_name           -S20  1 8   label="Table"
  text   3 2  "Join or table"
  text   3 23 "Related table"
  text   3 44 "First column"
  text   3 63 "Key"
  field  join_or_table        -S20  4 2   array=14
  field  related_table        -S20  4 23  array=14
  field  first_column         -S18  4 44  array=14
  field  key                  -S17  4 63  array=14
end
