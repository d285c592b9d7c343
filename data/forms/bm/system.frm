# The alternatives of a product: from its stock record, and within an
# assembly (full_alternatives) from the product's alternative group.
form alternatives title="Alternative products"
  field  stock_code      -S20   2 20  label="Product"
  text   4 2  "Alternative            Description"
  field  alt_stock       -S22   5 2   array=9
  field  alt_stock_desc  -S40   5 26  array=9
end

form full_alternatives title="Alternative products"
  field  stock_code      -S20   1 10  label="Product"
  field  ass_code        -S33   1 41  label="Assembly"
  text   2 2  "Alternative            Description"
  field  alt_stock       -S22   3 2   array=18
  field  alt_stock_desc  -S40   3 26  array=18
end
