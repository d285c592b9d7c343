# The texts of a document, a page of lines at a time: each line's print
# code and its text of 70 characters.
form main title="Texts"
  field  page        -S3   1 8   label="Page"
  field  pages       -S3   1 18  label="of"
  field  statement   -S30  1 40
  text   2 2  "Pr Text"
  field  prin        S2    3 2   array=15
  field  text        S70   3 6   array=15
end

# The search of the texts: the text to find after the cursor's line.
form search title="Find text"
  field  string      S40   19 20 label="Find"
end
