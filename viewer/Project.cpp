// Program entry. Replaced by the real start-up (application object, the four windows, message loop).
int ProgramMain(int, char**)
{
    return 0;
}
