#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

class VirtualProcessor;

// The parameter writes a virtual processor received, in order: each
// parameter's address path and the value written.
using ParameterWrites = QVector<QPair<QByteArray, QByteArray>>;
ParameterWrites parameterWrites(const VirtualProcessor &processor);
// How many parameter writes it received.
int parameterWriteCount(const VirtualProcessor &processor);
