# Contract billing: the customer details shown on F8 from the contract
# screens (the customer and the bill-to side by side).

form customer_details title="Customer details"
  text   1 2  "Contract"
  field  contract_number  -S15  1 13
  text   3 13 "Customer"
  text   3 47 "Bill to"
  text   4 2  "Account"
  field  customer           -S8   4 13
  field  bill_to            -S8   4 47
  text   5 2  "Name"
  field  customer_name      -S32  5 13
  field  bill_to_name       -S32  5 47
  text   6 2  "Address"
  field  customer_address   -S32  6 13 array=5
  field  bill_to_address    -S32  6 47 array=5
  text   11 2  "Telephone"
  field  customer_telephone -S32  11 13
  field  bill_to_telephone  -S32  11 47
  text   12 2  "Fax"
  field  customer_fax       -S30  12 13
  field  bill_to_fax        -S30  12 47
  text   13 2  "Currency"
  field  customer_currency  -S3   13 13
  field  bill_to_currency   -S3   13 47
  text   14 2  "Language"
  field  customer_language  -S10  14 13
  field  bill_to_language   -S10  14 47
  text   15 2  "Reg. no."
  field  customer_reg_no    -S16  15 13
  field  bill_to_reg_no     -S16  15 47
  text   16 2  "Exempt no."
  field  customer_exempt    -S16  16 13
  field  bill_to_exempt     -S16  16 47
  text   17 2  "VAT ind."
  field  customer_vat_ind   -S1   17 13
  field  bill_to_vat_ind    -S1   17 47
  text   18 2  "VAT type"
  field  customer_vat_type  -S10  18 13
  field  bill_to_vat_type   -S10  18 47
end

# An activity of a coverage group: its number is asked first, then its
# description, usage type and covered quantity.
form enter_activity title="Activity of a coverage group"
  text   2 2  "Coverage contract"
  field  coverage_contract -S15 2 22
  text   3 2  "Coverage group"
  field  coverage_group   -S10  3 22
  field  cg_description   -S40  3 34
  text   5 2  "Activity"
  field  activity_number  S20   5 22
  text   7 2  "Description"
  field  description      S40   7 22
  text   8 2  "Usage type"
  field  usage_type       U10   8 22
  text   9 2  "Quantity"
  field  quantity         S20   9 22
end

# A price category allowed on a coverage group, with its description
# there.
form enter_allowed_pc title="Allowed price category"
  text   2 2  "Coverage contract"
  field  coverage_contract -S15 2 22
  text   3 2  "Coverage group"
  field  coverage_group   -S10  3 22
  field  cg_description   -S40  3 34
  text   5 2  "Price category"
  field  price_category   U10   5 22
  text   7 2  "Description"
  field  description      S40   7 22
end

# The full detail of one actual or proposed charge.
form charge_enquiry title="Charge detail"
  field  file               -S20  1 2
  text   2 2  "Contract"
  field  contract_number    -S15  2 14
  text   2 32 "Customer"
  field  customer           -S8   2 42
  field  customer_name      -S28  2 51
  text   3 2  "Group"
  field  coverage_group     -S10  3 14
  text   3 32 "Charge"
  field  charge_number      -S10  3 42
  text   3 56 "No."
  field  actual_number      -S5   3 61
  text   4 2  "System"
  field  system_number      -S10  4 14
  text   4 32 "Equipment"
  field  equip_component    -S10  4 42
  text   5 2  "Usage of"
  field  usage_contract     -S15  5 14
  field  usage_customer     -S8   5 30
  field  usage_coverage_grp -S10  5 39
  field  usage_system       -S10  5 50
  field  usage_component    -S10  5 61
  text   6 2  "Usage type"
  field  usage_type         -S10  6 14
  text   6 32 "Readings"
  field  usage_seq_start    -S6   6 42
  field  usage_seq_end      -S6   6 50
  text   7 2  "Invoice"
  field  invoice            -S10  7 14
  text   7 32 "Bill-to"
  field  bill_to            -S8   7 42
  text   7 52 "Owner"
  field  coverage_contract  -S15  7 58
  text   8 2  "From"
  field  from_date          -S8   8 14
  text   8 32 "To"
  field  to_date            -S8   8 42
  text   9 2  "Full from"
  field  full_from_date     -S8   9 14
  text   9 32 "Full to"
  field  full_to_date       -S8   9 42
  text   10 2 "Due"
  field  due_for_invoicing  -S8   10 14
  text   10 32 "Raised"
  field  date_raised        -S8   10 42
  text   11 2 "Debit/credit"
  field  debit_or_credit    -S1   11 14
  text   11 32 "Run"
  field  charge_run_id      -S10  11 42
  text   12 2 "Amount"
  field  charge_amount      -S20  12 14
  text   13 2 "Posted"
  field  amount_posted      -S20  13 14
  text   14 2 "Discount"
  field  discount_amount    -S20  14 14
  text   14 40 "Discount %"
  field  discount_percent   -S10  14 52
  text   15 2 "GL rule"
  field  gl_rule_code       -S10  15 14
  text   15 40 "Price"
  field  price              -S16  15 52
  text   16 2 "Quantity"
  field  actual_quantity    -S16  16 14
  text   16 40 "Per"
  field  price_per          -S16  16 52
  text   17 2 "Allowance"
  field  allowance_taken    -S16  17 14
  text   17 40 "Real qty"
  field  real_quantity      -S16  17 52
  text   18 2 "Reversed by"
  field  charge_reversal_id -S10  18 14
  field  date_reversed      -S8   18 26
  text   18 40 "Reverses"
  field  rev_actual_number  -S5   18 52
  text   18 60 "Retro"
  field  retro_number       -S5   18 66
  text   19 2 "Price cat."
  field  price_category     -S10  19 14
  text   19 40 "Charge type"
  field  charge_type        -S10  19 52
  text   20 2 "Defer GL"
  field  defer_gl_post      -S1   20 14
  text   20 40 "Last GL"
  field  last_gl_period     -S2   20 52
  field  last_gl_year       -S2   20 56
end

# The coverage tree of a contract: its coverage groups, their charges,
# price categories and price bands, one path a line.
form explode_contract_cgs title="Coverage of the contract"
  text   1 2  "Group"
  text   1 15 "Description"
  text   1 28 "Charge"
  text   1 39 "Category"
  text   1 50 "From"
  text   1 59 "Min."
  text   1 67 "Price"
  text   1 75 "Per"
  field  coverage_group      -S10 2 2  array=16
  field  coverage_group_PS   -S1  2 13 array=16
  field  coverage_group_desc -S12 2 15 array=16
  field  charge_number       -S10 2 28 array=16
  field  price_category      -S10 2 39 array=16
  field  pc_effective_from   -S8  2 50 array=16
  field  pc_minimum_quantity -S7  2 59 array=16
  field  price               -S7  2 67 array=16
  field  price_per           -S5  2 75 array=16
  text   19 2 "Page"
  field  page_number         -S5  19 7
  field  more_to_come        -S20 19 14
end

# The charges of a coverage group with their price categories and bands.
form explode_charges title="Charges of the coverage group"
  text   1 2  "Charge"
  text   1 13 "Description"
  text   1 35 "Category"
  text   1 46 "From"
  text   1 55 "Min. qty"
  text   1 65 "Price"
  text   1 74 "Per"
  field  charge_number       -S10 2 2  array=16
  field  charge_description  -S21 2 13 array=16
  field  price_category      -S10 2 35 array=16
  field  pc_effective_from   -S8  2 46 array=16
  field  pc_minimum_quantity -S9  2 55 array=16
  field  price               -S8  2 65 array=16
  field  price_per           -S6  2 74 array=16
  text   19 2 "Page"
  field  page_number         -S5  19 7
  field  more_to_come        -S20 19 14
end

# The activities of a coverage group.
form explode_activities title="Activities of the coverage group"
  field  dummy                -S1  1 1
  text   1 2  "Activity"
  text   1 24 "Description"
  text   1 66 "Quantity"
  field  activity_number      -S20 2 2  array=16
  field  activity_description -S40 2 24 array=16
  field  quantity             -S12 2 66 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The price categories allowed on a coverage group.
form explode_allowed_pcs title="Allowed price categories"
  field  dummy                -S1  1 1
  text   1 2  "Category"
  text   1 14 "Description"
  field  price_category       -S10 2 2  array=16
  field  category_description -S40 2 14 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The components of an installed system.
form explode_components title="Components of the system"
  text   1 2  "Component"
  text   1 14 "Description"
  text   1 56 "Serial number"
  field  component_number     -S10 2 2  array=16
  field  comp_description     -S40 2 14 array=16
  field  serial_number        -S20 2 56 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The users of a contract, the coverage groups open to each, and the
# equipment covered under their live sections.
form explode_sections title="Users and live sections"
  text   1 2  "User"
  text   1 11 "Group"
  text   1 24 "System"
  text   1 37 "Component"
  text   1 48 "Serial"
  field  toggle_head          -S20 1 57
  field  user                 -S8  2 2  array=16
  field  coverage_group       -S10 2 11 array=16
  field  live_section         -S1  2 22 array=16
  field  system_number        -S10 2 24 array=16
  field  covered              -S1  2 35 array=16
  field  component_number     -S10 2 37 array=16
  field  serial_number        -S8  2 48 array=16
  field  price_category       -S10 2 57 array=16
  field  description          -S12 2 68 array=16
  field  bill_to              -S8  2 57 array=16
  field  bill_to_name         -S14 2 66 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The systems covered for a user and coverage group, with their
# components.
form explode_systems title="Covered systems"
  text   1 2  "System"
  text   1 14 "Component"
  text   1 26 "Cov"
  text   1 30 "Description"
  text   1 66 "Category"
  field  system_number        -S10 2 2  array=16
  field  component_number     -S10 2 14 array=16
  field  covered              -S1  2 26 array=16
  field  description          -S34 2 30 array=16
  field  price_category       -S10 2 66 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The search of the coverage group browse: a shared group, or a group of
# a contract.
form coverage_search_1 title="Find a shared coverage group"
  text   2 2  "Coverage group"
  field  coverage_group   U10  2 20
end

form coverage_search_2 title="Find a coverage group"
  text   2 2  "Coverage group"
  field  coverage_group   U10  2 20
  text   3 2  "Contract"
  field  contract_number  U15  3 20
end

# The charge number of a new charge of a coverage group.
form enter_charge_key title="New charge"
  text   2 2  "Coverage contract"
  field  coverage_contract -S15 2 22
  text   3 2  "Coverage group"
  field  coverage_group   -S10  3 22
  field  cg_description   -S40  3 34
  text   5 2  "Charge"
  field  charge_number    U10   5 22
end

# A charge as it is amended: the timing block, what it charges, and its
# price categories below.
form enter_charge title="Charge"
  text   1 2  "Group"
  field  coverage_contract  -S15 1 9
  field  coverage_group     -S10 1 25
  field  cg_description     -S30 1 36
  text   2 2  "Charge"
  field  charge_number      -S10 2 9
  field  credited_by_charge -S40 2 36
  field  notes_exist        -S5  2 76
  text   3 2  "Description"
  field  description        S40  3 18
  text   4 2  "Effective from"
  field  effectivefrom      D8   4 18
  text   4 41 "Effective to"
  field  effective_to       D8   4 58
  text   5 2  "Charge period"
  field  charge_period      N6.0 5 18
  field  charge_period_mess S12  5 25
  text   5 41 "Price period"
  field  price_period       N6.0 5 58
  field  price_period_mess  S12  5 65
  text   6 2  "Charge lag"
  field  charge_lag         N6.0 6 18
  field  charge_lag_mess    S12  6 25
  text   6 41 "Price category"
  field  def_price_category U10  6 58
  text   7 2  "Cycle date type"
  field  cycle_date_type    U1   7 18
  field  charge_cycle_date  D8   7 25
  text   7 41 "Equip. related"
  field  equip_related      U1   7 58
  text   7 62 "Debit/credit"
  field  debit_or_credit    U1   7 76
  text   8 2  "Usage type"
  field  usage_type         U10  8 18
  text   8 41 "Charge quantity"
  field  charge_quantity    S14  8 58
  text   10 2 "Price categories (F8 all fields)"
end

# A charge with every field.
form enter_charge_full title="Charge"
  text   1 2  "Group"
  field  coverage_contract  -S15 1 9
  field  coverage_group     -S10 1 25
  field  cg_description     -S30 1 36
  text   2 2  "Charge"
  field  charge_number      -S10 2 9
  field  credited_by_charge -S40 2 36
  field  notes_exist        -S5  2 76
  text   3 2  "Description"
  field  description        S40  3 18
  text   4 2  "Effective from"
  field  effectivefrom      D8   4 18
  text   4 41 "Effective to"
  field  effective_to       D8   4 58
  text   5 2  "Charge period"
  field  charge_period      N6.0 5 18 init="1"
  field  charge_period_mess S12  5 25 init="Months"
  text   5 41 "Price period"
  field  price_period       N6.0 5 58
  field  price_period_mess  S12  5 65
  text   6 2  "Charge lag"
  field  charge_lag         N6.0 6 18
  field  charge_lag_mess    S12  6 25
  text   6 41 "Charge term"
  field  charge_term        N6.0 6 58
  field  charge_term_mess   S12  6 65
  text   7 2  "Invoice lag"
  field  invoice_lag        N6.0 7 18
  field  invoice_lag_mess   S12  7 25
  text   7 41 "Invoice from (S/E)"
  field  invoice_rel_to     U1   7 60
  text   8 2  "Price category"
  field  def_price_category U10  8 18
  text   8 41 "Discount %"
  field  discount_percent   S14  8 58
  text   9 2  "Cycle date type"
  field  cycle_date_type    U1   9 18 init="S"
  field  charge_cycle_date  D8   9 25
  text   9 41 "Equip. related"
  field  equip_related      U1   9 58 init="N"
  text   9 62 "Debit/credit"
  field  debit_or_credit    U1   9 76 init="D"
  text   10 2 "Usage type"
  field  usage_type         U10  10 18
  text   10 41 "Charge quantity"
  field  charge_quantity    S14  10 58
  text   11 2 "Minimum qty"
  field  minimum_quantity   S14  11 18
  text   11 41 "Maximum qty"
  field  maximum_quantity   S14  11 58
  text   12 2 "Pool usage"
  field  pool_usage         U1   12 18 init="N"
  text   12 41 "Average usage"
  field  average_usage      U1   12 58
  text   13 2 "Pool min/max"
  field  pool_min_max       U1   13 18
  text   13 41 "Min/max action"
  field  pool_min_max_act   U1   13 58
  text   14 2 "Pool allowance"
  field  pool_allowance     U1   14 18
  text   14 41 "Pro rata"
  field  pro_rata           U1   14 58 init="N"
  text   15 2 "Price formula"
  field  price_formula_code U3   15 18
  text   15 41 "Charge type"
  field  charge_type        U10  15 58
  text   16 2 "Defer GL post"
  field  defer_gl_post      U1   16 18 init="N"
  text   16 41 "VAT type"
  field  item_vat_type      U10  16 58
  text   17 2 "GL rule"
  field  gl_rule_code       U10  17 18
  text   17 41 "Credits charge"
  field  credit_charge_no   U10  17 58
  text   18 2 "Analysis"
  field  analysis_code1     U10  18 18
  field  analysis_code2     U10  18 30
  field  analysis_code3     U10  18 42
end

# The charge shown before it is deleted.
form delete_charge title="Delete a charge"
  text   2 2  "Coverage contract"
  field  coverage_contract  -S15 2 22
  text   3 2  "Coverage group"
  field  coverage_group     -S10 3 22
  field  cg_description     -S40 3 34
  text   5 2  "Charge"
  field  charge_number      -S10 5 22
  field  credited_by_charge -S40 5 34
  text   6 2  "Description"
  field  description        -S40 6 22
end

# The price categories of a charge below the charge screen.
form explode_price_cats title="Price categories of the charge"
  text   11 2  "Category"
  text   11 13 "Description"
  text   11 40 "From"
  text   11 50 "Min. qty"
  text   11 61 "Price"
  text   11 72 "Per"
  field  price_category       -S10 12 2  array=6
  field  category_description -S26 12 13 array=6
  field  pc_effective_from    -S8  12 40 array=6
  field  pc_minimum_quantity  -S10 12 50 array=6
  field  price                -S10 12 61 array=6
  field  price_per            -S6  12 72 array=6
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# The price categories of a charge on a page of their own, after the full
# charge screen.
form explode_price_cats2 title="Price categories of the charge"
  text   1 2  "Category"
  text   1 13 "Description"
  text   1 40 "From"
  text   1 50 "Min. qty"
  text   1 61 "Price"
  text   1 72 "Per"
  field  price_category       -S10 2 2  array=16
  field  category_description -S26 2 13 array=16
  field  pc_effective_from    -S8  2 40 array=16
  field  pc_minimum_quantity  -S10 2 50 array=16
  field  price                -S10 2 61 array=16
  field  price_per            -S6  2 72 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end

# A price category version of a charge: its key is asked first, then its
# allowance and its price bands, a page of ten at a time.
form enter_price_category title="Price category"
  text   1 2  "Group"
  field  coverage_contract  -S15 1 9
  field  coverage_group     -S10 1 25
  field  cg_description     -S30 1 36
  text   2 2  "Charge"
  field  charge_number      -S10 2 9
  field  charge_description -S30 2 36
  field  notes_exist        -S5  2 76
  text   3 2  "Price category"
  field  price_category     U10  3 18
  text   3 41 "Effective from"
  field  effective_from     D8   3 58
  text   4 2  "Description"
  field  description        S40  4 18
  text   5 2  "Effective to"
  field  effective_to       D8   5 18
  text   5 41 "Currency"
  field  currency           -S3  5 58
  text   6 2  "Allow. period"
  field  allow_period       N6.0 6 18
  field  allow_period_mess  S12  6 25
  text   6 41 "Allowance type"
  field  allowance_type     S1   6 58
  text   7 2  "Free allowance"
  field  free_allowance     S14  7 18
  text   7 41 "Band type (B/C)"
  field  band_type          U1   7 58 init="B"
  text   8 2  "Price basis"
  field  price_basis_code   U3   8 18
  text   8 41 "Page"
  field  page_no            -N4  8 58
  text   10 2 "Minimum quantity"
  text   10 22 "Price"
  text   10 42 "Price per"
  field  minimum_quantity   S14  11 2  array=10
  field  price              S14  11 22 array=10
  field  price_per          S14  11 42 array=10
end

# The price category version shown before it is deleted.
form delete_price_cat title="Delete a price category"
  text   2 2  "Coverage group"
  field  coverage_group     -S10 2 22
  text   3 2  "Charge"
  field  charge_number      -S10 3 22
  text   4 2  "Price category"
  field  price_category     -S10 4 22
  text   5 2  "Effective from"
  field  effective_from     -S8  5 22
  text   6 2  "Description"
  field  description        -S40 6 22
end

# A user of a contract: the customer code is asked first, then its
# bill-to.
form enter_user title="Authorised user"
  text   2 2  "Contract"
  field  contract_number      -S15 2 22
  field  contract_description -S40 2 38
  text   4 2  "User"
  field  customer             U8   4 22
  field  customer_name        -S32 4 38
  text   6 2  "Bill to"
  field  bill_to              U8   6 22
  field  bill_to_name         -S32 6 38
  field  notes_exist          -S5  1 76
end

# The live section of a user under a coverage group of the contract.
form enter_live_section title="Live section"
  text   1 2  "Contract"
  field  contract_number      -S15 1 22
  field  contract_description -S40 1 38
  text   2 2  "User"
  field  customer             -S8  2 22
  field  customer_name        -S32 2 38
  text   3 2  "Coverage group"
  field  coverage_group       -S10 3 22
  field  cg_description       -S40 3 38
  field  notes_exist          -S5  4 76
  text   5 2  "Coverage start"
  field  coverage_start       D8   5 22
  text   6 2  "Price category"
  field  price_category       U10  6 22
  text   7 2  "Bill to"
  field  bill_to              U8   7 22
  field  bill_to_name         -S32 7 38
  text   8 2  "Coverage end"
  field  coverage_end         D8   8 22
  text   9 2  "Discount %"
  field  discount_percent     S14  9 22
  text   10 2 "Analysis"
  field  analysis_code1       U10  10 22
  field  analysis_code2       U10  10 34
  field  analysis_code3       U10  10 46
  text   11 2 "Estimates (Y/N)"
  field  estimates_allowed    U1   11 22
  text   12 2 "GL rule"
  field  gl_rule_code         U10  12 22
end

# The live section shown before it is deleted.
form delete_live_section title="Delete a live section"
  text   2 2  "Contract"
  field  contract_number      -S15 2 22
  text   3 2  "User"
  field  customer             -S8  3 22
  field  customer_name        -S32 3 38
  text   4 2  "Coverage group"
  field  coverage_group       -S10 4 22
  field  cg_description       -S40 4 38
end

# The user and its bill-to on F8 of the user screen.
form confirm_auth_user title="User and bill-to"
  text   1 2  "Contract"
  field  contract_number  -S15  1 13
  text   3 13 "Customer"
  text   3 47 "Bill to"
  text   4 2  "Account"
  field  customer           -S8   4 13
  field  bill_to            -S8   4 47
  text   5 2  "Name"
  field  customer_name      -S32  5 13
  field  bill_to_name       -S32  5 47
  text   6 2  "Address"
  field  customer_address   -S32  6 13 array=5
  field  bill_to_address    -S32  6 47 array=5
  text   11 2  "Telephone"
  field  customer_telephone -S32  11 13
  field  bill_to_telephone  -S32  11 47
  text   12 2  "Fax"
  field  customer_fax       -S30  12 13
  field  bill_to_fax        -S30  12 47
  text   13 2  "Currency"
  field  customer_currency  -S3   13 13
  field  bill_to_currency   -S3   13 47
  text   14 2  "Language"
  field  customer_language  -S10  14 13
  field  bill_to_language   -S10  14 47
  text   15 2  "Reg. no."
  field  customer_reg_no    -S16  15 13
  field  bill_to_reg_no     -S16  15 47
  text   16 2  "Exempt no."
  field  customer_exempt    -S16  16 13
  field  bill_to_exempt     -S16  16 47
  text   17 2  "VAT ind."
  field  customer_vat_ind   -S1   17 13
  field  bill_to_vat_ind    -S1   17 47
  text   18 2  "VAT type"
  field  customer_vat_type  -S10  18 13
  field  bill_to_vat_type   -S10  18 47
end

# The user and the bill-to of a live section on F8.
form confirm_live_section title="User and bill-to"
  text   1 2  "Contract"
  field  contract_number  -S15  1 13
  text   3 13 "Customer"
  text   3 47 "Bill to"
  text   4 2  "Account"
  field  customer           -S8   4 13
  field  bill_to            -S8   4 47
  text   5 2  "Name"
  field  customer_name      -S32  5 13
  field  bill_to_name       -S32  5 47
  text   6 2  "Address"
  field  customer_address   -S32  6 13 array=5
  field  bill_to_address    -S32  6 47 array=5
  text   11 2  "Telephone"
  field  customer_telephone -S32  11 13
  field  bill_to_telephone  -S32  11 47
  text   12 2  "Fax"
  field  customer_fax       -S30  12 13
  field  bill_to_fax        -S30  12 47
  text   13 2  "Currency"
  field  customer_currency  -S3   13 13
  field  bill_to_currency   -S3   13 47
  text   14 2  "Language"
  field  customer_language  -S10  14 13
  field  bill_to_language   -S10  14 47
  text   15 2  "Reg. no."
  field  customer_reg_no    -S16  15 13
  field  bill_to_reg_no     -S16  15 47
  text   16 2  "Exempt no."
  field  customer_exempt    -S16  16 13
  field  bill_to_exempt     -S16  16 47
  text   17 2  "VAT ind."
  field  customer_vat_ind   -S1   17 13
  field  bill_to_vat_ind    -S1   17 47
  text   18 2  "VAT type"
  field  customer_vat_type  -S10  18 13
  field  bill_to_vat_type   -S10  18 47
end

# A coverage group outside a contract: shared, or a contract's own group
# looked at from outside it.
form enter_coverage_group title="Coverage group"
  text   1 2  "Coverage group"
  field  coverage_group       -S10 1 22
  field  prompt_1             -S24 2 2
  field  coverage_contract    -S15 2 27
  field  private_shared       -S1  2 27
  field  notes_exist          -S5  1 76
  text   4 2  "Effective from"
  field  effective_from       D8   4 22
  text   5 2  "Short description"
  field  short_description    S20  5 22
  text   6 2  "Description"
  field  description          S40  6 22
  text   7 2  "Effective to"
  field  effective_to         D8   7 22
  text   8 2  "Available from"
  field  available_from       D8   8 22
  text   9 2  "Available to"
  field  available_to         D8   9 22
  text   10 2 "Currency"
  field  currency             U3   10 22
end

# A coverage group inside a contract, with the contract's own dates and
# usage limit for it.
form enter_cg_mix title="Coverage group of the contract"
  text   1 2  "Contract"
  field  contract_number      -S15 1 22
  field  contract_description -S40 1 38
  text   2 2  "Coverage group"
  field  coverage_group       -S10 2 22
  field  prompt_1             -S24 3 2
  field  coverage_contract    -S15 3 27
  field  private_shared       U1   3 27
  field  notes_exist          -S5  1 76
  text   4 2  "Effective from"
  field  effective_from       D8   4 22
  text   5 2  "Short description"
  field  short_description    S20  5 22
  text   6 2  "Description"
  field  description          S40  6 22
  text   7 2  "Effective to"
  field  effective_to         D8   7 22
  text   8 2  "Available from"
  field  available_from       D8   8 22
  text   9 2  "Available to"
  field  available_to         D8   9 22
  text   10 2 "Currency"
  field  currency             U3   10 22
  text   11 2 "Maximum usage"
  field  maximum_usage        S14  11 22
  text   12 2 "Usage type"
  field  maximum_usage_type   U10  12 22
  text   13 2 "Quantity/value (Q/V)"
  field  maximum_usage_ind    U1   13 24
end

# Another code for a new group whose code is taken.
form another_cov_group title="Coverage group code in use"
  text   2 2  "The code is in use. New code"
  field  coverage_group       U10  2 32
end

# The group a new coverage group is copied from.
form copy_coverage_group title="Copy a coverage group"
  text   2 2  "Private or shared"
  field  private_shared       U1   2 24
  text   3 2  "From coverage group"
  field  from_coverage_group  U10  3 24
  field  covgp_description    -S40 3 36
  text   4 2  "From contract"
  field  from_contract        U15  4 24
  field  contract_description -S40 5 24
  field  user_name            -S32 6 24
end

# A coverage group attached to a contract: the code, then the link's dates
# and usage limit.
form enter_contract_cg title="Coverage group of the contract"
  text   1 2  "Contract"
  field  contract_number      -S15 1 22
  field  contract_description -S40 1 38
  text   3 2  "Coverage group"
  field  coverage_group       U10  3 22
  field  description          -S40 3 34
  text   4 2  "Currency"
  field  currency             -S3  4 22
  text   4 34 "Group from"
  field  cg_effective_from    -S8  4 46
  text   4 56 "to"
  field  cg_effective_to      -S8  4 60
  field  notes_exist          -S5  2 76
  text   6 2  "Effective from"
  field  effective_from       D8   6 22
  text   7 2  "Effective to"
  field  effective_to         D8   7 22
  text   8 2  "Maximum usage"
  field  maximum_usage        S14  8 22
  text   9 2  "Usage type"
  field  maximum_usage_type   U10  9 22
  text   10 2 "Quantity/value (Q/V)"
  field  maximum_usage_ind    U1   10 24
end

# The charges of a group from the coverage group screen.
form explode_charges3 title="Charges of the coverage group"
  text   1 2  "Charge"
  text   1 13 "Description"
  text   1 35 "Category"
  text   1 46 "From"
  text   1 55 "Min. qty"
  text   1 65 "Price"
  text   1 74 "Per"
  field  charge_number       -S10 2 2  array=16
  field  charge_description  -S21 2 13 array=16
  field  price_category      -S10 2 35 array=16
  field  pc_effective_from   -S8  2 46 array=16
  field  pc_minimum_quantity -S9  2 55 array=16
  field  price               -S8  2 65 array=16
  field  price_per           -S6  2 74 array=16
  text   19 2 "Page"
  field  page_number         -S5  19 7
  field  more_to_come        -S20 19 14
end

# The charges of a group from the contract's link screen.
form explode_charges2 title="Charges of the coverage group"
  text   1 2  "Charge"
  text   1 13 "Description"
  text   1 35 "Category"
  text   1 46 "From"
  text   1 55 "Min. qty"
  text   1 65 "Price"
  text   1 74 "Per"
  field  charge_number       -S10 2 2  array=16
  field  charge_description  -S21 2 13 array=16
  field  price_category      -S10 2 35 array=16
  field  pc_effective_from   -S8  2 46 array=16
  field  pc_minimum_quantity -S9  2 55 array=16
  field  price               -S8  2 65 array=16
  field  price_per           -S6  2 74 array=16
  text   19 2 "Page"
  field  page_number         -S5  19 7
  field  more_to_come        -S20 19 14
end

# Contract entry: the key band under the coverage tree, the header detail
# screen with every header field, the prompt for another number when the
# typed one is taken, the customer details on confirming, and the
# contract asked for when contract entry runs as a program of its own.
form enter_contract_head title="Contract"
  text   20 2  "Contract"
  field  contract_number   -S15 20 11
  text   20 28 "Customer"
  field  customer          -S8  20 37
  field  customer_name     -S24 20 46
  field  notes_exist       -S5  20 76
  text   21 2  "Status"
  field  contract_status   -S1  21 11
  field  status_reason     -S10 21 13
  text   21 28 "Currency"
  field  currency          -S3  21 37
  text   21 46 "Renewal status"
  field  renewal_status    -S1  21 61
  field  bill_to           -S8  21 64
end

form enter_contract_head2 title="Contract header"
  text   1 2  "Contract"
  field  contract_number     -S15 1 20
  text   1 41 "Renewal status"
  field  renewal_status      -S1  1 58
  field  notes_exist         -S5  1 76
  text   2 2  "Effective from"
  field  effective_from      D8   2 20
  text   2 41 "Effective to"
  field  effective_to        D8   2 58
  text   3 2  "Customer"
  field  customer            S8   3 20
  field  customer_name       -S32 3 30
  text   4 2  "Description"
  field  description         S40  4 20
  text   5 2  "Customer ref."
  field  customer_ref        S30  5 20
  text   6 2  "Default bill-to"
  field  default_bill_to     S8   6 20
  field  bill_to_name        -S32 6 30
  text   7 2  "Maximum usage"
  field  maximum_usage       S20  7 20
  text   7 41 "Usage type"
  field  maximum_usage_type  U10  7 58
  field  maximum_usage_ind   U1   7 70
  text   8 2  "Contract type"
  field  contract_type       U1   8 20
  text   8 41 "Currency"
  field  currency            U3   8 58
  text   9 2  "Contact"
  field  contact_name        S32  9 20
  text   10 2 "Telephone"
  field  contact_tel         S32  10 20
  text   11 2 "Fax"
  field  contact_fax         S32  11 20
  text   12 2 "Cancellation"
  field  cancellation_date   D8   12 20
  text   12 41 "Last renewal"
  field  last_renewal_date   D8   12 58
  text   13 2 "Renewal (A/M)"
  field  renewal_method      U1   13 20
  text   13 24 "term"
  field  renewal_term        S6   13 29
  field  renewal_term_mess   S12  13 36 init="Months"
  text   13 50 "notice"
  field  renewal_notice      S6   13 57
  field  renewal_notice_mess S12  13 64 init="Months"
  text   14 2 "Status (A/S/T)"
  field  contract_status     U1   14 20 init="A"
  field  status_reason       U10  14 23
  text   14 41 "Signed"
  field  signature_date      D8   14 58
  text   15 2 "Estimates (Y/N)"
  field  estimates_allowed   U1   15 20 init="Y"
  text   15 41 "Price up (Y/N)"
  field  price_up_allowed    U1   15 58 init="Y"
  text   16 2 "Department"
  field  department          U10  16 20
  text   16 41 "Discount %"
  field  discount_percent    S14  16 58
  text   17 2 "Analysis"
  field  analysis_code1      U10  17 20
  field  analysis_code2      U10  17 31
  field  analysis_code3      U10  17 42
  text   18 2 "Territory"
  field  territory           U10  18 20
  text   18 41 "District"
  field  district            U10  18 58
  text   19 2 "Administrator"
  field  administrator       U10  19 20
  text   19 41 "GL rule"
  field  gl_rule_code        U10  19 58
  text   20 2 "Purchase order"
  field  purchase_order      S10  20 20
  field  po_date             D8   20 31
  text   20 41 "Term"
  field  effective_term      S6   20 46
  field  effective_unit_mess S12  20 53 init="Months"
  text   21 2 "Letter code"
  field  letter_code         U10  21 20
end

form another_contract title="Contract number in use"
  text   2 2  "Contract number"
  field  contract_number  S15  2 20
end

form confirm_contract title="Customer and bill-to"
  text   1 2  "Contract"
  field  contract_number  -S15  1 13
  text   3 13 "Customer"
  text   3 47 "Bill to"
  text   4 2  "Account"
  field  customer           -S8   4 13
  field  bill_to            -S8   4 47
  text   5 2  "Name"
  field  customer_name      -S32  5 13
  field  bill_to_name       -S32  5 47
  text   6 2  "Address"
  field  customer_address   -S32  6 13 array=5
  field  bill_to_address    -S32  6 47 array=5
  text   11 2  "Telephone"
  field  customer_telephone -S32  11 13
  field  bill_to_telephone  -S32  11 47
  text   13 2  "Currency"
  field  customer_currency  -S3   13 13
  field  bill_to_currency   -S3   13 47
end

form contract_entry_key title="Service contracts"
  text   2 2  "Contract number"
  field  contract_number  U15  2 20
  text   3 2  "Customer"
  field  customer         U8   3 20
  field  customer_name    -S32 3 30
end

# Another number for a new installed system whose number is taken.
form another_system title="System number in use"
  text   2 2  "System number"
  field  system_number    S10  2 20
end

# An installed system with every field: where it stands, whose it is, its
# dates and warranty, its codes and the address of its location.
form enter_system_full title="Installed system"
  text   1 2  "System"
  field  system_number       -S10 1 18
  field  notes_exist         -S5  1 76
  text   2 2  "Description"
  field  description         S40  2 18
  text   3 2  "Status (A/S/T)"
  field  system_status       U1   3 18 init="A"
  field  status_description  U10  3 21
  text   4 2  "Location"
  field  location            U8   4 18
  field  customer_name       -S32 4 28
  text   5 2  "Owner"
  field  owner               U8   5 18
  field  owner_name          -S32 5 28
  text   6 2  "Ordered"
  field  order_date          D8   6 18
  text   6 41 "Order number"
  field  order_number        S10  6 58
  text   7 2  "Birth"
  field  birth_date          D8   7 18
  text   7 41 "Required"
  field  date_required       D8   7 58
  text   8 2  "Despatched"
  field  date_despatched     D8   8 18
  text   8 41 "Installed"
  field  date_installed      D8   8 58
  text   9 2  "Warranty from"
  field  warranty_start_date D8   9 18
  text   9 41 "Warranty to"
  field  warranty_end_date   D8   9 58
  text   10 2 "Warranty term"
  field  warranty_term       S6   10 18
  field  warranty_term_mess  S12  10 25 init="Months"
  text   11 2 "Disposal"
  field  disposal_date       D8   11 18
  text   11 41 "Reason"
  field  disposal_reason     U10  11 58
  text   12 2 "Territory"
  field  territory           U10  12 18
  text   12 41 "District"
  field  district            U10  12 58
  text   13 2 "Analysis"
  field  analysis_code1      U10  13 18
  field  analysis_code2      U10  13 29
  field  analysis_code3      U10  13 40
  field  analysis_code4      U10  14 18
  field  analysis_code5      U10  14 29
  field  analysis_code6      U10  14 40
  text   15 2 "Address"
  field  detail_location     S32  15 18 array=4
end

# The system below its component tree.
form enter_system_head title="Installed system"
  text   20 2  "System"
  field  system_number     -S10 20 11
  field  description       -S40 20 23
  text   21 2  "Location"
  field  location          -S8  21 11
  field  customer_name     -S32 21 20
  text   21 56 "Status"
  field  system_status     -S1  21 63
end

# The owner and the location customer of a system, side by side.
form confirm_owner title="Owner and location"
  text   1 2  "System"
  field  system_number      -S10  1 13
  text   3 13 "Owner"
  text   3 47 "Location"
  text   4 2  "Account"
  field  owner              -S8   4 13
  field  customer           -S8   4 47
  text   5 2  "Name"
  field  owner_name         -S32  5 13
  field  customer_name      -S32  5 47
  text   6 2  "Address"
  field  owner_address      -S32  6 13 array=5
  field  customer_address   -S32  6 47 array=5
end

# A component of an installed system: its number is asked first, then
# what it is, its dates, warranty, codes and location.
form enter_component title="Installed component"
  text   1 2  "System"
  field  system_number       -S10 1 16
  text   1 30 "Component"
  field  component_number    U10  1 41
  field  notes_exist         -S5  1 76
  text   2 2  "Description"
  field  description         S40  2 16
  text   3 2  "Model"
  field  model_number        U10  3 16
  text   3 30 "Product"
  field  product             U20  3 41
  field  code_description    -S20 4 41
  text   4 2  "Status (A/S/T)"
  field  component_status    U1   4 17 init="A"
  field  status_description  U10  4 19
  text   5 2  "Serial"
  field  serial_number       S20  5 16
  text   5 41 "Asset"
  field  asset_no            U14  5 52
  text   6 2  "Warehouse"
  field  warehouse           U2   6 16
  text   6 41 "Version"
  field  version_number      S10  6 52
  text   7 2  "Birth"
  field  birth_date          D8   7 16
  text   7 30 "Installed"
  field  date_installed      D8   7 41
  text   7 54 "Refurb."
  field  refurbished_date    D8   7 63
  text   8 2  "Warranty from"
  field  warranty_start_date D8   8 16
  text   8 30 "Warranty to"
  field  warranty_end_date   D8   8 43
  text   9 2  "Warranty term"
  field  warranty_term       S6   9 16
  field  warranty_term_mess  S12  9 23 init="Months"
  text   10 2 "Disposal"
  field  disposal_date       D8   10 16
  text   10 30 "Reason"
  field  disposal_reason     U10  10 41
  text   11 2 "Analysis"
  field  analysis_code1      U10  11 16
  field  analysis_code2      U10  11 27
  field  analysis_code3      U10  11 38
  field  analysis_code4      U10  12 16
  field  analysis_code5      U10  12 27
  field  analysis_code6      U10  12 38
  text   13 2 "Meter card"
  field  send_meter_card     U1   13 16 init="N"
  text   13 30 "Meter cycle"
  field  meter_cycle         U10  13 41
  text   14 2 "Location"
  field  detail_location     S32  14 16 array=4
end

# The day a change of a component's model, serial number or status takes
# effect.
form effective_date title="Change of component"
  text   2 2  "Effective from"
  field  effective_date   D8   2 20
end

# A system, or one component of it, chosen for covering under a user and
# coverage group of the contract.
form attach_system title="Cover a system"
  text   1 2  "Contract"
  field  contract_number  -S15 1 20
  text   3 2  "Customer"
  field  customer         U8   3 20
  text   4 2  "Coverage group"
  field  coverage_group   U10  4 20
  text   5 2  "System"
  field  system_number    U10  5 20
  text   6 2  "Serial number"
  field  serial_number    S20  6 20
  text   7 2  "Component"
  field  component_number U10  7 20
  text   8 2  "Price category"
  field  price_category   U10  8 20
end

# Equipment covered under a user and coverage group: its dates, terms,
# limits and bill-to.
form enter_covered_equip title="Covered equipment"
  text   1 2  "Contract"
  field  contract_number   -S15 1 18
  text   1 36 "Customer"
  field  customer          -S8  1 46
  field  customer_name     -S24 1 55
  text   2 2  "Group"
  field  coverage_group    -S10 2 18
  text   2 36 "System"
  field  system_number     -S10 2 46
  field  component_number  -S10 2 58
  text   4 2  "Coverage from"
  field  coverage_start    D8   4 18
  text   4 36 "Category"
  field  price_category    U10  4 46
  text   5 2  "Coverage to"
  field  coverage_end      D8   5 18
  text   5 36 "Discount %"
  field  discount_percent  S14  5 46
  text   6 2  "Buy-in period"
  field  buy_period        S6   6 18
  field  buy_period_mess   S12  6 25 init="Months"
  text   7 2  "Buy-in usage"
  field  buy_usage         S14  7 18
  text   7 36 "Usage type"
  field  buy_usage_type    U10  7 46
  text   8 2  "Analysis"
  field  analysis_code1    U10  8 18
  field  analysis_code2    U10  8 29
  field  analysis_code3    U10  8 40
  text   9 2  "Territory"
  field  territory         U10  9 18
  text   9 36 "District"
  field  district          U10  9 46
  text   10 2 "Price term"
  field  price_term        S6   10 18
  field  price_unit_mess   S12  10 25 init="Months"
  text   10 41 "Periods"
  field  number_of_periods S6   10 50
  text   11 2 "Minimum"
  field  minimum_quantity  S14  11 18
  text   11 36 "Maximum"
  field  maximum_quantity  S14  11 46
  text   12 2 "Usage type"
  field  usage_type        U10  12 18
  text   13 2 "Bill to"
  field  bill_to           U8   13 18
end

# The first meter reading of a component when it is first covered.
form first_reading title="First meter reading"
  text   1 2  "System"
  field  system_number     -S10 1 18
  text   1 32 "Component"
  field  component_number  -S10 1 43
  text   2 2  "Model"
  field  model_number      -S10 2 18
  text   2 32 "Serial"
  field  serial_number     -S20 2 43
  text   3 2  "Usage type"
  field  usage_type        -S10 3 18
  text   5 2  "Reading"
  field  reading           S14  5 18
  text   6 2  "Reading date"
  field  reading_date      D8   6 18
end

# The number of a new system entered from the system search: only the
# next number of the series is taken.
form enter_system_number title="New system"
  text   2 2  "System number"
  field  system_number    -S10 2 20
end

# The systems and components covered for a user and coverage group, from
# the attach screen.
form explode_covd_system title="Covered systems"
  text   1 2  "System"
  text   1 14 "Component"
  text   1 26 "Cov"
  text   1 30 "Description"
  text   1 66 "Category"
  field  system_number        -S10 2 2  array=16
  field  component_number     -S10 2 14 array=16
  field  covered              -S1  2 26 array=16
  field  description          -S34 2 30 array=16
  field  price_category       -S10 2 66 array=16
  text   19 2 "Page"
  field  page_number          -S5  19 7
  field  more_to_come         -S20 19 14
end
