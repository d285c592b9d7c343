# Automatic credit notes: the invoiced order that the credit note credits.

form acn_from_invoice title="Automatic credit note"
  text   2 2  "The order whose invoice the credit note credits in full"
  field  invoice_number   U10   4 32  label="Invoiced order"
end
