# Lots: the lot choice of a receipt, and the lot detail maintenance screen
# (a site adds screens of its own for a product group, "screen_<group>").
form choose_lot title="Lot number"
  field  warehouse      -S2    2 20  label="Warehouse"
  field  product        -S20   3 20  label="Product"
  field  lot_number     S10    5 20  label="Lot number"
end

form screen title="Lot details"
  field  warehouse           S2    2 20  label="Warehouse"
  field  product             S20   3 20  label="Product"
  field  lot_number          S10   4 20  label="Lot number"
  field  product_group       S10   6 20  label="Product group"
  field  product_group_desc  -S30  6 32
  field  lot_date            D8    7 20  label="Lot date"
  field  description         S40   8 20  label="Description"
end
