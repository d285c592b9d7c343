# The project defaults of an inter-entity journal and its authoriser; the
# authoriser prompt of a held journal uses the same form.
form pr_defaults title="Journal defaults"
  field authoriser_txt      -S14  1 2
  field authoriser          S8    1 22 optional
  field authoriser_name     -S30  1 32 optional
  field def_project         U20   3 22 label="Default project" optional
  field proj_desc           -S30  4 22 optional
  field def_expense         U20   5 22 label="Default expense" optional
  field exp_desc            -S30  6 22 optional
  field def_post_code       U16   7 22 label="Default posting code"
  field code_desc           -S30  8 22
  field def_target_project  U20   9 22 label="Target project" optional
  field target_desc         -S30  10 22 optional
end
