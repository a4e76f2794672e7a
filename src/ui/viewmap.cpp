/*
 * Defines the global lookup of dialogs by string.
 */
#include "ui/viewmap.h"

// The map owns no dialog: erasing an entry deletes only the pointer.
QMap<QString, RecordConfigDialog*> g_viewMap;
