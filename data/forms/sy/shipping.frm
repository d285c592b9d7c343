# The weight and number of packages of a shipment.
form ship_tail title="Shipment"
  field total_packages  N20.0  2 20  label="Packages"
  field ship_weight     N20.5  3 20  label="Weight"
end
