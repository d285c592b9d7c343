# The free text of a journal, a journal line or a transaction group, and
# the dispute raised against it.
form text_entry title="Text"
  field text         S60   2 4  array=5
end

form dispute_entry title="Dispute"
  field reason_code  S2    2 22 label="Reason"
  field reason_desc  -S30  2 26
  field date         S8    3 22 label="Raised on"
  field time         S8    4 22 label="at"
  field comment      S30   6 22 label="Comments" array=5
end
