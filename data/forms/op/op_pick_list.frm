# pkcreate: the screens that choose the orders of a picking list.

# The ranges of a range create: every order inside all of them is taken.
form create_ranges title="Orders to pick"
  text   1 30 "From"
  text   1 54 "To"
  field  start_order           S10  2 30  label="Order"
  field  end_order             S10  2 54
  field  start_date            D8   3 30  label="Date required"
  field  end_date              D8   3 54
  field  start_warehouse       S2   4 30  label="Warehouse"
  field  end_warehouse         S2   4 54
  field  start_assembly        S20  5 30  label="Product"
  field  end_assembly          S20  5 54
  field  tran_code1_prompt     -S26 6 2
  field  start_analysis1       S10  6 30
  field  end_analysis1         S10  6 54
  field  tran_code2_prompt     -S26 7 2
  field  start_analysis2       S10  7 30
  field  end_analysis2         S10  7 54
  field  tran_code3_prompt     -S26 8 2
  field  start_analysis3       S10  8 30
  field  end_analysis3         S10  8 54
  field  delivery_method_st    S10  9 30  label="Delivery method"
  field  delivery_method_end   S10  9 54
  field  product_group_msg     -S26 10 2
  field  start_prod_group      S10  10 30
  field  dash                  -S1  10 42
  field  end_prod_group        S10  10 54
  field  location_msg          -S26 11 2
  field  start_location        S10  11 30
  field  end_location          S10  11 54
  field  carrier_rnge_prpt     -S26 12 2
  field  carrier_range_from    S3   12 30
  field  carrier_range_to      S3   12 54
  field  del_rnge_prpt         -S26 13 2
  field  del_range_from        S3   13 30
  field  del_range_to          S3   13 54
  field  batch_rnge_prpt       -S26 14 2
  field  batch_range_from      S8   14 30
  field  batch_range_to        S8   14 54
  field  load_rnge_prpt        -S26 15 2
  field  load_range_from       S8   15 30
  field  load_range_to         S8   15 54
  field  start_customer_order  S20  16 30 label="Customer order"
  field  end_customer_order    S20  16 54
  field  start_order_alpha     S8   17 30 label="Order alpha"
  field  end_order_alpha       S8   17 54
  field  start_customer        S8   18 30 label="Customer"
  field  end_customer          S8   18 54
  field  start_territory       S6   19 30 label="Territory"
  field  end_territory         S6   19 54
  field  start_indclass        S6   20 30 label="Industry class"
  field  end_indclass          S6   20 54
  field  start_region          S6   21 30 label="Region"
  field  end_region            S6   21 54
end

# A batch of orders typed or chosen from the browse.
form orders title="Orders of the batch"
  text   1 4 "Order"
  text   1 20 "Error"
  field  order_no      S10  2 4   array=19
  field  order_error   -S30 2 20  array=19
end

# One order, its header and its lines as they would be picked.
form individual title="Order to pick"
  field  sales_order     S10   1 20 label="Order"
  field  alpha_code      -S8   1 40 label="Alpha"
  field  customer        -S8   1 64 label="Customer"
  field  date_entered    -D8   2 20 label="Entered"
  field  date_received   -D8   2 40 label="Received"
  field  date_required   -D8   2 64 label="Required"
  field  customer_order  -S20  3 20 label="Customer order"
  field  territory       -S6   4 20 label="Territory"
  field  ind_class       -S6   4 40 label="Ind. class"
  field  region          -S6   4 64 label="Region"
  field  status          -S20  5 20 label="Status"
  field  held            -S1   5 64 label="Held"
  field  address         -S32  6 20 label="Address" array=5
  field  postcode        -S12  10 64
  field  back_pick_label -S14  11 66
  text   11 2 "Product"
  text   11 23 "Ordered"
  text   11 32 "Despatched"
  text   11 43 "To pick"
  text   11 52 "Stock"
  text   11 60 "Unit"
  field  wh_prod         -S20  12 2  array=9
  field  qty_ord         -S8   12 23 array=9
  field  qty_des         -S8   12 32 array=9
  field  qty_os          -S8   12 43 array=9
  field  qty_pick        -S7   12 52 array=9
  field  units           -S5   12 60 array=9
  field  description     -S8   12 66 array=9
  field  bo_qty_pick     -S5   12 75 array=9
end
