/*
 * Defines the log category that service requests write their warnings to.
 */
#include "service/logging.h"

Q_LOGGING_CATEGORY(lcService, "pelumo.service")
