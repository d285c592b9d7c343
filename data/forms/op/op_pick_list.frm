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
  field  list_no           S6    8 24 label="Picking list"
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
  field  print_list        S1    3 40 label="Print list (n none, d detail, s summary)" init="d"
  field  sep_by_order      S1    4 40 label="Separate by order (y/n)" init="n"
  field  print_despatch    S1    5 40 label="Print despatch notes (y/n)" init="n"
  field  sequence          S1    6 40 label="Sequence (o order, a analysis)" init="o"
  field  services          S1    7 40 label="Print services (y/n)" init="y"
  field  zone              S1    8 40 label="Zone (blank, z, c, o)"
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
