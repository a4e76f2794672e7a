// The plugin keeps its records below the directory of the running executable. The scripted
// session therefore runs in a copy of the host inside its own folder (FOLDER/host-sandbox), with
// an empty record directory and a HOME of its own, so it never sees or touches anybody's records
// or settings, and two sessions with different folders never meet.
#ifndef TARVIK_HOST_DEMOSANDBOX_H
#define TARVIK_HOST_DEMOSANDBOX_H

#include <QtCore/QString>

struct HostOptions;

namespace DemoSandbox {
// Prepares the sandbox, runs the session in it and returns the session's exit code.
int run(const HostOptions& options);
// True when this process is the sandboxed copy made by run().
bool isSandboxed();
QString markerName();
}

#endif // TARVIK_HOST_DEMOSANDBOX_H
