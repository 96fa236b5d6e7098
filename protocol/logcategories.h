#pragma once

#include <QLoggingCategory>

// Logging categories of the core library. Turn one on with, for example,
// QT_LOGGING_RULES="ror.device.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcProtocol) // ror.protocol: refused or malformed answers
Q_DECLARE_LOGGING_CATEGORY(lcParams) // ror.params: the model and preset documents
Q_DECLARE_LOGGING_CATEGORY(lcDevice) // ror.device: transport, sequencer, plugin transfer
