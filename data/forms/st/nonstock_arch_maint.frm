# The contents of a non-stock archive code: the code to open.
form main title="Non-stock archive contents"
  field  archive            S20   3 22  label="Archive code"
  field  archive_long_desc  -S40  4 22
end
