# Warehouse copy (vstr_stkwhcpy): the from warehouse and the copy type,
# the target warehouses, the ranges of the records copied, and the
# progress of the run.
form main title="Copy stock records between warehouses"
  text   1 2  "Copy type (I one warehouse, R a range, B marked warehouses)"
  field  copy_type          S1    1 62
  field  from_warehouse     S2    3 20 label="From warehouse"
  field  from_description   -S20  3 24
  field  to_warehouse       S2    5 20 label="To warehouse"
  field  to_description     -S20  5 24
  field  start_to_wh        S2    6 20 label="Warehouses from"
  field  end_to_wh          S2    6 28 label="to"
  text   8 20 "From                  To"
  field  start_prod         S20   9 20 label="Product"
  field  end_prod           S20   9 42
  field  start_alpha        S10   10 20 label="Alpha code"
  field  end_alpha          S10   10 42
  field  start_a            S10   11 20 label="Product group A"
  field  end_a              S10   11 42
  field  start_b            S10   12 20 label="Product group B"
  field  end_b              S10   12 42
  field  start_c            S10   13 20 label="Product group C"
  field  end_c              S10   13 42
  field  product_group      -S15  14 2
  field  D_msg              -S1   14 17
  field  colon              -S1   14 18
  field  start_d            S10   14 20
  field  dash               -S1   14 31
  field  end_d              S10   14 42
  field  E_msg              -S1   15 17
  field  start_e            S10   15 20
  field  end_e              S10   15 42
  field  F_msg              -S1   16 17
  field  start_f            S10   16 20
  field  end_f              S10   16 42
end

# The progress of the run: the warehouse being copied into, the product
# being read and the records written there.
form tickover title="Copying"
  field  from_warehouse     -S2   18 20 label="From warehouse"
  field  to_warehouse       -S2   18 42 label="To warehouse"
  field  progress           -S40  19 2
  field  product            -S20  19 44
  field  count              -S8   20 20 label="Records copied"
  field  complete           -S40  21 2
end
