# The MRP orders run: the selection screens of the batch run and of a
# recommendation raised from the stock roll, the progress of the batch,
# its results, and the screen of a run that finds the recommendations in use.

form main title="MRP orders run"
  field  purchase_works    S1    2 40  label="Orders: purchase, works, both (p/w/b)" init="b"
  field  no_due_date       S1    4 40  label="Reject zero due dates (y/n)" init="y"
  field  load_routes       S1    6 40  label="Load routes (y/n)" init="n"
  field  cutoff_date       D8    8 40  label="Cut-off date" optional
  field  order_date        S1   10 40  label="Order date: recommended or today (r/t)" init="t"
  field  background        S1   12 40  label="Run in the background (y/n)" init="n"
  field  bom_supers        -S36 14 2
  field  load_bom_supers   S1   14 40  init="y"
  field  route_supers      -S36 16 2
  field  load_route_supers S1   16 40  init="y"
end

form main_requisitions title="MRP orders run"
  field  raise_works_orders Y1   2 40  label="Raise works orders (y/n)" init="y"
  field  purchase_type     L1    3 40  label="Purchases: orders, reqs, none (p/r/n)" init="p"
  field  no_due_date       S1    4 40  label="Reject zero due dates (y/n)" init="y"
  field  load_routes       S1    6 40  label="Load routes (y/n)" init="n"
  field  cutoff_date       D8    8 40  label="Cut-off date" optional
  field  order_date        S1   10 40  label="Order date: recommended or today (r/t)" init="t"
  field  background        S1   12 40  label="Run in the background (y/n)" init="n"
  field  bom_supers        -S36 14 2
  field  load_bom_supers   S1   14 40  init="y"
  field  route_supers      -S36 16 2
  field  load_route_supers S1   16 40  init="y"
end

form main_purch title="Raise a purchase order"
  field  purch_req         S1    2 40  label="Purchase order or requisition (p/r)" init="p"
  field  no_due_date       S1    4 40  label="Reject zero due dates (y/n)" init="y"
  field  load_routes       -S1   6 40  label="Load routes"
  field  cutoff_date       D8    8 40  label="Cut-off date" optional
  field  order_date        S1   10 40  label="Order date: recommended or today (r/t)" init="t"
  field  background        S1   12 40  label="Run in the background (y/n)" init="y"
end

form main_works title="Raise a works order"
  field  no_due_date       S1    4 40  label="Reject zero due dates (y/n)" init="y"
  field  load_routes       S1    6 40  label="Load routes (y/n)" init="n"
  field  cutoff_date       D8    8 40  label="Cut-off date" optional
  field  order_date        S1   10 40  label="Order date: recommended or today (r/t)" init="t"
  field  background        S1   12 40  label="Run in the background (y/n)" init="y"
  field  bom_supers        -S36 14 2
  field  load_bom_supers   S1   14 40  init="y"
  field  route_supers      -S36 16 2
  field  load_route_supers S1   16 40  init="y"
end

form tickover title="MRP orders run"
  field  progress          -S40  2 20  label="Creating"
  field  requirement       -S30  4 20  label="Recommendation"
  field  records           -S4   4 60  label="Read"
  field  order             -S10  6 20  label="Order"
  field  detail            -S4   6 40  label="Line"
  field  error             -S76  8 2
end

form results title="MRP orders run: results"
  field  message           -S60  2 2
  field  raised_po         -S4   4 40  label="Purchase orders raised"
  field  raised_wo         -S4   5 40  label="Works orders raised"
  field  invalid_po        -S4   7 40  label="Purchase recommendations rejected"
  field  invalid_wo        -S4   8 40  label="Works recommendations rejected"
end

form results2 title="MRP orders run: results"
  field  message           -S60  2 2
  field  raised_po         -S4   4 40  label="Purchase orders raised"
  field  raised_pq         -S4   5 40  label="Requisitions raised"
  field  raised_wo         -S4   6 40  label="Works orders raised"
  field  invalid_po        -S4   8 40  label="Purchase recommendations rejected"
  field  invalid_pq        -S4   9 40  label="Requisition recommendations rejected"
  field  invalid_wo        -S4  10 40  label="Works recommendations rejected"
end

form exclusive title="MRP orders run"
  text   4 2 "The MRP recommendations are in use by another program:"
  text   5 2 "the run cannot start now. Press F1."
end

# The status the run's requisitions are raised at; a recommendation raised
# from the stock roll may also name the schedule it is bought under.
form status_entry title="Requisitions from MRP"
  field  requisition_status S1  18 40  label="Requisition status (0-3)" init="0"
end

form inst_status_entry title="Requisition from MRP"
  field  requisition_status S1  18 40  label="Requisition status (0-3)" init="0"
  field  schedule_number   S10  19 40  label="Schedule" optional
end

# A new requisition's number where requisitions are numbered by hand.
form number_entry title="Requisition from MRP"
  field  requisition_number S10 20 40  label="Requisition number"
end
