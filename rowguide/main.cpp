/*
 * Hands the arguments, the window class and the help to RunOverlayProgram and returns its result
 * as the exit status.
 */
#include "rowguide/row_guide_window.h"
#include "shell/program.h"

// The range 214 to 768 must agree with the scroll bar's Min and Max in RowGuideWindow, or the help
// promises heights the bar lacks.
constexpr ProgramHelp kHelp{"rowguide", "Row guide: a see-through ruler for heights on screen",
                            R"(Lay the window over what you measure and drag it by its striped strip. The
thin scroll bar sets the height, 214 to 768 pixels, which the label shows;
the drop-down "row" (pick or type 2 to 9) divides it into equal rows; the
two colour chips make the lines blue or red. The toolbar's arrows move the
window by one pixel and keep the pointer on the button, the dotted-corner
button keeps the window above other windows (press it again to let go), and
the red cross closes it.)",
                            ExtentGuideOptions("height", 214, 768, "rows", "the height in pixels")};

int main(int argc, char** argv) { return RunOverlayProgram<RowGuideWindow>(argc, argv, kHelp); }
