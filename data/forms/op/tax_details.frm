# The tax details of an order line, shown beside the line: its VAT
# indicator, VAT and gross, its VAT rate, the ICMS rates and amounts of a
# legal-paper line and the excise of an Indian one; svat_details adds the
# second (supplementary) VAT and, for an assessable value, that value and
# the secondary goods value.
form vat_details title="Tax details"
  field  vatind          -S1   1 20 label="VAT included"
  field  vat             -S20  2 20 label="VAT"
  field  gross           -S20  3 20 label="Gross"
  field  vatpc           -S20  4 20 label="VAT rate"
  field  icms_tax_rate   -S20  5 20 label="ICMS rate"
  field  icms_disc_rate  -S20  6 20 label="ICMS discount rate"
  field  icms_tax_amt    -S20  7 20 label="ICMS amount"
  field  icms_disc_amt   -S20  8 20 label="ICMS discount"
  field  excise_rate     -S20  9 20 label="Excise rate"
  field  excise_amount   -S20  10 20 label="Excise amount"
  field  excise_included -S1   11 20 label="Excise included"
end

form svat_details title="Tax details"
  field  vatind              -S1   1 24 label="VAT included"
  field  vat                 -S20  2 24 label="VAT"
  field  gross               -S20  3 24 label="Gross"
  field  vatpc               -S20  4 24 label="VAT rate"
  field  supp_core_prompt    -S22  5 1
  field  svat                -S20  5 24
  field  svatpc              -S20  6 24 label="Rate"
  field  icms_tax_rate       -S20  7 24 label="ICMS rate"
  field  icms_disc_rate      -S20  8 24 label="ICMS discount rate"
  field  icms_tax_amt        -S20  9 24 label="ICMS amount"
  field  icms_disc_amt       -S20  10 24 label="ICMS discount"
  field  excise_rate         -S20  11 24 label="Excise rate"
  field  excise_amount       -S20  12 24 label="Excise amount"
  field  excise_included     -S1   13 24 label="Excise included"
  field  assess_value_prompt -S22  14 1
  field  assess_value        -S20  14 24
  field  sec_goods_value     -S20  15 24 label="Secondary goods value"
end
