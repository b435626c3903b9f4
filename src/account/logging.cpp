/*
 * Defines the log category LoginScreen uses for answers it cannot interpret.
 */
#include "account/logging.h"

Q_LOGGING_CATEGORY(lcAccount, "pelumo.account")
