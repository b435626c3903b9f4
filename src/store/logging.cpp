/*
 * Defines the log category under which failed store statements are reported.
 */
#include "store/logging.h"

Q_LOGGING_CATEGORY(lcStore, "pelumo.store")
