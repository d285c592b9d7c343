# Order-entry extras: the label quantity of an order.
form label_form title="Labels"
  field  label_prompt  -S20  10 20
  field  label_no      N3.0  10 42
end
