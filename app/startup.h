#pragma once

// Runs the whole tool: style, application object, font, variant choice, main
// window. Returns the exit code of the main window's event loop. Shared by the
// program and the demo, which differ only in the hidapi they link.
int runRorAdad(int argc, char *argv[]);

// A write beyond the file size limit (`ulimit -f`) raises SIGXFSZ, whose
// default action kills the process in the middle of a preset save. Ignored,
// the write fails with EFBIG instead and the save reports its failure.
void ignoreFileSizeLimitSignal();

// Registers the Roboto font of the resources and makes it, at 10 points, the
// application's font. Needs the application object.
void useResourceFont();
