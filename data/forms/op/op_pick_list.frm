# Picking lists (vstr_oppickle): the action, the list number, the create
# options, the print options and the frames of the runs. The order
# selection screens follow at the end of the file.

form main title="Picking lists"
  text   2 2  "C  Create picking lists"
  text   3 2  "R  Reprint a picking list"
  text   4 2  "D  Delete a picking list"
  field  action            S1    6 24 label="Action"
end

form list_key title="Picking list number"
  field  list_no           S6    3 24 label="Picking list"
end

form create title="Create picking lists"
  text   2 2  "B  a batch of orders   R  a range of orders   I  one order"
  field  all_or_selected   L1    4 34 label="Batch, range or individual" init="i"
  field  separate_wh       S1    5 34 label="Separate warehouses (y/n)" init="n"
  field  include_services  Y1    6 34 label="Include services (y/n)" init="n"
  field  batch_prompt      -S30  7 2
  field  show_batches      S1    7 34 init="n"
  field  include_backs_prompt -S30 8 2
  field  include_backs     Y1    8 34 init="n"
  field  req_type_msg      -S30  9 2
  field  req_type          U1    9 34 init="E"
end

form print_options title="Print options"
  field  print_list        S1    3 46 label="Print list (n none, d detail, s summary)" init="d"
  field  sep_prompt        -S42  4 2
  field  sep_by_order      S1    4 46 init="n"
  field  print_despatch    S1    5 46 label="Print despatch notes (y/n)" init="n"
  field  sequence          S1    6 46 label="Sequence (o order, a analysis)" init="o"
  field  services          S1    7 46 label="Print service rows (y/n)" init="y"
  field  zone_prompt       -S42  8 2
  field  zone              S1    8 46
end

form analysis_sequence title="Analysis sequence"
  text   1 2  "Order of the analysis codes (1 to 3, 0 not used)"
  field  tran_code1_prompt -S20  3 2
  field  index1            N1    3 24
  field  tran_code2_prompt -S20  4 2
  field  index2            N1    4 24
  field  tran_code3_prompt -S20  5 2
  field  index3            N1    5 24
end

form delete_options title="Delete picking list"
  field  unallocate        L1    4 40 label="Give allocations back (y/n)" init="y"
end

form delete_tickover title="Deleting"
  field  picking_list      -S6   3 20 label="Picking list"
  field  component         -S20  4 20 label="Product"
end

form auto_options title="Picking list of the order"
  field  separate_wh       L1    3 40 label="Separate warehouses (y/n)" init="n"
  field  services          L1    4 40 label="Print services (y/n)" init="y"
  field  print_list        L1    5 40 label="Print list (d detail, s summary)" init="d"
  field  print_despatch    L1    6 40 label="Print despatch notes (y/n)" init="n"
  field  service_prompt    -S36  7 2
  field  include_services  L1    7 40 init="n"
  field  batch_prompt_nc   -S36  8 2
  field  show_batches      L1    8 40 init="n"
end

form tickover title="Working"
  field  action            -S30  2 2
  field  sales_order       -S10  4 20 label="Order"
  field  component         -S20  5 20 label="Product"
end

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

# vstr_opshippr: which orders' ship notes print. The prompts of the
# optional ranges are filled only where those ranges are asked.
form batch title="Ship notes"
  field  reprint_msg           -S50 1 2
  field  ship_dept             U2   3 30  label="Shipping department"
  field  ship_site             U2   4 30  label="Shipping site"
  text   5 30 "From"
  text   5 45 "To"
  field  from_no               S10  6 30  label="Order number"
  field  to_no                 S10  6 45
  field  alpha_range_prompt    -S26 7 2
  field  from_alpha            S8   7 30
  field  to_alpha              S8   7 45
  field  status_range_prompt   -S26 8 2
  field  from_status           N1   8 30
  field  to_status             N1   8 45
  field  carrier_range_prompt  -S26 10 2
  field  carrier_range_from    S3   10 30
  field  carrier_range_to      S3   10 45
  field  del_range_prompt      -S26 11 2
  field  del_range_from        S3   11 30
  field  del_range_to          S3   11 45
  field  batch_range_prompt    -S26 12 2
  field  batch_range_from      S8   12 30
  field  batch_range_to        S8   12 45
  field  load_range_prompt     -S26 13 2
  field  load_range_from       S8   13 30
  field  load_range_to         S8   13 45
  field  sort_by_load_prompt   -S26 14 2
  field  sort_by_load          Y1   14 30
  field  run_end               -S70 16 2
end
