// The program's entry: everything it does lives in the viewer's entry routine.
#include "viewer/Project.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
