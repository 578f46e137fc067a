function CompareProperties(a, b) return a == b end
function SetProperty(object, name, value) object[name] = value end
