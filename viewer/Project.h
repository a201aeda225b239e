#pragma once
// Program entry: the application object, the four windows in their order, and the message loop.

int ProgramMain(int argc, char** argv);

// Frees the frame buffers the two global spectrum calculators may still hold: their destructors leave
// them alone, and a run cut short (an exception, the window closed) keeps them until the next run.
// Called where the program ends, and where a test program does.
void ReleaseSpectrumCalculators();
