#pragma once
// Every log line of the raster bitmap carries one source name, whichever of
// its source files the operation lives in.
#include "ulxLog.h"

#define KWX_BITMAP_SOURCE "primitives/kwxBitmap/kwxBitmap"

#define KWX_BITMAP_LOG(type, ...)                                              \
    do {                                                                       \
        if (IsUlxLoggingEnabled())                                             \
            ulxLogAllFields(KWX_BITMAP_SOURCE, __LINE__, (type), __VA_ARGS__); \
    } while (0)

#define KWX_BITMAP_SCOPE(name) quarkScopeLog kwxBitmapScope_(KWX_BITMAP_SOURCE, __LINE__, (name))
