#pragma once

#include <QtGlobal>

// Bytes this process has read through read() and its kin so far ("rchar" of
// /proc/self/io), or -1 when the kernel does not say. The difference around a
// call shows whether it read a file, without timing it.
qint64 bytesReadSoFar();
