# The IPI and ICMS of purchase documents: the taxes of an order line, of an
# invoice line, and the tax fields of an order's legal-paper header.
form legal_paper title="Taxes of the line"
  field  value           -S20  1 24 label="Value"
  field  ipi_rate        -S20  2 24 label="IPI rate"
  field  ipi             -S20  3 24 label="IPI"
  field  icms_rate       -S20  4 24 label="ICMS rate"
  field  icms            -S20  5 24 label="ICMS"
  field  icms_disc_rate  -S20  6 24 label="ICMS reduction rate"
  field  icms_disc       -S20  7 24 label="ICMS reduction"
end

form extra_info title="Taxes of the invoice line"
  field  amount_msg      -S20  1 2
  field  value           -S20  1 24
  field  tax_rate_msg    -S20  2 2
  field  icms_rate       -S20  2 24
  field  icms_msg        -S20  3 2
  field  icms            -S20  3 24
  field  disc_rate_msg   -S20  4 2
  field  icms_disc_rate  -S20  4 24
  field  disc_amt_msg    -S20  5 2
  field  icms_disc       -S20  5 24
  field  ipi_msg         -S20  6 2
  field  ipi_rate        -S20  6 24
  field  ipi             -S20  6 46
  field  use_code_msg    -S20  7 2
  field  use_code        -S10  7 24
end

form header_details title="Taxes of the order"
  field  ipi_tax_op_msg  -S20  1 2
  field  ipi_tax_op      -S4   1 24
  field  icms_tax_op_msg -S20  2 2
  field  icms_tax_op     -S4   2 24
  field  del_state_msg   -S20  3 2
  field  del_state       -S2   3 24
  field  ipi_on_icms_msg -S20  4 2
  field  ipi_on_icms     -S1   4 24
end
