// Messages and errors of the JPEG 2000 decoder.
//
// A message object collects text behind a fixed prefix and hands it to a process-wide sink. An
// error message ends by throwing kdu_exception; a warning ends when it goes out of scope and never
// changes control flow. No sink is installed by default, so message text is discarded and only the
// effect of an error is observable.
#pragma once

#include "fxcodec/jpeg2000/kdu_base.h"

class codestream_message_sink {
 public:
  virtual ~codestream_message_sink();
  virtual void add_wide_text(const kdu_uint16* text) {}
  virtual void add_text(const char* text) {}
  virtual void end_message(bool final) {}
  virtual void begin_message() {}
};

extern codestream_message_sink* codestream_error_sink;
extern codestream_message_sink* codestream_warning_sink;

extern const char KDU_CORE_ERROR[];
extern const char KDU_CORE_WARNING[];
extern const char KDU_JP2_ERROR[];
extern const char KDU_REGION_ERROR[];

class codestream_message {
 public:
  void add_text(const char* text) {
    if (sink) sink->add_text(text);
  }
  // Wide enough for every unsigned 32-bit value on every platform (long is 32 bits on Windows).
  void add_int(long long value);
  void add_real(double value);
  codestream_message& operator<<(const char* text) {
    add_text(text);
    return *this;
  }
  codestream_message& operator<<(int value) {
    add_int(value);
    return *this;
  }
  codestream_message& operator<<(long value) {
    add_int(value);
    return *this;
  }
  codestream_message& operator<<(unsigned value) {
    add_int(static_cast<long long>(value));
    return *this;
  }
  codestream_message& operator<<(double value) {
    add_real(value);
    return *this;
  }
  bool hex_numbers = false;

 protected:
  codestream_message(codestream_message_sink* s, const char* prefix);
  codestream_message_sink* sink;
};

class codestream_error_message : public codestream_message {
 public:
  explicit codestream_error_message(const char* prefix = KDU_CORE_ERROR);
  [[noreturn]] void raise();
};

class codestream_warning_message : public codestream_message {
 public:
  explicit codestream_warning_message(const char* prefix = KDU_CORE_WARNING);
  ~codestream_warning_message();
};

// Adds "<NAME>" for a known marker code, else "0x" and the code in hexadecimal.
void describe_marker_code(int code, codestream_message& msg);

// One-line forms for the many errors that are a single text.
[[noreturn]] void kdu_raise(const char* text, const char* prefix = KDU_CORE_ERROR);
void kdu_warn(const char* text);
