// Receiver of text-attribute changes chosen in the task panel; the application's text-format
// broadcasts call the first nine operations.
#pragma once

class IQndEdt_TextFormatSink {
 public:
  virtual void SetFontFace(int fontIndex) = 0;  // index in the font manager's list
  virtual void SetFontSize(float points) = 0;
  virtual void SetTextAlign(int align) = 0;  // 0 left, 1 centre, 2 right, 3 justified
  virtual void SetItalic(int on) = 0;
  virtual void SetBold(int on) = 0;
  virtual void SetUnderline(int on) = 0;
  virtual void SetStrikeout(int on) = 0;
  virtual void SetTextColor(unsigned int argb) = 0;  // 0xAARRGGBB
  virtual void SetTextScript(int script) = 0;  // 0 normal, 1 superscript, 2 subscript
  virtual void SetCharSpacing(float value) = 0;
  virtual void SetCharValue(float value) = 0;
  virtual void SetLineSpacing(float value) = 0;
  virtual void NoOp() = 0;

 protected:
  ~IQndEdt_TextFormatSink() = default;
};
