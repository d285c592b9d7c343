# The fixed-asset transaction entry of a document line: the asset page,
# the analysis and memo page, and the disposal page of one template.

form fa_fat1 title="Asset template"
  field  status           -S10  1 2
  field  tempno           -S8   1 30  label="Template"
  field  addon_stat       -S10  1 50
  field  key              U10   2 20  label="Asset number"
  field  add_on           N4    2 40  label="Add-on" optional
  field  description      S20   3 20  label="Description"
  field  alpha            U8    4 20  label="Short name"
  field  tdat             D8    5 20  label="Transaction date" optional
  field  code             U3    6 20  label="Method"
  field  life             -S30  6 26
  field  nlcat            U4    7 20  label="Category"
  field  nldesc           -S30  7 26
  field  cap              N20.2 8 20  label="Capital cost" optional
  field  rval             N20.2 9 20  label="Revaluation"
  field  insure           N20.2 10 20 label="Insured value"
  field  tper             S5    11 20 label="Start period" optional
  field  nlpost_yes_no    Y1    12 20 label="Post to ledger" init="Y"
  field  fkeys            -S78  20 1
end

form fa_fat2 title="Asset template analysis"
  field  status           -S10  1 2
  field  tempno           -S8   1 30  label="Template"
  field  key              -S10  1 50  label="Asset"
  field  add_on           -N4   1 62
  field  anal_title       -S13  3 2   array=9
  field  anal             S10   3 16  array=9
  field  memo             S38   13 2  array=5
  field  fkeys            -S78  20 1
end

form fa_disposal title="Asset disposal"
  field  status           -S10  1 2
  field  fa_tempno        -S8   1 30  label="Template"
  field  key              U10   2 20  label="Asset number"
  field  add_on           N4    2 40  label="Add-on" optional
  field  description      -S20  3 20  label="Description"
  field  depn_code        -S3   4 20  label="Method"
  field  life             -S10  4 40  label="Life"
  field  capital_value    -S20  5 20  label="Capital value"
  field  cum_depn         -S20  6 20  label="Depreciation"
  field  disposal_date    D8    8 20  label="Disposal date" optional
  field  proceeds         N20.2 9 20  label="Proceeds"
  field  memo             S38   11 2  array=5
  field  fkeys            -S78  20 1
end

form fa_asset_browse title="Find the asset by"
  field  option           -S30  1 2   array=4
  field  fkeys            -S78  6 1
end
