// The PNG module: the decoder over whole files and the glue shared with the other PNG parts.
#include "fxcodec/fx_codec_png.h"

#include <stdio.h>
#include <string.h>

#include "fx_codec_input.h"
#include "fx_codec_png_int.h"
#include "fxcrt/fx_basic.h"

// Every png_error of a module object ends here. The message goes into the module's last-error
// text, with a null message becoming empty. Control then jumps back to the setjmp of the operation
// in progress, so this function never returns to libpng.
void FXPNG_Error(png_structp png_ptr, png_const_charp message) {
  FXPNG_ErrorTarget* target = static_cast<FXPNG_ErrorTarget*>(png_get_error_ptr(png_ptr));
  FXCODEC_SetLastError(target->m_pLastError, message ? message : "");
  // Outside our operations (while libpng creates its objects) libpng's own jump point serves.
  if (!target->m_pJump)
    png_longjmp(png_ptr, 1);
  longjmp(*target->m_pJump, 1);
}

// Warnings are dropped, so only errors reach the last-error text.
void FXPNG_Warning(png_structp, png_const_charp) {}

png_voidp FXPNG_Malloc(png_structp, png_alloc_size_t size) {
  // A zero-byte request is raised to one byte, so libpng still gets a block of its own.
  return FX_Alloc(size ? size : 1);
}

void FXPNG_Free(png_structp, png_voidp ptr) {
  FX_Free(ptr);
}

// Both creators give libpng the target as its error pointer, so each object's errors land in that
// target's text and jump buffer. The target must therefore outlive the object.
png_structp FXPNG_CreateRead(FXPNG_ErrorTarget* target) {
  return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, target, FXPNG_Error, FXPNG_Warning, nullptr,
                                  FXPNG_Malloc, FXPNG_Free);
}

png_structp FXPNG_CreateWrite(FXPNG_ErrorTarget* target) {
  return png_create_write_struct_2(PNG_LIBPNG_VER_STRING, target, FXPNG_Error, FXPNG_Warning, nullptr,
                                   FXPNG_Malloc, FXPNG_Free);
}

double FXPNG_FileGamma(png_structp png_ptr, png_infop info_ptr) {
  int intent;
  double gamma = 0.45455;
  if (png_get_sRGB(png_ptr, info_ptr, &intent))
    return 0.45455;
  if (!png_get_gAMA(png_ptr, info_ptr, &gamma))
    return 0.45455;
  return gamma;
}

void FXPNG_FillAttribute(png_structp png_ptr, png_infop info_ptr, CFX_ImageAttribute* pAttribute) {
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  // Resolution is copied as stored. A unit of metres maps to 3 and any other unit to 0, the same
  // codes the encoder maps back.
  if (png_get_pHYs(png_ptr, info_ptr, &res_x, &res_y, &unit)) {
    pAttribute->m_nXDPI = static_cast<int32_t>(res_x);
    pAttribute->m_nYDPI = static_cast<int32_t>(res_y);
    pAttribute->m_wDPIUnit = unit == PNG_RESOLUTION_METER ? 3 : 0;
  }
  png_timep time = nullptr;
  bool has_time = png_get_tIME(png_ptr, info_ptr, &time) && time;
  if (has_time) {
    char text[64];
    // The tIME fields are printed as a colon-separated stamp. Only its first 19 characters are
    // kept, and the rest of m_strTime is zeroed.
    snprintf(text, sizeof(text), "%4d:%2d:%2d %2d:%2d:%2d", time->year, time->month, time->day, time->hour,
             time->minute, time->second);
    memset(pAttribute->m_strTime, 0, sizeof(pAttribute->m_strTime));
    memcpy(pAttribute->m_strTime, text, strlen(text) < 19 ? strlen(text) : 19);
  }
  png_textp texts = nullptr;
  int count = 0;
  // When the file has no text chunks, count stays 0 and the loop does nothing.
  png_get_text(png_ptr, info_ptr, &texts, &count);
  for (int i = 0; i < count; ++i) {
    const char* key = texts[i].key ? texts[i].key : "";
    const size_t key_len = strlen(key);
    const char* value = texts[i].text ? texts[i].text : "";
    const size_t value_len = texts[i].text ? texts[i].text_length : 0;
    // Only the first min(key length, 4) bytes are compared, so any key that begins with "Time"
    // matches; "Timestamp", for example, compares "Time" against "Time".
    if (memcmp(key, "Time", key_len < 4 ? key_len : 4) == 0) {
      // A tIME chunk wins over a "Time" text entry. The text, up to 20 bytes, is used only when no
      // tIME was found.
      if (!has_time) {
        memset(pAttribute->m_strTime, 0, sizeof(pAttribute->m_strTime));
        memcpy(pAttribute->m_strTime, value, value_len < 20 ? value_len : 20);
      }
    } else if (memcmp(key, "Author", key_len < 6 ? key_len : 6) == 0) {
      // The length comes from the chunk rather than strlen, so the value is not cut at an embedded
      // zero byte.
      pAttribute->m_strAuthor = CFX_ByteString(reinterpret_cast<const uint8_t*>(value),
                                               static_cast<FX_STRSIZE>(value_len));
    }
  }
}

namespace {

constexpr char kReadError[] = "Read Error";
constexpr char kNotPng[] = "Not A PNG File";
constexpr char kOpenFailed[] = "File Open Failed!";
constexpr char kNoMemory[] = "Not Enough Memory";
constexpr char kNoPassCount[] = "Get Pass Number Fail";
constexpr char kNullBuffer[] = "Input Buffer Should Not Null";
constexpr char kBadPass[] = "Error Input Pass Number";
constexpr char kBadLine[] = "Error Input Line Number";
constexpr char kSameLine[] = "The Same Scanline You Read Last Time";
constexpr char kShortRead[] = "Read Error, Not Enough Buffer";

// Where libpng reads from: positioned reads of the file, starting after the signature.
struct StreamReader {
  // Offset of the next byte libpng asks for. It starts at 8 because the signature is read and
  // checked before libpng sees the stream.
  FX_FILESIZE m_Position;
  IFX_FileRead* m_pFile;
  // When set, the decoder releases m_pFile in its destructor.
  bool m_bOwned;
};

// libpng's read callback. Each request must be met in full at m_Position; a short read raises
// png_error, which jumps back to the operation in progress.
void ReadFromStream(png_structp png_ptr, png_bytep data, png_size_t length) {
  StreamReader* reader = static_cast<StreamReader*>(png_get_io_ptr(png_ptr));
  if (!reader->m_pFile->ReadBlock(data, reader->m_Position, length))
    png_error(png_ptr, kShortRead);
  reader->m_Position += static_cast<FX_FILESIZE>(length);
}

class CFX_PngFileDecoder final : public CFX_PngDecoder {
 public:
  // last_error is the module's shared error text. No jump point exists until the first guarded
  // operation sets one.
  explicit CFX_PngFileDecoder(char* last_error) : m_pLastError(last_error) {
    m_ErrorTarget.m_pLastError = last_error;
    m_ErrorTarget.m_pJump = nullptr;
  }

  // Also runs for decoders whose Open failed, since DestroyPng and the file check both tolerate
  // nulls.
  ~CFX_PngFileDecoder() override {
    FX_Free(m_pImage);
    DestroyPng();
    if (m_Reader.m_bOwned && m_Reader.m_pFile)
      m_Reader.m_pFile->Release();
  }

  // Allocation goes through FX_Alloc under noexcept, so a failure shows up as a null pointer,
  // which CreateDecoder checks.
  static void* operator new(size_t size) noexcept { return FX_Alloc(size); }
  static void operator delete(void* p) { FX_Free(p); }

  // Creates libpng's objects over the file (after the signature) and reads the header.
  bool Open(IFX_FileRead* pFile, bool owned, CFX_ImageAttribute* pAttribute) {
    m_Reader.m_pFile = pFile;
    m_Reader.m_bOwned = owned;
    return OpenPng(pAttribute);
  }

  // Returns 1 with the row in buffer, or 0 with last-error text set. Rows come out in order, and
  // position folds pass and row into one count; for example, height 10, pass 2, row 3 gives 23. A
  // request behind the current point reopens the file and reads from the start.
  int ReadScanline(int pass, int row, uint8_t* buffer) override {
    if (!m_pPng)
      return Fail(kReadError);
    if (!buffer)
      return Fail(kNullBuffer);
    if (pass < 0 || pass >= m_nPasses)
      return Fail(kBadPass);
    if (row < 0 || row >= m_Height)
      return Fail(kBadLine);
    const int64_t position = static_cast<int64_t>(pass) * m_Height + row;
    // m_RowsRead - 1 is the row delivered last, and asking for it again is refused rather than
    // reopening.
    if (m_RowsRead > 0 && position == m_RowsRead - 1)
      return Fail(kSameLine);
    // m_RowsRead is negative after ReadImage or a failed read, when the current libpng objects
    // can't be continued.
    if (m_RowsRead < 0 || position < m_RowsRead) {
      // m_bReopen is false only while the objects from Open are untouched, so the first read uses
      // them without reopening.
      if (m_bReopen && !Reopen())
        return 0;
      m_RowsRead = 0;
    }
    m_bReopen = true;
    if (!ReadRowsTo(position, row, buffer)) {
      // After a failed read libpng's state is unknown, and -1 forces a reopen on the next call.
      m_RowsRead = -1;
      return 0;
    }
    return 1;
  }

  // Decodes the whole image once into one buffer held by the decoder. Later calls return the same
  // pointer, and the buffer lives until the decoder is destroyed.
  uint8_t* ReadImage() override {
    if (m_pImage)
      return m_pImage;
    if (!m_pPng)
      return nullptr;
    if (m_bReopen && !Reopen())
      return nullptr;
    m_bReopen = true;
    // png_read_image uses up the objects, so any later ReadScanline must reopen.
    m_RowsRead = -1;
    const uint64_t total = static_cast<uint64_t>(m_Height) * static_cast<uint64_t>(m_RowBytes);
    // Empty images and anything above FXCODEC_MAX_DECODED_SIZE are rejected before allocating. The
    // 64-bit product of two int values can't wrap.
    if (m_Height <= 0 || m_RowBytes <= 0 || total > FXCODEC_MAX_DECODED_SIZE) {
      FXCODEC_SetLastError(m_pLastError, kNoMemory);
      return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(FX_AllocFlags(static_cast<size_t>(total), 1));
    // One pointer per row into image, each m_RowBytes apart, as png_read_image expects. The array
    // is freed as soon as the read ends.
    png_bytepp rows = FX_AllocN<png_bytep>(static_cast<size_t>(m_Height));
    if (!image || !rows) {
      FX_Free(image);
      FX_Free(rows);
      FXCODEC_SetLastError(m_pLastError, kNoMemory);
      return nullptr;
    }
    memset(image, 0, static_cast<size_t>(total));
    for (int y = 0; y < m_Height; ++y)
      rows[y] = image + static_cast<size_t>(y) * static_cast<size_t>(m_RowBytes);
    bool ok = ReadWholeImage(rows);
    FX_Free(rows);
    if (!ok) {
      FX_Free(image);
      return nullptr;
    }
    m_pImage = image;
    return m_pImage;
  }

  // m_nPasses stays -1 until the header is read. After that it holds what
  // png_set_interlace_handling reported: 7 for Adam7 and 1 otherwise.
  int GetPassCount() override {
    if (m_nPasses < 0)
      return Fail(kNoPassCount);
    return m_nPasses;
  }
  int GetWidth() override { return m_Width; }
  int GetHeight() override { return m_Height; }
  int GetChannels() override { return m_Channels; }
  int GetBitDepth() override { return m_BitDepth; }
  int GetRowBytes() override { return m_RowBytes; }
  int GetColorType() override { return m_ColorType; }

  // The setters only record requests, and nothing reaches libpng until ApplyTransforms. A gamma of
  // 1.0 means no correction.
  void SetScreenGamma(double gamma) override { m_ScreenGamma = gamma; }
  void SetStrip16() override { m_Requests |= kStrip16; }
  void SetStripAlpha() override { m_Requests |= kStripAlpha; }
  void SetExpandGray() override { m_Requests |= kExpandGray; }
  void SetExpandPalette() override { m_Requests |= kExpandPalette; }
  void SetGrayToRgb() override { m_Requests |= kGrayToRgb; }
  void SetBgr() override { m_Requests |= kBgr; }
  void SetSwapAlpha() override { m_Requests |= kSwapAlpha; }
  void SetSwap16() override { m_Requests |= kSwap16; }
  void SetFiller(int after, int value) override {
    m_Requests |= kFiller;
    m_bFillerAfter = after != 0;
    m_FillerValue = value;
  }
  void SetTrnsToAlpha() override { m_Requests |= kTrnsToAlpha; }
  // color is split by byte: bits 0–7 give gray, 8–15 red, 16–23 green and 24–31 blue. For example,
  // 0x30201040 gives gray 0x40, red 0x10, green 0x20 and blue 0x30.
  void SetBackground(uint32_t color) override {
    m_Requests |= kBackground;
    m_Background.index = 0;
    m_Background.red = static_cast<png_uint_16>((color >> 8) & 0xFF);
    m_Background.green = static_cast<png_uint_16>((color >> 16) & 0xFF);
    m_Background.blue = static_cast<png_uint_16>((color >> 24) & 0xFF);
    m_Background.gray = static_cast<png_uint_16>(color & 0xFF);
  }

  // Must come after the header and before any row. The flag makes every reopen apply the same
  // transformations again.
  int ApplyTransforms() override {
    if (!m_pPng)
      return 0;
    m_bTransformsApplied = true;
    return ApplyToPng() ? 1 : 0;
  }

 private:
  // One bit per requested libpng transformation, collected in m_Requests.
  enum {
    kStrip16 = 1 << 0,
    kStripAlpha = 1 << 1,
    kExpandGray = 1 << 2,
    kExpandPalette = 1 << 3,
    kGrayToRgb = 1 << 4,
    kBgr = 1 << 5,
    kSwapAlpha = 1 << 6,
    kSwap16 = 1 << 7,
    kFiller = 1 << 8,
    kTrnsToAlpha = 1 << 9,
    kBackground = 1 << 10,
  };

  int Fail(const char* message) {
    FXCODEC_SetLastError(m_pLastError, message);
    return 0;
  }

  // The info object is freed along with the read object. Both pointers are cleared, so a second
  // call or the destructor does nothing.
  void DestroyPng() {
    if (m_pPng)
      png_destroy_read_struct(&m_pPng, m_pInfo ? &m_pInfo : nullptr, nullptr);
    m_pPng = nullptr;
    m_pInfo = nullptr;
  }

  // The signature is checked with a direct read at offset 0 before libpng exists. On any failure
  // the libpng objects are dropped and m_pPng stays null, which later calls test.
  bool OpenPng(CFX_ImageAttribute* pAttribute) {
    uint8_t signature[8];
    if (!m_Reader.m_pFile->ReadBlock(signature, 0, 8)) {
      Fail(kReadError);
      return false;
    }
    if (png_sig_cmp(signature, 0, 8)) {
      Fail(kNotPng);
      return false;
    }
    m_Reader.m_Position = 8;
    m_pPng = FXPNG_CreateRead(&m_ErrorTarget);
    if (!m_pPng) {
      Fail(kNoMemory);
      return false;
    }
    m_pInfo = png_create_info_struct(m_pPng);
    if (!m_pInfo) {
      DestroyPng();
      Fail(kNoMemory);
      return false;
    }
    // ReadInfo has already set the error text through the error target.
    if (!ReadInfo(pAttribute)) {
      DestroyPng();
      return false;
    }
    return true;
  }

  // Behind the jump point: nothing with a destructor lives in these functions.
  bool ReadInfo(CFX_ImageAttribute* pAttribute) {
    jmp_buf jump;
    m_ErrorTarget.m_pJump = &jump;
    if (setjmp(jump))
      return false;
    png_set_read_fn(m_pPng, &m_Reader, ReadFromStream);
    // Tells libpng the 8 signature bytes are consumed, matching m_Position starting at 8.
    png_set_sig_bytes(m_pPng, 8);
    png_read_info(m_pPng, m_pInfo);
    if (pAttribute)
      FXPNG_FillAttribute(m_pPng, m_pInfo, pAttribute);
    // Called after png_read_info, once the interlace method is known. The count bounds the pass
    // argument ReadScanline accepts.
    m_nPasses = png_set_interlace_handling(m_pPng);
    UpdateSizes();
    return true;
  }

  // Runs after png_read_info and again after png_read_update_info, so the getters report the
  // layout after transformations. For example, 16-bit RGB with strip-16 drops from 6 to 3 bytes
  // per pixel.
  void UpdateSizes() {
    m_Width = static_cast<int>(png_get_image_width(m_pPng, m_pInfo));
    m_Height = static_cast<int>(png_get_image_height(m_pPng, m_pInfo));
    m_BitDepth = png_get_bit_depth(m_pPng, m_pInfo);
    m_ColorType = png_get_color_type(m_pPng, m_pInfo);
    m_RowBytes = static_cast<int>(png_get_rowbytes(m_pPng, m_pInfo));
    m_Channels = png_get_channels(m_pPng, m_pInfo);
  }

  bool ApplyToPng() {
    jmp_buf jump;
    m_ErrorTarget.m_pJump = &jump;
    if (setjmp(jump))
      return false;
    const int color_type = png_get_color_type(m_pPng, m_pInfo);
    const int bit_depth = png_get_bit_depth(m_pPng, m_pInfo);
    // The tests use the file's own colour type and depth, so each expansion is asked for only
    // where it changes something; for example, palette to RGB is requested only for palette
    // images.
    const bool gray = color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (m_Requests & kStrip16)
      png_set_strip_16(m_pPng);
    if (m_Requests & kStripAlpha)
      png_set_strip_alpha(m_pPng);
    if ((m_Requests & kExpandGray) && gray && bit_depth < 8)
      png_set_expand_gray_1_2_4_to_8(m_pPng);
    if (m_Requests & kGrayToRgb) {
      if (bit_depth < 8)
        png_set_expand(m_pPng);
      if (gray)
        png_set_gray_to_rgb(m_pPng);
    }
    if ((m_Requests & kExpandPalette) && color_type == PNG_COLOR_TYPE_PALETTE)
      png_set_palette_to_rgb(m_pPng);
    if (m_Requests & kBgr)
      png_set_bgr(m_pPng);
    if (m_Requests & kSwapAlpha)
      png_set_swap_alpha(m_pPng);
    if (m_Requests & kSwap16)
      png_set_swap(m_pPng);
    if ((m_Requests & kTrnsToAlpha) && png_get_valid(m_pPng, m_pInfo, PNG_INFO_tRNS))
      png_set_tRNS_to_alpha(m_pPng);
    if (m_Requests & kFiller)
      png_set_filler(m_pPng, static_cast<png_uint_32>(m_FillerValue), m_bFillerAfter ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    const double file_gamma = FXPNG_FileGamma(m_pPng, m_pInfo);
    if (m_ScreenGamma != 1.0)
      png_set_gamma(m_pPng, m_ScreenGamma, file_gamma);
    png_color_16p file_background = nullptr;
    // A requested background uses the caller's colour at screen gamma. Otherwise a bKGD chunk, if
    // the file has one, is composited at file gamma with expansion.
    if (m_Requests & kBackground)
      png_set_background(m_pPng, &m_Background, PNG_BACKGROUND_GAMMA_SCREEN, 0, m_ScreenGamma);
    else if (png_get_bKGD(m_pPng, m_pInfo, &file_background) && file_background)
      png_set_background(m_pPng, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    // Must follow every png_set_* call and precede the first row. UpdateSizes then picks up the
    // new layout.
    png_read_update_info(m_pPng, m_pInfo);
    UpdateSizes();
    return true;
  }

  // New libpng objects over the file, header and transformations again.
  bool Reopen() {
    // The old objects go first. Attributes are not read again, and transformations are reapplied
    // only if ApplyTransforms was called, so rows keep the layout the caller already saw.
    DestroyPng();
    if (!OpenPng(nullptr))
      return false;
    return !m_bTransformsApplied || ApplyToPng();
  }

  // Reads and discards rows until m_RowsRead reaches position, then reads the requested row into
  // buffer. Earlier passes of the same row index also go into buffer, so libpng combines the
  // requested pass over their pixels. m_Height is positive here because the row bound was checked.
  bool ReadRowsTo(int64_t position, int row, uint8_t* buffer) {
    jmp_buf jump;
    m_ErrorTarget.m_pJump = &jump;
    if (setjmp(jump))
      return false;
    while (m_RowsRead < position) {
      int row_of_read = static_cast<int>(m_RowsRead % m_Height);
      png_read_row(m_pPng, row_of_read == row ? buffer : nullptr, nullptr);
      m_RowsRead++;
    }
    png_read_row(m_pPng, buffer, nullptr);
    m_RowsRead++;
    return true;
  }

  bool ReadWholeImage(png_bytepp rows) {
    jmp_buf jump;
    m_ErrorTarget.m_pJump = &jump;
    if (setjmp(jump))
      return false;
    png_read_image(m_pPng, rows);
    png_read_end(m_pPng, nullptr);
    return true;
  }

  int m_Width = 0;
  int m_Height = 0;
  int m_Channels = 0;
  int m_nPasses = -1;
  int m_ColorType = 0;
  int m_BitDepth = 0;
  int m_RowBytes = 0;
  uint8_t* m_pImage = nullptr;
  char* m_pLastError;
  FXPNG_ErrorTarget m_ErrorTarget;
  png_structp m_pPng = nullptr;
  png_infop m_pInfo = nullptr;
  // Counts rows read from the current libpng objects across all passes; it is -1 when they can't
  // be continued.
  int64_t m_RowsRead = -1;
  // True once the current objects have been read from, so going back needs new ones.
  bool m_bReopen = false;
  bool m_bTransformsApplied = false;
  StreamReader m_Reader = {8, nullptr, false};
  uint32_t m_Requests = 0;
  bool m_bFillerAfter = true;
  int m_FillerValue = 0;
  png_color_16 m_Background = {};
  double m_ScreenGamma = 1.0;
};

}  // namespace

CFX_PngDecoder::~CFX_PngDecoder() = default;

CFX_PngCodec::CFX_PngCodec() {
  memset(m_szLastError, 0, sizeof(m_szLastError));
}

CFX_PngCodec::~CFX_PngCodec() = default;

const char* CFX_PngCodec::GetLastError() {
  return m_szLastError;
}

// bTakeOver hands the file to the decoder. It is released on each failure path here, and otherwise
// when the decoder is destroyed.
CFX_PngDecoder* CFX_PngCodec::CreateDecoder(IFX_FileRead* pFile, int bTakeOver, CFX_ImageAttribute* pAttribute) {
  if (!pFile)
    return nullptr;
  CFX_PngFileDecoder* decoder = new CFX_PngFileDecoder(m_szLastError);
  if (!decoder) {
    FXCODEC_SetLastError(m_szLastError, kNoMemory);
    if (bTakeOver)
      pFile->Release();
    return nullptr;
  }
  // When Open fails, the decoder's destructor releases an owned file, and Open has already set the
  // error text.
  if (!decoder->Open(pFile, bTakeOver != 0, pAttribute)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

CFX_PngDecoder* CFX_PngCodec::CreateDecoderFromMemory(const uint8_t* buffer, uint32_t size,
                                                      CFX_ImageAttribute* pAttribute) {
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(const_cast<uint8_t*>(buffer), size, FALSE);
  if (!stream) {
    FXCODEC_SetLastError(m_szLastError, kNoMemory);
    return nullptr;
  }
  // TRUE makes the decoder release the stream.
  return CreateDecoder(stream, TRUE, pAttribute);
}

CFX_PngDecoder* CFX_PngCodec::CreateDecoderFromPath(const wchar_t* path, CFX_ImageAttribute* pAttribute) {
  IFX_FileRead* file = FX_CreateFileReadW(path);
  if (!file) {
    FXCODEC_SetLastError(m_szLastError, kOpenFailed);
    return nullptr;
  }
  return CreateDecoder(file, TRUE, pAttribute);
}

CFX_PngDecoder* CFX_PngCodec::CreateDecoderFromPath(const char* path, CFX_ImageAttribute* pAttribute) {
  IFX_FileRead* file = FX_CreateFileRead(path);
  if (!file) {
    FXCODEC_SetLastError(m_szLastError, kOpenFailed);
    return nullptr;
  }
  return CreateDecoder(file, TRUE, pAttribute);
}

CFX_CodecModule* CFX_CodecRegistry::NewPngModule() {
  return new CFX_PngCodec;
}

CFX_PngCodec* CFX_CodecRegistry::GetPngModule() const {
  // The cast relies on the FXCODEC_SLOT_PNG slot holding the object made by NewPngModule.
  return static_cast<CFX_PngCodec*>(m_Modules[FXCODEC_SLOT_PNG]);
}
