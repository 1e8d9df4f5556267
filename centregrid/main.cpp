#include "centregrid/unit1.h"
#include "shell/overlay.h"

int main() { return RunOverlayProgram(Form1); }
