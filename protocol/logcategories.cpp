#include "protocol/logcategories.h"

Q_LOGGING_CATEGORY(lcProtocol, "ror.protocol")
Q_LOGGING_CATEGORY(lcParams, "ror.params")
Q_LOGGING_CATEGORY(lcDevice, "ror.device")
