#include "App/VantoApp.h"

int main(int argc, char** argv) {
    vanto::VantoApp app(argc, argv);
    return app.exec();
}
