#pragma once

#include <QLoggingCategory>

// Logging categories of the widgets library (see protocol/logcategories.h for
// the core's).
Q_DECLARE_LOGGING_CATEGORY(lcEditors) // ror.editors: editors and their dialogs
Q_DECLARE_LOGGING_CATEGORY(lcApp) // ror.app: start-up and the main window
