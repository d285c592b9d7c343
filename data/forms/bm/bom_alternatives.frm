# The choice of the bill a works order is made from: a master (another
# product's bill of materials) or an alternative of the finished
# product's, shown with the alternative that supersedes its own bill.
form main title="Bill of materials alternatives"
  field  finished_wh       -S2    2 22  label="Finished product"
  field  finished_product  -S20   2 25
  field  super_variant     -S2    3 22  label="Superseded by" optional
  field  super_name        -S20   3 25
  text   5 2  "Master bill"
  field  master_warehouse  S2     6 22  label="Warehouse"
  field  master_product    S20    7 22  label="Product"
  text   9 2  "or alternative"
  field  alt_name          S20   10 22  label="Name"
  field  alt_variant       S2    11 22  label="Variant"
end
