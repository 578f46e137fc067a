print("Global starts")
error("global script failed")
