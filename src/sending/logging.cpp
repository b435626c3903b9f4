/*
 * Defines the log category that the sending code writes to.
 */
#include "sending/logging.h"

Q_LOGGING_CATEGORY(lcSending, "pelumo.sending")
