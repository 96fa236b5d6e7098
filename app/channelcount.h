#pragma once

// Number of output channels the main window and the parameter tree are built
// for: 8 until the variant choice sets 12 or 16. Written only before the main
// window exists.
extern int channelCount;
