/*
 * Starts the centre grid: main passes its arguments, the window class and the constant help record
 * to RunOverlayProgram and returns that call's result.
 */
#include "centregrid/centre_grid_window.h"
#include "shell/program.h"

// The "x,y" promised under copies is the string Measure builds: with Left 40 and Top 10 it gives
// 40 + 727 / 2 = 403 and 10 + 521 / 2 = 270, so "403,270".
constexpr ProgramHelp kHelp{"centregrid",
                            "Centre grid: a see-through template for centring things on screen",
                            "Lay the grid over what you centre: marks 40 pixels apart stand symmetrically\n"
                            "about the red centre mark, numbered outwards from C, and nested brackets join\n"
                            "each pair. Drag the window by its striped strip, a mark or a label. The\n"
                            "toolbar's arrows move it by one pixel, the dotted-corner button keeps it\n"
                            "above other windows (press it again to let go), and the red cross closes it.",
                            {.copies = "the screen point of the centre, as x,y"}};

int main(int argc, char** argv) { return RunOverlayProgram<CentreGridWindow>(argc, argv, kHelp); }
