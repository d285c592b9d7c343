# The choice of a pay category: ten categories of the global payroll
# record a page.
form category_select title="Pay categories"
  field  categories      -S21   3 6   array=10
end
