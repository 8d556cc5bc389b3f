// Receiver of the signature file chosen for placing (an empty path clears it). Also called
// OnSignatureFile by some callers.
#pragma once

class IQndEdt_SignatureFileSink {
 public:
  virtual void SetSignatureFile(const wchar_t* path) = 0;

 protected:
  ~IQndEdt_SignatureFileSink() = default;
};
