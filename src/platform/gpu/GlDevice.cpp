/*
 * Holds the GL context, optionally with its window and the SDL video subsystem, and the GL objects
 * shared by whatever draws with it. Linked programs are cached by the serials of their stages; a
 * miss links the stages, gives each resource that survived linking a binding point and records it
 * for later binding. Zero-filled buffers and textures and two samplers are made on first use and
 * kept until destruction. The context must be current for everything that creates or queries GL
 * objects, the constructor included.
 */
#include "platform/gpu/GlDevice.h"

#include "core/GameLog.h"
#include "platform/gpu/GlConvert.h"
#include "platform/gpu/GpuObjects.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

namespace Platform
{
namespace Gpu
{
namespace detail
{
// Reads the window's pixels with the top row first. If the output is null or smaller than width *
// bytes * height, it returns without touching it.
void ReadWindowRows(uint32_t width, uint32_t height, unsigned pixelFormat, unsigned pixelType,
                    uint32_t bytes, uint8_t* out, size_t capacity)
{
  const size_t row = size_t(width) * bytes;
  if (!out || row == 0 || capacity < row * height)
    return;
  std::vector<uint8_t> bottomUp(row * height);
  // Framebuffer 0 is the window. It stays bound for reading after the call, and the pack alignment
  // stays at 1.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The default alignment of 4 would pad rows: 3 pixels of 3 bytes take 9 bytes but would be
  // written 12 apart, overrunning the tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), pixelFormat,
               pixelType, bottomUp.data());
  // GL returns the bottom row first, so with a height of 3 output row 0 comes from row 2.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(out + size_t(y) * row, bottomUp.data() + size_t(height - 1 - y) * row, row);
}

GlDevice::GlDevice(SDL_Window* window, bool ownsWindow, void* context, bool ownsVideo)
  : m_Window(window), m_OwnsWindow(ownsWindow), m_Context(context), m_OwnsVideo(ownsVideo)
{
  // The preset value stands if the query writes nothing, and a non-positive answer is replaced by
  // it too.
  GLint alignment = 16;
  glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &alignment);
  m_StorageAlignment = static_cast<uint32_t>(alignment > 0 ? alignment : 16);
  GLint blockSize = 65536;
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
  m_MaxUniformBlockSize = static_cast<size_t>(blockSize > 0 ? blockSize : 65536);
}

GlDevice::~GlDevice()
{
  // GL deletes act on whichever context is current, so with another one current these names could
  // belong to its objects.
  if (IsCurrent())
  {
    for (auto& entry : m_Programs)
      if (entry.second->Program)
        glDeleteProgram(entry.second->Program);
    const unsigned buffers[] = {m_DummyUniform, m_DummyStorageRead, m_DummyStorageWrite,
                                m_DummyCounter, m_DummyTexelBuffer};
    for (unsigned buffer : buffers)
      if (buffer)
        glDeleteBuffers(1, &buffer);
    for (auto& entry : m_DummyTextures)
      glDeleteTextures(1, &entry.second);
    if (m_DefaultSampler)
      glDeleteSamplers(1, &m_DefaultSampler);
    if (m_FetchSampler)
      glDeleteSamplers(1, &m_FetchSampler);
  }
  m_Programs.clear();
  // The context goes before its window, and the window before the video subsystem. The context is
  // deleted whatever the two ownership flags say; they cover only the window and the subsystem.
  if (m_Context)
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
  if (m_OwnsWindow && m_Window)
    SDL_DestroyWindow(m_Window);
  if (m_OwnsVideo)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlDevice::IsCurrent() const
{
  // The first test keeps a null context from matching SDL's null answer when nothing is current.
  return m_Context && SDL_GL_GetCurrentContext() == m_Context;
}

// Returns the program for this set of stages, linking it on first request, or null if linking
// failed. The pointer stays valid until ForgetShader drops one of its stages or the device is
// destroyed.
LinkedProgram* GlDevice::GetProgram(const std::array<const Shader*, kStageCount>& stages)
{
  // Zero marks an empty stage, so the same vertex and pixel shaders with and without a geometry
  // shader get separate entries.
  std::array<uint64_t, kStageCount> key{};
  for (int i = 0; i < kStageCount; ++i)
    key[i] = stages[i] ? stages[i]->GetSerial() : 0;
  auto it = m_Programs.find(key);
  if (it == m_Programs.end())
  {
    auto program = std::make_unique<LinkedProgram>();
    program->Serials = key;
    Link(*program, stages);
    // A failed program is stored as well, so a bad combination is linked and logged once, not at
    // every request.
    it = m_Programs.emplace(key, std::move(program)).first;
  }
  return it->second->Linked ? it->second.get() : nullptr;
}

// Drops each cached program that contains the shader, so pointers to those programs must not be
// used afterwards. The GL program itself is deleted only while this context is current.
void GlDevice::ForgetShader(uint64_t serial)
{
  const bool current = IsCurrent();
  for (auto it = m_Programs.begin(); it != m_Programs.end();)
  {
    bool uses = false;
    for (uint64_t s : it->first)
      uses = uses || s == serial;
    if (uses)
    {
      if (current && it->second->Program)
        glDeleteProgram(it->second->Program);
      it = m_Programs.erase(it);
    }
    else
    {
      ++it;
    }
  }
}

// Fills in the program, or logs why it could not. Linked is set only on the last line, so an early
// return leaves the entry marked as it was created.
void GlDevice::Link(LinkedProgram& program, const std::array<const Shader*, kStageCount>& stages)
{
  // Each stage takes its inputs from the nearest stage before it in
  // pipeline order (vertex, hull, domain, geometry, pixel).
  static const ShaderStage kPipeline[] = {ShaderStage::Vertex, ShaderStage::Hull,
                                          ShaderStage::Domain, ShaderStage::Geometry,
                                          ShaderStage::Pixel,  ShaderStage::Compute};
  std::vector<unsigned> attached;
  // The first stage present has no producer and gets -1. With vertex, hull, domain and pixel set,
  // the pixel stage is compiled against domain, because the empty geometry stage is skipped.
  int producer = -1;
  bool compiled = true;
  std::string compileLog;
  for (ShaderStage kind : kPipeline)
  {
    const Shader* stage = stages[static_cast<int>(kind)];
    if (!stage)
      continue;
    const unsigned shader = stage->GetGlShader(producer);
    if (!shader)
    {
      // The loop goes on after a failure so that the log collects the messages of every failing
      // stage.
      compiled = false;
      compileLog += stage->GetCompileLog();
    }
    attached.push_back(shader);
    producer = static_cast<int>(kind);
  }
  if (!compiled)
  {
    EH_ERROR("A stage could not be compiled for linking:\n" + compileLog);
    return;
  }
  program.Program = glCreateProgram();
  for (unsigned shader : attached)
    glAttachShader(program.Program, shader);
  glLinkProgram(program.Program);
  // A linked program keeps its own executable, so the shader objects can be released and can serve
  // other programs.
  for (unsigned shader : attached)
    glDetachShader(program.Program, shader);

  GLint linked = GL_FALSE;
  glGetProgramiv(program.Program, GL_LINK_STATUS, &linked);
  if (!linked)
  {
    GLint length = 0;
    glGetProgramiv(program.Program, GL_INFO_LOG_LENGTH, &length);
    // At least one character is allocated, so there is always an element to point at, even for an
    // empty log.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program.Program, length, nullptr, &log[0]);
    std::string names;
    for (const Shader* stage : stages)
      if (stage)
        names += (names.empty() ? "" : ", ") + stage->GetCode().EntryPoint;
    EH_ERROR("Linking the stages (" + names + ") failed:\n" + log);
    glDeleteProgram(program.Program);
    // Zero tells the destructor and ForgetShader that there is nothing to delete.
    program.Program = 0;
    return;
  }

  // Binding points by name: each resource gets the next free point of its
  // kind; image units are the unordered-access slots themselves, shared by
  // every stage as those slots are.
  GLuint nextUniform = 0, nextTexture = 0, nextStorage = 0;
  // The counters run on across stages, so resources of two stages never share a point: if the
  // first stage takes uniform points 0 and 1, the next starts at 2.
  for (int s = 0; s < kStageCount; ++s)
  {
    if (!stages[s])
      continue;
    const ShaderBytecode& code = stages[s]->GetCode();
    if (code.Stage == ShaderStage::Vertex)
      program.VertexInputs = code.VertexInputs;
    for (const GlslResource& resource : code.Resources)
    {
      ProgramBinding binding;
      binding.Kind = resource.ResourceKind;
      binding.Stage = code.Stage;
      binding.Slot = resource.Slot;
      binding.SamplerSlot = resource.SamplerSlot;
      binding.Dimension = resource.Dimension;
      binding.Sampled = resource.Sampled;
      binding.Shadow = resource.Shadow;
      binding.ImageFormat = resource.ImageFormat;
      const char* name = resource.GlslName.c_str();
      switch (resource.ResourceKind)
      {
      case GlslResource::Kind::UniformBlock: {
        const GLuint index = glGetUniformBlockIndex(program.Program, name);
        // The linker drops blocks no stage uses. Here continue moves to the next resource, so
        // neither a binding point nor a record is spent on it.
        if (index == GL_INVALID_INDEX)
          continue;
        binding.GlBinding = nextUniform++;
        glUniformBlockBinding(program.Program, index, binding.GlBinding);
        break;
      }
      case GlslResource::Kind::SampledTexture:
      case GlslResource::Kind::Image: {
        const GLint location = glGetUniformLocation(program.Program, name);
        if (location < 0)
          continue;
        binding.GlBinding =
          resource.ResourceKind == GlslResource::Kind::Image ? resource.Slot : nextTexture++;
        // Sets the unit without making the program current; the value stays with the program.
        glProgramUniform1i(program.Program, location, static_cast<GLint>(binding.GlBinding));
        break;
      }
      case GlslResource::Kind::StorageBufferSrv:
      case GlslResource::Kind::StorageBufferUav:
      case GlslResource::Kind::UavCounter: {
        // Read-only buffers, writable buffers and counters are all storage blocks in GL, so they
        // share one sequence of points.
        const GLuint index =
          glGetProgramResourceIndex(program.Program, GL_SHADER_STORAGE_BLOCK, name);
        if (index == GL_INVALID_INDEX)
          continue;
        binding.GlBinding = nextStorage++;
        glShaderStorageBlockBinding(program.Program, index, binding.GlBinding);
        break;
      }
      }
      program.Bindings.push_back(binding);
    }
  }
  program.Linked = true;
}

// Creates a fixed-size buffer. Storage made from null data has undefined contents, so the clear is
// needed; a null clear value means zeros.
unsigned GlDevice::MakeZeroBuffer(size_t bytes)
{
  unsigned name = 0;
  glCreateBuffers(1, &name);
  glNamedBufferStorage(name, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_STORAGE_BIT);
  glClearNamedBufferData(name, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
  return name;
}

unsigned GlDevice::DummyUniformBuffer()
{
  // Sized to the largest block GL allows, so it can back any uniform block.
  if (!m_DummyUniform)
    m_DummyUniform = MakeZeroBuffer(m_MaxUniformBlockSize);
  return m_DummyUniform;
}

unsigned GlDevice::DummyStorageBuffer(bool writable)
{
  // Reads and writes get separate buffers, so a shader writing to its placeholder does not spoil
  // the zeros that others read.
  unsigned& name = writable ? m_DummyStorageWrite : m_DummyStorageRead;
  if (!name)
    name = MakeZeroBuffer(65536);
  return name;
}

unsigned GlDevice::DummyCounterBuffer()
{
  if (!m_DummyCounter)
    m_DummyCounter = MakeZeroBuffer(16);
  return m_DummyCounter;
}

// Returns a one-texel zero texture (a small buffer for texel buffers) that matches the sampler's
// dimension and type, since GL leaves results undefined when the two disagree.
unsigned GlDevice::DummyTexture(ViewDimension dimension, GlslResource::SampledType sampled,
                                bool shadow)
{
  // Packs the three choices into one number: dimension 4, sampled type 2 and shadow give 64 + 4 +
  // 1 = 69. The sampled type must stay below 8 or keys would overlap.
  const uint32_t key =
    static_cast<uint32_t>(dimension) * 16 + static_cast<uint32_t>(sampled) * 2 + (shadow ? 1 : 0);
  auto it = m_DummyTextures.find(key);
  if (it != m_DummyTextures.end())
    return it->second;

  GLenum internal = GL_RGBA8;
  if (shadow)
    internal = GL_DEPTH_COMPONENT32F;
  else if (sampled == GlslResource::SampledType::SInt)
    internal = GL_RGBA32I;
  else if (sampled == GlslResource::SampledType::UInt)
    internal = GL_RGBA32UI;

  const GLenum target = ToGlTextureTarget(dimension);
  unsigned name = 0;
  glCreateTextures(target, 1, &name);
  switch (target)
  {
  case GL_TEXTURE_BUFFER:
    if (!m_DummyTexelBuffer)
      m_DummyTexelBuffer = MakeZeroBuffer(256);
    // Each format used here has 16-byte texels, so the 256 bytes hold 16 texels whichever type is
    // asked for.
    glTextureBuffer(name, internal == GL_RGBA8 ? GL_RGBA32F : internal, m_DummyTexelBuffer);
    break;
  case GL_TEXTURE_2D:
  // For a cube map this one call allocates all six faces.
  case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(name, 1, internal, 1, 1); break;
  case GL_TEXTURE_2D_ARRAY:
  case GL_TEXTURE_3D: glTextureStorage3D(name, 1, internal, 1, 1, 1); break;
  // Depth counts faces here, so 6 is one whole cube.
  case GL_TEXTURE_CUBE_MAP_ARRAY: glTextureStorage3D(name, 1, internal, 1, 1, 6); break;
  case GL_TEXTURE_2D_MULTISAMPLE:
    glTextureStorage2DMultisample(name, 1, internal, 1, 1, GL_TRUE);
    break;
  default: break;
  }
  if (target != GL_TEXTURE_BUFFER)
  {
    if (shadow)
    {
      const float zero = 0.0f;
      glClearTexImage(name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &zero);
    }
    else if (internal == GL_RGBA8)
    {
      glClearTexImage(name, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    else
    {
      // Serves signed and unsigned textures alike, because null data clears to zero.
      glClearTexImage(name, 0, GL_RGBA_INTEGER, GL_INT, nullptr);
    }
  }
  m_DummyTextures[key] = name;
  return name;
}

unsigned GlDevice::DefaultSampler()
{
  if (!m_DefaultSampler)
  {
    glCreateSamplers(1, &m_DefaultSampler);
    ApplySamplerDesc(m_DefaultSampler, SamplerDesc());
  }
  return m_DefaultSampler;
}

// Point sampling is what integer textures need: GL treats them as incomplete under linear
// filtering.
unsigned GlDevice::FetchSampler()
{
  if (!m_FetchSampler)
  {
    glCreateSamplers(1, &m_FetchSampler);
    SamplerDesc desc;
    desc.Filter = Filter::MinMagMipPoint;
    ApplySamplerDesc(m_FetchSampler, desc);
  }
  return m_FetchSampler;
}
}
}
}
