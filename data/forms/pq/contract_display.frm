# The contract display: the ranges of the contract lines to show. The
# product groups D to F are used only where their project is installed.
form user_input title="Contract display"
  field  wh_start          S2    2 20 label="Warehouse from"
  field  wh_end            S2    2 44 label="to"
  field  product_start     S20   3 20 label="Product from"
  field  product_end       S20   3 44 label="to"
  field  supplier_start    S8    4 20 label="Supplier from"
  field  supplier_end      S8    4 44 label="to"
  field  alpha_start       S10   5 20 label="Alpha code from"
  field  alpha_end         S10   5 44 label="to"
  field  date_start        S8    6 20 label="Dates from"
  field  date_end          S8    6 44 label="to"
  text   8 2  "Product groups"
  field  prod_grp_a_start  S10   9 20 label="A from"
  field  prod_grp_a_end    S10   9 44 label="to"
  field  prod_grp_b_start  S10  10 20 label="B from"
  field  prod_grp_b_end    S10  10 44 label="to"
  field  prod_grp_c_start  S10  11 20 label="C from"
  field  prod_grp_c_end    S10  11 44 label="to"
  field  prod_grp_d_start  S10  12 20 label="D from" optional
  field  prod_grp_d_end    S10  12 44 label="to" optional
  field  prod_grp_e_start  S10  13 20 label="E from" optional
  field  prod_grp_e_end    S10  13 44 label="to" optional
  field  prod_grp_f_start  S10  14 20 label="F from" optional
  field  prod_grp_f_end    S10  14 44 label="to" optional
end

# The text that the browses of contract lines move to.
form contract_search title="Search"
  field  prompt            -S30  18 2
  field  search_text       S22   18 34
end
