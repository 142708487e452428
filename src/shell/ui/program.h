#pragma once

// The whole program: settings, the shell and the subsystems wired together.
int RunTorv(int argc, char** argv);
