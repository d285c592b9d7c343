# Customer product information: the customer and product chosen, then the
# customer's own code and descriptions, with the last-price counts where
# last selling prices are kept.
form main title="Customer product information"
  field  customer_code        U8    2 24  label="Customer"
  field  product_code         U20   3 24  label="Product"
  field  product_description  -S40  4 24
end

form detail title="Customer's product"
  field  customer_product     S20   7 24  label="Customer's code"
  field  customer_sh_desc     S20   8 24  label="Short description"
  field  customer_lo_desc     S40   9 24  label="Description"
end

form detail_lp title="Customer's product"
  field  customer_product     S20   7 24  label="Customer's code"
  field  customer_sh_desc     S20   8 24  label="Short description"
  field  customer_lo_desc     S40   9 24  label="Description"
  field  prices_to_hold       N3    11 24 label="Prices to hold"
  field  prices_held          -S3   12 24 label="Prices held"
end
