# The legal-paper details of an order, quotation, invoice or despatch:
# one form per kind of document, the same fields on each. The nature of
# the operation has a line of its own: its text takes up to 76 characters.

form legal_paper_dets_ord title="Order legal papers"
  field third_party_msg -S20 1 2
  field third_party    S8    1 24
  field del_state_msg  -S20  1 40
  field del_state2     S2    1 62
  field transit_code   S1    2 24  label="Transit"
  field use_code       S2    2 26
  field nature_of_op   -S76  16 2
  field freight_comp   S8    3 24  label="Carrier"
  field freight_comp_state -S2 3 34
  field freight_comp_name -S34 3 38
  field doc_type       S10   4 24  label="Document type"
  field doc_layout     S10   4 62  label="Layout"
  field surcharge      N1    5 24  label="Surcharge"
  field mode_of_tran   S20   5 50  label="Transport"
  field licence        S10   6 24  label="Vehicle licence"
  field hour_of_ship   S2    6 50  label="Shipped at"
  field min_of_ship    S2    6 53
  field vehicle_state  S2    7 74  label="Veh. state"
  field comments       S30   7 24  label="Comments"
  field label_name     S20   8 24  label="Marks"
  field label_no       S10   8 62  label="Numbers"
  field icms_sub_val   N20.2 9 16 label="ICMS subst."
  field icms_sub_base  N20.2 9 58 label="Subst. base"
  field comment1_msg   -S20  10 2
  field comment1       S6    10 24
  field comment2_msg   -S20  10 40
  field comment2       S6    10 62
  field freight_val    N20.2 11 16 label="Freight"
  field insurance_val  N20.2 11 58 label="Insurance"
  field other_expenses N20.2 12 16 label="Other"
  field gross_wt       N20.6 12 58 label="Gross weight"
  field nett_wt        -N20.6 13 58 label="Nett weight"
  field icms_tax_tot   -N20.2 14 16 label="ICMS"
  field icms_disc_tot  -N20.2 14 58 label="ICMS discount"
  field icms_base_val  -N20.2 15 16 label="ICMS base"
  field ipi_tax_tot    -N20.2 15 58 label="IPI"
end

form legal_paper_dets_quo title="Quotation legal papers"
  field third_party_msg -S20 1 2
  field third_party    S8    1 24
  field del_state_msg  -S20  1 40
  field del_state2     S2    1 62
  field transit_code   S1    2 24  label="Transit"
  field use_code       S2    2 26
  field nature_of_op   -S76  16 2
  field freight_comp   S8    3 24  label="Carrier"
  field freight_comp_state -S2 3 34
  field freight_comp_name -S34 3 38
  field doc_type       S10   4 24  label="Document type"
  field doc_layout     S10   4 62  label="Layout"
  field surcharge      N1    5 24  label="Surcharge"
  field mode_of_tran   S20   5 50  label="Transport"
  field licence        S10   6 24  label="Vehicle licence"
  field hour_of_ship   S2    6 50  label="Shipped at"
  field min_of_ship    S2    6 53
  field vehicle_state  S2    7 74  label="Veh. state"
  field comments       S30   7 24  label="Comments"
  field label_name     S20   8 24  label="Marks"
  field label_no       S10   8 62  label="Numbers"
  field icms_sub_val   N20.2 9 16 label="ICMS subst."
  field icms_sub_base  N20.2 9 58 label="Subst. base"
  field comment1_msg   -S20  10 2
  field comment1       S6    10 24
  field comment2_msg   -S20  10 40
  field comment2       S6    10 62
  field freight_val    N20.2 11 16 label="Freight"
  field insurance_val  N20.2 11 58 label="Insurance"
  field other_expenses N20.2 12 16 label="Other"
  field gross_wt       N20.6 12 58 label="Gross weight"
  field nett_wt        -N20.6 13 58 label="Nett weight"
  field icms_tax_tot   -N20.2 14 16 label="ICMS"
  field icms_disc_tot  -N20.2 14 58 label="ICMS discount"
  field icms_base_val  -N20.2 15 16 label="ICMS base"
  field ipi_tax_tot    -N20.2 15 58 label="IPI"
end

form legal_paper_dets_inv title="Invoice legal papers"
  field third_party_msg -S20 1 2
  field third_party    S8    1 24
  field del_state_msg  -S20  1 40
  field del_state2     S2    1 62
  field transit_code   S1    2 24  label="Transit"
  field use_code       S2    2 26
  field nature_of_op   -S76  16 2
  field freight_comp   S8    3 24  label="Carrier"
  field freight_comp_state -S2 3 34
  field freight_comp_name -S34 3 38
  field doc_type       S10   4 24  label="Document type"
  field doc_layout     S10   4 62  label="Layout"
  field surcharge      N1    5 24  label="Surcharge"
  field mode_of_tran   S20   5 50  label="Transport"
  field licence        S10   6 24  label="Vehicle licence"
  field hour_of_ship   S2    6 50  label="Shipped at"
  field min_of_ship    S2    6 53
  field vehicle_state  S2    7 74  label="Veh. state"
  field comments       S30   7 24  label="Comments"
  field label_name     S20   8 24  label="Marks"
  field label_no       S10   8 62  label="Numbers"
  field icms_sub_val   N20.2 9 16 label="ICMS subst."
  field icms_sub_base  N20.2 9 58 label="Subst. base"
  field comment1_msg   -S20  10 2
  field comment1       S6    10 24
  field comment2_msg   -S20  10 40
  field comment2       S6    10 62
  field freight_val    N20.2 11 16 label="Freight"
  field insurance_val  N20.2 11 58 label="Insurance"
  field other_expenses N20.2 12 16 label="Other"
  field gross_wt       N20.6 12 58 label="Gross weight"
  field nett_wt        -N20.6 13 58 label="Nett weight"
  field icms_tax_tot   -N20.2 14 16 label="ICMS"
  field icms_disc_tot  -N20.2 14 58 label="ICMS discount"
  field icms_base_val  -N20.2 15 16 label="ICMS base"
  field ipi_tax_tot    -N20.2 15 58 label="IPI"
end

form legal_paper_dets_des title="Despatch legal papers"
  field third_party_msg -S20 1 2
  field third_party    S8    1 24
  field del_state_msg  -S20  1 40
  field del_state2     S2    1 62
  field transit_code   S1    2 24  label="Transit"
  field use_code       S2    2 26
  field nature_of_op   -S76  16 2
  field freight_comp   S8    3 24  label="Carrier"
  field freight_comp_state -S2 3 34
  field freight_comp_name -S34 3 38
  field doc_type       S10   4 24  label="Document type"
  field doc_layout     S10   4 62  label="Layout"
  field surcharge      N1    5 24  label="Surcharge"
  field mode_of_tran   S20   5 50  label="Transport"
  field licence        S10   6 24  label="Vehicle licence"
  field hour_of_ship   S2    6 50  label="Shipped at"
  field min_of_ship    S2    6 53
  field vehicle_state  S2    7 74  label="Veh. state"
  field comments       S30   7 24  label="Comments"
  field label_name     S20   8 24  label="Marks"
  field label_no       S10   8 62  label="Numbers"
  field icms_sub_val   N20.2 9 16 label="ICMS subst."
  field icms_sub_base  N20.2 9 58 label="Subst. base"
  field comment1_msg   -S20  10 2
  field comment1       S6    10 24
  field comment2_msg   -S20  10 40
  field comment2       S6    10 62
  field freight_val    N20.2 11 16 label="Freight"
  field insurance_val  N20.2 11 58 label="Insurance"
  field other_expenses N20.2 12 16 label="Other"
  field gross_wt       N20.6 12 58 label="Gross weight"
  field nett_wt        -N20.6 13 58 label="Nett weight"
  field icms_tax_tot   -N20.2 14 16 label="ICMS"
  field icms_disc_tot  -N20.2 14 58 label="ICMS discount"
  field icms_base_val  -N20.2 15 16 label="ICMS base"
  field ipi_tax_tot    -N20.2 15 58 label="IPI"
end

form legal_paper_dets title="Legal papers"
  field third_party_msg -S20 1 2
  field third_party    S8    1 24
  field del_state_msg  -S20  1 40
  field del_state2     S2    1 62
  field transit_code   S1    2 24  label="Transit"
  field use_code       S2    2 26
  field nature_of_op   -S76  16 2
  field freight_comp   S8    3 24  label="Carrier"
  field freight_comp_state -S2 3 34
  field freight_comp_name -S34 3 38
  field doc_type       S10   4 24  label="Document type"
  field doc_layout     S10   4 62  label="Layout"
  field surcharge      N1    5 24  label="Surcharge"
  field mode_of_tran   S20   5 50  label="Transport"
  field licence        S10   6 24  label="Vehicle licence"
  field hour_of_ship   S2    6 50  label="Shipped at"
  field min_of_ship    S2    6 53
  field vehicle_state  S2    7 74  label="Veh. state"
  field comments       S30   7 24  label="Comments"
  field label_name     S20   8 24  label="Marks"
  field label_no       S10   8 62  label="Numbers"
  field icms_sub_val   N20.2 9 16 label="ICMS subst."
  field icms_sub_base  N20.2 9 58 label="Subst. base"
  field comment1_msg   -S20  10 2
  field comment1       S6    10 24
  field comment2_msg   -S20  10 40
  field comment2       S6    10 62
  field freight_val    N20.2 11 16 label="Freight"
  field insurance_val  N20.2 11 58 label="Insurance"
  field other_expenses N20.2 12 16 label="Other"
  field gross_wt       N20.6 12 58 label="Gross weight"
  field nett_wt        -N20.6 13 58 label="Nett weight"
  field icms_tax_tot   -N20.2 14 16 label="ICMS"
  field icms_disc_tot  -N20.2 14 58 label="ICMS discount"
  field icms_base_val  -N20.2 15 16 label="ICMS base"
  field ipi_tax_tot    -N20.2 15 58 label="IPI"
end

# The tax comment keys of an order line.
form get_comment_keys title="Tax comments"
  field ipi_tax_comment  S6   2 24  label="IPI comment"
  field ipi_object       S20  3 24  label="IPI refers to"
  field ipi_tax_type     S20  4 24  label="IPI tax type"
  field icms_tax_comment S6   6 24  label="ICMS comment"
  field icms_object      S20  7 24  label="ICMS refers to"
  field icms_tax_type    S20  8 24  label="ICMS tax type"
end
