# Project stock reservations: the four views of the reservations (a
# project's items, an item's projects, an item's batches for a project, a
# batch's projects), the quantity forms at item and batch level with the
# list of other projects' reservations that may be taken over, and the
# project prompt of a receipt.

form prj_summary
  field project_code   -S20  1 16  label="Project"
  field prj_desc       -S40  2 16  label="Description"
  text 4 2 "Stock code             Description          Free       Project    Others"
  field stock_code     -S22  5 2   array=10
  field stk_desc       -S20  5 25  array=10
  field free           -S10  5 46  array=10
  field p_res          -S10  5 57  array=10
  field o_res          -S10  5 68  array=10
end

form stk_summary
  field stock_code     -S22  1 16  label="Stock code"
  field stk_desc       -S20  2 16  label="Description"
  field free           -S10  3 16  label="Free stock"
  field alloc_sales    -S10  3 45  label="Allocated"
  text 5 2 "Project              Description                    Reserved"
  field project_code   -S20  6 2   array=10
  field prj_desc       -S30  6 23  array=10
  field p_res          -S10  6 54  array=10
end

form prj_stk_summary
  field stock_code     -S22  1 14  label="Stock code"
  field project_code   -S20  2 14  label="Project"
  field disp_mode      -S20  3 14  label="Showing"
  field tot_p_req      -S10  1 60  label="Required"
  field tot_p_res      -S10  2 60  label="Reserved"
  field tot_free       -S10  3 60  label="Free"
  text 5 2 "Batch       Project    Others     Free       Last changed"
  field batch_num      -S11  6 2   array=10
  field p_res          -S10  6 14  array=10
  field o_res          -S10  6 25  array=10
  field free           -S10  6 36  array=10
  field last_modified  -S19  6 47  array=10
end

form batch_summary
  field stock_code     -S22  1 16  label="Stock code"
  field stk_desc       -S20  2 16  label="Description"
  field batch_num      -S11  3 16  label="Batch"
  field free           -S10  4 16  label="Free"
  field alloc_sales    -S10  4 45  label="Allocated"
  text 6 2 "Project              Description                    Reserved"
  field project_code   -S20  7 2   array=10
  field prj_desc       -S30  7 23  array=10
  field p_res          -S10  7 54  array=10
end

form res_quantity title="Project reservation"
  field stock_code     S22   1 18  label="Stock code"
  field stk_desc       -S20  1 42
  field this_project   S20   2 18  label="Project"
  field this_prj_desc  -S30  2 42
  field num_units      -S10  4 18  label="This project"
  field stk_units      -S6   4 30
  field res_units      -S10  5 18  label="Other projects"
  field free_units     -S10  6 18  label="Free"
  field new_res_qty    N10.  8 18  label="New reservation"
  field units          S6    8 30
  field extra          -S10  10 18 label="Increase"
  field free_title     -S15  11 2
  field res_from_free  N10.  11 18
  field project_code   -S20  13 2  array=6
  field p_res          -S10  13 24 array=6
  field steal          N10.  13 36 array=6
end

form res_btch_qty title="Batch reservation"
  field stock_code     S22   1 18  label="Stock code"
  field stk_desc       -S20  1 42
  field this_project   S20   2 18  label="Project"
  field this_prj_desc  -S30  2 42
  field batch_num      S22   3 18  label="Batch"
  field num_units      -S10  4 18  label="This project"
  field stk_units      -S6   4 30
  field res_units      -S10  5 18  label="Other projects"
  field free_units     -S10  6 18  label="Free"
  field new_res_qty    N10.  8 18  label="New reservation"
  field units          S6    8 30
  field extra          -S10  10 18 label="Increase"
  field free_title     -S15  11 2
  field res_from_free  N10.  11 18
  field project_code   -S20  13 2  array=6
  field p_res          -S10  13 24 array=6
  field steal          N10.  13 36 array=6
end

form projentry_fifo_in title="Project of the receipt"
  field project_code   S20   2 18  label="Project"
end
