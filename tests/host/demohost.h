// What the two scripted-session tests share: the host's own record folder, which a session must
// never touch, and an environment without a display or platform, so the session picks the
// offscreen one itself as it does on a machine without a screen.
#ifndef TARVIK_DEMOHOST_H
#define TARVIK_DEMOHOST_H

#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

inline QString hostRecordFolder()
{
    return QFileInfo(QStringLiteral(TARVIK_HOST_EXECUTABLE)).absolutePath() + QStringLiteral("/config/record");
}

inline QProcessEnvironment environmentWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

#endif // TARVIK_DEMOHOST_H
