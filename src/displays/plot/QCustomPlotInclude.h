#pragma once
// The chart library's header uses the Qt keywords that this project switches off.
#ifndef signals
#define signals Q_SIGNALS
#define KVR_DEFINED_SIGNALS
#endif
#ifndef foreach
#define foreach Q_FOREACH
#define KVR_DEFINED_FOREACH
#endif
#include <qcustomplot.h>
#ifdef KVR_DEFINED_SIGNALS
#undef signals
#undef KVR_DEFINED_SIGNALS
#endif
#ifdef KVR_DEFINED_FOREACH
#undef foreach
#undef KVR_DEFINED_FOREACH
#endif
