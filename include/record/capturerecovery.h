// Turns captures that a dead host left behind into records: each sidecar whose lock nobody holds
// any more becomes a description for the whole steps its step file holds.
#ifndef TARVIK_CAPTURERECOVERY_H
#define TARVIK_CAPTURERECOVERY_H

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace CaptureRecovery {

struct Outcome {
    // How many records were made.
    int recovered = 0;
    // Some capture was found dead and its files dealt with: a listing taken before is stale.
    bool changedDirectory = false;
};

// directory ends with "/"; sidecarNames are the hidden ".<base>.capture" regular files a listing of
// it found, in the order found. Captures still running (in this process or another) are left
// alone. One log line for each capture dealt with.
Outcome recoverInterrupted(const QString& directory, const QStringList& sidecarNames);

} // namespace CaptureRecovery

#endif // TARVIK_CAPTURERECOVERY_H
