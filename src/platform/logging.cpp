/*
 * Defines the platform library's logging categories; their shared prefix lets one rule, such as
 * pelumo.platform.*, switch them together.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcBrowser, "pelumo.platform.browser")
Q_LOGGING_CATEGORY(lcCamera, "pelumo.platform.camera")
Q_LOGGING_CATEGORY(lcChooser, "pelumo.platform.chooser")
Q_LOGGING_CATEGORY(lcFolders, "pelumo.platform.folders")
Q_LOGGING_CATEGORY(lcImages, "pelumo.platform.images")
Q_LOGGING_CATEGORY(lcPlayer, "pelumo.platform.player")
Q_LOGGING_CATEGORY(lcShare, "pelumo.platform.share")
