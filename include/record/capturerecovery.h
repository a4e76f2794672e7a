// Turns captures that a dead host left behind into records: each sidecar whose lock nobody holds
// any more becomes a description for the whole steps its step file holds.
#ifndef TARVIK_CAPTURERECOVERY_H
#define TARVIK_CAPTURERECOVERY_H

#include <QtCore/QString>

namespace CaptureRecovery {

// directory ends with "/". Captures still running (in this process or another) are left alone.
// Returns how many records were recovered; one log line for each capture dealt with.
int recoverInterrupted(const QString& directory);

} // namespace CaptureRecovery

#endif // TARVIK_CAPTURERECOVERY_H
