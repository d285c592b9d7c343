# Invoice consolidation: in which header fields orders must agree to share
# an invoice (Y) and in which they may differ (N, blank on the invoice).

form consolidate title="Consolidation of invoices"
  text   2 2  "Orders are consolidated only when they agree in (Y/N):"
  field  indclass         U1    4 40  label="Industry class"
  field  territory        U1    5 40  label="Territory"
  field  region           U1    6 40  label="Region"
  field  pricelist        U1    7 40  label="Price list"
  field  tranref1         U1    8 40  label="Transaction code 1"
  field  tranref2         U1    9 40  label="Transaction code 2"
  field  tranref3         U1    10 40 label="Transaction code 3"
  field  run_in_progress  -S40  12 2
end
