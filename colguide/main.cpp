/*
 * Starts the column guide: RunOverlayProgram gets the window class, the arguments and the help
 * record, and its result is the exit status.
 */
#include "colguide/column_guide_window.h"
#include "shell/program.h"

// The limits 213 and 1024 appear in this text, in the ExtentGuideOptions call and as extent_bar's
// Min and Max, so they must be changed together.
constexpr ProgramHelp kHelp{"colguide", "Column guide: a see-through ruler for widths on screen",
                            R"(Lay the window over what you measure and drag it by the striped strip along
its bottom. The thin scroll bar sets the width, 213 to 1024 pixels, which the
label shows; the drop-down "col" (pick or type 2 to 9) divides it into equal
columns; the two colour chips make the lines blue or red. The toolbar's
arrows move the window by one pixel and keep the pointer on the button, the
dotted-corner button keeps the window above other windows (press it again to
let go), and the red cross closes it.)",
                            ExtentGuideOptions("width", 213, 1024, "columns", "the width in pixels")};

int main(int argc, char** argv) { return RunOverlayProgram<ColumnGuideWindow>(argc, argv, kHelp); }
