# The planning note of a purchase order line, works order or MRP
# recommendation: five lines of text, the author and the date. It stands
# over the top of the caller's screen, whose rows it blanks first.
form main title="Planning notes"
  text   1 1 "                                                                               "
  text   2 1 "                                                                               "
  text   3 1 "                                                                               "
  text   4 1 "                                                                               "
  text   5 1 "                                                                               "
  text   6 1 "                                                                               "
  text   7 1 "                                                                               "
  text   8 1 "                                                                               "
  text   9 1 "                                                                               "
  text   10 1 "                                                                               "
  text   11 1 "                                                                               "
  text   1 2 "Planning notes"
  field  text_key          -S35  2 12 label="For"
  field  comment_1         S60   4 12 label="Note"
  field  comment_2         S60   5 12
  field  comment_3         S60   6 12
  field  comment_4         S60   7 12
  field  comment_5         S60   8 12
  field  author            S6    10 12 label="Author"
  field  date_comment      S8    10 32 label="Date"
  text   11 1 "-------------------------------------------------------------------------------"
end
