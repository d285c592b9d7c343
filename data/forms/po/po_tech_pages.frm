# Technical pages of a purchase order line's product: the product's
# details with the supplier's long description, then its pages one at a
# time.
form stock_details title="Product"
  field  warehouse          -S2   1 14 label="Warehouse"
  field  product            -S20  1 30 label="Product"
  field  shortdesc          -S20  2 14 label="Description"
  field  longdesc           -S40  3 14
end

form tech_details title="Technical description"
  field  page               S3    5 8  label="Page"
  field  print_pages        -S20  5 30 label="Printed pages"
  field  text               -S60  7 2  array=12
end
