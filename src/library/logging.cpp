/*
 * Defines the logging category lcLibrary under the name "pelumo.library".
 */
#include "library/logging.h"

Q_LOGGING_CATEGORY(lcLibrary, "pelumo.library")
