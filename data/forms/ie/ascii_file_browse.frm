# The transfer files of the inbound directory, one a line, to choose one.
form ascii_file_br_form title="Transfer files"
  text   1 2  "File"
  field  name  -S17  2 2   array=12
end
