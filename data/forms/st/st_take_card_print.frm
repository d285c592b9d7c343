# The stock-take card print run (st_take_card_print): the range of cards,
# the order, first print or reprint and whether to print, with the
# progress of the run; "tickover" is the progress alone, for one card
# printed from the maintenance program.
form main title="Print stock-take cards"
  field  card_number        S5    3 24 label="Cards from" array=2 wrap=1 colstep=10
  text   3 31 "to"
  field  sort_key           S1    5 24 label="Order (p or b)"
  text   5 27 "p by product, b by bin"
  field  first_print        S1    7 24 label="First print (y/n)"
  field  print_cards        S1    9 24 label="Print (y/n)"
  field  card               -S7   12 24 label="Card"
  field  status             -S30  13 24 label="Step"
  field  stock              -S20  14 24 label="Product"
  field  batch              -S10  15 24 label="Batch"
  field  status2            -S40  17 2
end

form tickover title="Printing the card"
  field  card               -S7   18 24 label="Card"
  field  status             -S30  19 24 label="Step"
  field  stock              -S20  20 24 label="Product"
  field  batch              -S10  20 51 label="Batch"
  field  status2            -S40  21 2
end
