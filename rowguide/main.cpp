#include "rowguide/row_guide_window.h"
#include "shell/program.h"

constexpr ProgramHelp kHelp{"rowguide",
                            "Row guide: a see-through ruler for heights on screen",
                            "Lay the window over what you measure and drag it by its striped strip. The\n"
                            "thin scroll bar sets the height, 214 to 768 pixels, which the label shows;\n"
                            "the drop-down \"row\" (pick or type 2 to 9) divides it into equal rows; the\n"
                            "two colour chips make the lines blue or red. The toolbar's arrows move the\n"
                            "window by one pixel and keep the pointer on the button, the dotted-corner\n"
                            "button keeps the window above other windows (press it again to let go), and\n"
                            "the red cross closes it.",
                            {.extent = "height",
                             .extent_min = 214,
                             .extent_max = 768,
                             .division = "rows",
                             .colour = true,
                             .copies = "the height in pixels"}};

int main(int argc, char** argv) { return RunOverlayProgram<RowGuideWindow>(argc, argv, kHelp); }
