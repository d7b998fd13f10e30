// `vantorel --convert`, `--help` and `--version`: the program without any window. It needs no display; no
// widget is ever made on this path.
#pragma once

int RunWithoutWindow(int argc, char* argv[]);
