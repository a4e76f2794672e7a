// During the scripted session the plugin's diagnostics go to a log file in the session's folder,
// so the terminal shows the report; warnings and worse go to both.
#ifndef TARVIK_HOST_DEMOLOG_H
#define TARVIK_HOST_DEMOLOG_H

#include <QtCore/QString>

namespace DemoLog {
bool open(const QString& path);
void close();
}

#endif // TARVIK_HOST_DEMOLOG_H
