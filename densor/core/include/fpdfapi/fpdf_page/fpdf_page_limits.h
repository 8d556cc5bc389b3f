// Every bound the page layer puts on data read from a file, in one place. Content that runs into
// one of them is read as far as the bound allows and the rest is dropped quietly.
#pragma once

#include "fxcrt/fx_system.h"

namespace fpdf_page_limits {

// Forms drawn inside forms: the page is level 0; deeper forms add nothing.
constexpr int kMaxFormLevel = 30;
// Operators run over one page's content, nested forms included, and forms drawn on one page;
// past either the rest of the page is dropped. A form drawn many times by forms that are
// themselves drawn many times would otherwise cost (in time and in objects kept) the product of
// the counts.
constexpr FX_DWORD kMaxOperatorsPerPage = 10000000;
constexpr FX_DWORD kMaxFormsPerPage = 65536;
// "q" without "Q": further saves are ignored (and their "Q" then restores an older state).
constexpr int kMaxStateStackDepth = 4096;
// Arrays and dictionaries inside content operands and inline image dictionaries.
constexpr int kMaxContentObjectDepth = 64;
// Points of one path under construction; further points are dropped.
constexpr int kMaxPathPoints = 0x1000000;
// Text objects kept in one clip path.
constexpr int kMaxClipTexts = 1024;
// Stitching functions inside stitching functions.
constexpr int kMaxStitchDepth = 16;
// Procedures nested inside a calculator function.
constexpr int kMaxCalculatorDepth = 64;
// Entries of one calculator program, all procedures together.
constexpr int kMaxCalculatorOps = 65536;
// Entries of one "Functions" array of a stitching function (gradients of charts and maps are
// stitched from thousands of pieces).
constexpr int kMaxStitchSubFunctions = 65536;
// Bit size of a sampled function's sample table: above this the function is refused.
constexpr FX_UINT64 kMaxSampleBits = FX_UINT64(1) << 34;
// Inputs and outputs of one function.
constexpr int kMaxFunctionInputs = 32;
constexpr int kMaxFunctionOutputs = 1024;

}  // namespace fpdf_page_limits
