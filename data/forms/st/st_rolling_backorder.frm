# The works-order back orders of one product (F6 on a goods-in line): one
# row a back order, a page at a time; the end of the list is marked in the
# first row after it.
form details title="Works order back orders"
  field  stock              -S22  1 12 label="Product"
  text   3 2 "Works order  Date       Quantity             For"
  field  lo_works_order     -S10  4 2  array=12
  field  works_order        -S12  4 2  array=12
  field  works_date         -S10  4 15 array=12
  field  works_qty          -S20  4 26 array=12
  field  works_for          -S22  4 47 array=12
end
