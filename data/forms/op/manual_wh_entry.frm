# The warehouse of a free-of-charge product that the proposed warehouse
# does not stock.
form manual_wh_entry title="Free-of-charge warehouse"
  field prod  -S22   2 20  label="Free product"
  field wh    S2     4 20  label="Warehouse"
end
