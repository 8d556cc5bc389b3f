/*
 * Implements the message objects declared in kdu_messages.h and the allocation functions declared
 * in kdu_base.h. A message's constructor opens a message on its sink and writes the prefix, and
 * the << operators append text and numbers. An error's raise() closes the message and throws
 * kdu_exception, while a warning closes in its destructor. kd_alloc and kd_alloc_array report
 * failure through kdu_raise, so running out of memory surfaces as the same exception as any other
 * decode error.
 */
#include "fxcodec/jpeg2000/kdu_messages.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "fxcrt/fx_memory.h"

// Out-of-line so that the vtable is emitted in one unit (MinGW drops it otherwise).
codestream_message_sink::~codestream_message_sink() = default;

// Both sinks start null. While a sink is null, every message call returns early, so text is
// dropped and only the throw from an error has an effect.
codestream_message_sink* codestream_error_sink = nullptr;
codestream_message_sink* codestream_warning_sink = nullptr;

const char KDU_CORE_ERROR[] = "JPEG 2000 Core Error:\n";
const char KDU_CORE_WARNING[] = "JPEG 2000 Core Warning:\n";
const char KDU_JP2_ERROR[] = "Error in JP2 File Format Support:\n";
const char KDU_REGION_ERROR[] = "Error in JPEG 2000 Region Decompressor:\n";

// With no sink, nothing is begun and the prefix is ignored. A null or empty prefix adds no text.
codestream_message::codestream_message(codestream_message_sink* s, const char* prefix) : sink(s) {
  if (sink) {
    sink->begin_message();
    if (prefix && *prefix) sink->add_text(prefix);
  }
}

void codestream_message::add_int(long long value) {
  if (!sink) return;
  char buf[32];
  snprintf(buf, sizeof(buf), hex_numbers ? "%llx" : "%lld", value);
  sink->add_text(buf);
}

void codestream_message::add_real(double value) {
  if (!sink) return;
  char buf[64];
  snprintf(buf, sizeof(buf), "%f", value);
  sink->add_text(buf);
}

codestream_error_message::codestream_error_message(const char* prefix)
    : codestream_message(codestream_error_sink, prefix) {}

// The sink is told the message is final before the throw, so it holds the whole text even though
// control never returns to the caller.
void codestream_error_message::raise() {
  if (sink) sink->end_message(true);
  throw kdu_exception();
}

codestream_warning_message::codestream_warning_message(const char* prefix)
    : codestream_message(codestream_warning_sink, prefix) {}

// A warning ends when it leaves scope, so the caller's control flow is unchanged.
codestream_warning_message::~codestream_warning_message() {
  if (sink) sink->end_message(true);
}

void describe_marker_code(int code, codestream_message& msg) {
  static const struct {
    int code;
    const char* name;
  } kNames[] = {{0xFF4F, "SOC"}, {0xFF51, "SIZ"}, {0xFF52, "COD"}, {0xFF53, "COC"}, {0xFF55, "TLM"},
                {0xFF57, "PLM"}, {0xFF58, "PLT"}, {0xFF5C, "QCD"}, {0xFF5D, "QCC"}, {0xFF5E, "RGN"},
                {0xFF5F, "POC"}, {0xFF60, "PPM"}, {0xFF61, "PPT"}, {0xFF63, "CRG"}, {0xFF64, "COM"},
                {0xFF90, "SOT"}, {0xFF91, "SOP"}, {0xFF92, "EPH"}, {0xFF93, "SOD"}, {0xFFD9, "EOC"}};
  for (const auto& n : kNames) {
    if (n.code == code) {
      msg << "<" << n.name << ">";
      return;
    }
  }
  // An unlisted code such as 0xFF70 comes out as "0x" followed by "ff70". The flag is restored so
  // the caller's own number format survives.
  bool saved = msg.hex_numbers;
  msg.hex_numbers = true;
  msg << "0x" << code;
  msg.hex_numbers = saved;
}

void kdu_raise(const char* text, const char* prefix) {
  codestream_error_message e(prefix);
  e << text;
  e.raise();
}

void kdu_warn(const char* text) {
  codestream_warning_message w;
  w << text;
}

// ---------------------------------------------------------------------------------------------
// Memory. Every block comes from the core allocator; sizes are checked before they reach it.

namespace {
// No single structure of the decoder may ask for more than this; larger requests come only from
// sizes in a damaged or hostile code-stream.
constexpr size_t kMaxBlock = size_t(1) << 30;
}  // namespace

// Requests above 1 GiB return null without reaching the allocator. Zero is rounded up to one byte
// so that a real block comes back.
void* kd_alloc_or_null(size_t bytes) {
  if (bytes > kMaxBlock) return nullptr;
  return FX_Alloc(bytes ? bytes : 1);
}

void kd_free(void* block) {
  if (!block) return;
  FX_Free(block);
}

void* kd_alloc(size_t bytes) {
  void* p = kd_alloc_or_null(bytes);
  if (!p) kdu_raise("Heap exhausted.  Unable to allocate the memory needed to decode the image.");
  return p;
}

// Dividing instead of multiplying rejects an oversized product before it can wrap size_t. With
// unit 8, for example, any count above 2^27 raises. A unit of 0 skips the test, and kd_alloc(0)
// then yields one byte.
void* kd_alloc_array(size_t count, size_t unit) {
  if (unit != 0 && count > kMaxBlock / unit)
    kdu_raise("Heap exhausted.  Unable to allocate the memory needed to decode the image.");
  return kd_alloc(count * unit);
}
