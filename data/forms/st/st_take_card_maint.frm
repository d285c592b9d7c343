# Stock-take card maintenance (st_take_card_maint): the card screen, the
# ranges of a selection (with the layer ranges and consolidation flags in
# queue mode: "ranges"; without the queue: "ranges2"), the number of
# products to select, and the product search of the lines browse.
form new_main title="Stock-take cards"
  field  card_number        S5    2 20 label="Card number"
  field  warehouse          S2    4 20 label="Warehouse"
  field  warehouse_desc     -S30  4 24
  field  card_type          -S1   6 20 label="Card type"
  field  method             -S20  6 24
  field  gen_msg            -S30  8 20
  field  item_msg           -S20  9 20
  field  items              -S8   9 42
  field  description        S30   11 20 label="Description" array=4
  field  product_code       -S20  16 20
end

form ranges title="Card ranges"
  field  range_message      -S60  1 2
  text   2 20 "From                  To"
  field  prod_rng           S20   3 20 label="Product" array=2 wrap=1 colstep=22
  field  bin_rng            S10   4 20 label="Bin" array=2 wrap=1 colstep=22
  field  alpha_rng          S10   5 20 label="Alpha code" array=2 wrap=1 colstep=22
  field  anala_rng          S10   6 20 label="Product group A" array=2 wrap=1 colstep=22
  field  analb_rng          S10   7 20 label="Product group B" array=2 wrap=1 colstep=22
  field  analc_rng          S10   8 20 label="Product group C" array=2 wrap=1 colstep=22
  field  product_group      -S15  9 2
  field  D_msg              -S1   9 17
  field  anald_rng          S10   9 20 array=2 wrap=1 colstep=22 optional
  field  dash               -S1   9 32
  field  E_msg              -S1   10 17
  field  anale_rng          S10   10 20 array=2 wrap=1 colstep=22 optional
  field  F_msg              -S1   11 17
  field  analf_rng          S10   11 20 array=2 wrap=1 colstep=22 optional
  field  last_rng           S8    12 20 label="Last counted" array=2 wrap=1 colstep=22
  field  exp_rng            S8    13 20 label="Expiry" array=2 wrap=1 colstep=22
  field  iss_rng            S8    14 20 label="Last issued" array=2 wrap=1 colstep=22
  field  src_rng            S10   15 20 label="Source" array=2 wrap=1 colstep=22
  field  abc                S1    16 20 label="ABC category"
  field  review_due         S1    16 64 label="Review due (y/n)"
  field  excl_date          S8    17 20 label="Exclude before"
  text   18 2 "Consolidate by"
  field  cons_prod          S1    18 28 label="product"
  field  cons_bin           S1    18 44 label="bin"
  field  cons_lot           S1    18 56 label="lot"
end

form ranges2 title="Card ranges"
  field  range_message      -S60  1 2
  text   2 20 "From                  To"
  field  prod_rng           S20   3 20 label="Product" array=2 wrap=1 colstep=22
  field  bin_rng            S10   4 20 label="Bin" array=2 wrap=1 colstep=22
  field  alpha_rng          S10   5 20 label="Alpha code" array=2 wrap=1 colstep=22
  field  anala_rng          S10   6 20 label="Product group A" array=2 wrap=1 colstep=22
  field  analb_rng          S10   7 20 label="Product group B" array=2 wrap=1 colstep=22
  field  analc_rng          S10   8 20 label="Product group C" array=2 wrap=1 colstep=22
  field  product_group      -S15  9 2
  field  D_msg              -S1   9 17
  field  anald_rng          S10   9 20 array=2 wrap=1 colstep=22 optional
  field  dash               -S1   9 32
  field  E_msg              -S1   10 17
  field  anale_rng          S10   10 20 array=2 wrap=1 colstep=22 optional
  field  F_msg              -S1   11 17
  field  analf_rng          S10   11 20 array=2 wrap=1 colstep=22 optional
  field  last_rng           S8    12 20 label="Last counted" array=2 wrap=1 colstep=22
  field  iss_rng            S8    13 20 label="Last issued" array=2 wrap=1 colstep=22
  field  abc                S1    14 20 label="ABC category"
  field  review_due         S1    14 64 label="Review due (y/n)"
end

form select title="Products to select"
  field  select_msg         -S50  19 2
  field  select             N6.0  19 60 label="Number"
end

form prod_search title="Find a product"
  field  product            S20   19 30 label="Product"
end
