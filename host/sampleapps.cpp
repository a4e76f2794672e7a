/*
 * Returns a fixed list of three sample apps with distinct ids, built anew per call.
 */
#include "sampleapps.h"

QVector<SampleApp> sampleApps()
{
    return {
        {QStringLiteral("com.example.sketchpad"), QStringLiteral("Sketchpad"), 1},
        {QStringLiteral("com.example.notes"), QStringLiteral("Notes"), 2},
        {QStringLiteral("com.example.racer"), QStringLiteral("Racer"), 3},
    };
}
