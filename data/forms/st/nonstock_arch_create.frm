# The archive codes of the non-stock archive: the code, its descriptions
# and project; and the pop-up form on which stock record maintenance links
# a new non-stock product to a code.
form main title="Non-stock archive codes"
  field  archive            S20   3 22  label="Archive code"
  field  archive_desc       S20   5 22  label="Description"
  field  archive_long_desc  S40   6 22  label="Long description"
  field  project            S20   8 22  label="Project" optional
end

form nonstock_arch title="Non-stock archive"
  field  archive            S20   14 22 label="Archive code"
  field  archive_long_desc  -S40  15 22
end
