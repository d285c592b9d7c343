# The release of stopped orders (op_release_stopped_orders): the ranges and
# answers of a run, its progress and counts, and the form of typed order
# numbers.

form main title="Release of stopped orders"
  field  select            L1    1 34  label="Select by ranges (y/n)" init="y"
  text   2 34  "From"
  text   2 52  "To"
  field  order1            S10   3 34  label="Order number"
  field  order2            S10   3 52
  field  alpha1            S8    4 34  label="Alpha code"
  field  alpha2            S8    4 52
  field  date1             D8    5 34  label="Due date"
  field  date2             D8    5 52
  field  cusno1            S8    6 34  label="Statement customer" optional
  field  cusno2            S8    6 52  optional
  field  status            S3    7 34  label="Status (1-4)"
  field  interact          L1    8 34  label="Show locked records (y/n)" init="y"
  field  cr_check_prompt   -S31  9 2
  field  cr_check          L1    9 34  optional
  field  cr_check_2        S1    9 34  optional
  field  partial_prompt    -S31  10 2
  field  partial           L1    10 34 optional
  field  convert_fwd       Y1    11 34 label="Convert forward orders" optional
  field  carrier_range_prompt -S31 12 2
  field  carrier_range_from S3   12 34 optional
  field  carrier_range_to  S3    12 52 optional
  field  del_range_prompt  -S31  13 2
  field  del_range_from    S3    13 34 optional
  field  del_range_to      S3    13 52 optional
  field  batch_range_prompt -S31 14 2
  field  batch_range_from  S8    14 34 optional
  field  batch_range_to    S8    14 52 optional
  field  load_range_prompt -S31  15 2
  field  load_range_from   S8    15 34 optional
  field  load_range_to     S8    15 52 optional
  field  order_message     -S30  17 2
  field  number_read       -S10  17 52 label="Read"
  field  progress_message  -S30  18 2
  field  msg_1             -S76  20 2
end

form select_orders title="Orders to release"
  text   1 2  "Order numbers"
  field  order             S10   3 4  array=20 wrap=10 colstep=20
end
