#pragma once

#include <QLoggingCategory>

// The capture library's diagnostics ("qorv.capture"); silence them with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

// A logging category as Q_LOGGING_CATEGORY makes it, for the parts a user of the library runs for its
// own ends (downloads, download folders) and logs under its own category.
using LogCategory = const QLoggingCategory &(*)();
