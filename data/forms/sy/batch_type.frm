# The batch type menu of the ledger batch programs: the bar picks the kind
# of batch to work on.
form main title="Batch type"
  text  2 4 "Choose the type of batch:"
  field type  -S23  4 8  array=5
end
