#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace Platform
{
namespace Gpu
{
class SwapChain;
}
}

namespace Graphics
{
// The test switch EMBERHOLLOW_CAPTURE=<n>[,<n>...]:<folder>: the presented
// frames of those numbers (the first present is frame 1) are written as
// "frame-<n>.png" into the folder, as the window shows them.  Unset, it
// does nothing.
class FrameCapture
{
public:
  // Reads the switch from the environment.
  FrameCapture();
  // Reads the switch from the text (null: unset).  A malformed text is
  // reported in the log and captures nothing.
  explicit FrameCapture(const char* setting);

  // Around each present.
  void BeforePresent(Platform::Gpu::SwapChain& swapChain);
  void AfterPresent(Platform::Gpu::SwapChain& swapChain);

  bool IsActive() const { return !m_Frames.empty(); }

private:
  std::set<uint64_t> m_Frames;
  std::string m_Folder;
  uint64_t m_Presented = 0;
  bool m_Armed = false;
};
}
