/*
 * Starts OpenGL 4.5 through SDL and makes the buffers, textures, views, states, shaders and swap
 * chains that draw with it. Create sets up the window, the context and the global GL state in a
 * fixed order, then hands them to one GlDevice, which the objects made here share. The creation
 * methods that can refuse check their input first and return null with the reason in m_LastError,
 * which a later success does not clear. Where GL may object, the error queue is drained before the
 * object is built and read again after it. GL calls act on the context current on the calling
 * thread, so these methods belong on the thread where it is current.
 */
#include "platform/gpu/Device.h"

#include "core/GameLog.h"
#include "platform/ProcessDeadline.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/GlConvert.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlFormats.h"
#include "platform/gpu/SwapChain.h"
#include "platform/shader/ShaderBytecode.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Platform
{
namespace Gpu
{
using detail::GlFormat;

namespace
{
// With EMBERHOLLOW_GL_DEBUG set, the driver's messages go to standard error.
void GLAPIENTRY DebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                             const GLchar* message, const void* user)
{
  (void)source;
  (void)id;
  (void)length;
  (void)user;
  // Notifications are the lowest severity, and drivers send them for ordinary calls too, so they
  // would bury the messages that matter.
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION)
    return;
  std::fprintf(stderr, "[%s] %s\n", type == GL_DEBUG_TYPE_ERROR ? "GL ERROR" : "GL", message);
}

// Drains GL's error queue; true when it was empty.
bool GlClean()
{
  // GL can hold several error flags, and one glGetError call returns and clears just one, hence
  // the loop. Creation methods call this twice: before the work, to throw away errors left by
  // earlier calls, and after it, so that what is found belongs to that work.
  bool clean = true;
  while (glGetError() != GL_NO_ERROR)
    clean = false;
  return clean;
}

// Clears the context's target once and waits for the driver to finish,
// within Device::kFirstDrawingSeconds.  Mesa's software rasteriser makes
// its context even when the system refused the threads it draws with (the
// account's processes at their limit), and its drawings then wait for those
// threads for ever: such a driver ends the process at once, with one FATAL
// line naming it, instead of holding the game in its first frame.
void TimeFirstDrawing()
{
  // glGetString gives null on an error, so the name has a fallback before it goes into a string.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // The whole line is built before the deadline is armed, as nothing can be put together once the
  // driver hangs. The newline is added after the escaping, so that it stays a real line end.
  // Declared ahead of the deadline, the string is also destroyed after it, so the pointer given to
  // SetLine stays valid for the deadline's whole life.
  const std::string line =
    GameLog::EscapeControlCharacters(
      "[FATAL] The graphics driver (" + std::string(renderer ? renderer : "unknown") +
      ") did not finish its first drawing within " + std::to_string(Device::kFirstDrawingSeconds) +
      " s, so the game cannot draw: the threads the driver draws with may not have started (the "
      "account's processes at their limit). The game ends at once.") +
    "\n";
  ProcessDeadline deadline;
  deadline.SetLine(line.c_str());
  deadline.Arm(Device::kFirstDrawingSeconds);
  // glClear alone may only queue the work and return. glFinish blocks until the driver has carried
  // it out, so it is the call that hangs when the drawing threads are absent, and Disarm is
  // reached only when it came back.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glFinish();
  deadline.Disarm();
}

// Mesa's software rasteriser compiles its shaders with LLVM, which ends the
// process with abort() when it cannot get memory for the code it made (the
// address space at its limit): a crash dump for what is a limit of the
// machine.  Such an end is one FATAL report naming what failed, and a
// failure status, as for the text library's threads.
void EndOnCompilerError(const char* reason)
{
  // The reason is C text from LLVM and may be null. LLVM ends the process by itself once a handler
  // returns, so the program is ended from inside this one.
  EH_FATAL(std::string("The graphics driver cannot go on (LLVM: ") + (reason ? reason : "") +
           "); the game ends.");
  GameLog::Get().EndProgram(EXIT_FAILURE);
}

// Callback of dl_iterate_phdr, called once for each loaded object: a nonzero result stops the
// walk, so the first match wins. The slash ties the match to the start of a path component:
// "/usr/lib/libLLVM.so" is found, a bare "libLLVM.so" is not.
int FindLlvm(dl_phdr_info* info, std::size_t, void* found)
{
  if (info->dlpi_name && std::strstr(info->dlpi_name, "/libLLVM"))
  {
    *static_cast<std::string*>(found) = info->dlpi_name;
    return 1;
  }
  return 0;
}

// The driver loads LLVM with its context and keeps it to itself, so it is
// found among the loaded objects by name.  A driver without LLVM leaves
// nothing to do.
void CatchDriverCompilerErrors()
{
  // Stays empty when the walk finds no match, which is how a driver without LLVM is told apart.
  std::string path;
  dl_iterate_phdr(&FindLlvm, &path);
  if (path.empty())
    return;
  // RTLD_NOLOAD gives a handle only to a library already in the process. A fresh copy would have a
  // handler of its own, and the driver's errors would not reach it.
  void* llvm = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!llvm)
    return;
  using Handler = void (*)(const char*);
  using Install = void (*)(Handler);
  // The function is looked up at run time, so the game needs no LLVM to link or start; where the
  // symbol is absent, the driver's own behaviour stays.
  if (const auto install = reinterpret_cast<Install>(dlsym(llvm, "LLVMInstallFatalErrorHandler")))
    install(&EndOnCompilerError);
  // Only the reference taken here goes: the driver holds LLVM still.
  dlclose(llvm);
}

// Lets CreateInputLayout match semantic names whatever case the caller wrote them in. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF, which a
// signed char above 127 would give.
std::string Upper(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Picks the view type that covers the texture as it was made, for callers that name none. The
// resource dimension tells only 3D apart; arrays, cubes and multisampling are read from the GL
// target, and any other target counts as a plain 2D texture.
ViewDimension NaturalDimension(const Texture& texture)
{
  if (texture.GetDimension() == ResourceDimension::Texture3D)
    return ViewDimension::Texture3D;
  switch (texture.GetGlTarget())
  {
  case GL_TEXTURE_2D_ARRAY: return ViewDimension::Texture2DArray;
  case GL_TEXTURE_CUBE_MAP: return ViewDimension::TextureCube;
  case GL_TEXTURE_CUBE_MAP_ARRAY: return ViewDimension::TextureCubeArray;
  case GL_TEXTURE_2D_MULTISAMPLE: return ViewDimension::Texture2DMS;
  default: return ViewDimension::Texture2D;
  }
}

// Fills what a null or partial description leaves open.
bool CompleteViewDesc(const Resource& resource, const ViewDesc* given, bool shaderResource,
                      ViewDesc& out, std::string& error)
{
  // Works on a copy, so the caller's description stays as it was. When the function returns false,
  // the copy may be half filled and must not be used.
  out = given ? *given : ViewDesc();
  if (resource.GetDimension() == ResourceDimension::Buffer)
  {
    const Buffer& buffer = static_cast<const Buffer&>(resource);
    const BufferDesc& desc = buffer.GetDesc();
    const bool structured = (desc.MiscFlags & ResourceMisc::BufferStructured) != 0;
    if (!given)
    {
      // Without a description the element size can come only from the structure stride; another
      // buffer would need a format, which only the caller knows.
      if (!structured)
      {
        error = "a view of a buffer that is not structured needs a description";
        return false;
      }
      out.ViewDimension = ViewDimension::Buffer;
      // The view covers the whole elements of the buffer: 1024 bytes with a stride of 16 give 64.
      out.NumElements = desc.StructureByteStride ? desc.ByteWidth / desc.StructureByteStride : 0;
    }
    if (out.ViewDimension == ViewDimension::Unknown)
      out.ViewDimension = ViewDimension::Buffer;
    // A count of zero means "from FirstElement to the end of the buffer".
    if (out.NumElements == 0)
    {
      // Four bytes is the element of a raw view, and the fallback for a format without an element
      // size. A structured buffer counts in strides, a typed view in the size of its format.
      uint32_t element = 4;
      if (structured && !(out.Flags & BufferViewFlag::Raw))
        element = desc.StructureByteStride;
      else if (!(out.Flags & BufferViewFlag::Raw) && FormatElementBytes(out.Format))
        element = FormatElementBytes(out.Format);
      // The start is clamped to the element count before it is subtracted, as the unsigned result
      // would otherwise wrap to a huge number. With 256 bytes and 16-byte elements there are 16: a
      // start of 4 leaves 12, a start of 20 leaves 0.
      out.NumElements =
        element ? desc.ByteWidth / element - std::min(out.FirstElement, desc.ByteWidth / element)
                : 0;
    }
    return true;
  }
  const Texture& texture = static_cast<const Texture&>(resource);
  if (out.Format == Format::Unknown)
    out.Format = shaderResource && FormatIsDepth(texture.GetFormat()) ? texture.GetFormat()
                                                                      : texture.GetFormat();
  if (!given || out.ViewDimension == ViewDimension::Unknown)
    out.ViewDimension = NaturalDimension(texture);
  // Levels count from zero, so a texture with 5 levels accepts a start of 4 at most.
  if (out.MostDetailedMip >= texture.GetMipLevels())
  {
    error = "the view starts at a mip level the texture does not have";
    return false;
  }
  return true;
}
}

// Until the last lines there is no Device to hold an error, so reasons go to the caller's string,
// which may be null. A step that fails undoes the earlier ones through cleanUp and returns null.
// On success the new context is left current on the calling thread.
std::shared_ptr<Device> Device::Create(const DeviceOptions& options, std::string* error)
{
  auto fail = [error](const std::string& message) -> std::shared_ptr<Device> {
    if (error)
      *error = message;
    return nullptr;
  };

  // Remembers whether this call started SDL video, so that a failure stops only what was started
  // here and leaves a subsystem the program already had running.
  bool startedVideo = false;
  if (!SDL_WasInit(SDL_INIT_VIDEO))
  {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return fail(std::string("SDL video could not start: ") + SDL_GetError());
    startedVideo = true;
  }
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both. A window handed in by the caller exists already; for it, only the context's
  // attributes can still take effect.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const char* debug = SDL_getenv("EMBERHOLLOW_GL_DEBUG");
  // Unset, empty, or beginning with '0' means off, so "0" and "01" both turn it off and "1" turns
  // it on.
  const bool debugOutput = debug && *debug && *debug != '0';
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debugOutput ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);

  SDL_Window* window = options.Window;
  const bool ownsWindow = window == nullptr;
  if (ownsWindow)
  {
    const Uint32 flags =
      SDL_WINDOW_OPENGL | (options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // The size is raised to at least 1 by 1, so a zero or negative option still asks for a real
    // window.
    window =
      SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       std::max(1, options.Width), std::max(1, options.Height), flags);
  }
  // Undoes the setup in reverse order: context, window, video. The window is captured by
  // reference, so the null of a failed creation is seen here, and a window that came from the
  // caller is not destroyed.
  auto cleanUp = [&](SDL_GLContext context) {
    if (context)
      SDL_GL_DeleteContext(context);
    if (ownsWindow && window)
      SDL_DestroyWindow(window);
    if (startedVideo)
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
  };
  if (!window)
  {
    // The reason is copied before cleaning up, because the SDL calls in cleanUp may replace the
    // text SDL_GetError returns. The context failure further down does the same.
    const std::string reason = std::string("the window could not be created: ") + SDL_GetError();
    cleanUp(nullptr);
    return fail(reason);
  }
  // A caller's window may lack the OpenGL flag, which is chosen when a window is created, so it is
  // refused before a context is tried.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0)
  {
    cleanUp(nullptr);
    return fail("the window was not created with OpenGL support");
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context)
  {
    const std::string reason = std::string("no OpenGL 4.5 core context: ") + SDL_GetError();
    cleanUp(nullptr);
    return fail(reason);
  }
  SDL_GL_MakeCurrent(window, context);
  // The version is ten times the major number plus the minor, so 4.5 is 45. It is read from the
  // current context, hence after SDL_GL_MakeCurrent.
  if (epoxy_gl_version() < 45)
  {
    cleanUp(context);
    return fail("OpenGL 4.5 is not available");
  }
  // Zero makes a buffer swap not wait for the display's vertical retrace.
  SDL_GL_SetSwapInterval(0);
  if (debugOutput)
  {
    // Synchronous output runs the callback inside the GL call that caused the message, on the same
    // thread, so a breakpoint in DebugMessage shows the call at fault.
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(DebugMessage, nullptr);
  }

  // Clip space as the renderer writes it: y up, depth 0 to 1, and the top
  // of the picture in the first row of every target.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // The restart index is the largest value of the index type: 0xFFFF for 16-bit indices,
  // 0xFFFFFFFF for 32-bit ones.
  glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // Only targets with an sRGB format are affected: colours written to them are converted from
  // linear, and blending happens in linear space.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // GL's default of 4 expects each row to start on a multiple of four bytes. With 1, rows are
  // taken as tightly packed: a row of five one-byte texels is 5 bytes, not 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The order matters: LLVM is loaded only once the context exists, and its handler has to be in
  // place before the first drawing, which may already compile code. The last call drops errors the
  // setup left in the queue.
  CatchDriverCompilerErrors();
  TimeFirstDrawing();
  GlClean();

  std::shared_ptr<Device> device(new Device());
  // From here the GlDevice is given the window, the context and the two flags that say what this
  // function created, and cleanUp is not called again. It must exist before the DeviceContext,
  // which is built on it.
  device->m_Gl = std::make_shared<detail::GlDevice>(window, ownsWindow, context, startedVideo);
  device->m_Context = std::make_shared<DeviceContext>(device->m_Gl);
  return device;
}

Device::~Device()
{
  // The context goes first; children still held elsewhere keep the GL
  // context itself alive.
  m_Context.reset();
}

SDL_Window* Device::GetWindow() const
{
  return m_Gl->Window();
}

// Returns nothing, so callers write "return SetError(...), nullptr": the comma runs the call first
// and then yields the null pointer as the result.
void Device::SetError(const std::string& message)
{
  m_LastError = message;
}

BufferPtr Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData)
{
  if (desc.ByteWidth == 0)
    return SetError("a buffer needs a size"), nullptr;
  // A size of 20 is refused and 32 passes; 65536 is the largest accepted.
  if ((desc.BindFlags & BindFlag::ConstantBuffer) &&
      (desc.ByteWidth % 16 != 0 || desc.ByteWidth > 65536))
    return SetError("a constant buffer's size must be a multiple of 16 up to 65536"), nullptr;
  if ((desc.MiscFlags & ResourceMisc::BufferStructured) && desc.StructureByteStride == 0)
    return SetError("a structured buffer needs an element size"), nullptr;
  // Immutable contents cannot be written after creation, so they must come with it; a description
  // whose data pointer is null counts as none.
  if (desc.Usage == Usage::Immutable && (!initialData || !initialData->pSysMem))
    return SetError("an immutable buffer needs initial data"), nullptr;
  if (desc.Usage == Usage::Dynamic && !(desc.CPUAccessFlags & CpuAccess::Write))
    return SetError("a dynamic buffer needs write access"), nullptr;
  if (desc.Usage == Usage::Staging && desc.BindFlags != 0)
    return SetError("a staging buffer cannot be bound"), nullptr;
  // Clears older errors so that the check after construction blames only this buffer. The texture,
  // view and sampler methods that call GlClean twice follow the same pattern.
  GlClean();
  auto buffer = std::make_shared<Buffer>(m_Gl, desc, initialData);
  if (!buffer->GetGlName() || !GlClean())
    return SetError("the buffer could not be created"), nullptr;
  return buffer;
}

Texture2DPtr Device::CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData)
{
  if (desc.Width == 0 || desc.Height == 0)
    return SetError("a texture needs a size"), nullptr;
  // The storage format depends on the bind flags as well as on the format asked for, so support is
  // checked on the result and not on desc.Format.
  const Format storage = detail::StorageFormat(desc.Format, desc.BindFlags);
  if (GlFormat(storage).InternalFormat == 0)
    return SetError("the texture format is not supported"), nullptr;
  if (desc.Usage == Usage::Staging && desc.BindFlags != 0)
    return SetError("a staging texture cannot be bound"), nullptr;
  if (desc.Usage == Usage::Immutable && (!initialData || !initialData->pSysMem))
    return SetError("an immutable texture needs initial data"), nullptr;
  GlClean();
  auto texture = std::make_shared<Texture2D>(m_Gl, desc, initialData);
  // A staging texture is allowed to have no GL name; for it only the error queue decides.
  if ((desc.Usage != Usage::Staging && !texture->GetGlName()) || !GlClean())
    return SetError("the texture could not be created"), nullptr;
  return texture;
}

Texture3DPtr Device::CreateTexture3D(const Texture3DDesc& desc, const SubresourceData* initialData)
{
  if (desc.Width == 0 || desc.Height == 0 || desc.Depth == 0)
    return SetError("a texture needs a size"), nullptr;
  // Depth formats are refused because GL has no three-dimensional depth textures.
  if (GlFormat(desc.Format).InternalFormat == 0 || FormatIsDepth(desc.Format))
    return SetError("the texture format is not supported"), nullptr;
  if (desc.Usage == Usage::Staging && desc.BindFlags != 0)
    return SetError("a staging texture cannot be bound"), nullptr;
  GlClean();
  auto texture = std::make_shared<Texture3D>(m_Gl, desc, initialData);
  if ((desc.Usage != Usage::Staging && !texture->GetGlName()) || !GlClean())
    return SetError("the texture could not be created"), nullptr;
  return texture;
}

ShaderResourceViewPtr Device::CreateShaderResourceView(const ResourcePtr& resource,
                                                       const ViewDesc* desc)
{
  if (!resource)
    return SetError("no resource"), nullptr;
  ViewDesc full;
  std::string error;
  // The view is built from the completed copy, so what the caller left open is settled before the
  // constructor sees it.
  if (!CompleteViewDesc(*resource, desc, true, full, error))
    return SetError(error), nullptr;
  GlClean();
  auto view = std::make_shared<ShaderResourceView>(m_Gl, resource, full);
  if (!view->GetGlName() || !GlClean())
    return SetError("the shader-resource view could not be created"), nullptr;
  return view;
}

UnorderedAccessViewPtr Device::CreateUnorderedAccessView(const ResourcePtr& resource,
                                                         const ViewDesc* desc)
{
  if (!resource)
    return SetError("no resource"), nullptr;
  ViewDesc full;
  std::string error;
  if (!CompleteViewDesc(*resource, desc, false, full, error))
    return SetError(error), nullptr;
  GlClean();
  auto view = std::make_shared<UnorderedAccessView>(m_Gl, resource, full);
  if (!view->GetGlName() || !GlClean())
    return SetError("the unordered-access view could not be created"), nullptr;
  return view;
}

RenderTargetViewPtr Device::CreateRenderTargetView(const ResourcePtr& resource,
                                                   const ViewDesc* desc)
{
  // The null test comes first, as the dimension is read through the pointer.
  if (!resource || resource->GetDimension() == ResourceDimension::Buffer)
    return SetError("render targets are textures"), nullptr;
  ViewDesc full;
  std::string error;
  if (!CompleteViewDesc(*resource, desc, false, full, error))
    return SetError(error), nullptr;
  GlClean();
  auto view = std::make_shared<RenderTargetView>(m_Gl, resource, full);
  // A view for which IsWindow is true passes without a GL name; any other must have one.
  if ((!view->GetGlName() && !view->IsWindow()) || !GlClean())
    return SetError("the render-target view could not be created"), nullptr;
  return view;
}

DepthStencilViewPtr Device::CreateDepthStencilView(const ResourcePtr& resource,
                                                   const ViewDesc* desc)
{
  if (!resource || resource->GetDimension() != ResourceDimension::Texture2D)
    return SetError("depth views are of 2D textures"), nullptr;
  // The cast to Texture is valid only because the check above let nothing but 2D textures through.
  if (!FormatIsDepth(static_cast<const Texture&>(*resource).GetFormat()))
    return SetError("the texture has no depth format"), nullptr;
  ViewDesc full;
  std::string error;
  if (!CompleteViewDesc(*resource, desc, false, full, error))
    return SetError(error), nullptr;
  auto view = std::make_shared<DepthStencilView>(m_Gl, resource, full);
  if (!view->GetGlName())
    return SetError("the depth-stencil view could not be created"), nullptr;
  return view;
}

BlendStatePtr Device::CreateBlendState(const BlendDesc& desc)
{
  // Blend, rasterizer and depth-stencil states are built without a check here, so these three
  // methods set no error and do not return null.
  return std::make_shared<BlendState>(m_Gl, desc);
}

RasterizerStatePtr Device::CreateRasterizerState(const RasterizerDesc& desc)
{
  return std::make_shared<RasterizerState>(m_Gl, desc);
}

DepthStencilStatePtr Device::CreateDepthStencilState(const DepthStencilDesc& desc)
{
  return std::make_shared<DepthStencilState>(m_Gl, desc);
}

SamplerStatePtr Device::CreateSamplerState(const SamplerDesc& desc)
{
  GlClean();
  auto sampler = std::make_shared<SamplerState>(m_Gl, desc);
  if (!sampler->GetGlName() || !GlClean())
    return SetError("the sampler state could not be created"), nullptr;
  return sampler;
}

// Turns the caller's element list into a layout and checks it against the inputs the vertex stage
// reads. One bad element refuses the whole layout.
InputLayoutPtr Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count,
                                         const Platform::ShaderBytecode& vertexCode)
{
  std::vector<InputLayout::Element> list;
  // For each input slot, the byte just past the element handled last. A slot not seen before
  // starts at 0, since the map makes its entry with that value.
  std::map<uint32_t, uint32_t> slotEnds;
  for (uint32_t i = 0; i < count; ++i)
  {
    const InputElementDesc& in = elements[i];
    InputLayout::Element element;
    element.SemanticName = Upper(in.SemanticName ? in.SemanticName : "");
    element.SemanticIndex = in.SemanticIndex;
    element.Format = in.Format;
    element.InputSlot = in.InputSlot;
    element.SlotClass = in.InputSlotClass;
    element.StepRate = in.InstanceDataStepRate;
    const uint32_t bytes = FormatElementBytes(in.Format);
    if (GlFormat(in.Format).Components == 0 || bytes == 0)
      return SetError("element " + element.SemanticName + std::to_string(in.SemanticIndex) +
                      " has a format that vertex input cannot read"),
             nullptr;
    if (in.InputSlot >= kVertexBufferSlots)
      return SetError("element " + element.SemanticName + " names a slot past the last one"),
             nullptr;
    // Elements appended to one slot follow each other in list order: a 12-byte element lands at 0,
    // the next 8-byte one at 12, and a third would start at 20. An explicit offset moves the end
    // too, so a later append continues after that element.
    element.ByteOffset =
      in.AlignedByteOffset == kAppendAligned ? slotEnds[in.InputSlot] : in.AlignedByteOffset;
    slotEnds[in.InputSlot] = element.ByteOffset + bytes;
    list.push_back(element);
  }
  // Each input of the stage needs an element with the same name and index, while elements the
  // stage does not read are allowed. Only the element names were raised to upper case; the stage's
  // names are compared as they stand, so they must already be upper case to match.
  for (const GlslVertexInput& input : vertexCode.VertexInputs)
  {
    const bool provided = std::any_of(list.begin(), list.end(), [&](const InputLayout::Element& e) {
      return e.SemanticName == input.SemanticName && e.SemanticIndex == input.SemanticIndex;
    });
    if (!provided)
      return SetError("the vertex stage reads " + input.SemanticName +
                      std::to_string(input.SemanticIndex) + ", which no element provides"),
             nullptr;
  }
  return std::make_shared<InputLayout>(m_Gl, std::move(list));
}

ShaderPtr Device::CreateShader(const std::shared_ptr<const Platform::ShaderBytecode>& code)
{
  if (!code || code->Glsl.empty())
    return SetError("no shader code"), nullptr;
  // Compared as a number, so that a stage value outside the known range is refused before a Shader
  // is built from it.
  const int stage = static_cast<int>(code->Stage);
  if (stage < 0 || stage >= kStageCount)
    return SetError("unknown stage"), nullptr;
  auto shader = std::make_shared<Shader>(m_Gl, code);
  // Asking for the GL shader of the default producer now brings a compile failure out here, with
  // its log, instead of at a later drawing.
  if (!shader->GetGlShader(shader->DefaultProducer()))
  {
    SetError("OpenGL refused the stage '" + code->EntryPoint + "':\n" + shader->GetCompileLog());
    EH_WARNING(m_LastError);
    return nullptr;
  }
  return shader;
}

ShaderPtr Device::CreateShader(ShaderStage stage,
                               const std::shared_ptr<const Platform::ShaderBytecode>& code)
{
  // Null code passes this test on purpose of order: the overload called below reports it as "no
  // shader code".
  if (code && code->Stage != stage)
    return SetError("the code is of another stage"), nullptr;
  return CreateShader(code);
}

std::shared_ptr<SwapChain> Device::CreateSwapChain(const SwapChainDesc& desc)
{
  // Only the format is checked here. The swap chain shares the device's context object as well as
  // the GlDevice, so it can keep both in use after the Device itself is gone.
  if (GlFormat(desc.Format).InternalFormat == 0 || FormatIsDepth(desc.Format))
    return SetError("the swap chain format is not supported"), nullptr;
  return std::make_shared<SwapChain>(m_Gl, m_Context, desc);
}
}
}
