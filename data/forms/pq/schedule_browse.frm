# The date range of the browses of a contract line's orders and of an order
# line's receipts and invoices, and the reference search of the latter.
form browse_date_range title="Date range"
  field  start_date  D8  1 16 label="From" optional
  field  end_date    D8  2 16 label="To" optional
end

form reference_search title="Find a reference"
  field  reference   S10 1 16 label="Reference" optional
end
