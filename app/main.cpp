// The program's entry: everything it does lives in the viewer's entry routine.
int ProgramMain(int argc, char** argv);

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
