# The vote entry of a cash transaction: its date, three analysis codes
# and up to ten vote codes with the amounts they take (F2 on a code
# browses the vote codes).
form main title="Vote entry"
  field  vldate      D8     2 14  label="Date"
  field  analysis1   S10    3 14  label="Analysis"
  field  analysis2   S10    3 26
  field  analysis3   S10    3 38
  text   5 2  "Vote code"
  text   5 20 "Amount"
  text   5 42 "Description"
  field  vlamt       N20.2  6 20  array=10
  field  vlcode      S16    6 2   array=10
  field  vldesc      -S31   6 42  array=10
  field  fnkey       -S70   17 2
end
