// CFX_LineDecoder: the base of every scanline decoder (RunLength, CCITT fax, flate/LZW, DCT).
//
// Contract. A decoder hands out its image one output line at a time. Lines are produced in order
// by ReadNextLine; a request for a line before the current position rewinds the source and
// decodes again from line 0, unless an optional line cache (made by SetDownScale) already holds
// it. A line pointer stays valid until the next call on the decoder. Derived decoders own their
// buffers; the coded source is borrowed and must outlive the decoder. Decoders live in core memory
// (operator new gives null on exhaustion) and are deleted through the virtual destructor. Data
// that ends early yields null lines; nothing here throws.
#pragma once

#include <stddef.h>
#include <stdint.h>

class IFX_PauseQuery;

class CFX_LineDecoder {
 public:
  CFX_LineDecoder();
  virtual ~CFX_LineDecoder();

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // Bytes of coded input consumed so far; -1 when the decoder cannot tell.
  virtual int GetSourceOffset();
  // Asks for a reduced output size (absolute values are used) and sets up the line cache.
  virtual void SetDownScale(int dest_width, int dest_height);
  // The output line, or null when it cannot be decoded.
  virtual uint8_t* GetScanline(int line);
  // Decodes up to the line; 1 when it stopped early because the pause object asked it to.
  virtual int SkipToLine(int line, IFX_PauseQuery* pause);
  virtual int GetWidth() { return m_OutputWidth; }
  virtual int GetHeight() { return m_OutputHeight; }
  virtual int GetComponentCount() { return m_nComps; }
  virtual int GetBitsPerComponent() { return m_bpc; }
  virtual int GetTransformFlag() { return m_bColorTransformed; }
  virtual void ReleaseCache();

  int GetPitch() const { return m_Pitch; }

 protected:
  // Restarts at the first line; nonzero on success.
  virtual int RewindSource() = 0;
  // The next line in the decoder's own buffer, or null at the end of the data or on error.
  virtual uint8_t* ReadNextLine() = 0;
  virtual void SelectOutputSize(int dest_width, int dest_height) {}

  // Cache header; output lines follow it.
  struct LineCache {
    int m_Width;
    int m_Height;
    int m_nCachedLines;
  };

  uint8_t* ReadNextLineWithCache();
  uint8_t* CachedLine(int line) const;

  int m_SrcWidth = 0;
  int m_SrcHeight = 0;
  int m_DownScale = 1;
  int m_OutputWidth = 0;
  int m_OutputHeight = 0;
  int m_nComps = 0;
  int m_bpc = 0;
  int m_Pitch = 0;
  int m_bColorTransformed = 0;
  int m_NextLine = -1;
  uint8_t* m_pLastScanline = nullptr;
  LineCache* m_pCache = nullptr;
};

// Bytes per line of width samples of comps components at bpc bits, or 0 when any value is not
// positive or the result does not fit in 31 bits. Decoders use it to reject absurd geometry.
uint32_t FXCODEC_LineBytes(int width, int comps, int bpc);
