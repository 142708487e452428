/*
 * Starts the desktop program by handing the whole command line to RunTorv.
 */
#include "shell/ui/program.h"

int main(int argc, char** argv)
{
    return RunTorv(argc, argv);
}
