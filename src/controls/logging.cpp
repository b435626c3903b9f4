/*
 * Defines the Qt logging category lcControls, which can be filtered by its name.
 */
#include "controls/logging.h"

Q_LOGGING_CATEGORY(lcControls, "pelumo.controls")
