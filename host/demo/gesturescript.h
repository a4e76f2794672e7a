// The drawn gesture of the scripted session, as timed frames of contact changes: one finger
// draws a star, then two fingers spread apart in arcs, then the back key is pressed. Generated,
// so every run draws the same thing.
#ifndef TARVIK_HOST_GESTURESCRIPT_H
#define TARVIK_HOST_GESTURESCRIPT_H

#include "touchencoder.h"

#include <QtCore/QSize>
#include <QtCore/QVector>

struct GestureFrame {
    int atMs = 0;                   // from the start of the gesture
    QVector<ContactChange> changes; // empty for a key frame
    int qtKey = 0;                  // a key frame: Qt key and whether it goes down
    bool keyDown = false;
};

namespace GestureScript {
QVector<GestureFrame> drawnGesture(const QSize& screen);
// The frame index after which the window is photographed while recording.
int recordingSnapshotFrame(const QVector<GestureFrame>& frames);
}

#endif // TARVIK_HOST_GESTURESCRIPT_H
