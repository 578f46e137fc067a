local exitAt = os.getenv("EH_EXIT_AT")
print("check Closing")
if exitAt == "closing" then
  os.exit(5)
  print("check ran on after os.exit")
elseif exitAt == "endless-closing" then
  while true do end
end
