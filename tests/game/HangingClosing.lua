-- Stands in for the sample's closing script: holds the shutdown where no
-- script hook reaches (the open of a named pipe that nobody writes,
-- EH_HANG_PIPE).
print("the shutdown hangs")
io.open(os.getenv("EH_HANG_PIPE"), "r")
print("the shutdown went on")
