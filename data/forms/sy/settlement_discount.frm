# Settlement discount terms of a document: four steps of a discount rate
# that applies up to a number of days after the document date.
form sett_disc title="Settlement discount"
  text   2 2   "Step"
  text   2 9   "Rate %"
  text   2 18  "Days"
  text   2 25  "Pay by"
  text   2 36  "Discount"
  text   3 2   "1"
  text   4 2   "2"
  text   5 2   "3"
  text   6 2   "4"
  field  rate     N5.2  3 9   array=4
  field  days     S3    3 18  array=4
  field  ddate1   -S8   3 25
  field  ddate2   -S8   4 25
  field  ddate3   -S8   5 25
  field  ddate4   -S8   6 25
  field  amount1  -S20  3 36
  field  amount2  -S20  4 36
  field  amount3  -S20  5 36
  field  amount4  -S20  6 36
end

# The same terms as amounts and dates, for purchase documents without a
# settlement discount category.
form amounts_and_dates title="Settlement discount amounts and dates"
  text   2 2   "Step"
  text   2 9   "Discount"
  text   2 28  "Pay by"
  text   3 2   "1"
  text   4 2   "2"
  text   5 2   "3"
  text   6 2   "4"
  field  amount   N15.2 3 9   array=4
  field  date     D8    3 28  array=4
end
