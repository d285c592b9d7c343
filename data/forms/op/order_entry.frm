# The windows that the price routines open beside a line: the quantity
# that prices an amended line, and the discount breaks of the line's
# discount row with the break reached highlighted (the highlighted twins
# stand over the plain fields).
form select_quantity title="Quantity for the price"
  text   1 2  "The line's quantity has changed. Price it by:"
  field  current        -S20  3 24 label="Current quantity"
  field  original       -S20  4 24 label="Original quantity"
  text   6 2  "F7 Original quantity    F9 Current quantity"
end

form discounts title="Discounts"
  field  disc_type_mess  -S30  1 2
  field  disc_unit       -S6   1 34 label="Unit"
  field  break_mess      -S20  2 4
  field  perc_mess       -S20  2 26
  field  qty_pointer     -S1   3 2  array=9
  field  qty_break       -S20  3 4  array=9
  field  discount        -S20  3 26 array=9
  field  message         -S30  3 4  array=9
  field  qty_pointer2    -S1   3 47 array=9
  field  hi_qty_pointer  -S1   3 2  array=9
  field  qty_break_hi    -S20  3 4  array=9
  field  discount_hi     -S20  3 26 array=9
  field  hi_message      -S30  3 4  array=9
  field  hi_qty_pointer2 -S1   3 47 array=9
  field  start_roll      -S2   13 2 init="7"
end

# The stock-unit quantities of a line entered in another selling unit.
form mult_unit_screen title="Quantities in the stock unit"
  field qty_prompt      -S20  2 4
  field stock_qty1      -S20  2 26
  field stock_qty2      -S20  3 26
end
