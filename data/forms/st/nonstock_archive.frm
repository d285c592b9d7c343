# The non-stock archive run: the archive code, the report and log levels
# of a run and the product being archived.
form main title="Non-stock archive run"
  field  archive            S20   3 22  label="Archive code"
  field  archive_long_desc  -S40  4 22
end

form report_level title="Report of the run"
  field  rep_level          U1    8 40  label="Report: I one by one, L all"
  field  log_level          U1    9 40  label="Lines: A every product, F kept"
end

form archive_status title="Archiving"
  field  stkey              -S22  12 22 label="Product"
  field  stdesc             -S20  13 22 label="Description"
end
