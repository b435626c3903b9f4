/*
 * Defines the category, filterable by name, for HomeScreen's start-up messages.
 */
#include "app/logging.h"

Q_LOGGING_CATEGORY(lcStartup, "pelumo.app.startup")
