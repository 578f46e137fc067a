print("Closing")
