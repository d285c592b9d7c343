# The contract display: the ranges of the contract lines to show.
form user_input title="Contract display"
  field  wh_start        S2    5 20 label="Warehouse from"
  field  wh_end          S2    5 40 label="to"
  field  product_start   S20   6 20 label="Product from"
  field  product_end     S20   7 20 label="to"
  field  supplier_start  S8    8 20 label="Supplier from"
  field  supplier_end    S8    8 40 label="to"
  field  date_start      S8    9 20 label="Dates from"
  field  date_end        S8    9 40 label="to"
end
