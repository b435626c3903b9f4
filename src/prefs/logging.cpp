/*
 * Defines the logging category that the preferences page writes to.
 */
#include "prefs/logging.h"

Q_LOGGING_CATEGORY(lcPrefs, "pelumo.prefs")
