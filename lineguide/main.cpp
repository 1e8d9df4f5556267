/*
 * Starts the line guide by handing its window type, arguments and help text to the shared overlay
 * runner, whose result becomes the exit status.
 */
#include "lineguide/line_guide_window.h"
#include "shell/program.h"

// The 624 is typed by hand, so it must follow the long line's width in the layout; the raw string
// keeps its line breaks.
constexpr ProgramHelp kHelp{"lineguide",
                            "Line guide: one long see-through line for aligning things on screen",
                            R"(Lay the 624-pixel line along what you align and drag the window by its
striped strip. The toolbar's up and down arrows move it by one pixel and keep
the pointer on the button, the two colour chips make the line blue or red,
the dotted-corner button keeps the window above other windows (press it
again to let go), and the red cross closes it.)",
                            {.colour = true, .copies = "the screen row of the line"}};

int main(int argc, char** argv) { return RunOverlayProgram<LineGuideWindow>(argc, argv, kHelp); }
