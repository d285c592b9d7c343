# The employee search of the employee browses: the employee code to move
# the browse to.
form search title="Search"
  field  prompt          -S40   2 2
  field  employee_code   S10    2 44
end
