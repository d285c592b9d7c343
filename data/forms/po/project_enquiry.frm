# Purchase order lines of a project: four forms of one list (F8 changes
# the form; "fourth" only with order types).
form main title="Purchase order lines of a project"
  field  project_code      -S20  1 10 label="Project"
  field  description       -S40  1 32
  field  tot_value         -S14  2 10 label="Value"
  field  loc_value         -S14  2 36 label="Local"
  field  pageno            -S2   2 64 label="Page"
  field  pages             -S2   2 72 label="of"
  text   3 1 "Order      Required Wh Product              Ordered   Received     % St H"
  field  po_number         -S10  4 1  array=14
  field  date_required     -S8   4 12 array=14
  field  warehouse         -S2   4 21 array=14
  field  product           -S20  4 24 array=14
  field  qty_ordered       -S10  4 45 array=14
  field  qty_received      -S10  4 56 array=14
  field  project_pcnt      -S6   4 67 array=14
  field  status            -S1   4 75 array=14
  field  hold              -S1   4 77 array=14
end

form second title="Purchase order lines of a project: orders"
  field  project_code      -S20  1 10 label="Project"
  field  description       -S40  1 32
  field  tot_value         -S14  2 10 label="Value"
  field  loc_value         -S14  2 36 label="Local"
  field  pageno            -S2   2 64 label="Page"
  field  pages             -S2   2 72 label="of"
  text   3 1 "Order      Line Reference            Supplier Requisition"
  field  po_number         -S10  4 1  array=14
  field  po_line           -S4   4 12 array=14
  field  reference         -S20  4 17 array=14
  field  supp_code         -S8   4 38 array=14
  field  requisition       -S10  4 47 array=14
end

form third title="Purchase order lines of a project: values"
  field  project_code      -S20  1 10 label="Project"
  field  description       -S40  1 32
  field  tot_value         -S14  2 10 label="Value"
  field  loc_value         -S14  2 36 label="Local"
  field  pageno            -S2   2 64 label="Page"
  field  pages             -S2   2 72 label="of"
  text   3 1 "Order      Line value Order curr  Project    Order curr"
  field  po_number         -S10  4 1  array=14
  field  loc_lineval       -S10  4 12 array=14
  field  for_lineval       -S10  4 23 array=14
  field  loc_projval       -S10  4 34 array=14
  field  for_projval       -S10  4 45 array=14
end

form fourth title="Purchase order lines of a project: order types"
  field  project_code      -S20  1 10 label="Project"
  field  description       -S40  1 32
  field  tot_value         -S14  2 10 label="Value"
  field  loc_value         -S14  2 36 label="Local"
  field  pageno            -S2   2 64 label="Page"
  field  pages             -S2   2 72 label="of"
  text   3 1 "Order      Type       Description"
  field  po_number         -S10  4 1  array=14
  field  po_type           -S10  4 12 array=14
  field  po_type_desc      -S40  4 23 array=14
end
