#pragma once

#include "dsp/eqtextdocument.h"

#include <QString>

// Reads a filter text file the user picked for an equaliser import. A file
// larger than EqTextParser::MaxBytes is refused before it is read; a file
// that cannot be read gives a document with its refusal set.
EqTextDocument readEqTextFile(const QString &path);
