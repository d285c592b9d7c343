# The planning note of a purchase order line, works order or MRP
# recommendation: five lines of text, the author and the date.
form main title="Planning notes"
  field  text_key          -S35  1 12 label="For"
  field  comment_1         S60   3 12 label="Note"
  field  comment_2         S60   4 12
  field  comment_3         S60   5 12
  field  comment_4         S60   6 12
  field  comment_5         S60   7 12
  field  author            S6    9 12 label="Author"
  field  date_comment      S8    9 32 label="Date"
end
