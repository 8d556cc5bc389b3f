// The core's process state shared by its parts.
#pragma once

namespace qndcore {

// True between PDF_LoadSDK and PDF_UnLoadSDK.
bool IsLoaded();

}  // namespace qndcore
