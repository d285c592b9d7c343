# Sales order enquiry (vstr_openq): the menu of searches, the search form,
# the order pages (one per stage of the order: the quantity column is the
# required, allocated or despatched one), the line-detail pages, the
# delivery address and the summaries.

form ord_enq_menu title="Sales order enquiry"
  text   2 4  "Find orders by:"
  field  option_name   -S20  4 8  array=5 step=2
end

form newmain title="Find orders"
  field  prompt          -S24 3 4
  field  order_number    S10  3 30 optional
  field  order_alpha     S8   3 30 optional
  field  customer_number S8   3 30 optional
  field  product         S20  3 30 optional
  text   6 4  "Leave the field empty to start at the first."
end

form detail_enquiry_reqd title="Order - quantities required"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Descr. VAT%  Quantity     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  description     -S6  10 30 array=8
  field  vat_rate        -S6  10 36 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end

form detail_enquiry_alloc title="Order - quantities allocated"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Descr. VAT% Allocated     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  description     -S6  10 30 array=8
  field  vat_rate        -S6  10 36 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end

form detail_enquiry_desp title="Order - quantities despatched"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Descr. VAT%     Desp.     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  description     -S6  10 30 array=8
  field  vat_rate        -S6  10 36 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end

# The line-detail pages stand over the line rows of the order page.
form toggle_line_details title="Line details"
  field  heading              -S40 9 1
  field  warehouse            -S2  10 6  array=8
  field  product              -S20 10 9  array=8
  field  description2         -S40 10 30 array=8
  field  analysis_code        -S10 10 30 array=8
  field  analysis_description -S30 10 41 array=8
  field  tpresent             -S1  10 72 array=8
  field  attach_comment_to    -S6  10 74 array=8
end

form del_address title="Delivery address"
  field  address   -S34 2 4 array=5
  field  postcode  -S12 8 4
end

form get_page title="Go to page"
  field  page  N4  2 14 label="Page"
end

form cust_summary title="Orders of a customer"
  field  search_key           -S8  1 12 label="Customer"
  field  address              -S34 2 12 array=5
  field  currency_code        -S3  1 50 label="Currency"
  field  currency_description -S20 2 50
  field  total_value          -S14 3 58 label="Value"
  field  total_gross          -S14 4 58 label="Gross"
  field  pages                -S20 5 58
  text   8 1  "Order      Date     Status          H      Value        Gross  Cust ref"
  field  order_number         -S10 9 1  array=10
  field  date                 -S8  9 12 array=10
  field  status               -S15 9 21 array=10
  field  hold_ind             -S1  9 37 array=10
  field  order_value          -S12 9 39 array=10
  field  gross_value          -S12 9 52 array=10
  field  customer_order       -S15 9 65 array=10
  field  fnkey_list           -S60 20 1
end

form alpha_summary title="Orders of an alpha code"
  field  search_key           -S8  1 12 label="Alpha"
  field  currency_code        -S3  1 50 label="Currency"
  field  currency_description -S20 2 50
  field  total_value          -S14 3 58 label="Value"
  field  total_gross          -S14 4 58 label="Gross"
  field  pages                -S20 5 58
  text   8 1  "Order      Customer Name            Status          H      Value        Gross"
  field  order_number         -S10 9 1  array=10
  field  customer_number      -S8  9 12 array=10
  field  customer_name        -S15 9 21 array=10
  field  status               -S15 9 37 array=10
  field  hold_ind             -S1  9 53 array=10
  field  order_value          -S12 9 55 array=10
  field  gross_value          -S12 9 68 array=10
  field  fnkey_list           -S60 20 1
end

form prod_summary title="Order lines of a product"
  field  search_key    -S40 1 2
  field  description   -S20 2 2
  field  description2  -S40 3 2
  field  unit          -S10 2 30 label="Unit"
  field  fwd_order     -S12 4 14 label="Forward"
  field  alloc_qty     -S12 4 40 label="Allocated"
  field  backorder     -S12 4 66 label="Back order"
  field  desp_qty      -S12 5 14 label="Despatched"
  field  invoiced_qty  -S12 5 40 label="Invoiced"
  field  total_value   -S12 6 14 label="Value"
  field  total_gross   -S12 6 40 label="Gross"
  field  pages         -S20 6 58
  text   8 1  "Order      Customer Date     Status          H Wh  Quantity     Price      Value"
  field  order_number     -S10 9 1  array=10
  field  customer_number  -S8  9 12 array=10
  field  date             -S8  9 21 array=10
  field  status           -S15 9 30 array=10
  field  hold_ind         -S1  9 46 array=10
  field  warehouse        -S2  9 48 array=10
  field  quantity         -S9  9 51 array=10
  field  price            -S9  9 61 array=10
  field  value            -S10 9 71 array=10
  field  fnkey_list       -S60 20 1
end

form family_summary title="Orders of a product family"
  field  search_key    -S40 1 2
  field  description   -S20 2 2
  field  description2  -S40 3 2
  field  unit          -S10 2 30 label="Unit"
  field  fwd_order     -S12 4 14 label="Forward"
  field  alloc_qty     -S12 4 40 label="Allocated"
  field  backorder     -S12 4 66 label="Back order"
  field  desp_qty      -S12 5 14 label="Despatched"
  field  invoiced_qty  -S12 5 40 label="Invoiced"
  field  total_value   -S12 6 14 label="Value"
  field  total_gross   -S12 6 40 label="Gross"
  field  pages         -S20 6 58
  text   8 1  "Order      Customer Date     Status          H  Quantity      Value      Total"
  field  order_number     -S10 9 1  array=10
  field  customer_number  -S8  9 12 array=10
  field  date             -S8  9 21 array=10
  field  status           -S15 9 30 array=10
  field  hold_ind         -S1  9 46 array=10
  field  quantity         -S9  9 48 array=10
  field  value            -S10 9 58 array=10
  field  total            -S10 9 69 array=10
  field  fnkey_list       -S60 20 1
end

# With project reservations the rows show the project of each line in
# place of its description.
form det_enquiry_reqd_pr title="Order - quantities required"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Project      Quantity     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  proj_code       -S12 10 30 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end

form det_enquiry_alloc_pr title="Order - quantities allocated"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Project     Allocated     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  proj_code       -S12 10 30 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end

form det_enquiry_desp_pr title="Order - quantities despatched"
  field  order_no        -S10 1 10 label="Order"
  field  order_alpha     -S8  1 28 label="Alpha"
  field  customer_no     -S8  1 46 label="Customer"
  field  search_key      -S22 1 57
  field  customer_name   -S33 2 10 label="Name"
  field  customer_order  -S20 2 58 label="Cust ref"
  field  date_msg        -S16 3 2
  field  req_or_des_date -S8  3 19
  field  date_received   -S8  3 38 label="Received"
  field  invoice_no      -S10 3 58 label="Invoice"
  field  status_message  -S26 4 2
  field  hold_message    -S20 4 29
  field  picking_status  -S28 4 51
  field  order_value     -S14 5 10 label="Value"
  field  vat_amount      -S14 5 34 label="VAT"
  field  gross_value     -S14 5 58 label="Gross"
  field  order_cost      -S14 6 10 label="Cost"
  field  order_margin    -S10 6 34 label="Margin" optional
  field  order_weight    -S14 6 58 label="Weight"
  field  currency_code   -S3  7 10 label="Currency"
  field  currency_desc   -S20 7 14
  field  back_to_back    -S1  7 46 label="B-to-B"
  field  pages           -S20 7 58
  field  customs_duty_prompt  -S12 8 2  optional
  field  customs_duty         -S10 8 15 optional
  field  tot_surcharge_prompt -S15 8 27 optional
  field  total_surcharge      -S10 8 43 optional
  field  tot_assessable_promp -S16 8 54 optional
  field  total_assessable_val -S10 8 71 optional
  text   9 1  "Ln   Wh Product              Project    Despatched     Price    VAT      Value"
  field  lineno          -S4  10 1  array=8
  field  warehouse       -S2  10 6  array=8
  field  product         -S20 10 9  array=8
  field  proj_code       -S12 10 30 array=8
  field  comment         -S40 10 30 array=8
  field  quantity        -S9  10 43 array=8
  field  price           -S9  10 53 array=8
  field  vat             -S7  10 63 array=8
  field  value           -S10 10 71 array=8
end
