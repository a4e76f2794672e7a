// The record engine's two worker threads and the replay's record information.
#ifndef TARVIK_THREAD_H
#define TARVIK_THREAD_H

#include "record/recordthread.h"
#include "record/playrecordthreadprivate.h"
#include "record/playrecordthread.h"

#endif // TARVIK_THREAD_H
