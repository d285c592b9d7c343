# Goods in (vstr_stkgrn): the transaction prompt, the header of the
# transaction and the lines of a page. main1 and main2 carry the cost
# fields (main2 under weighted average), shown with their heading only
# where costs are entered; main3 serves customer returns without costs; extra_details the bin, lot and expiry of the lines.
form main1 title="Goods in"
  field  type               -S1   1 2
  field  transaction        S5    1 14 label="Number"
  field  date               D8    1 30 label="Date"
  field  page_number        -S11  1 60 label="Page"
  field  warehouse          S2    2 14 label="Warehouse"
  field  warehouse_name     -S20  2 18
  field  cust_supp_prompt   -S11  3 2
  field  source             S10   3 14
  field  source_name        S32   3 26
  field  default_ref        -S10  4 2
  field  default_lotno      S10   4 14
  field  comment            S40   4 26
  text   5 1 "Product              Unit   Quantity"
  field  cost_title         -S41  5 39
  field  product            S20   6 1  array=10
  field  unit               S6    6 22 array=10
  field  quantity           S9    6 29 array=10
  field  cost               S8    6 39 array=10
  field  labour             S7    6 48 array=10
  field  overhead           S7    6 56 array=10
  field  material           S7    6 64 array=10
  field  sub_contract       S7    6 72 array=10
  field  unposted           -S1   6 80 array=10
  field  description        -S20  17 2
  field  unposted_title     -S20  17 60
end

form main2 title="Goods in (weighted average)"
  field  type               -S1   1 2
  field  transaction        S5    1 14 label="Number"
  field  date               D8    1 30 label="Date"
  field  page_number        -S11  1 60 label="Page"
  field  warehouse          S2    2 14 label="Warehouse"
  field  warehouse_name     -S20  2 18
  field  cust_supp_prompt   -S11  3 2
  field  source             S10   3 14
  field  source_name        S32   3 26
  field  default_ref        -S10  4 2
  field  default_lotno      S10   4 14
  field  comment            S40   4 26
  text   5 1 "Product              Unit   Quantity"
  field  cost_title         -S41  5 39
  field  product            S20   6 1  array=10
  field  unit               S6    6 22 array=10
  field  quantity           S9    6 29 array=10
  field  cost               S8    6 39 array=10
  field  labour             S7    6 48 array=10
  field  overhead           S7    6 56 array=10
  field  material           S7    6 64 array=10
  field  sub_contract       S7    6 72 array=10
  field  unposted           -S1   6 80 array=10
  field  description        -S20  17 2
  field  unposted_title     -S20  17 60
end

form main3 title="Customer returns"
  field  type               -S1   1 2
  field  transaction        S5    1 14 label="Number"
  field  date               D8    1 30 label="Date"
  field  page_number        -S11  1 60 label="Page"
  field  warehouse          S2    2 14 label="Warehouse"
  field  warehouse_name     -S20  2 18
  field  cust_supp_prompt   -S11  3 2
  field  source             S10   3 14
  field  source_name        S32   3 26
  field  default_ref        -S10  4 2
  field  default_lotno      S10   4 14
  field  comment            S40   4 26
  text   5 1 "Product              Unit   Quantity  "
  field  product            S20   6 1  array=10
  field  unit               S6    6 22 array=10
  field  quantity           S9    6 29 array=10
  field  unposted           -S1   6 80 array=10
  field  description        -S20  17 2
  field  unposted_title     -S20  17 60
end

form extra_details title="Extra details"
  field  page_number        -S11  1 60 label="Page"
  text   3 1 "Product              Unit   Bin        Lot        Expiry"
  field  product            -S20  4 1  array=10
  field  unit               S6    4 22 array=10
  field  bin                S10   4 29 array=10
  field  lotno              S10   4 40 array=10
  field  expiry_date        D8    4 51 array=10
end

# The size by colour grid of a family line.
form matrix title="Goods in a family by size and colour"
  field  horiz_names     -S10  1 13 array=6 wrap=1 colstep=11
  field  vert_names      -S10  2 1  array=10
  field  quantities      N10.  2 13 array=60 wrap=10 colstep=11
  text   14 1 "Warehouse"
  field  wh              -S2   15 1
  text   16 1 "Family"
  field  product_family  -S16  17 1
  field  family_desc     -S21  18 1
  text   20 1 "Total"
  field  total_qty       -S11  21 1
end
