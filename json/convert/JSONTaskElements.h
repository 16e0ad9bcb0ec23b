// The JSON conversion tasks reach the task factory through this registration, called at program
// start (the console tool's and the drivers'): XML to JSON (5) and JSON to XML (6).
#pragma once

void RegisterJSONTaskElements();
