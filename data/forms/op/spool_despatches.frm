# The despatch-note run: the selection of a batch run and its order list.

form main title="Despatch notes"
  text   1 30  "From                  To"
  field  select           L1    2 2   label="Orders keyed in (y/n)" init="n"
  field  services         L1    2 40  label="Services in summary (y/n)" init="n"
  field  customer_order   S20   4 30  label="Customer order" array=2 wrap=1 colstep=22
  field  alpha            S8    5 30  label="Alpha" array=2 wrap=1 colstep=22
  field  customer_number  S8    6 30  label="Customer" array=2 wrap=1 colstep=22
  field  order_number     S10   7 30  label="Order number" array=2 wrap=1 colstep=22
  field  territory        S6    8 30  label="Territory" array=2 wrap=1 colstep=22
  field  ind_class        S6    9 30  label="Industry class" array=2 wrap=1 colstep=22
  field  region           S6    10 30 label="Region" array=2 wrap=1 colstep=22
  field  date             D8    11 30 label="Date required" array=2 wrap=1 colstep=22
  field  warehouse_prompt -S25  12 2
  field  whouse_from      S2    12 30
  field  whouse_to        S2    12 52
  field  sort_by_cust_no  L1    13 30 label="Sort by customer (y/n)"
  field  print_summary    L1    14 30 label="Print summary (y/n)"
  field  comp_prefix      -S25  15 2
  field  prefix           U1    15 30
  field  progress_message   -S60 17 2
  field  progress_message_2 -S60 18 2
end

# Up to 20 orders keyed in one by one.
form enter_orders title="Orders to print"
  text   1 2  "Orders"
  field  order_number     S10   3 4   array=20 wrap=10 colstep=20
end
