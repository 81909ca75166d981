#include <cstdio>

#include "App/VantoApp.h"
#include "Platform/X11Session.h"

int main(int argc, char** argv) {
    // Without a display Qt ends the process with advice that does not apply: say what is missing.
    if (const auto problem = vanto::x11::displayProblem(argc, argv)) {
        std::fprintf(stderr, "vanto: %s\n", problem->c_str());
        return 1;
    }
    vanto::VantoApp app(argc, argv);
    return app.exec();
}
