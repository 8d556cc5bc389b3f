// The lcms2 context of the codec layer: its memory comes from the core allocator.
#pragma once

#include <lcms2.h>

// Made on first use and kept for the process; null only when lcms2 cannot make it.
cmsContext FXICC_Context();
