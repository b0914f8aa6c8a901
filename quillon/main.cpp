// Quillon: a plain-text editor with a themed interface of its own.

#include "Application.h"
#include "Quillon.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return RunProgram(app);
}
