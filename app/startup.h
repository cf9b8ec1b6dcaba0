#pragma once
#include <string>

// Folder of the running executable, from /proc/self/exe, ending in '/'. The
// command line is not used: argv[0] may be a bare name or a link.
std::string ExecutableFolder();

// Every font the screens name (나눔고딕, 맑은 고딕, 굴림, 굴림체) is drawn with
// Nanum Gothic, which is also the program's default font (13 px).
void SetUpFonts();
