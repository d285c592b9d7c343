# Requisition entry: the budgets a requisition would exceed, and the
# status change with the next user.
form exceeded_budgets title="Budgets exceeded"
  text   1 2  "The requisition exceeds these budgets"
  text   3 2  "Nominal code      To be committed   Available"
  field  gl_code           -S16  4 2   array=12
  field  to_be_committed   -S16  4 20  array=12
  field  available_budget  -S16  4 38  array=12
end

form enh_exceeded_budgets title="Budgets exceeded"
  text   1 2  "The requisition exceeds these budgets"
  text   3 2  "Nominal code      To be committed Available     Available gross"
  field  gl_code           -S16  4 2   array=12
  field  to_be_committed   -S14  4 20  array=12
  field  avail_c_budget    -S14  4 35  array=12
  field  avail_g_budget    -S14  4 50  array=12
end

form pr_exceeded_budgets title="Project budgets exceeded"
  text   1 2  "The requisition exceeds these project budgets"
  text   3 2  "Project         Expense code    To commit   Available   Avail gross"
  field  proj_code         -S15  4 2   array=12
  field  expense_code      -S15  4 18  array=12
  field  commited_amount   -S11  4 34  array=12
  field  avail_c_bud       -S11  4 46  array=12
  field  avail_g_bud       -S11  4 58  array=12
end

# The requisition header as the status change and the enquiry show it.
form header title="Requisition"
  field  requisition_number  -S10  1 15  label="Requisition"
  field  status              -S1   1 38  label="Status"
  field  status_text         -S30  1 41
  field  paper_number        -S10  2 15  label="Paper no"
  field  purchase_order      -S10  2 38  label="Order"
  field  split_requisition   -S10  2 62  label="Split"
  field  pl_company          -S8   3 15  label="PL company"
  field  nl_company          -S16  3 38  label="NL company"
  field  supplier_code       -S8   4 15  label="Supplier"
  field  supplier_name       -S32  4 25
  field  currency_code       -S3   5 15  label="Currency"
  field  currency_rate       -S20  5 38  label="Rate"
  field  description         -S20  6 15  label="Description"
  field  comment             -S60  7 15  label="Comment"
  field  commit_year         -S1   8 15  label="Commit year"
  field  total_cost          -S20  8 38  label="Total"
  field  foreign_cost_prompt -S16  9 21  optional
  field  total_foreign_cost  -S20  9 38
  field  analysis            -S10  10 15 label="Analysis" array=3 wrap=1 colstep=12
  field  memo                -S10  11 15 label="Memo" array=2 wrap=1 colstep=12
  field  location_code_text  -S12  12 2
  field  location_code       -S10  12 15
  field  consolidate_text    -S12  12 30
  field  consolidate         -S1   12 43
  field  nonrecvat_text      -S12  13 2
  field  nonrecvat           -S20  13 15
  field  gross_value_text    -S12  13 38
  field  gross_value         -S20  13 51
  field  requester_id        -S8   14 15 label="Requested by"
  field  requester_name      -S20  14 25
  field  next_user_id        -S8   15 15 label="Next user"
  field  next_user_name      -S20  15 25
  field  create_date         -S8   16 15 label="Created"
  field  amend_date          -S8   16 38 label="Amended"
  field  required_date       -S8   16 62 label="Required"
end

# Dates and approvers.
form history title="Requisition history"
  text   1 2  "Stage            Date      User     Name"
  field  create_date     -S8   2 19  label="Created"
  field  requester_id    -S8   2 29
  field  requester_name  -S20  2 38
  field  buyer_check     -S8   3 19  label="Buyer"
  field  buyer_id        -S8   3 29
  field  buyer_name      -S20  3 38
  field  manager_check   -S8   4 19  label="Manager"
  field  manager_id      -S8   4 29
  field  manager_name    -S20  4 38
  field  budget_check    -S8   5 19  label="Budget holder"
  field  budget_id       -S8   5 29
  field  budget_name     -S20  5 38
  field  final_check     -S8   6 19  label="Final"
  field  final_id        -S8   6 29
  field  final_name      -S20  6 38
  field  commit_date     -S8   7 19  label="Committed"
  field  commit_id       -S8   7 29
  field  commit_name     -S20  7 38
  field  next_user_id    -S8   8 29  label="Next user"
  field  next_user_name  -S20  8 38
  field  amend_date      -S8   9 19  label="Amended"
  field  buyer_date      -S8   10 19 label="Buyer date"
  field  required_date   -S8   11 19 label="Required"
end

form supplier title="Requisition supplier"
  field  supplier_code   -S8   1 15  label="Supplier"
  field  supplier_name   -S32  1 25
  field  supplier_alpha  -S8   2 15  label="Alpha"
  field  supplier_ref    -S20  3 15  label="Reference"
  field  address         -S32  4 15  label="Address" array=5
  field  currency_code   -S3   10 15 label="Currency"
  field  currency_rate   -S20  10 38 label="Rate"
  field  price_list_msg  -S12  11 2
  field  price_list      -S3   11 15
  field  supp_disc_msg   -S12  12 2
  field  discount_code   -S4   12 15
end

form delivery title="Delivery address"
  field  delivery_code   -S10  1 15  label="Delivery"
  field  source_msg      -S20  1 30
  field  delivery_name   -S33  2 15  label="Name"
  field  address_1       -S33  3 15  label="Address"
  field  address_2       -S33  4 15
  field  address_3       -S33  5 15
  field  address_4       -S33  6 15
  field  address_5       -S33  7 15
end

# The statuses a requisition may be given.
form status title="Requisition status"
  text   1 2  "Choose the new status"
  field  status_0        S1    3 4
  field  status_0_text   -S30  3 8
  field  status_1        S1    4 4
  field  status_1_text   -S30  4 8
  field  status_2        S1    5 4
  field  status_2_text   -S30  5 8
  field  status_3        S1    6 4
  field  status_3_text   -S30  6 8
  field  status_4        S1    7 4
  field  status_4_text   -S30  7 8
  field  status_5        S1    8 4
  field  status_5_text   -S30  8 8
end

# Who acts next, with a comment for him.
form next_user title="Next user"
  field  comment         S60   1 12  label="Comment"
  field  next_user_id    S8    2 12  label="Next user"
  field  supplier_code   S8    3 12  label="Supplier" optional
end

# Which requisition and which user: the number screen.
# Where a requisition stands in a consolidation batch.
form req_in_cons_batch title="Consolidation batch"
  field  req_in_batch_msg -S70  10 4
  field  consol_batch_msg -S70  11 4
end

form number_entry title="Requisition"
  field  requisition_number  S10   2 15  label="Requisition"
  field  amended             -S20  2 40
  field  user_id             S8    3 15  label="User"
  field  user_name           -S20  3 25
  field  requisition_limit   -S20  4 15  label="Limit"
end

# The header as the clerk enters it.
form header_entry title="Requisition header"
  field  paper_number      S10   6 15  label="Paper no"
  field  purchase_order    S10   6 38  label="Order"
  field  pl_company        S8    7 15  label="PL company"
  field  nl_company        S16   7 38  label="NL company"
  field  supplier_code     S8    8 15  label="Supplier"
  field  supplier_name     S32   8 25
  field  supplier_alpha    S8    9 15  label="Alpha"
  field  supplier_ref      S20   9 38  label="Ref"
  field  currency_code     S3    10 15 label="Currency"
  field  price_list        S3    10 38 optional label="Price list"
  field  analysis          S10   11 15 label="Analysis" array=3 wrap=1 colstep=12
  field  description       S20   12 15 label="Description"
  field  next_id           S8    12 50 label="Next user"
  field  address           S32   13 15 label="Address" array=5
  field  commit_year       S1    18 15 optional label="Commit year"
  field  memo              S10   18 38 label="Memo" array=2 wrap=1 colstep=12
  field  desc_only_prompt  -S20  19 2  optional
  field  description_only  S1    19 24 optional
  field  required_date     S8    19 38 optional label="Required"
  field  buyer_date        D8    19 62 optional label="Buyer date"
  field  requester_id      -S8   20 15 label="Requested by"
  field  requester_name    -S20  20 25
  field  year              S2    18 15 optional label="Commit year"
  field  period            S2    18 18 optional
  field  req_type_prompt   -S12  20 48 optional
  field  req_type          S10   20 61 optional
  field  req_type_desc     -S35  21 44 optional
  field  delivery_address  S10   5 15  optional label="Delivery"
  field  delivery_name     S32   5 27  optional
  field  address_1         S32   13 48 optional
  field  address_2         S32   14 48 optional
  field  address_3         S32   15 48 optional
  field  address_4         S32   16 48 optional
  field  address_5         S32   17 48 optional
  field  location_code_text -S12 21 2  optional
  field  location_code     S10   21 15 optional
  field  consolidate_text  -S12  21 28 optional
  field  consolidate       S1    21 41 optional
  field  include_mrp       -S14  10 46 optional
  field  mrp_flag          S1    10 61 optional init="N"
  field  mrp_firm_prompt   -S12  10 64 optional
  field  mrp_firm_planned  S1    10 77 optional init="N"
end

# The Brazilian purchase tax fields of a requisition.
form lp_header_details title="Purchase tax"
  field  delivery_state     S2   2 22  label="Delivery state"
  field  ipi_on_icms        S1   3 22  label="IPI on ICMS"
  field  icms_tax_code      S3   4 22  label="ICMS tax code"
  field  ipi_tax_code       S3   5 22  label="IPI tax code"
  field  orig_transit_code  S1   6 22  label="Transit code"
  field  comments           S30  7 22  label="Comments"
end

# The lines of a requisition, ten to a page: product codes, or with the
# long description (and price-per codes).
form line_entry_1 title="Requisition lines"
  text   2 2  "Line Wh Product              Quantity     Unit   Value       Sp Account"
  field  line_number      -S4   3 2   array=10
  field  warehouse        S2    3 7   array=10
  field  product_code     S20   3 10  array=10
  field  quantity         -S12  3 31  array=10
  field  unit_code        -S6   3 44  array=10
  field  total_cost       -S12  3 51  array=10
  field  split_requisition S1   3 64  array=10
  field  nl_code          -S14  3 66  array=10
  # a comment line's text, where a product line has its product and figures
  field  comm_desc        -S40  3 10  array=10
  field  page_number      -S20  14 2
end

form line_entry_2 title="Requisition lines"
  text   2 2  "Line Wh Description                          Quantity  Unit   Cost          Sp"
  field  line_number      -S4   3 2   array=10
  field  warehouse        S2    3 7   array=10
  field  long_description S36   3 10  array=10
  field  quantity         S9    3 47  array=10
  field  unit_code        S6    3 57  array=10
  field  foreign_cost     S12   3 64  array=10
  field  split_requisition S1   3 79  array=10
  field  page_number      -S20  14 2
end

# With price-per codes: the cost is per that many units.
form line_entry_3 title="Requisition lines"
  text   2 2  "Line Wh Description                      Quantity  Unit   Cost"
  field  price_per_header -S8   2 71
  text   2 80 "S"
  field  line_number      -S4   3 2   array=10
  field  warehouse        S2    3 7   array=10
  field  long_description S32   3 10  array=10
  field  quantity         S9    3 43  array=10
  field  unit_code        S6    3 53  array=10
  field  foreign_cost     S10   3 60  array=10
  field  price_per        S8    3 71  array=10
  field  split_requisition S1   3 80  array=10
  field  page_number      -S20  14 2
end

form summary_header title="Total"
  field  total_cost       -S20  16 50  label="Total"
end

form insert_line_1 title="Insert a line"
  field  warehouse        S2    17 15 label="Warehouse"
  field  product_code     S20   17 30 label="Product"
end

form insert_line_2 title="Insert a line"
  field  warehouse        S2    17 15 label="Type"
  field  long_description S40   17 30 label="Text"
end

form comment_entry title="Comment line"
  field  comment_type     S2    17 15 label="Type"
  field  comment          S40   18 15 label="Comment"
  field  split_requisition S1   19 15 optional label="Split"
end

form standard_comment title="Standard comment"
  field  comment_code     -S6   13 15 label="Comment"
  field  description      -S30  13 25
  field  comment_type     S2    14 15 label="Type"
  field  comment          S40   15 15 array=6
  field  split_requisition S1   14 40 optional label="Split"
end

form product_entry title="Line details"
  field  line_number      -S4   11 15 label="Line"
  field  product_code     -S23  11 25
  field  description      S20   12 15 label="Description"
  field  long_description S40   13 15 label="Long text"
  field  unit_code        S10   14 15 label="Unit"
  field  unit_group       S1    14 36 label="Group"
  field  quantity         S20   14 50 label="Quantity"
  field  weight           S20   15 15 label="Weight"
  field  analysis_a       S10   16 15 label="Analysis"
  field  analysis_b       S10   16 27
  field  analysis_c       S10   16 39
  field  line_date        D8    16 62 label="Required"
  field  nl_category      S3    17 15 label="Category"
  field  vat_code         S3    17 28 label="VAT"
  field  inv_by_qty_prompt -S12 17 33 optional
  field  invoice_by_qty   S1    17 46 optional
  field  split_requisition S1   17 62 optional label="Split"
  field  show_detail      S1    18 15 label="Show detail"
  field  use_code_msg     -S10  18 40 optional
  field  use_code         S2    18 52 optional
  field  foreign_cost     S20   19 15 label="Cost"
  field  discount         S20   19 50 label="Discount"
  field  nl_code          S16   20 15 optional label="Account"
  field  pa_proj_code     S20   21 15 optional label="Project"
  field  pa_exprev_code   S20   21 50 optional label="Expense"
end

# The Brazilian taxes of a requisition line.
form legal_paper title="Taxes of the line"
  field  value           -S20  1 24 label="Value"
  field  ipi_rate        -S20  2 24 label="IPI rate"
  field  ipi             -S20  3 24 label="IPI"
  field  icms_rate       -S20  4 24 label="ICMS rate"
  field  icms            -S20  5 24 label="ICMS"
  field  icms_disc_rate  -S20  6 24 label="ICMS reduction rate"
  field  icms_disc       -S20  7 24 label="ICMS reduction"
end
