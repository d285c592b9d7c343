# The requisition print program: one number after the other.
form main title="Requisition print"
  field  requisition_number  S10  3 20  label="Requisition"
end
