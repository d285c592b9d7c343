# Forms of the generic enquiry engine's tests: a selection form and a
# list form with two extra pages for the windows over the test orders
# (field prefix "A").

form test_sel title="Select orders"
  field  AS_TITLE      -S30  1 2
  field  ASname        S16   3 10  label="Name"
end

form test_sel_two title="Select orders by code and name"
  field  AS_TITLE      -S30  1 2
  field  AScode        S16   3 10  label="Code"
  field  ASname        S16   4 10  label="Name"
end

form test_list title="Orders"
  field  AD_TITLE      -S30  1 2
  field  ADcode        -S6   3 2   array=5
  field  ADname        -S16  3 10  array=5
end

form test_list1 title="Orders, page 2"
  field  ADcode        -S6   3 2   array=5
  field  ADqty         -S10  3 10  array=5
end

form test_list2 title="Orders, page 3"
  field  ADcode        -S6   3 2   array=5
  field  ADprice       -S12  3 10  array=5
end

form test_list_b title="Orders of the first"
  field  BD_TITLE      -S30  1 2
  field  BDcode        -S6   3 2   array=3
  field  BDname        -S16  3 10  array=3
end

form test_list_c title="All orders again"
  field  CD_TITLE      -S30  1 2
  field  CDcode        -S6   3 2   array=3
  field  CDname        -S16  3 10  array=3
end

# The column audit of order headers (field prefix "U"): one value column a
# type.
form test_audit_list title="Column audit"
  field  UD_TITLE        -S30  1 2
  field  UDaudit_reference -S12 3 2  array=3
  field  UDcharacter_value -S12 3 16 array=3
  field  UDinteger_value  S8   3 30  array=3
  field  UDdouble_value   S10  3 40  array=3
end
