#include "widgets/logcategories.h"

Q_LOGGING_CATEGORY(lcEditors, "ror.editors")
Q_LOGGING_CATEGORY(lcApp, "ror.app")
