# The exchange rates of a document: the rate of the pair, or the two legs
# of a conversion through a cross currency. Rates that are not fixed may
# be changed where the calling program allows it.
form exchange_rates title="Exchange rates"
  field target_currency       -S3   2 22 label="Target currency"
  field target_currency_desc  -S31  2 28
  field source_currency       -S3   3 22 label="Source currency"
  field source_currency_desc  -S31  3 28
  field cross_currency        -S3   4 22 label="Cross currency"
  field cross_currency_desc   -S31  4 28
  text  6 4 "          From  To   Rate                  Op  Fixed"
  text  7 4 "First leg"
  field target1               -S3   7 20
  field exchange_rate1        -S20  7 25
  field operator1             -S1   7 47
  field fixed_indicator1      -S1   7 51
  text  8 4 "Cross leg"
  field source2               -S3   8 14
  field target2               -S3   8 20
  field exchange_rate2        -S20  8 25
  field operator2             -S1   8 47
  field fixed_indicator2      -S1   8 51
end
