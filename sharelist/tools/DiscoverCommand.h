#pragma once
// lanscry-list --discover [--timeout SECONDS]: the machines found on the
// local link, one tab-separated line each (name, addresses, sources).

// argv[first] is "--discover"; returns the exit status.
int RunDiscover(int argc, char** argv, int first);
