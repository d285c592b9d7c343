# The descriptions of a product in another language (F14 of stock record
# maintenance): the language, then its short and long description.
form language_maint title="Foreign-language descriptions"
  field  language           S10   2 14 label="Language"
  field  description        -S30  2 26
  field  short_desc         S20   4 14 label="Short"
  field  long_desc          S40   5 14 label="Long"
end
