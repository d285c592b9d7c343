# The legal-paper details of a product (F11 of stock record maintenance).
form legpap title="Legal-paper details"
  field  nom_merch          S35   2 20 label="Merchandise"
  field  icms_op            S3    3 20 label="ICMS operation"
  field  ipi_op             S3    4 20 label="IPI operation"
  field  use_code           S2    5 20 label="Use code"
  field  un_number          S4    6 20 label="UN number"
  field  class              S3    7 20 label="Class"
end
