# The cash-book posting choice: the run's date with its period and year,
# and whether the postings go out as one batch or item by item.
form post_method_cb title="Cash book posting"
  field tran_date      -D8   2 30 label="Transaction date"
  field period         -S2   3 30 label="Period"
  field year           -S2   3 38 label="Year"
  field batch_or_item  U1    5 30 label="Batch (B) or item by item (I)" init="B"
end
