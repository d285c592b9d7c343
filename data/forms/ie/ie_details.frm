# The inter-entity details of a nominal journal: where it goes, through
# which control or phantom company, under which transaction types, and what
# the company link gave it.
form ie_details title="Inter-entity details"
  field ie_status_text    -S30  1 22 label="Status"
  field orig_target_co    U3    3 22 label="Target company"
  field orig_source_co    U3    4 22 label="Source company"
  field iec_co            U3    5 22 label="Control company"
  field short_name        U3    6 22 label="Transaction type"
  field target_tsn        U3    7 22 label="Target type" optional
  field phantom_ind       Y1    8 22 label="Phantom" optional
  field phantom_co        U3    9 22 label="Phantom company" optional
  field mapping_co        -S3   11 22 label="Mapped company"
  field account_type      -S3   11 50 label="Account type"
  field iec_short_name    -S3   12 22 label="Control type"
  field period_map        -S2   12 50 label="Period map"
  field account_map       -S4   13 22 label="Account map"
  field expense_map       -S4   13 50 label="Expense map"
  field original_journal  -S10  15 22 label="Original journal"
  field source_journal    -S10  15 50 label="Source journal"
  field orig_trans_seqno  -S10  16 22 label="First transaction"
  field to_trans_seqno    -S10  17 22 label="Sent as"
  field from_trans_seqno  -S10  17 50 label="Received as"
end
