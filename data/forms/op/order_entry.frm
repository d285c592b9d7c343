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

# The order's tax geography: ship-to and order acceptance addresses with
# their geo codes, and the store, division and customer tax indicator.
form ship_to_address title="Ship-to address and tax geography"
  text   1 2  "Ship-to address"
  field  address            S32   2 2   array=5
  field  geo_code           S11   7 12  label="Geo code"
  field  ship_to_in_city_p  -S30  8 2
  field  ship_to_in_city    Y1    8 34
  text   1 42 "Order acceptance address"
  field  oa_address         S32   2 42  array=5
  field  oa_geo_code        S11   7 52  label="Geo code"
  field  ord_acc_in_city_p  -S30  8 42
  field  ord_acc_in_city    Y1    8 74
  field  store_code         U10   11 26 label="Store code"
  field  division_code      U10   12 26 label="Division code"
  field  customer_tax_ind   U10   13 26 label="Customer tax indicator"
end

# The current line's prices, discount, cost, VAT and gross in the order's
# alternative currency (F14 on the line details).
form price_alt_curr title="Line in the alternative currency"
  text   1 2  "Currency"
  field  alt_currency         -S3   1 20
  field  current_cost_prompt  -S20  3 2
  field  current_cost         -S21  3 24
  field  list_price_prompt    -S20  4 2
  field  list_price           -S20  4 24
  field  discount_prompt      -S20  5 2
  field  discount             -S20  5 24
  field  discprice_prompt     -S20  6 2
  field  price                -S20  6 24
  field  pricing_unit         -S10  6 46
  field  nett_value_prompt    -S20  7 2
  field  value                -S20  7 24
  field  cost_msg             -S20  8 2
  field  cost                 -S20  8 24
  field  vat_prompt           -S20  9 2
  field  vat                  -S20  9 24
  field  gross_prompt         -S20  10 2
  field  gross                -S20  10 24
end
