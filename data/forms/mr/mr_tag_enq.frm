# The pegging enquiry: the tags of one MRP recommendation, a page at a
# time, under the recommendation the enquiry started from.
form tag_details title="Pegging"
  field  orig_mrrec_tag    -S10  1 10 label="From"
  field  orig_wh_prod      -S22  1 22
  field  orig_move_date    -S8   1 46
  field  orig_product      -S20  1 56 optional
  field  orig_warehouse    -S2   1 78 optional
  field  mr_tag            -S10  2 10 label="Shown"
  field  mr_wh_prod        -S22  2 22
  field  mr_move_date      -S8   2 46
  field  mr_level          -S2   2 62 label="Level"
  field  mr_product        -S20  3 10 optional
  field  mr_warehouse      -S2   3 32 optional
  field  page_no           -S4   3 62 label="Page"
  field  tot_page_no       -S4   3 72 label="of"
  field  hist_ordno        -S10  4 10 array=1 label="Path"
  field  hist_wh_prod      -S22  4 22 array=1
  field  hist_move_date    -S8   4 46 array=1
  field  hist_level        -S2   4 56 array=1
  field  hist_product      -S20  4 60 array=1 optional
  field  hist_warehouse    -S2   4 78 array=1 optional
  text   6 1 "Order        Type  Tag            Line        Quantity"
  field  order_no          -S12  7 1  array=12
  field  tagtype           -S1   7 15 array=12
  field  tag               -S12  7 20 array=12
  field  line_no           -S10  7 35 array=12
  field  tag_quantity      -S20  7 47 array=12
end
