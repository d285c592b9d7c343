# The despatch-note run: the selection of a batch run and its order list.

form main title="Despatch notes"
  field  select           L1    1 32  label="Orders keyed in (y/n)" init="n"
  field  services         L1    2 32  label="Services in summary (y/n)" init="n"
  text   3 32 "From"
  text   3 56 "To"
  field  customer_order   S20   4 32  label="Customer order" array=2 wrap=1 colstep=24
  field  alpha            S8    5 32  label="Alpha" array=2 wrap=1 colstep=24
  field  customer_number  S8    6 32  label="Customer" array=2 wrap=1 colstep=24
  field  order_number     S10   7 32  label="Order number" array=2 wrap=1 colstep=24
  field  territory        S6    8 32  label="Territory" array=2 wrap=1 colstep=24
  field  ind_class        S6    9 32  label="Industry class" array=2 wrap=1 colstep=24
  field  region           S6    10 32 label="Region" array=2 wrap=1 colstep=24
  field  date             D8    11 32 label="Date required" array=2 wrap=1 colstep=24
  field  warehouse_prompt -S28  12 2
  field  whouse_from      S2    12 32
  field  whouse_to        S2    12 56
  field  sort_prompt      -S28  13 2
  field  sort_by_cust_no  L1    13 32
  field  summary_prompt   -S28  14 2
  field  print_summary    L1    14 32
  field  comp_prefix      -S28  15 2
  field  prefix           U1    15 32
  field  progress_message   -S70 17 2
  field  progress_message_2 -S70 18 2
end

# Up to 20 orders keyed in one by one.
form enter_orders title="Orders to print"
  text   1 2  "Orders to print (up to 20)"
  text   3 1 " 1."
  text   4 1 " 2."
  text   5 1 " 3."
  text   6 1 " 4."
  text   7 1 " 5."
  text   8 1 " 6."
  text   9 1 " 7."
  text   10 1 " 8."
  text   11 1 " 9."
  text   12 1 "10."
  text   3 21 "11."
  text   4 21 "12."
  text   5 21 "13."
  text   6 21 "14."
  text   7 21 "15."
  text   8 21 "16."
  text   9 21 "17."
  text   10 21 "18."
  text   11 21 "19."
  text   12 21 "20."
  field  order_number     S10   3 4   array=20 wrap=10 colstep=20
end
