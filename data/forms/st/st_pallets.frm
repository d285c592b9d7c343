# Pallets of a receipt: one pallet, and the number of automatic pallets.
form pallet_quantity title="Pallet"
  field  lot_number     -S10   2 20  label="Lot number"
  field  warehouse      -S2    3 20  label="Warehouse"
  field  product        -S20   3 32  label="Product"
  field  to_receive     -S20   4 20  label="To receive"
  field  received       -S20   5 20  label="On pallets"
  field  stocking_unit  -S10   4 46  label="Unit"
  field  pallet_number  S20    7 20  label="Pallet number"
  field  quantity       N20.   8 20  label="Quantity"
end

form number_of_pallets title="Automatic pallets"
  field  warehouse          -S2    2 20  label="Warehouse"
  field  product            -S20   3 20  label="Product"
  field  quantity           -S20   4 20  label="Quantity"
  field  unit               -S10   4 46  label="Unit"
  field  number_of_pallets  N20    6 20  label="Number of pallets"
end
