# Before a despatch-note or ship-note print run: which company, which
# technical pages and ship form, and which labels to print.

form pagedef title="Print run"
  field  company              U1    2 30  label="Company" init="A"
  field  pagedef              S30   3 30  label="Page definition"
  field  shipform_:           -S20  4 2
  field  shipform             N10.0 4 30
  field  product_labels       L1    5 30  label="Product labels" init="n"
  field  consignment_labels   L1    6 30  label="Consignment labels" init="n"
  field  address_labels       L1    7 30  label="Address labels" init="n"
  field  dummy                -S30  9 2
end
