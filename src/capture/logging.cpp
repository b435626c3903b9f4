/*
 * Defines the category that the capture code logs under.
 */
#include "capture/logging.h"

Q_LOGGING_CATEGORY(lcCapture, "pelumo.capture")
