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
