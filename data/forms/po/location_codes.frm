# Delivery locations of purchase orders: the split of a receipt or an
# invoice line over the line's locations, the enquiry of the lines
# delivered to a location in five layouts with its start form and search,
# and the address of a location.
form location_quantities title="Delivery location split"
  field  title                -S10 1 2
  field  warehouse            -S2  1 16  label="Wh"
  field  product              -S20 1 20
  field  product_desc         -S20 1 42
  field  value_entered        -S14 2 14  label="To split"
  field  current_page         -S3  2 60  label="Page"
  field  total_pages          -S3  2 68  label="of"
  text   4 1  "Location   Document   Ordered"
  field  received_or_invoiced -S12 4 36
  text   4 49 "Outstanding  Entered"
  field  location_code        -S10 5 1   array=8
  field  requisition          -S10 5 12  array=8
  field  ord_value            -S12 5 23  array=8
  field  rec_or_inv_value     -S12 5 36  array=8
  field  outstanding_value    -S12 5 49  array=8
  field  entered_value        S14  5 62  array=8
  text   14 1 "Totals"
  field  total_ord_value      -S12 14 23
  field  total_rec_or_inv_val -S12 14 36
  field  total_out_value      -S12 14 49
  field  total_entered_value  -S14 14 62
end

form location_address title="Delivery address"
  field  address              -S40 1 2   array=5
  field  postcode             -S10 6 14  label="Postcode"
  field  cost_centre          -S16 7 14  label="Cost centre"
end

form main title="Requisitions and orders by location"
  field  location_code        -S10 1 14  label="Location"
  field  location_desc        -S40 1 26
  field  outstanding_text     -S30 2 2
  field  outstanding          S1   2 34
end

form reqpo_search title="Search"
  field  search_type          -S20 1 2
  field  search_key           S10  1 24
end

# The five layouts: quantities, values, products, accounts, and products
# with their quantities on two lines (nine lines a page).
form enquiry1 title="Requisitions and orders by location"
  field  location_code        -S10 1 14  label="Location"
  field  current_page         -S3  1 60  label="Page"
  field  total_pages          -S3  1 68  label="of"
  field  primary_index_text   -S10 3 1
  field  secondary_index_text -S10 3 12
  text   3 23 "     Ordered     Received     Invoiced"
  field  primary_index        -S10 4 1   array=10
  field  secondary_index      -S10 4 12  array=10
  field  qty_ordered          -S12 4 23  array=10
  field  qty_received         -S12 4 36  array=10
  field  qty_invoiced         -S17 4 49  array=10
end

form enquiry2 title="Requisitions and orders by location: values"
  field  location_code        -S10 1 14  label="Location"
  field  current_page         -S3  1 60  label="Page"
  field  total_pages          -S3  1 68  label="of"
  field  primary_index_text   -S10 3 1
  field  secondary_index_text -S10 3 12
  text   3 23 "    Value ordered    Value received    Value invoiced"
  field  primary_index        -S10 4 1   array=10
  field  secondary_index      -S10 4 12  array=10
  field  value_ordered        -S17 4 23  array=10
  field  value_received       -S17 4 41  array=10
  field  value_invoiced       -S17 4 59  array=10
end

form enquiry3 title="Requisitions and orders by location: products"
  field  location_code        -S10 1 14  label="Location"
  field  current_page         -S3  1 60  label="Page"
  field  total_pages          -S3  1 68  label="of"
  field  primary_index_text   -S10 3 1
  field  secondary_index_text -S10 3 12
  text   3 23 "Product              Description"
  field  primary_index        -S10 4 1   array=10
  field  secondary_index      -S10 4 12  array=10
  field  product_code         -S20 4 23  array=10
  field  product_desc         -S20 4 44  array=10
end

form enquiry4 title="Requisitions and orders by location: accounts"
  field  location_code        -S10 1 14  label="Location"
  field  current_page         -S3  1 60  label="Page"
  field  total_pages          -S3  1 68  label="of"
  field  primary_index_text   -S10 3 1
  field  secondary_index_text -S10 3 12
  text   3 23 "Account          Description"
  field  primary_index        -S10 4 1   array=10
  field  secondary_index      -S10 4 12  array=10
  field  gl_code              -S16 4 23  array=10
  field  product_desc         -S20 4 40  array=10
end

form enquiry5 title="Requisitions and orders by location: all"
  field  location_code        -S10 1 14  label="Location"
  field  current_page         -S3  1 60  label="Page"
  field  total_pages          -S3  1 68  label="of"
  field  primary_index_text   -S10 3 1
  field  secondary_index_text -S10 3 12
  text   3 23 "Product              Description          Account"
  field  primary_index        -S10 4 1   array=9 step=2
  field  secondary_index      -S10 4 12  array=9 step=2
  field  product_code         -S20 4 23  array=9 step=2
  field  product_desc         -S20 4 44  array=9 step=2
  field  gl_code              -S16 4 65  array=9 step=2
  field  qty_ordered          -S12 5 23  array=9 step=2
  field  qty_received         -S12 5 36  array=9 step=2
  field  qty_invoiced         -S17 5 49  array=9 step=2
end
