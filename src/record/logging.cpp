/*
 * Defines two logging categories that Qt's filter rules can switch separately.
 */
#include "record/logging.h"

Q_LOGGING_CATEGORY(lcRecord, "tarvik.record")
Q_LOGGING_CATEGORY(lcRecordEvents, "tarvik.record.events")
