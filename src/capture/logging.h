#pragma once

#include <QLoggingCategory>

// The logging categories of the capture library; README lists every category.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
