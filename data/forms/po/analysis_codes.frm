# The analysis codes of the lines of a purchase document under the ABC
# analysis: one page of eight lines, three codes a line.
form main title="Analysis codes"
  text   1 2  "Line analysis codes"
  text   2 8  "Code 1"
  text   2 22 "Department"
  text   2 36 "Code 3"
  field  analysis1  S10  3 8   array=8
  field  analysis2  S10  3 22  array=8
  field  analysis3  S10  3 36  array=8
end
