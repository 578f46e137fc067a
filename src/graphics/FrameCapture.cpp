/*
 * Writes chosen presented frames to PNG files. The constructor parses the setting into a set of
 * frame numbers and a folder, and an empty set turns both present hooks into no-ops. BeforePresent
 * arms the swap chain for the coming frame and AfterPresent counts it and writes the captured
 * pixels, so the two must be called as a pair around each present.
 */
#include "graphics/FrameCapture.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "platform/PngFile.h"
#include "platform/gpu/SwapChain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Graphics
{
FrameCapture::FrameCapture() : FrameCapture(std::getenv("EMBERHOLLOW_CAPTURE")) {}

FrameCapture::FrameCapture(const char* setting)
{
  if (!setting || !*setting)
    return;
  const std::string text(setting);
  const std::size_t colon = text.find(':');
  std::set<uint64_t> frames;
  bool valid = colon != std::string::npos && colon > 0 && colon + 1 < text.size();
  std::size_t start = 0;
  // For "2,5:out" the colon is at 3: the first pass takes "2" and moves start to 2, the second
  // finds no comma, stops at the colon and takes "5". The min also keeps a comma inside the folder
  // name out of the list.
  while (valid && start < colon)
  {
    const std::size_t comma = std::min(text.find(',', start), colon);
    const std::string number = text.substr(start, comma - start);
    char* end = nullptr;
    const unsigned long long frame = std::strtoull(number.c_str(), &end, 10);
    // strtoull accepts leading blanks and a sign, so the first character must be a digit; "-1"
    // would otherwise wrap to a huge number.
    valid = !number.empty() && std::isdigit(static_cast<unsigned char>(number[0])) &&
            *end == '\0' && frame > 0;
    frames.insert(frame);
    start = comma + 1;
  }
  if (!valid)
  {
    EH_WARNING("EMBERHOLLOW_CAPTURE \"" + text +
               "\" is not <n>[,<n>...]:<folder>; no frame is captured");
    return;
  }
  m_Frames = std::move(frames);
  m_Folder = Util::NormalizePath(text.substr(colon + 1));
  if (m_Folder.back() != '/')
    m_Folder += '/';
  Util::CreateDirectories(m_Folder);
}

void FrameCapture::BeforePresent(Platform::Gpu::SwapChain& swapChain)
{
  if (m_Frames.empty())
    return;
  // m_Presented counts finished presents, so the coming one is one higher: with 0 done, frame 1 is
  // looked up.
  m_Armed = m_Frames.count(m_Presented + 1) != 0;
  swapChain.SetCaptureOnPresent(m_Armed);
}

void FrameCapture::AfterPresent(Platform::Gpu::SwapChain& swapChain)
{
  if (m_Frames.empty())
    return;
  ++m_Presented;
  if (!m_Armed)
    return;
  m_Armed = false;
  swapChain.SetCaptureOnPresent(false);
  const std::string path = m_Folder + "frame-" + std::to_string(m_Presented) + ".png";
  if (!Platform::WritePng(path, swapChain.GetCapturedWidth(), swapChain.GetCapturedHeight(),
                          swapChain.GetCapturedFrame().data()))
    EH_WARNING("The captured frame could not be written to " + path);
}
}
