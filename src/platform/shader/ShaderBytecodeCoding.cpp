/*
 * Turns a ShaderBytecode into one flat byte string and back. EncodeBytecode sends the fields
 * through a Writer and DecodeBytecode takes them from a Reader, both handing list elements to the
 * Put or Get helper of their type. The bytes carry no field names and no version number, so a Put
 * helper and its Get twin must name the same fields in the same order, and a change to one needs
 * the same change in the other. Decoding stops at the first read that fails.
 */
#include "platform/shader/ShaderBytecodeCoding.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Platform
{
namespace
{
class Writer
{
public:
  // Low byte first whatever the machine's own byte order: 0x01020304 is stored as 04 03 02 01.
  void U32(uint32_t value)
  {
    for (int shift = 0; shift < 32; shift += 8)
      m_Bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  template <class E>
  void Enum(E value)
  {
    U32(static_cast<uint32_t>(value));
  }
  // The length comes first and no terminator follows, so "ab" takes 6 bytes and a text may hold
  // zero bytes.
  void Text(const std::string& text)
  {
    U32(static_cast<uint32_t>(text.size()));
    m_Bytes += text;
  }
  template <class T, class Each>
  void List(const std::vector<T>& list, Each each)
  {
    U32(static_cast<uint32_t>(list.size()));
    for (const T& element : list)
      each(*this, element);
  }
  // Gives out the member itself, not a copy, so that EncodeBytecode can move the finished string
  // away.
  std::string& Bytes() { return m_Bytes; }

private:
  std::string m_Bytes;
};

// Keeps only a reference to the bytes, so the string must outlive the Reader. m_At moves only
// after a length check and so stays within the size, which keeps the subtractions of m_At from
// wrapping.
class Reader
{
public:
  explicit Reader(const std::string& bytes) : m_Bytes(bytes) {}

  bool U32(uint32_t& value)
  {
    if (m_Bytes.size() - m_At < 4)
      return Fail();
    value = 0;
    // Without the cast to unsigned char, a byte such as 0xFF would be sign-extended where char is
    // signed and would set the higher bits of the value too.
    for (int i = 0; i < 4; ++i)
      value |= static_cast<uint32_t>(static_cast<unsigned char>(m_Bytes[m_At + i])) << (8 * i);
    m_At += 4;
    return true;
  }
  // An enumeration stored as its number; values above `last` are refused.
  template <class E>
  bool Enum(E& value, uint32_t last)
  {
    uint32_t number = 0;
    if (!U32(number) || number > last)
      return Fail();
    value = static_cast<E>(number);
    return true;
  }
  bool Text(std::string& text)
  {
    uint32_t size = 0;
    // The length is compared with the bytes left before anything is copied, so a damaged length
    // cannot ask for a huge string.
    if (!U32(size) || m_Bytes.size() - m_At < size)
      return Fail();
    text.assign(m_Bytes, m_At, size);
    m_At += size;
    return true;
  }
  template <class T, class Each>
  bool List(std::vector<T>& list, Each each)
  {
    uint32_t count = 0;
    // Every element takes at least 4 bytes, so a count beyond what is left
    // is damage, not a list to allocate.
    if (!U32(count) || count > (m_Bytes.size() - m_At) / 4)
      return Fail();
    // Replaces whatever the list held. With 100 bytes left, a count of 25 still gets here and 26
    // does not.
    list.assign(count, T());
    for (T& element : list)
      if (!each(*this, element))
        return Fail();
    return true;
  }
  // A failed read leaves m_At where it was, so a number missing right at the end would look like a
  // complete read if m_Ok were not tested as well.
  bool AtEnd() const { return m_Ok && m_At == m_Bytes.size(); }
  bool Ok() const { return m_Ok; }

private:
  bool Fail()
  {
    m_Ok = false;
    return false;
  }

  const std::string& m_Bytes;
  size_t m_At = 0;
  bool m_Ok = true;
};

// The largest number of each enumeration, for the reader's range checks.
constexpr uint32_t kLastStage = 5;
// UavCounter has the number 5. A kind added after it needs this limit raised, or the reader
// refuses bytes that hold it; the other limits work the same way.
constexpr uint32_t kLastResourceKind = 5;
constexpr uint32_t kLastSampledType = 2;
constexpr uint32_t kLastComponentType = 3;
constexpr uint32_t kLastVariableClass = 5;
constexpr uint32_t kLastInputType = 11;
constexpr uint32_t kLastReturnType = 6;
constexpr uint32_t kLastBufferType = 1;
// No 32-bit number is above this, so Enum accepts whatever it reads. SystemValue and VariableType
// have gaps in their numbering, which a single upper limit could not check.
constexpr uint32_t kAnyNumber = 0xFFFFFFFFu;

void PutParameter(Writer& out, const SignatureParameter& p)
{
  out.Text(p.SemanticName);
  out.U32(p.SemanticIndex);
  out.U32(p.Register);
  out.Enum(p.SystemValueType);
  out.Enum(p.ComponentType);
  // Both masks share one number: Mask 0x3 with ReadWriteMask 0x1 is stored as 0x0103. GetParameter
  // refuses numbers above 0xFFFF, which this line cannot produce.
  out.U32(static_cast<uint32_t>(p.Mask) | static_cast<uint32_t>(p.ReadWriteMask) << 8);
}
bool GetParameter(Reader& in, SignatureParameter& p)
{
  uint32_t masks = 0;
  if (!(in.Text(p.SemanticName) && in.U32(p.SemanticIndex) && in.U32(p.Register) &&
        in.Enum(p.SystemValueType, kAnyNumber) && in.Enum(p.ComponentType, kLastComponentType) &&
        in.U32(masks)) ||
      masks > 0xFFFF)
    return false;
  p.Mask = static_cast<uint8_t>(masks & 0xFF);
  p.ReadWriteMask = static_cast<uint8_t>(masks >> 8);
  return true;
}

void PutType(Writer& out, const ShaderTypeDesc& t)
{
  out.Enum(t.Class);
  out.Enum(t.Type);
  out.U32(t.Rows);
  out.U32(t.Columns);
  out.U32(t.Elements);
  out.U32(t.Members);
  out.U32(t.Offset);
}
bool GetType(Reader& in, ShaderTypeDesc& t)
{
  // The && operators run from left to right, so the fields are read in the order PutType wrote
  // them.
  return in.Enum(t.Class, kLastVariableClass) && in.Enum(t.Type, kAnyNumber) && in.U32(t.Rows) &&
         in.U32(t.Columns) && in.U32(t.Elements) && in.U32(t.Members) && in.U32(t.Offset);
}

void PutVariable(Writer& out, const ShaderVariableDesc& v)
{
  out.Text(v.Name);
  out.U32(v.StartOffset);
  out.U32(v.Size);
  PutType(out, v.Type);
}
bool GetVariable(Reader& in, ShaderVariableDesc& v)
{
  return in.Text(v.Name) && in.U32(v.StartOffset) && in.U32(v.Size) && GetType(in, v.Type);
}

void PutBuffer(Writer& out, const ConstantBufferDesc& b)
{
  out.Text(b.Name);
  out.Enum(b.Type);
  out.U32(b.Size);
  // A list inside a list element: the variables follow their buffer's size directly, with a count
  // of their own.
  out.List(b.Variables, PutVariable);
}
bool GetBuffer(Reader& in, ConstantBufferDesc& b)
{
  return in.Text(b.Name) && in.Enum(b.Type, kLastBufferType) && in.U32(b.Size) &&
         in.List(b.Variables, GetVariable);
}

void PutBinding(Writer& out, const ShaderInputBindDesc& b)
{
  out.Text(b.Name);
  out.Enum(b.Type);
  out.U32(b.BindPoint);
  out.U32(b.BindCount);
  out.Enum(b.Dimension);
  out.Enum(b.ReturnType);
  out.U32(b.NumSamples);
  out.Enum(b.ImageFormat);
}
bool GetBinding(Reader& in, ShaderInputBindDesc& b)
{
  return in.Text(b.Name) && in.Enum(b.Type, kLastInputType) && in.U32(b.BindPoint) &&
         in.U32(b.BindCount) && in.Enum(b.Dimension, kAnyNumber) &&
         in.Enum(b.ReturnType, kLastReturnType) && in.U32(b.NumSamples) &&
         in.Enum(b.ImageFormat, kAnyNumber);
}

void PutResource(Writer& out, const GlslResource& r)
{
  out.Enum(r.ResourceKind);
  out.U32(r.Slot);
  // The -1 that stands for no sampler is stored as 0xFFFFFFFF, and the cast in GetResource turns
  // it back.
  out.U32(static_cast<uint32_t>(r.SamplerSlot));
  out.Text(r.GlslName);
  out.Enum(r.Dimension);
  out.Enum(r.Sampled);
  out.U32(r.Shadow ? 1 : 0);
  out.Enum(r.ImageFormat);
}
bool GetResource(Reader& in, GlslResource& r)
{
  // U32 fills only a uint32_t, so the signed slot and the flag are read into locals and converted
  // once all reads have succeeded.
  uint32_t samplerSlot = 0;
  uint32_t shadow = 0;
  if (!(in.Enum(r.ResourceKind, kLastResourceKind) && in.U32(r.Slot) && in.U32(samplerSlot) &&
        in.Text(r.GlslName) && in.Enum(r.Dimension, kAnyNumber) &&
        in.Enum(r.Sampled, kLastSampledType) && in.U32(shadow) &&
        in.Enum(r.ImageFormat, kAnyNumber)) ||
      shadow > 1)
    return false;
  r.SamplerSlot = static_cast<int32_t>(samplerSlot);
  r.Shadow = shadow == 1;
  return true;
}

void PutVertexInput(Writer& out, const GlslVertexInput& v)
{
  out.Text(v.SemanticName);
  out.U32(v.SemanticIndex);
  out.U32(v.Location);
}
bool GetVertexInput(Reader& in, GlslVertexInput& v)
{
  return in.Text(v.SemanticName) && in.U32(v.SemanticIndex) && in.U32(v.Location);
}

// Gives U32 the form List calls for each element, so SPIR-V words are stored low byte first as
// well.
void PutWord(Writer& out, const uint32_t& word)
{
  out.U32(word);
}
bool GetWord(Reader& in, uint32_t& word)
{
  return in.U32(word);
}
}

std::string EncodeBytecode(const ShaderBytecode& code)
{
  Writer out;
  out.Enum(code.Stage);
  out.Text(code.EntryPoint);
  out.List(code.Spirv, PutWord);
  out.Text(code.Glsl);
  out.List(code.Resources, PutResource);
  out.List(code.VertexInputs, PutVertexInput);
  const ShaderReflection& reflection = code.Reflection;
  out.List(reflection.InputParameters, PutParameter);
  out.List(reflection.OutputParameters, PutParameter);
  out.List(reflection.ConstantBuffers, PutBuffer);
  out.List(reflection.BoundResources, PutBinding);
  // The array has a fixed length of three, so no count is written and DecodeBytecode reads exactly
  // three numbers.
  for (uint32_t size : reflection.ThreadGroupSize)
    out.U32(size);
  // Bytes returns a reference, so without the move the whole string would be copied.
  return std::move(out.Bytes());
}

bool DecodeBytecode(const std::string& bytes, ShaderBytecode& code)
{
  Reader in(bytes);
  ShaderReflection& reflection = code.Reflection;
  const bool read = in.Enum(code.Stage, kLastStage) && in.Text(code.EntryPoint) &&
                    in.List(code.Spirv, GetWord) && in.Text(code.Glsl) &&
                    in.List(code.Resources, GetResource) &&
                    in.List(code.VertexInputs, GetVertexInput) &&
                    in.List(reflection.InputParameters, GetParameter) &&
                    in.List(reflection.OutputParameters, GetParameter) &&
                    in.List(reflection.ConstantBuffers, GetBuffer) &&
                    in.List(reflection.BoundResources, GetBinding) &&
                    in.U32(reflection.ThreadGroupSize[0]) &&
                    in.U32(reflection.ThreadGroupSize[1]) && in.U32(reflection.ThreadGroupSize[2]);
  // Bytes left over after the last field make the result false, even when each field was read.
  return read && in.AtEnd();
}
}
