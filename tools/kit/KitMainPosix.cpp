// The kit's entry point on Linux: the command line is UTF-8 already.
#include "tools/kit/KitCommandLine.h"

int main(int argc, char** argv) {
    return RunKitCommandLine(argc, argv);
}
