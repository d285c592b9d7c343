# Configuration maintenance: the header of a configuration above its lines,
# fifteen a page (warehouse, product, short and long description, quantity
# per unit and, under DA0431, the attachment code of a comment line).
form main title="Configurations"
  field  config_code   U20   1 16  label="Configuration"
  field  description   S40   2 16  label="Description"
  field  desc_ind      L2    3 16  label="Desc. ind."
  field  dp            S1    3 34  label="Decimals"
  field  page_number   -S4   3 62  label="Page"
  field  total_pages   -S4   3 72  label="of"
  text   4 1  "Wh"
  text   4 4  "Product"
  text   4 25 "Short desc."
  text   4 38 "Description"
  text   4 68 "Quantity"
  text   4 78 "At"
  field  warehouse         L2    5 1   array=15
  field  product           U20   5 4   array=15
  field  short_desc        -S12  5 25  array=15
  field  long_desc         -S24  5 38  array=15
  field  quantity          -S14  5 63  array=15
  field  attach_comment_to -S1   5 78  array=15
end

# The details of a product or service line.
form details title="Line details"
  field  warehouse     -S2   8 20  label="Warehouse"
  field  product       -S20  9 20  label="Product"
  field  quantity      N20.  10 20 label="Quantity"
  field  long_desc     S40   11 20 label="Description"
  field  short_desc    S20   12 20 label="Short desc."
  field  no_of_labels  -S5   13 20 init="1"
end

# A comment line.
form details2 title="Comment line"
  field  long_desc     S40   10 20 label="Text"
end

# A comment line with its attachment code (DA0431).
form details3 title="Comment line"
  field  long_desc         S40   10 20 label="Text"
  field  attach_comment_to L1    11 20 label="Attach to" init=" "
end

# The product that supersedes the one typed.
form super_form title="Superseded product"
  field  warehouse     -S2   8 24  label="Product"
  field  product       -S20  8 28
  field  alt_wh        -S2   10 24 label="Superseded by"
  field  alt_product   -S20  10 28
  field  long_desc     -S40  11 24 label="Description"
  field  short_desc    -S20  12 24 label="Short desc."
end

# An alternative of the product typed.
form alt_form title="Alternative products"
  field  warehouse     -S2   8 24  label="Product"
  field  product       -S20  8 28
  field  alt_wh        -S2   10 24 label="Alternative"
  field  alt_product   -S20  10 28
  field  long_desc     -S40  11 24 label="Description"
  field  short_desc    -S20  12 24 label="Short desc."
end

# The copy of a configuration under a new code.
form copy_config title="Copy a configuration"
  field  from_code     -S20  7 20  label="From"
  field  from_desc     -S40  8 20  label="Description"
  field  from_descind  -S2   9 20  label="Desc. indicator"
  field  from_dp       -S1   9 40  label="Decimals"
  field  to_code       U20   11 20 label="To"
  field  to_desc       S40   12 20 label="Description"
  field  to_descind    L2    13 20 label="Desc. indicator"
  field  to_dp         S1    13 40 label="Decimals"
end

# Order line entry: the quantity of a configuration typed on a line.
form config_quantity title="Configuration"
  field  config_code    -S20  8 24  label="Configuration"
  field  quantity       N20.  10 24 label="Quantity" optional
  field  despatch_qty   N20.  9 24  label="Despatched" optional
  field  all_qty_prompt -S20  11 2
  field  all_quantity   N20.  11 24 optional
end

# Order line entry: the components of a configuration checked and made.
form config_display title="Configuration"
  field  config_code    -S20  8 24  label="Configuration"
  field  waiting_prompt -S40  9 24
  field  warehouse      -S2   10 24 label="Component"
  field  product        -S20  10 28
end

# Order line entry: what the check of the components found.
form config_confirm title="Configuration"
  field  config_code      -S20  8 16  label="Configuration"
  field  req_not_free     -S60  10 2
  field  no_stock_message -S60  11 2
  field  missing_message  -S60  12 2
  field  instal_message   -S60  13 2
end
