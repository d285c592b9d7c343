# The analysis codes of the lines of a document: one page of ten lines,
# three codes a line.
form main title="Analysis codes"
  text   1 2  "Line analysis codes"
  text   2 8  "Code 1"
  text   2 22 "Code 2"
  text   2 36 "Code 3"
  field  analysis1  S10  3 8   array=10
  field  analysis2  S10  3 22  array=10
  field  analysis3  S10  3 36  array=10
end
