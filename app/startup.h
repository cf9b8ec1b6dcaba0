#pragma once
#include <string>

// Folder of the running executable, from /proc/self/exe, ending in '/'. The
// command line is not used: argv[0] may be a bare name or a link.
std::string ExecutableFolder();
