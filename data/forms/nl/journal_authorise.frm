# The user who authorises nominal journals identifies himself.
form login title="Journal authorisation"
  field user_id  S8  2 22 label="User"
end
