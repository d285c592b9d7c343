# The stock control settings: the stock lock found at the start of a run.
form stock_locked title="Stock locked"
  text   1 2  "Stock has been locked after a stock imbalance."
  field  date  -S32  3 20  label="Locked since"
end
