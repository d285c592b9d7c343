# The transaction group enquiry: the transactions of one posting group (or
# of one transaction reference) page by page, two lines a transaction, in
# base, reporting or transaction amounts.
form group_enquiry title="Transaction group enquiry"
  field group              -S10 1 7  label="Group"
  field nitems             -S6  1 25 label="Items"
  field currency           -S12 1 42 label="Amounts"
  field page               -S5  1 63 label="Page"
  field total_pages        -S5  1 74 label="of"
  text 3 1 "Posting code     Description          Or Reference  Date     Pd Yr Cur"
  text 4 3 "Sequence   Narrative                           Debit               Credit"
  field posting_code       -S16 5 1  array=8 step=2
  field posting_code_desc  -S20 5 18 array=8 step=2
  field origin             -S2  5 39 array=8 step=2
  field transaction        -S10 5 42 array=8 step=2
  field journal_date       -S8  5 53 array=8 step=2
  field tran_period        -S2  5 62 array=8 step=2
  field tran_year          -S2  5 65 array=8 step=2
  field currency_code      -S3  5 68 array=8 step=2
  field sequence           -S10 6 3  array=8 step=2
  field journal_desc       -S20 6 14 array=8 step=2
  field debit              -S20 6 35 array=8 step=2
  field credit             -S20 6 56 array=8 step=2
end

# The same where amounts are converted through the euro (DA0659).
form group_enquiry_emu title="Transaction group enquiry (euro)"
  field group              -S10 1 7  label="Group"
  field nitems             -S6  1 25 label="Items"
  field currency           -S12 1 42 label="Amounts"
  field page               -S5  1 63 label="Page"
  field total_pages        -S5  1 74 label="of"
  text 3 1 "Posting code     Description          Or Reference  Date     Pd Yr Cur"
  text 4 3 "Sequence   Narrative                           Debit               Credit"
  field posting_code       -S16 5 1  array=8 step=2
  field posting_code_desc  -S20 5 18 array=8 step=2
  field origin             -S2  5 39 array=8 step=2
  field transaction        -S10 5 42 array=8 step=2
  field journal_date       -S8  5 53 array=8 step=2
  field tran_period        -S2  5 62 array=8 step=2
  field tran_year          -S2  5 65 array=8 step=2
  field currency_code      -S3  5 68 array=8 step=2
  field sequence           -S10 6 3  array=8 step=2
  field journal_desc       -S20 6 14 array=8 step=2
  field debit              -S20 6 35 array=8 step=2
  field credit             -S20 6 56 array=8 step=2
end

form get_page title="Go to page"
  field page               N5   2 14 label="Page"
end
