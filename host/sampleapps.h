// The apps the reference host pretends to run, each in an instance of its own.
#ifndef TARVIK_HOST_SAMPLEAPPS_H
#define TARVIK_HOST_SAMPLEAPPS_H

#include <QtCore/QString>
#include <QtCore/QVector>

struct SampleApp {
    QString packageName;
    QString appName;
    int tarvikId = 0;
};

QVector<SampleApp> sampleApps();

#endif // TARVIK_HOST_SAMPLEAPPS_H
