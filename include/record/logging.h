// The plugin's logging categories. Every line the plugin writes goes to one of these, never to
// the default category, so a host can quiet the plugin with QT_LOGGING_RULES without quieting
// itself. Both are on at every level by default, as the default category is.
//   tarvik.record         what happens: runs, files, refusals, faults
//   tarvik.record.events  the lines that come once per fed input event or per status poll
#ifndef TARVIK_LOGGING_H
#define TARVIK_LOGGING_H

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecord)
Q_DECLARE_LOGGING_CATEGORY(lcRecordEvents)

#endif // TARVIK_LOGGING_H
