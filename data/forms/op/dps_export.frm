# The transport-plan batch program (tplan_export_main): the batch number,
# the export file, the ranges of a new batch or of more orders for one, and
# the progress of a build.

form main title="Transport-plan batches"
  field  batch_number      S8    2 24  label="Batch number"
  field  batch_desc        -S40  4 24  label="Description"
  field  trans_plan_date   -D8   5 24  label="Planning date"
  field  trans_plan_day    -N1   6 24  label="Planning day"
  field  filepath          S32   8 24  label="Export directory" optional
  field  filename          S8    9 24  label="File name" optional
end

form create_new_batch title="Batch ranges"
  field  trans_plan_day    -N1   1 18  label="Planning day"
  field  trans_plan_date   D8    1 44  label="Planning date"
  field  batch_desc        S40   2 18  label="Description"
  text   3 18  "From"
  text   3 44  "To"
  field  order_no_from     S10   4 18  label="Order"
  field  order_no_to       S10   4 44
  field  cust_order_from   S20   5 18  label="Customer order"
  field  cust_order_to     S20   5 44
  field  status_from       S1    6 18  label="Status"
  field  status_to         S1    6 44
  field  carrier_from      S10   7 18  label="Carrier"
  field  carrier_to        S10   7 44
  field  del_meth_from     S10   8 18  label="Delivery method"
  field  del_meth_to       S10   8 44
  field  region_from       S6    9 18  label="Region"
  field  region_to         S6    9 44
  field  territory_from    S6    10 18 label="Territory"
  field  territory_to      S6    10 44
  field  ind_class_from    S6    11 18 label="Industry class"
  field  ind_class_to      S6    11 44
  field  zone_from         S10   12 18 label="Zone"
  field  zone_to           S10   12 44
  field  priority_from     N1    13 18 label="Priority"
  field  priority_to       N1    13 44
  field  account_from      S8    14 18 label="Account"
  field  account_to        S8    14 44
  field  alpha_from        S8    15 18 label="Alpha code"
  field  alpha_to          S8    15 44
  field  analcode_from     S10   16 18 label="Customer analysis" array=6
  field  analcode_to       S10   16 44 array=6
end

form more_create_ranges title="Further ranges"
  text   1 24  "From"
  text   1 50  "To"
  field  req_date_from     D8    2 24  label="Required date"
  field  req_date_to       D8    2 50
  field  order_anal_from   S10   3 24  label="Order analysis" array=3
  field  order_anal_to     S10   3 50  array=3
  field  warehouse_from    S2    6 24  label="Warehouse"
  field  warehouse_to      S2    6 50
  field  product_from      S20   7 24  label="Product"
  field  product_to        S20   7 50
  field  product_grp_prompta -S20 8 2
  field  product_grp_promptb -S20 9 2
  field  product_grp_promptc -S20 10 2
  field  product_grp_from  S10   8 24  array=3
  field  product_grp_to    S10   8 50  array=3
  field  product_grp_promptd -S20 11 2
  field  product_grp_prompte -S20 12 2
  field  product_grp_promptf -S20 13 2
  field  product_grpd_from S10   11 24 optional
  field  product_grpd_to   S10   11 50 optional
  field  product_grpe_from S10   12 24 optional
  field  product_grpe_to   S10   12 50 optional
  field  product_grpf_from S10   13 24 optional
  field  product_grpf_to   S10   13 50 optional
end

form progress_ind title="Building the batch"
  field  selected          -N8   2 24  label="Orders taken"
  field  order_no          -S10  3 24  label="Order"
end
