# The transaction types of trans.ini, one a line, to choose one.
form inibrowse title="Transaction types"
  text   1 2  "Type"
  text   1 8  "Description"
  field  shortname    -S3   2 2   array=12
  field  description  -S30  2 8   array=12
end
