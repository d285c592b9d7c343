# The posting of stored customer refund batches (refund_entry): the batch
# to post and the one posted last.
form main title="Sales refund batches"
  field  batch           S6     3 20  label="Batch"
  field  last_batch      -S60   5 2
  field  fnkey           -S78  19 2
end
