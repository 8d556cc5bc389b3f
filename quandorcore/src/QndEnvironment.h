// The PDF core's process-wide modules (codecs, graphics, page and render modules), made once on
// first need by whatever part of the core uses them.
#pragma once

class CFX_CodecRegistry;

namespace qndcore {

// Makes the modules when they do not exist yet (safe from any thread); false when they cannot be
// made.
bool EnsurePdfCore();
// The codec registry of the modules (null before EnsurePdfCore succeeded).
CFX_CodecRegistry* GetCodecs();

}  // namespace qndcore
