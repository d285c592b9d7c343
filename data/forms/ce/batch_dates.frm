# The dates of a posting batch: the period and year it is posted in and its
# effective date, which the clerk may move before the run.
form dates title="Batch dates"
  field oldper     -S2   2 22 label="Current period"
  field oldyr      -S2   2 30 label="Year"
  field per_start  -D8   3 22 label="Period from"
  field per_end    -D8   3 34 label="to"
  field change     Y1    5 22 label="Change the dates"
  field period     S2    6 22 label="New period"
  field year       S2    7 22 label="New year"
  field newdate    D8    8 22 label="Effective date"
end
