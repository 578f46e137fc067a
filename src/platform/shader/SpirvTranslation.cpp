// From SPIR-V made by the HLSL front end to the stage's reflection records and
// its GLSL 4.50 text.
//
// Resource names in the GLSL are made unique per stage ("vs_cb0", "ps_t1_s0",
// ...) so that stages linked into one program never share a block or a
// uniform by accident; the GPU layer finds them by these names when it links
// and binds each to the context slot recorded beside it.  Values passed from
// one stage to the next are named after their semantic and carry no
// location, so GL links them by semantic.
#include "platform/shader/ShaderCompiler.h"

#include "core/GameLog.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

namespace Platform
{
namespace
{
using Gpu::ShaderStage;
using Gpu::ViewDimension;

// Prefixed joins this with an underscore and a suffix, so slot 0 of a vertex stage's constant
// buffers becomes "vs_cb0". A stage value outside the six cases still yields a usable prefix,
// "xs", rather than null.
const char* StagePrefix(ShaderStage stage)
{
  switch (stage)
  {
  case ShaderStage::Vertex: return "vs";
  case ShaderStage::Geometry: return "gs";
  case ShaderStage::Hull: return "hs";
  case ShaderStage::Domain: return "ds";
  case ShaderStage::Pixel: return "ps";
  case ShaderStage::Compute: return "cs";
  }
  return "xs";
}

// HLSL semantics are case-insensitive, so text is folded to upper case before it is compared or
// turned into a GLSL name: "sv_Target1" and "SV_TARGET1" must give the same result in
// ReflectSignature and NameStageInterface.
std::string Upper(std::string text)
{
  // The cast to unsigned char is required: std::toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "TEXCOORD3" -> ("TEXCOORD", 3).
void SplitSemantic(const std::string& semantic, std::string* name, uint32_t* index)
{
  // Walks back over the trailing digits. For "TEXCOORD12" `end` drops from 10 to 8, giving the
  // name "TEXCOORD" and the index 12. Without digits `end` stays at the size and the index is 0;
  // std::stoul is skipped there because it throws on an empty string.
  size_t end = semantic.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1])))
    --end;
  *name = semantic.substr(0, end);
  *index = end < semantic.size() ? static_cast<uint32_t>(std::stoul(semantic.substr(end))) : 0;
}

// Maps the storage format declared on a writable image to the renderer's format. ReflectResources
// puts the result both in the bind description and in the GLSL resource record; a format without a
// case here, or an image declared with none, is recorded as Unknown.
Gpu::Format FormatOfImage(SpvImageFormat format)
{
  using F = Gpu::Format;
  switch (format)
  {
  case SpvImageFormatRgba32f: return F::R32G32B32A32_Float;
  case SpvImageFormatRgba16f: return F::R16G16B16A16_Float;
  case SpvImageFormatR32f: return F::R32_Float;
  case SpvImageFormatRgba8: return F::R8G8B8A8_UNorm;
  case SpvImageFormatRgba8Snorm: return F::R8G8B8A8_SNorm;
  case SpvImageFormatRg32f: return F::R32G32_Float;
  case SpvImageFormatRg16f: return F::R16G16_Float;
  case SpvImageFormatR11fG11fB10f: return F::R11G11B10_Float;
  case SpvImageFormatR16f: return F::R16_Float;
  case SpvImageFormatRgba16: return F::R16G16B16A16_UNorm;
  case SpvImageFormatRgb10A2: return F::R10G10B10A2_UNorm;
  case SpvImageFormatRg16: return F::R16G16_UNorm;
  case SpvImageFormatRg8: return F::R8G8_UNorm;
  case SpvImageFormatR16: return F::R16_UNorm;
  case SpvImageFormatR8: return F::R8_UNorm;
  case SpvImageFormatRgba16Snorm: return F::R16G16B16A16_SNorm;
  case SpvImageFormatRg16Snorm: return F::R16G16_SNorm;
  case SpvImageFormatRg8Snorm: return F::R8G8_SNorm;
  case SpvImageFormatR16Snorm: return F::R16_SNorm;
  case SpvImageFormatR8Snorm: return F::R8_SNorm;
  case SpvImageFormatRgba32i: return F::R32G32B32A32_SInt;
  case SpvImageFormatRgba16i: return F::R16G16B16A16_SInt;
  case SpvImageFormatRgba8i: return F::R8G8B8A8_SInt;
  case SpvImageFormatR32i: return F::R32_SInt;
  case SpvImageFormatRg32i: return F::R32G32_SInt;
  case SpvImageFormatRg16i: return F::R16G16_SInt;
  case SpvImageFormatRg8i: return F::R8G8_SInt;
  case SpvImageFormatR16i: return F::R16_SInt;
  case SpvImageFormatR8i: return F::R8_SInt;
  case SpvImageFormatRgba32ui: return F::R32G32B32A32_UInt;
  case SpvImageFormatRgba16ui: return F::R16G16B16A16_UInt;
  case SpvImageFormatRgba8ui: return F::R8G8B8A8_UInt;
  case SpvImageFormatR32ui: return F::R32_UInt;
  case SpvImageFormatRgb10a2ui: return F::R10G10B10A2_UInt;
  case SpvImageFormatRg32ui: return F::R32G32_UInt;
  case SpvImageFormatRg16ui: return F::R16G16_UInt;
  case SpvImageFormatRg8ui: return F::R8G8_UInt;
  case SpvImageFormatR16ui: return F::R16_UInt;
  case SpvImageFormatR8ui: return F::R8_UInt;
  default: return F::Unknown;
  }
}

// Position (vertex side) and FragCoord (pixel side) share one system value, as do the two vertex
// and the two instance index built-ins. `pixelOutput` matters just for the sample mask: written by
// a pixel stage it is Coverage, in other places it is Undefined.
SystemValue SystemValueOf(SpvBuiltIn builtin, bool pixelOutput)
{
  switch (builtin)
  {
  case SpvBuiltInPosition:
  case SpvBuiltInFragCoord: return SystemValue::Position;
  case SpvBuiltInClipDistance: return SystemValue::ClipDistance;
  case SpvBuiltInCullDistance: return SystemValue::CullDistance;
  case SpvBuiltInLayer: return SystemValue::RenderTargetArrayIndex;
  case SpvBuiltInViewportIndex: return SystemValue::ViewportArrayIndex;
  case SpvBuiltInVertexId:
  case SpvBuiltInVertexIndex: return SystemValue::VertexId;
  case SpvBuiltInPrimitiveId: return SystemValue::PrimitiveId;
  case SpvBuiltInInstanceId:
  case SpvBuiltInInstanceIndex: return SystemValue::InstanceId;
  case SpvBuiltInFrontFacing: return SystemValue::IsFrontFace;
  case SpvBuiltInSampleId: return SystemValue::SampleIndex;
  case SpvBuiltInFragDepth: return SystemValue::Depth;
  case SpvBuiltInSampleMask: return pixelOutput ? SystemValue::Coverage : SystemValue::Undefined;
  default: return SystemValue::Undefined;
  }
}

// Sizes padded to the 16-byte registers of constant buffers and std140.
uint32_t RoundUp16(uint32_t size)
{
  // Integer division drops the remainder after adding 15: 20 becomes 35 / 16 * 16 = 32, while 16
  // stays 16 and 0 stays 0.
  return (size + 15) / 16 * 16;
}

// Values other than SInt and UInt, Mixed included, count as Float.
GlslResource::SampledType SampledTypeOf(ResourceReturnType type)
{
  return type == ResourceReturnType::SInt   ? GlslResource::SampledType::SInt
         : type == ResourceReturnType::UInt ? GlslResource::SampledType::UInt
                                            : GlslResource::SampledType::Float;
}

// Tells how a view must be bound from the SPIR-V image type. Multisampling is tested before the
// array flag, so the flag chooses between Texture2D and Texture2DArray just for single-sampled
// images; buffers and 3D images ignore it.
ViewDimension DimensionOf(spvc_type image)
{
  const SpvDim dim = spvc_type_get_image_dimension(image);
  const bool arrayed = spvc_type_get_image_arrayed(image);
  switch (dim)
  {
  case SpvDimBuffer: return ViewDimension::Buffer;
  case SpvDim3D: return ViewDimension::Texture3D;
  case SpvDimCube: return arrayed ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
  default:
    if (spvc_type_get_image_multisampled(image))
      return ViewDimension::Texture2DMS;
    return arrayed ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
  }
}

// The start of the reports of buffers whose HLSL layout GLSL cannot express.
std::string Std140Problem(const std::string& buffer)
{
  return "constant buffer '" + buffer + "' cannot be expressed with GLSL std140 packing: ";
}

// Counterpart of Std140Problem for structured buffers, used by CheckTight and BindStructuredBuffer
// so that their messages start alike.
std::string Std430Problem(const std::string& buffer)
{
  return "structured buffer '" + buffer + "' cannot be expressed with GLSL std430 packing: ";
}

// Images the stage only writes lose their format qualifier, so GL stores
// through the format of the view bound to the unit (a float4 image written
// into an 8-bit texture, say) instead of one the view may not have.
void DropWriteOnlyImageFormats(ShaderBytecode& code)
{
  // Works on the finished GLSL text, so it must run after the compile step, and it relies on
  // ReflectResources having given the images their GLSL names. "layout(rgba32f) uniform writeonly
  // image2D ps_u0;" becomes "uniform writeonly image2D ps_u0;". A declaration that isn't found or
  // doesn't have this shape is left as it is.
  for (const GlslResource& resource : code.Resources)
  {
    if (resource.ResourceKind != GlslResource::Kind::Image)
      continue;
    // The leading space and the semicolon make the match exact: a search for "ps_u1" alone would
    // also hit "ps_u10". The declaration ends with the name, so this finds the declaration instead
    // of a use inside an expression.
    const std::string tail = " " + resource.GlslName + ";";
    size_t end = code.Glsl.find(tail);
    if (end == std::string::npos)
      continue;
    // Goes back to the line break before the name to find where the declaration starts. When there
    // is none the declaration stands on the first line of the text, which starts at 0.
    const size_t begin = code.Glsl.rfind('\n', end);
    const size_t lineStart = begin == std::string::npos ? 0 : begin + 1;
    std::string line = code.Glsl.substr(lineStart, end - lineStart);
    // An image that is also read keeps its format, because GLSL demands a format qualifier on
    // images that are not writeonly. The 7 is the length of "layout(", which is also where the
    // qualifier list begins below.
    if (line.find(" writeonly ") == std::string::npos || line.compare(0, 7, "layout(") != 0)
      continue;
    const size_t close = line.find(')');
    if (close == std::string::npos)
      continue;
    // The qualifiers left after removing the format (normally none).
    std::string kept;
    // Splits the text between the parentheses at commas. Items with "=" are kept and bare words
    // are taken for the format: "binding = 3, rgba8" leaves "binding = 3". The last item ends at
    // the text's size, so `from` then becomes size + 1 and the loop stops.
    std::string qualifiers = line.substr(7, close - 7);
    size_t from = 0;
    while (from <= qualifiers.size())
    {
      size_t comma = qualifiers.find(',', from);
      if (comma == std::string::npos)
        comma = qualifiers.size();
      std::string item = qualifiers.substr(from, comma - from);
      item.erase(0, item.find_first_not_of(' '));
      const bool isFormat = !item.empty() && item.find('=') == std::string::npos;
      if (!item.empty() && !isFormat)
        kept += (kept.empty() ? "" : ", ") + item;
      from = comma + 1;
    }
    std::string rest = line.substr(close + 1);
    rest.erase(0, rest.find_first_not_of(' '));
    // With no qualifier left the whole "layout(...)" goes, since an empty pair of parentheses is
    // not valid GLSL.
    line = kept.empty() ? rest : "layout(" + kept + ") " + rest;
    // Replaces the text up to, but not including, the name and semicolon. Later positions in the
    // text shift, which does no harm because the next resource searches from the start again.
    code.Glsl.replace(lineStart, end - lineStart, line);
  }
}

// The counter buffer of each append or counter buffer, from the
// decorations that tie them together (buffer id -> counter id).
std::map<SpvId, SpvId> CounterBuffers(const std::vector<uint32_t>& spirv)
{
  // Reads the raw words instead of asking SPIRV-Cross. ReflectResources looks the ids up among the
  // compiler's variables, which works because SeparateSharedBlockTypes keeps existing variable ids
  // and just adds new ones above them.
  std::map<SpvId, SpvId> counters;
  size_t at = 5; // past the module header
  while (at < spirv.size())
  {
    // The first word of a SPIR-V instruction holds its length in words in the upper 16 bits and
    // its opcode in the lower 16; the length includes this first word.
    const uint32_t words = spirv[at] >> 16;
    const uint32_t opcode = spirv[at] & 0xFFFF;
    // A length of 0 would keep `at` in place forever, and a length past the end would read outside
    // the vector. Either ends the scan with the pairs found so far.
    if (words == 0 || at + words > spirv.size())
      break;
    // The operands are the decorated buffer, the decoration and the id of its counter, so the
    // instruction needs at least four words before spirv[at + 3] may be read.
    if (opcode == SpvOpDecorateId && words >= 4 &&
        spirv[at + 2] == SpvDecorationHlslCounterBufferGOOGLE)
      counters[spirv[at + 1]] = spirv[at + 3];
    at += words;
  }
  return counters;
}

// Gives every buffer variable a block type of its own.  The front end makes
// one block type per element type and buffer kind, so two writable buffers
// of one structure (or the counters of two such buffers) share a type; GLSL
// names a block after its type, and the blocks could not be named per slot.
// Each further variable of a shared block type gets a copy of the type (its
// names and decorations copied) and a pointer type to the copy; the front
// end's legalisation has inlined every function, so the variable is the
// only user of its pointer type.
std::vector<uint32_t> SeparateSharedBlockTypes(const std::vector<uint32_t>& spirv)
{
  // Works in three passes: split the module into instructions, decide which variables need a type
  // of their own, then write a new module with the copies inserted. Input that is too short or
  // badly framed is handed back unchanged, so the parser in Run is the one to judge it.
  constexpr size_t kHeaderWords = 5;
  if (spirv.size() <= kHeaderWords)
    return spirv;
  // Positions are offsets into the input vector, which stays untouched, so they remain valid while
  // the output grows.
  struct Instruction
  {
    size_t At;
    uint32_t Words;
    uint32_t Opcode;
  };
  std::vector<Instruction> instructions;
  for (size_t at = kHeaderWords; at < spirv.size();)
  {
    const uint32_t words = spirv[at] >> 16;
    if (words == 0 || at + words > spirv.size())
      return spirv;
    instructions.push_back({at, words, spirv[at] & 0xFFFF});
    at += words;
  }

  // Pointer type -> pointee; the block struct types.
  std::map<SpvId, SpvId> pointees;
  std::map<SpvId, size_t> structs;
  for (const Instruction& i : instructions)
  {
    // A pointer type's operands are its own id, the storage class and the pointee; a struct's
    // first operand is its own id. Variables name just the pointer type, so both tables are needed
    // to get from a variable to its block struct.
    if (i.Opcode == SpvOpTypePointer && i.Words == 4)
      pointees[spirv[i.At + 1]] = spirv[i.At + 3];
    else if (i.Opcode == SpvOpTypeStruct && i.Words >= 2)
      structs[spirv[i.At + 1]] = i.At;
  }
  struct Copy
  {
    SpvId Struct;
    SpvId Pointer;
    uint32_t StorageClass;
  };
  // Filled in the order in which the variables appear. The two maps serve different instructions
  // in the last pass: `copies` tells what to repeat for a struct, `variableTypes` which variable
  // to redirect.
  std::map<SpvId, std::vector<Copy>> copies; // original struct -> its copies
  std::map<SpvId, SpvId> variableTypes;      // variable -> its new pointer type
  std::map<SpvId, int> users;
  // Word 3 of the header is the id bound: the ids in the module are all below it, so new ids are
  // taken from there upward without colliding.
  uint32_t bound = spirv[3];
  for (const Instruction& i : instructions)
  {
    if (i.Opcode != SpvOpVariable || i.Words < 4)
      continue;
    const uint32_t storage = spirv[i.At + 3];
    // Buffer blocks live in these two storage classes; inputs, outputs, images and samplers in
    // others pass through unchanged.
    if (storage != SpvStorageClassUniform && storage != SpvStorageClassStorageBuffer)
      continue;
    const auto pointee = pointees.find(spirv[i.At + 1]);
    if (pointee == pointees.end() || structs.count(pointee->second) == 0)
      continue;
    // The first variable of a struct keeps the original type, the further ones get copies. With a
    // bound of 100 and three variables of one struct, the second gets struct 100 with pointer 101,
    // the third struct 102 with pointer 103, and the new bound is 104.
    if (users[pointee->second]++ == 0)
      continue;
    const Copy copy{bound, bound + 1, storage};
    bound += 2;
    copies[pointee->second].push_back(copy);
    variableTypes[spirv[i.At + 2]] = copy.Pointer;
  }
  // With nothing shared the module is passed on word for word.
  if (copies.empty())
    return spirv;

  std::vector<uint32_t> out(spirv.begin(), spirv.begin() + kHeaderWords);
  // The header must carry the raised bound, as ids at or above it make the module invalid.
  out[3] = bound;
  for (const Instruction& i : instructions)
  {
    const auto begin = spirv.begin() + static_cast<std::ptrdiff_t>(i.At);
    const size_t start = out.size();
    out.insert(out.end(), begin, begin + i.Words);
    // Word 1 of a variable is its type. Only that word changes: the variable keeps its id, and the
    // copied struct lists the same member type ids, so accesses through the variable still yield
    // the types they declare.
    if (i.Opcode == SpvOpVariable && variableTypes.count(spirv[i.At + 2]))
      out[start + 1] = variableTypes[spirv[i.At + 2]];
    // Names and decorations of a copied type are repeated for each copy.
    const bool aboutTarget = i.Opcode == SpvOpName || i.Opcode == SpvOpMemberName ||
                             i.Opcode == SpvOpDecorate || i.Opcode == SpvOpMemberDecorate ||
                             i.Opcode == SpvOpDecorateString ||
                             i.Opcode == SpvOpMemberDecorateString;
    const SpvId target = i.Words > 1 ? spirv[i.At + 1] : 0;
    // 0 is not a valid SPIR-V id, so looking it up finds nothing. It stands for instructions that
    // neither define nor describe a type, whose first operand must not be mistaken for a copied
    // struct.
    const auto copied = copies.find(i.Opcode == SpvOpTypeStruct || aboutTarget ? target : 0);
    if (copied == copies.end())
      continue;
    // Copies go directly behind the original instruction. SPIR-V prescribes the order of its
    // sections (names, decorations, types and variables), and inserting in place keeps each copy
    // in the right one.
    for (const Copy& copy : copied->second)
    {
      const size_t again = out.size();
      out.insert(out.end(), begin, begin + i.Words);
      out[again + 1] = copy.Struct;
      // The pointer type follows its struct copy at once. Both therefore stand before the variable
      // that uses them, since that variable comes after the original struct. The first word packs
      // the length 4 and the opcode.
      if (i.Opcode == SpvOpTypeStruct)
        out.insert(out.end(), {(4u << 16) | SpvOpTypePointer, copy.Pointer, copy.StorageClass,
                               copy.Struct});
    }
  }
  return out;
}

// Destroying the context frees everything made from it, the compiler, the resource lists and the
// strings they return. That is why the Translator owns just the context and holds the rest as
// plain pointers.
struct ContextDeleter
{
  void operator()(spvc_context_s* context) const { spvc_context_destroy(context); }
};

// One resource as reflection orders it.
struct Binding
{
  // Register is the HLSL register number without the offset of its range, and Order the position
  // in which the resource was collected, used to settle equal registers. A Counter of 0 means that
  // the buffer has none.
  spvc_reflected_resource Resource{};
  uint32_t Register = 0;
  uint32_t Order = 0;
  bool Storage = false; // a storage buffer (not an image)
  spvc_variable_id Counter = 0;
  bool CounterOnly = false; // only the counter of the buffer is used
};

// Holds the state of a single translation. Run fills the four binding lists sorted by register,
// and the index in a sorted list is the slot used in GLSL names and resource records. Names and
// decorations are changed on the SPIRV-Cross compiler before it writes the text, so the steps in
// Run depend on their order.
class Translator
{
public:
  // Keeps a reference: the code object has to outlive the translator, which writes its results
  // straight into it.
  explicit Translator(ShaderBytecode& code) : m_Code(code) {}
  bool Run(std::string* error);

private:
  // Returns false in every case so that callers can write "return Fail(...)". A null `error` is
  // accepted and drops the message.
  bool Fail(const std::string& message, std::string* error) const
  {
    if (error)
      *error = message;
    return false;
  }
  // Turns a library status into the bool style used here, taking the text from the context. The
  // context must therefore be stored in m_Context before the first call.
  bool Spvc(spvc_result result, std::string* error) const
  {
    if (result == SPVC_SUCCESS)
      return true;
    return Fail(spvc_context_get_last_error_string(m_Context.get()), error);
  }
  std::vector<spvc_reflected_resource> List(spvc_resource_type type) const;
  std::vector<spvc_reflected_builtin_resource> BuiltinList(spvc_builtin_resource_type type) const;
  spvc_type Type(spvc_type_id id) const { return spvc_compiler_get_type_handle(m_Compiler, id); }
  uint32_t Decoration(SpvId id, SpvDecoration decoration) const
  {
    return spvc_compiler_get_decoration(m_Compiler, id, decoration);
  }
  // Without these decorations the GLSL carries no binding or location for the variable, leaving
  // the lookup to its name. The register has to be read first; BindingOf does so while the
  // resources are collected.
  void Unbind(SpvId id) const
  {
    spvc_compiler_unset_decoration(m_Compiler, id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(m_Compiler, id, SpvDecorationDescriptorSet);
    spvc_compiler_unset_decoration(m_Compiler, id, SpvDecorationLocation);
  }
  std::string NameOf(SpvId id) const
  {
    const char* name = spvc_compiler_get_name(m_Compiler, id);
    return name ? name : "";
  }
  // "cb0" in a vertex stage gives "vs_cb0".
  std::string Prefixed(const std::string& suffix) const
  {
    return std::string(StagePrefix(m_Code.Stage)) + "_" + suffix;
  }
  // Names a block and its variable (the block name with "v") and unbinds the variable.
  void NameBlock(spvc_type_id blockId, spvc_variable_id variable, const std::string& glslName) const
  {
    // The two names must differ, and the "v" is also a key: after compiling, Run finds the record
    // of a block by comparing its GLSL name plus "v" with the variable's name. Changing the suffix
    // here means changing it in NameCounter and Run too.
    spvc_compiler_set_name(m_Compiler, blockId, glslName.c_str());
    spvc_compiler_set_name(m_Compiler, variable, (glslName + "v").c_str());
    Unbind(variable);
  }
  // Names the counter of the unordered-access view in `slot` and its block;
  // gives the name.
  std::string NameCounter(spvc_variable_id counter, size_t slot) const
  {
    // The caller knows just the variable's id, so the block type is looked up among the storage
    // buffers. For slot 2 of a compute stage the block becomes "cs_uc2" and its variable
    // "cs_uc2v", following the same "v" rule as NameBlock.
    const std::string counterName = Prefixed("uc" + std::to_string(slot));
    for (const spvc_reflected_resource& resource : List(SPVC_RESOURCE_TYPE_STORAGE_BUFFER))
      if (resource.id == counter)
        spvc_compiler_set_name(m_Compiler, resource.base_type_id, counterName.c_str());
    spvc_compiler_set_name(m_Compiler, counter, (counterName + "v").c_str());
    Unbind(counter);
    return counterName;
  }
  std::string MemberPath(spvc_type_id structId, unsigned index, const std::string& path) const
  {
    // `path` is empty or ends with a dot, so nested members read like "light.color" in the
    // messages. A member without a name shows as "?".
    const char* rawName = spvc_compiler_get_member_name(m_Compiler, structId, index);
    return path + (rawName ? rawName : "?");
  }

  // Layout helpers.
  struct MemberInfo
  {
    // TypeId and Handle describe the member as declared, arrays included; ElementId and Element
    // describe it with the array removed. Strides stay 0 where they don't apply or can't be read.
    spvc_type_id TypeId = 0;
    spvc_type Handle = nullptr;
    uint32_t Offset = 0;
    uint32_t ArrayCount = 0; // 0: not an array
    uint32_t ArrayStride = 0;
    uint32_t MatrixStride = 0;
    bool RowMajor = false;
    spvc_type_id ElementId = 0;
    spvc_type Element = nullptr;
  };
  MemberInfo Member(spvc_type_id structId, unsigned index) const;
  uint32_t ScalarBytes(spvc_type type) const
  {
    // Widths below 8 bits would divide to 0, as 1 / 8 does for a one-bit boolean; the lower limit
    // of 1 keeps sizes and alignments from becoming zero, which CheckStd140 divides by.
    return std::max(1u, spvc_type_get_bit_width(type) / 8);
  }
  // Two families of sizes follow. The Hlsl ones measure to the last byte a member really uses, the
  // Std140 ones include the padding GLSL adds behind arrays and structs; CheckStd140 and the
  // reflected sizes rest on that difference.
  uint32_t HlslSize(const MemberInfo& member) const;
  uint32_t HlslElementSize(const MemberInfo& member) const;
  uint32_t HlslStructSize(spvc_type_id structId) const;
  // The end of the last member of a struct, each member `size` bytes long.
  uint32_t StructEnd(spvc_type_id structId,
                     uint32_t (Translator::*size)(const MemberInfo&) const) const;
  bool CheckStd140(spvc_type_id structId, const std::string& buffer, const std::string& path,
                   std::string* error) const;
  uint32_t Std140Size(const MemberInfo& member) const;
  uint32_t Std140ElementSize(const MemberInfo& member) const;
  uint32_t Std140Align(const MemberInfo& member) const;
  uint32_t Std140StructSize(spvc_type_id structId) const;
  uint32_t TightSize(spvc_type_id typeId, spvc_type type) const;
  bool CheckTight(spvc_type_id structId, const std::string& buffer, const std::string& path,
                  std::string* error) const;
  ShaderTypeDesc TypeDescOf(const MemberInfo& member) const;
  ResourceReturnType ReturnTypeOf(spvc_type image) const;

  // Appends the resources of one kind in reflection order, numbered from `order` on.
  void Collect(spvc_resource_type type, uint32_t& order, std::vector<Binding>& bindings) const;
  Binding BindingOf(const spvc_reflected_resource& resource, uint32_t order) const;
  ShaderInputBindDesc BindDescOf(const Binding& binding) const;
  // Describes a texture or image view in `bind`; gives its image type.
  spvc_type DescribeImage(const Binding& binding, ShaderInputType type,
                          ShaderInputBindDesc& bind) const;
  bool BindStructuredBuffer(const Binding& binding, const std::string& glslName,
                            ShaderInputBindDesc& bind, std::string* error) const;

  bool ReflectConstantBuffers(std::string* error);
  bool ReflectResources(std::string* error);
  void ReflectSignature(bool inputs);
  void NameStageInterface();
  bool CombineSamplers(std::string* error);

  ShaderBytecode& m_Code;
  std::unique_ptr<spvc_context_s, ContextDeleter> m_Context;
  spvc_compiler m_Compiler = nullptr;
  spvc_resources m_Resources = nullptr;
  // After sorting, an element's index is its slot. Slots are dense while registers may have gaps,
  // so the register is kept in the Binding as well.
  std::vector<Binding> m_ConstantBuffers;
  std::vector<Binding> m_Samplers;
  std::vector<Binding> m_Views;
  std::vector<Binding> m_Uavs;
  // Variable id to slot, filled by ReflectResources and read by CombineSamplers, which gets its
  // image and sampler pairs as ids.
  std::map<spvc_variable_id, uint32_t> m_ViewSlots;
  std::map<spvc_variable_id, uint32_t> m_SamplerSlots;
};

// Gives a copy of the library's array, so callers can rename and undecorate variables while they
// loop. Names inside the records still point into memory owned by the context.
std::vector<spvc_reflected_resource> Translator::List(spvc_resource_type type) const
{
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(m_Resources, type, &list, &count);
  return std::vector<spvc_reflected_resource>(list, list + count);
}

std::vector<spvc_reflected_builtin_resource> Translator::BuiltinList(
  spvc_builtin_resource_type type) const
{
  const spvc_reflected_builtin_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_builtin_resource_list_for_type(m_Resources, type, &list, &count);
  return std::vector<spvc_reflected_builtin_resource>(list, list + count);
}

// Offsets and strides come from the decorations in the SPIR-V; a value the library can't supply
// stays at 0. The type queries are made on the member's type, but the layout queries on the
// struct, since SPIR-V attaches layout to the member of a struct.
Translator::MemberInfo Translator::Member(spvc_type_id structId, unsigned index) const
{
  MemberInfo info;
  const spvc_type structType = Type(structId);
  info.TypeId = spvc_type_get_member_type(structType, index);
  info.Handle = Type(info.TypeId);
  unsigned value = 0;
  if (spvc_compiler_type_struct_member_offset(m_Compiler, structType, index, &value) ==
      SPVC_SUCCESS)
    info.Offset = value;
  if (spvc_type_get_num_array_dimensions(info.Handle) > 0)
  {
    // A runtime-sized array, or one whose size isn't a literal, has no usable count here. It is
    // recorded as 1 because 0 means "not an array", and the array rules must still apply to it.
    info.ArrayCount = spvc_type_array_dimension_is_literal(info.Handle, 0)
                        ? spvc_type_get_array_dimension(info.Handle, 0)
                        : 0;
    if (info.ArrayCount == 0)
      info.ArrayCount = 1;
    if (spvc_compiler_type_struct_member_array_stride(m_Compiler, structType, index, &value) ==
        SPVC_SUCCESS)
      info.ArrayStride = value;
  }
  // The stride is asked for just when there is more than one column; HlslElementSize uses 16 when
  // it stays 0.
  if (spvc_type_get_columns(info.Handle) > 1 &&
      spvc_compiler_type_struct_member_matrix_stride(m_Compiler, structType, index, &value) ==
        SPVC_SUCCESS)
    info.MatrixStride = value;
  info.RowMajor =
    spvc_compiler_has_member_decoration(m_Compiler, structId, index, SpvDecorationRowMajor);
  info.ElementId = spvc_type_get_base_type_id(info.Handle);
  info.Element = Type(info.ElementId);
  return info;
}

// Counts up to the last used byte, without padding after the last row or column. A matrix of 4
// columns of 3 floats takes 3 * 16 + 3 * 4 = 60 bytes stored by columns, and 2 * 16 + 4 * 4 = 48
// when the row-major decoration is set.
uint32_t Translator::HlslElementSize(const MemberInfo& member) const
{
  const spvc_type element = member.Element;
  if (spvc_type_get_basetype(element) == SPVC_BASETYPE_STRUCT)
    return HlslStructSize(member.ElementId);
  const uint32_t scalar = ScalarBytes(element);
  const uint32_t vecsize = spvc_type_get_vector_size(element);
  const uint32_t columns = spvc_type_get_columns(element);
  if (columns > 1)
  {
    const uint32_t stride = member.MatrixStride ? member.MatrixStride : 16;
    return member.RowMajor ? (vecsize - 1) * stride + columns * scalar
                           : (columns - 1) * stride + vecsize * scalar;
  }
  return vecsize * scalar;
}

// The last element counts without its padding: "float a[3]" with a stride of 16 takes 2 * 16 + 4 =
// 36 bytes, so HLSL may place the next member at byte 36. Std140Size gives 48 for the same array.
uint32_t Translator::HlslSize(const MemberInfo& member) const
{
  const uint32_t element = HlslElementSize(member);
  if (member.ArrayCount == 0)
    return element;
  return (member.ArrayCount - 1) * member.ArrayStride + element;
}

// `size` selects the layout rule and leads back here for nested structs through HlslStructSize or
// Std140StructSize. Taking the maximum rather than the last member keeps the result right if
// offsets don't rise with the index; a struct without members ends at 0.
uint32_t Translator::StructEnd(spvc_type_id structId,
                               uint32_t (Translator::*size)(const MemberInfo&) const) const
{
  const unsigned count = spvc_type_get_num_member_types(Type(structId));
  uint32_t end = 0;
  for (unsigned i = 0; i < count; ++i)
  {
    const MemberInfo member = Member(structId, i);
    end = std::max(end, member.Offset + (this->*size)(member));
  }
  return end;
}

// Deliberately not rounded, since HLSL lets a following member use the rest of a struct's last
// register. ReflectConstantBuffers rounds the size of the whole buffer itself.
uint32_t Translator::HlslStructSize(spvc_type_id structId) const
{
  return StructEnd(structId, &Translator::HlslSize);
}

// Matrices take a full 16 bytes per stored vector: 3 by 3 floats count 48 here against 44 in
// HlslElementSize. The row-major flag decides which dimension is the number of stored vectors.
uint32_t Translator::Std140ElementSize(const MemberInfo& member) const
{
  const spvc_type element = member.Element;
  if (spvc_type_get_basetype(element) == SPVC_BASETYPE_STRUCT)
    return Std140StructSize(member.ElementId);
  const uint32_t scalar = ScalarBytes(element);
  const uint32_t vecsize = spvc_type_get_vector_size(element);
  const uint32_t columns = spvc_type_get_columns(element);
  if (columns > 1)
    return (member.RowMajor ? vecsize : columns) * 16;
  return vecsize * scalar;
}

// std140 rounds the stride of an array to 16 bytes and keeps the padding after the last element,
// hence the product instead of the shorter form in HlslSize.
uint32_t Translator::Std140Size(const MemberInfo& member) const
{
  if (member.ArrayCount == 0)
    return Std140ElementSize(member);
  return member.ArrayCount * RoundUp16(Std140ElementSize(member));
}

// Gives 16 for arrays, structs and matrices, otherwise one, two or four scalars: a float aligns to
// 4, a float2 to 8, and a float3 to 16 just like a float4.
uint32_t Translator::Std140Align(const MemberInfo& member) const
{
  const spvc_type element = member.Element;
  if (member.ArrayCount || spvc_type_get_basetype(element) == SPVC_BASETYPE_STRUCT ||
      spvc_type_get_columns(element) > 1)
    return 16;
  const uint32_t scalar = ScalarBytes(element);
  const uint32_t vecsize = spvc_type_get_vector_size(element);
  return vecsize == 1 ? scalar : (vecsize == 2 ? 2 * scalar : 4 * scalar);
}

// A struct of a float4 and a float ends at byte 20 but occupies 32 in std140; a member that HLSL
// placed at byte 20 behind it is what CheckStd140 detects.
uint32_t Translator::Std140StructSize(spvc_type_id structId) const
{
  return RoundUp16(StructEnd(structId, &Translator::Std140Size));
}

// The offsets are those of the HLSL packing; this asks whether std140 could place the members
// there too. It stops at the first member that doesn't fit and names it. Nested structs are
// checked by recursion, with their offsets counted from their own start, which the alignment test
// has already put on a multiple of 16.
bool Translator::CheckStd140(spvc_type_id structId, const std::string& buffer,
                             const std::string& path, std::string* error) const
{
  const unsigned count = spvc_type_get_num_member_types(Type(structId));
  uint32_t previousEnd = 0;
  std::string previousName;
  for (unsigned i = 0; i < count; ++i)
  {
    const MemberInfo member = Member(structId, i);
    const std::string name = MemberPath(structId, i, path);
    const uint32_t align = Std140Align(member);
    // With "float a; float2 b;" HLSL puts b at byte 4, but std140 needs a multiple of 8, so the
    // buffer is refused.
    if (member.Offset % align != 0)
      return Fail(Std140Problem(buffer) + "member '" + name + "' lies at byte " +
                    std::to_string(member.Offset) + ", which is not a multiple of " +
                    std::to_string(align) +
                    "; reorder the members or add padding so that it starts on a " +
                    std::to_string(align) + "-byte boundary",
                  error);
    // Catches members packed into padding. After "float a[3]" std140 keeps bytes up to 48, so a
    // float at byte 36 passes the alignment test above and is refused here. A float at byte 12
    // behind a float3 is fine, because a float3 ends at 12.
    if (i > 0 && member.Offset < previousEnd)
      return Fail(Std140Problem(buffer) + "member '" + name + "' lies at byte " +
                    std::to_string(member.Offset) +
                    ", inside the padding that std140 keeps after '" + previousName +
                    "' (up to byte " + std::to_string(previousEnd) +
                    "); move it or pad the member before it to a multiple of 16 bytes",
                  error);
    // An array of floats needs a stride of RoundUp16(4) = 16. A different stride would make GLSL
    // read the wrong element from index 1 on.
    if (member.ArrayCount && member.ArrayStride != RoundUp16(Std140ElementSize(member)))
      return Fail(Std140Problem(buffer) + "array '" + name + "' has elements every " +
                    std::to_string(member.ArrayStride) + " bytes",
                  error);
    if (spvc_type_get_basetype(member.Element) == SPVC_BASETYPE_STRUCT &&
        !CheckStd140(member.ElementId, buffer, name + ".", error))
      return false;
    previousEnd = member.Offset + Std140Size(member);
    previousName = name;
  }
  return true;
}

// Adds up the members with no padding at all, which is how HLSL lays out structured buffer
// elements: a float3, a float and a float2 give 12 + 4 + 8 = 24. It ignores the offsets in the
// SPIR-V, so the result can be compared with them. An array without a literal size counts as one
// element.
uint32_t Translator::TightSize(spvc_type_id typeId, spvc_type type) const
{
  uint32_t count = 1;
  if (spvc_type_get_num_array_dimensions(type) > 0 && spvc_type_array_dimension_is_literal(type, 0))
    count = std::max(1u, static_cast<uint32_t>(spvc_type_get_array_dimension(type, 0)));
  const spvc_type_id elementId = spvc_type_get_base_type_id(type);
  const spvc_type element = Type(elementId);
  uint32_t size = 0;
  if (spvc_type_get_basetype(element) == SPVC_BASETYPE_STRUCT)
  {
    const unsigned members = spvc_type_get_num_member_types(element);
    for (unsigned i = 0; i < members; ++i)
    {
      const spvc_type_id memberId = spvc_type_get_member_type(element, i);
      size += TightSize(memberId, Type(memberId));
    }
  }
  else
  {
    size = spvc_type_get_vector_size(element) * std::max(1u, spvc_type_get_columns(element)) *
           ScalarBytes(element);
  }
  (void)typeId;
  return size * count;
}

// Unlike CheckStd140, this compares two layouts member by member: `expected` is the running sum of
// tight sizes, and the SPIR-V offset is where GLSL would put the member. "float a; float3 b;"
// expects b at 4 but finds it at 16 and fails; with the float3 first the offsets 0 and 12 agree.
bool Translator::CheckTight(spvc_type_id structId, const std::string& buffer,
                            const std::string& path, std::string* error) const
{
  const unsigned count = spvc_type_get_num_member_types(Type(structId));
  uint32_t expected = 0;
  for (unsigned i = 0; i < count; ++i)
  {
    const MemberInfo member = Member(structId, i);
    const std::string name = MemberPath(structId, i, path);
    if (member.Offset != expected)
      return Fail(Std430Problem(buffer) + "member '" + name + "' lies at byte " +
                    std::to_string(expected) + " in HLSL but would lie at byte " +
                    std::to_string(member.Offset) +
                    " in GLSL; order the members so that every float3 is followed by a float and "
                    "vectors start on "
                    "their own size",
                  error);
    // Nested structs are checked before their array stride, so a problem inside one is reported
    // with the full path of the inner member.
    if (spvc_type_get_basetype(member.Element) == SPVC_BASETYPE_STRUCT &&
        !CheckTight(member.ElementId, buffer, name + ".", error))
      return false;
    const uint32_t elementTight = TightSize(member.ElementId, member.Element);
    // For an array of float3 the tight element size is 12 while the std430 stride is 16, so it is
    // refused.
    if (member.ArrayCount && member.ArrayStride != elementTight)
      return Fail(Std430Problem(buffer) + "array '" + name + "' has elements every " +
                    std::to_string(elementTight) + " bytes in HLSL but every " +
                    std::to_string(member.ArrayStride) + " in GLSL",
                  error);
    // Adds the whole member, including its array count, to get where the next one must start.
    expected += TightSize(member.TypeId, member.Handle);
  }
  return true;
}

// Describes a constant buffer member in reflection terms. Elements stays 0 for a member that isn't
// an array, and a base type without a case, structs among them, is reported as Void.
ShaderTypeDesc Translator::TypeDescOf(const MemberInfo& member) const
{
  ShaderTypeDesc desc;
  const spvc_type element = member.Element;
  desc.Elements = member.ArrayCount;
  desc.Offset = member.Offset;
  switch (spvc_type_get_basetype(element))
  {
  case SPVC_BASETYPE_FP32:
  case SPVC_BASETYPE_FP16: desc.Type = VariableType::Float; break;
  case SPVC_BASETYPE_FP64: desc.Type = VariableType::Double; break;
  case SPVC_BASETYPE_INT32: desc.Type = VariableType::Int; break;
  case SPVC_BASETYPE_UINT32: desc.Type = VariableType::UInt; break;
  case SPVC_BASETYPE_BOOLEAN: desc.Type = VariableType::Bool; break;
  default: desc.Type = VariableType::Void; break;
  }
  // For a struct the number of its members is recorded, but the members are not described one by
  // one.
  if (spvc_type_get_basetype(element) == SPVC_BASETYPE_STRUCT)
  {
    desc.Class = VariableClass::Struct;
    desc.Members = spvc_type_get_num_member_types(element);
    desc.Rows = 1;
    desc.Columns = 0;
    return desc;
  }
  const uint32_t vecsize = spvc_type_get_vector_size(element);
  const uint32_t columns = spvc_type_get_columns(element);
  if (columns > 1)
  {
    // The front end stores an R x C matrix as R vectors of C components;
    // a row-major decoration in SPIR-V is the HLSL column-major packing.
    desc.Class = member.RowMajor ? VariableClass::MatrixColumns : VariableClass::MatrixRows;
    // Rows and columns swap names here: an HLSL float4x3 arrives as 4 SPIR-V columns of 3
    // components, so Rows is 4 and Columns is 3.
    desc.Rows = columns;
    desc.Columns = vecsize;
  }
  else
  {
    desc.Class = vecsize > 1 ? VariableClass::Vector : VariableClass::Scalar;
    desc.Rows = 1;
    desc.Columns = vecsize;
  }
  return desc;
}

ResourceReturnType Translator::ReturnTypeOf(spvc_type image) const
{
  const spvc_type sampled = Type(spvc_type_get_image_sampled_type(image));
  switch (spvc_type_get_basetype(sampled))
  {
  case SPVC_BASETYPE_INT32: return ResourceReturnType::SInt;
  case SPVC_BASETYPE_UINT32: return ResourceReturnType::UInt;
  default: return ResourceReturnType::Float;
  }
}

Binding Translator::BindingOf(const spvc_reflected_resource& resource, uint32_t order) const
{
  Binding binding;
  binding.Resource = resource;
  // The binding number carries the register kind in its thousands, so t3 arrives as 1003 and
  // becomes 3. This holds as long as register numbers stay below 1000; ReflectResources reads the
  // undivided number again where it needs the kind.
  binding.Register = Decoration(resource.id, SpvDecorationBinding) % 1000;
  binding.Order = order;
  return binding;
}

// `order` is passed by reference so that numbering runs on across calls. Samplers, images,
// writable images and storage buffers thus get distinct numbers, and sorting equal registers has
// one possible outcome.
void Translator::Collect(spvc_resource_type type, uint32_t& order,
                         std::vector<Binding>& bindings) const
{
  for (const spvc_reflected_resource& resource : List(type))
    bindings.push_back(BindingOf(resource, order++));
}

// Fills in what is common to the resource kinds; callers add the type and the dimension. The name
// is the one recorded when the resource list was made, so later renaming for GLSL doesn't reach
// it.
ShaderInputBindDesc Translator::BindDescOf(const Binding& binding) const
{
  ShaderInputBindDesc bind;
  bind.Name = binding.Resource.name ? binding.Resource.name : "";
  bind.BindPoint = binding.Register;
  return bind;
}

// Returns the image type because the writable-image path also needs its storage format.
spvc_type Translator::DescribeImage(const Binding& binding, ShaderInputType type,
                                    ShaderInputBindDesc& bind) const
{
  const spvc_type image = Type(binding.Resource.base_type_id);
  bind.Type = type;
  bind.Dimension = DimensionOf(image);
  bind.ReturnType = ReturnTypeOf(image);
  return image;
}

// Describes a structured buffer (its element size stands in NumSamples) and
// names its block; fails when the element's HLSL layout differs from std430.
bool Translator::BindStructuredBuffer(const Binding& binding, const std::string& glslName,
                                      ShaderInputBindDesc& bind, std::string* error) const
{
  const spvc_type_id blockId = binding.Resource.base_type_id;
  // Member 0 of the block is the array of elements; its stride and element type hold the layout of
  // the buffer.
  const MemberInfo data = Member(blockId, 0);
  bind.Dimension = ViewDimension::Buffer;
  bind.ReturnType = ResourceReturnType::Mixed;
  bind.NumSamples = TightSize(data.ElementId, data.Element);
  // A struct element is compared member by member first, so that a mismatch inside it is reported
  // by member name. A scalar or vector element goes straight to the stride test.
  if (spvc_type_get_basetype(data.Element) == SPVC_BASETYPE_STRUCT &&
      !CheckTight(data.ElementId, bind.Name, "", error))
    return false;
  // Matching members aren't enough: a float3 followed by two floats takes 20 bytes in HLSL, yet
  // std430 rounds the element to 32, so the second element would be read from the wrong place. A
  // plain float3 element fails likewise, 12 against 16.
  if (data.ArrayStride != bind.NumSamples)
    return Fail(Std430Problem(bind.Name) + "its elements are " + std::to_string(bind.NumSamples) +
                  " bytes apart in HLSL but " + std::to_string(data.ArrayStride) +
                  " in GLSL; pad the element to a multiple of 16 bytes when it holds vectors "
                  "of three or four",
                error);
  NameBlock(blockId, binding.Resource.id, glslName);
  return true;
}

// Must run before ReflectResources, which expects the bound resources to hold just the constant
// buffers. Returns false at the first buffer whose layout std140 can't express; buffers handled
// before it stay in the code object.
bool Translator::ReflectConstantBuffers(std::string* error)
{
  uint32_t order = 0;
  Collect(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, order, m_ConstantBuffers);
  std::stable_sort(m_ConstantBuffers.begin(), m_ConstantBuffers.end(),
                   [](const Binding& a, const Binding& b) { return a.Register < b.Register; });

  // The slot is the place after sorting, not the register: buffers at b0 and b3 get slots 0 and 1
  // and the names "vs_cb0" and "vs_cb1", while BindPoint still says 0 and 3.
  for (size_t slot = 0; slot < m_ConstantBuffers.size(); ++slot)
  {
    const Binding& binding = m_ConstantBuffers[slot];
    const spvc_type_id blockId = binding.Resource.base_type_id;
    std::string name = NameOf(blockId);
    // D3D reflection calls the buffer of loose global variables "$Globals". The block's name has
    // to be taken here, before NameBlock overwrites it.
    if (name == "$Global")
      name = "$Globals";
    if (!CheckStd140(blockId, name, "", error))
      return false;

    ConstantBufferDesc desc;
    desc.Name = name;
    desc.Type = ConstantBufferType::CBuffer;
    // Buffers are sized in whole 16-byte registers: when the last member ends at byte 20, the size
    // is 32.
    desc.Size = RoundUp16(HlslStructSize(blockId));
    const unsigned count = spvc_type_get_num_member_types(Type(blockId));
    for (unsigned i = 0; i < count; ++i)
    {
      const MemberInfo member = Member(blockId, i);
      ShaderVariableDesc variable;
      const char* memberName = spvc_compiler_get_member_name(m_Compiler, blockId, i);
      variable.Name = memberName ? memberName : "";
      variable.StartOffset = member.Offset;
      // The HLSL size, without trailing padding, so "float a[3]" is listed with 36 bytes.
      variable.Size = HlslSize(member);
      variable.Type = TypeDescOf(member);
      desc.Variables.push_back(variable);
    }
    m_Code.Reflection.ConstantBuffers.push_back(desc);

    ShaderInputBindDesc bind;
    bind.Name = name;
    bind.Type = ShaderInputType::CBuffer;
    bind.BindPoint = binding.Register;
    m_Code.Reflection.BoundResources.push_back(bind); // moved to the end below

    const std::string glslName = Prefixed("cb" + std::to_string(slot));
    NameBlock(blockId, binding.Resource.id, glslName);
    GlslResource glsl;
    glsl.ResourceKind = GlslResource::Kind::UniformBlock;
    glsl.Slot = static_cast<uint32_t>(slot);
    glsl.GlslName = glslName;
    m_Code.Resources.push_back(glsl);
  }
  return true;
}

// Sorts the remaining resources into samplers, read-only views and unordered-access views, gives
// them slots by register order and writes their bind descriptions. False means a structured
// buffer's layout was refused. Textures get no GLSL record here: one texture may need several,
// depending on the samplers it is used with, which CombineSamplers finds out.
bool Translator::ReflectResources(std::string* error)
{
  uint32_t order = 0;
  Collect(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, order, m_Samplers);
  Collect(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, order, m_Views);
  Collect(SPVC_RESOURCE_TYPE_STORAGE_IMAGE, order, m_Uavs);
  // Counters of append and counter buffers travel with their buffer.
  const std::map<SpvId, SpvId> counters = CounterBuffers(m_Code.Spirv);
  for (const spvc_reflected_resource& resource : List(SPVC_RESOURCE_TYPE_STORAGE_BUFFER))
  {
    // A variable named as the counter of some buffer gets no slot of its own; it would otherwise
    // shift the slots of the buffers after it.
    const bool isCounter =
      std::any_of(counters.begin(), counters.end(),
                  [&](const std::pair<const SpvId, SpvId>& c) { return c.second == resource.id; });
    if (isCounter)
      continue;
    Binding binding = BindingOf(resource, order++);
    // A counter whose buffer the stage never touches stands for that buffer.
    const std::string name = resource.name ? resource.name : "";
    // "@count" has 6 characters. Requiring a longer name guarantees that something is left when
    // the suffix is cut off further down to report the buffer's own name.
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "@count") == 0)
    {
      binding.Counter = resource.id;
      binding.CounterOnly = true;
    }
    binding.Storage = true;
    const auto counter = counters.find(resource.id);
    if (counter != counters.end())
      binding.Counter = counter->second;
    // Registers t (1000...) are read-only views; u (2000...) are unordered access.
    const uint32_t raw = Decoration(resource.id, SpvDecorationBinding);
    // Needs the undivided number: 1005 and 2005 both have Register 5, but the first is t5 and the
    // second u5.
    if (raw >= 1000 && raw < 2000)
      m_Views.push_back(binding);
    else
      m_Uavs.push_back(binding);
  }
  // Equal registers fall back to the order of collection, which keeps slots the same from one run
  // to the next.
  auto byRegister = [](const Binding& a, const Binding& b) {
    return a.Register != b.Register ? a.Register < b.Register : a.Order < b.Order;
  };
  // Sorting has to be finished before the loops below, since they take the slot from the index.
  std::stable_sort(m_Samplers.begin(), m_Samplers.end(), byRegister);
  std::stable_sort(m_Views.begin(), m_Views.end(), byRegister);
  std::stable_sort(m_Uavs.begin(), m_Uavs.end(), byRegister);

  std::vector<ShaderInputBindDesc> bound;
  for (size_t slot = 0; slot < m_Samplers.size(); ++slot)
  {
    const Binding& binding = m_Samplers[slot];
    ShaderInputBindDesc bind = BindDescOf(binding);
    bind.Type = ShaderInputType::Sampler;
    bound.push_back(bind);
    // GLSL of this kind has no separate sampler objects, so no resource record is made; the slot
    // is kept for CombineSamplers to look up.
    m_SamplerSlots[binding.Resource.id] = static_cast<uint32_t>(slot);
    Unbind(binding.Resource.id);
  }

  // Shader-resource views: textures and read-only buffers.
  for (size_t slot = 0; slot < m_Views.size(); ++slot)
  {
    const Binding& binding = m_Views[slot];
    ShaderInputBindDesc bind = BindDescOf(binding);
    // Textures and read-only structured buffers share one numbering. With a texture at t0 and a
    // structured buffer at t1, the buffer is called "ps_sb1" although it is the first of its kind.
    m_ViewSlots[binding.Resource.id] = static_cast<uint32_t>(slot);
    if (binding.Storage)
    {
      bind.Type = ShaderInputType::Structured;
      const std::string glslName = Prefixed("sb" + std::to_string(slot));
      if (!BindStructuredBuffer(binding, glslName, bind, error))
        return false;
      GlslResource glsl;
      glsl.ResourceKind = GlslResource::Kind::StorageBufferSrv;
      glsl.Slot = static_cast<uint32_t>(slot);
      glsl.GlslName = glslName;
      m_Code.Resources.push_back(glsl);
    }
    else
    {
      DescribeImage(binding, ShaderInputType::Texture, bind);
      // The texture keeps its HLSL name for now, because CombineSamplers matches it to its bind
      // description by that name.
      Unbind(binding.Resource.id);
    }
    bound.push_back(bind);
  }

  // Unordered-access views: writable textures and buffers, with counters.
  for (size_t slot = 0; slot < m_Uavs.size(); ++slot)
  {
    const Binding& binding = m_Uavs[slot];
    ShaderInputBindDesc bind = BindDescOf(binding);
    GlslResource glsl;
    glsl.Slot = static_cast<uint32_t>(slot);
    // The stage uses just the counter, so there is no data block to check or name. The view is
    // still listed under the buffer's name with a counter type, and the GLSL record refers to the
    // counter block alone.
    if (binding.CounterOnly)
    {
      bind.Name = bind.Name.substr(0, bind.Name.size() - 6);
      bind.Type = ShaderInputType::UavRwStructuredWithCounter;
      bind.Dimension = ViewDimension::Buffer;
      bind.ReturnType = ResourceReturnType::Mixed;
      glsl.ResourceKind = GlslResource::Kind::UavCounter;
      glsl.GlslName = NameCounter(binding.Counter, slot);
    }
    else if (binding.Storage)
    {
      bind.Type = binding.Counter ? ShaderInputType::UavRwStructuredWithCounter
                                  : ShaderInputType::UavRwStructured;
      const std::string glslName = Prefixed("ub" + std::to_string(slot));
      if (!BindStructuredBuffer(binding, glslName, bind, error))
        return false;
      glsl.ResourceKind = GlslResource::Kind::StorageBufferUav;
      glsl.GlslName = glslName;
      if (binding.Counter)
      {
        // The counter gets a record of its own with the same slot as its buffer; the slot is what
        // ties the two together.
        GlslResource counter;
        counter.ResourceKind = GlslResource::Kind::UavCounter;
        counter.Slot = static_cast<uint32_t>(slot);
        counter.GlslName = NameCounter(binding.Counter, slot);
        m_Code.Resources.push_back(counter);
      }
    }
    else
    {
      const spvc_type image = DescribeImage(binding, ShaderInputType::UavRwTyped, bind);
      bind.ImageFormat = FormatOfImage(spvc_type_get_image_storage_format(image));
      const std::string glslName = Prefixed("u" + std::to_string(slot));
      // The name must be final before compiling: DropWriteOnlyImageFormats searches the text for
      // it.
      spvc_compiler_set_name(m_Compiler, binding.Resource.id, glslName.c_str());
      Unbind(binding.Resource.id);
      glsl.ResourceKind = GlslResource::Kind::Image;
      glsl.GlslName = glslName;
      glsl.Dimension = bind.Dimension;
      glsl.ImageFormat = bind.ImageFormat;
    }
    m_Code.Resources.push_back(glsl);
    bound.push_back(bind);
  }

  // Constant buffers were listed first; reflection order puts them last.
  std::vector<ShaderInputBindDesc> constantBuffers = m_Code.Reflection.BoundResources;
  // At this point the list in the code object holds nothing but the entries ReflectConstantBuffers
  // added, so copying it whole is enough.
  bound.insert(bound.end(), constantBuffers.begin(), constantBuffers.end());
  m_Code.Reflection.BoundResources = bound;
  return true;
}

// Builds the input or output signature from the ordinary interface variables and the built-ins
// together. Registers are handed out in sequence, one per row, in the order of the variables' ids.
// Entries without a semantic are left out unless they are the position.
void Translator::ReflectSignature(bool inputs)
{
  const bool pixel = m_Code.Stage == ShaderStage::Pixel;
  struct Entry
  {
    spvc_variable_id Id;
    spvc_type_id TypeId;
    SpvBuiltIn Builtin;
    bool IsBuiltin;
  };
  std::vector<Entry> entries;
  for (const spvc_reflected_resource& r :
       List(inputs ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT))
    entries.push_back({r.id, r.type_id, SpvBuiltInMax, false});
  for (const spvc_reflected_builtin_resource& r : BuiltinList(
         inputs ? SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT : SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT))
    entries.push_back({r.resource.id, r.value_type_id, r.builtin, true});
  // The library lists ordinary variables and built-ins separately; sorting by id merges them into
  // one sequence, so that registers don't simply put the built-ins last.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.Id < b.Id; });

  std::vector<SignatureParameter>& signature =
    inputs ? m_Code.Reflection.InputParameters : m_Code.Reflection.OutputParameters;
  uint32_t nextRegister = 0;
  std::vector<std::pair<spvc_variable_id, SpvBuiltIn>> seen;
  for (const Entry& entry : entries)
  {
    // Compute stages have no signature, so both lists stay empty.
    if (m_Code.Stage == ShaderStage::Compute)
      break;
    // The pair is compared, not the id alone, because one block variable can carry several
    // built-ins, which are different parameters.
    if (std::find(seen.begin(), seen.end(), std::make_pair(entry.Id, entry.Builtin)) != seen.end())
      continue;
    seen.emplace_back(entry.Id, entry.Builtin);
    const char* semantic =
      spvc_compiler_get_decoration_string(m_Compiler, entry.Id, SpvDecorationUserSemantic);
    std::string text = semantic && *semantic ? Upper(semantic) : "";
    if (text.empty())
    {
      if (!entry.IsBuiltin)
        continue;
      // A built-in without a semantic in the SPIR-V can be named just for the position; others are
      // skipped, since their semantic is unknown here.
      text = entry.Builtin == SpvBuiltInPosition || entry.Builtin == SpvBuiltInFragCoord
               ? "SV_POSITION"
               : "";
      if (text.empty())
        continue;
    }
    SignatureParameter parameter;
    SplitSemantic(text, &parameter.SemanticName, &parameter.SemanticIndex);
    // Built-ins get their system value from the table. Render targets are ordinary outputs in
    // SPIR-V, so they are recognised by name, which works because the text is in upper case and
    // its index is already split off.
    if (entry.IsBuiltin)
      parameter.SystemValueType = SystemValueOf(entry.Builtin, pixel && !inputs);
    else if (pixel && !inputs && parameter.SemanticName == "SV_TARGET")
      parameter.SystemValueType = SystemValue::Target;

    const spvc_type type = Type(entry.TypeId);
    const spvc_type element = Type(spvc_type_get_base_type_id(type));
    switch (spvc_type_get_basetype(element))
    {
    case SPVC_BASETYPE_UINT32:
    case SPVC_BASETYPE_BOOLEAN: parameter.ComponentType = RegisterComponentType::UInt32; break;
    case SPVC_BASETYPE_INT32: parameter.ComponentType = RegisterComponentType::SInt32; break;
    default: parameter.ComponentType = RegisterComponentType::Float32; break;
    }
    const uint32_t vecsize = std::min(4u, std::max(1u, spvc_type_get_vector_size(element)));
    // One bit per component: a float3 gives (1 << 3) - 1 = 7. The size is limited to 1 through 4
    // so that the mask fits the four components of a register.
    parameter.Mask = static_cast<uint8_t>((1u << vecsize) - 1);
    parameter.ReadWriteMask = parameter.Mask;
    // Matrices and (outside the per-vertex arrays of geometry, hull and
    // domain inputs) arrays take one register per row or element.
    uint32_t rows = std::max(1u, spvc_type_get_columns(element));
    // In these stages the array of an input runs over the vertices of the primitive or patch.
    // Counting it would turn one float4 into three registers for a triangle.
    const bool perVertexArray =
      inputs && (m_Code.Stage == ShaderStage::Geometry || m_Code.Stage == ShaderStage::Hull ||
                 m_Code.Stage == ShaderStage::Domain);
    if (!perVertexArray && spvc_type_get_num_array_dimensions(type) > 0 &&
        spvc_type_array_dimension_is_literal(type, 0))
      rows *= std::max(1u, static_cast<uint32_t>(spvc_type_get_array_dimension(type, 0)));
    const uint32_t location = Decoration(entry.Id, SpvDecorationLocation);
    for (uint32_t row = 0; row < rows; ++row)
    {
      // A float4x4 with the semantic WORLD becomes WORLD0 to WORLD3, each with the next register.
      SignatureParameter copy = parameter;
      copy.SemanticIndex = parameter.SemanticIndex + row;
      copy.Register = nextRegister++;
      signature.push_back(copy);
      // Vertex inputs are matched to vertex data by location, with one location per row. Built-ins
      // such as the vertex index are supplied by GL and have none. NameStageInterface leaves these
      // locations in place, so they still match the text.
      if (inputs && !entry.IsBuiltin && m_Code.Stage == ShaderStage::Vertex)
      {
        GlslVertexInput input;
        input.SemanticName = copy.SemanticName;
        input.SemanticIndex = copy.SemanticIndex;
        input.Location = location + row;
        m_Code.VertexInputs.push_back(input);
      }
    }
  }
}

void Translator::NameStageInterface()
{
  // Values between stages link by semantic and carry no location.  A
  // stage's outputs are named after the stage and the semantic; its inputs
  // carry a placeholder prefix that the GPU layer replaces with the prefix
  // of whichever stage feeds them in the program it links.
  auto rename = [this](spvc_resource_type type, const std::string& prefix) {
    // A variable without a semantic keeps its name and its location. The index is written out in
    // every new name, so "TEXCOORD" in one stage and "TEXCOORD0" in the next both become TEXCOORD0
    // and link.
    for (const spvc_reflected_resource& r : List(type))
    {
      const char* semantic =
        spvc_compiler_get_decoration_string(m_Compiler, r.id, SpvDecorationUserSemantic);
      if (!semantic || !*semantic)
        continue;
      std::string name;
      uint32_t index = 0;
      SplitSemantic(Upper(semantic), &name, &index);
      spvc_compiler_set_name(m_Compiler, r.id, (prefix + name + std::to_string(index)).c_str());
      spvc_compiler_unset_decoration(m_Compiler, r.id, SpvDecorationLocation);
    }
  };
  // The outer ends of the pipeline are exempt: vertex inputs and pixel outputs need their
  // locations to find the vertex attributes and render targets. Compute stages have neither kind
  // of link.
  if (m_Code.Stage != ShaderStage::Vertex && m_Code.Stage != ShaderStage::Compute)
    rename(SPVC_RESOURCE_TYPE_STAGE_INPUT, kStageInputPrefix);
  if (m_Code.Stage != ShaderStage::Pixel && m_Code.Stage != ShaderStage::Compute)
    rename(SPVC_RESOURCE_TYPE_STAGE_OUTPUT, StageOutputPrefix(m_Code.Stage));
}

// OpenGL GLSL joins a texture and its sampler in one uniform, so each pair the code uses becomes a
// variable. Texture slot 1 read through samplers 0 and 2 gives "ps_t1_s0" and "ps_t1_s2", both
// with Slot 1. Needs the slot maps and bind descriptions of ReflectResources.
bool Translator::CombineSamplers(std::string* error)
{
  spvc_variable_id dummy = 0;
  if (!Spvc(spvc_compiler_build_dummy_sampler_for_combined_images(m_Compiler, &dummy), error))
    return false;
  if (!Spvc(spvc_compiler_build_combined_image_samplers(m_Compiler), error))
    return false;
  const spvc_combined_image_sampler* combined = nullptr;
  size_t count = 0;
  if (!Spvc(spvc_compiler_get_combined_image_samplers(m_Compiler, &combined, &count), error))
    return false;
  for (size_t i = 0; i < count; ++i)
  {
    const auto view = m_ViewSlots.find(combined[i].image_id);
    if (view == m_ViewSlots.end())
      continue;
    const auto sampler = m_SamplerSlots.find(combined[i].sampler_id);
    GlslResource glsl;
    glsl.ResourceKind = GlslResource::Kind::SampledTexture;
    glsl.Slot = view->second;
    // The dummy sampler isn't among the stage's samplers, so it isn't found and gives -1; the name
    // then ends in "_sn".
    glsl.SamplerSlot = sampler == m_SamplerSlots.end() ? -1 : static_cast<int32_t>(sampler->second);
    glsl.GlslName =
      Prefixed("t" + std::to_string(glsl.Slot) + "_s" +
               (glsl.SamplerSlot < 0 ? std::string("n") : std::to_string(glsl.SamplerSlot)));
    const ShaderInputBindDesc* bind = nullptr;
    // Dimension and return type stand in the bind description, found by the HLSL name. This relies
    // on the image variable not having been renamed yet.
    const std::string imageName = NameOf(combined[i].image_id);
    for (const ShaderInputBindDesc& candidate : m_Code.Reflection.BoundResources)
      if (candidate.Type == ShaderInputType::Texture && candidate.Name == imageName)
        bind = &candidate;
    if (bind)
    {
      glsl.Dimension = bind->Dimension;
      glsl.Sampled = SampledTypeOf(bind->ReturnType);
    }
    // Tells whether the pair is used for depth comparison, in which case GLSL declares a shadow
    // sampler for it.
    glsl.Shadow = spvc_compiler_variable_is_depth_or_compare(m_Compiler, combined[i].combined_id);
    spvc_compiler_set_name(m_Compiler, combined[i].combined_id, glsl.GlslName.c_str());
    Unbind(combined[i].combined_id);
    m_Code.Resources.push_back(glsl);
  }
  // Typed buffers (Buffer<T>) are fetched without a sampler, so no combined
  // sampler stands for them: each becomes a texture of its own.
  for (const auto& view : m_ViewSlots)
  {
    const std::string imageName = NameOf(view.first);
    const ShaderInputBindDesc* bind = nullptr;
    for (const ShaderInputBindDesc& candidate : m_Code.Reflection.BoundResources)
      if (candidate.Type == ShaderInputType::Texture && candidate.Name == imageName &&
          candidate.Dimension == ViewDimension::Buffer)
        bind = &candidate;
    if (!bind)
      continue;
    // A typed buffer that did get a pair above already has its record and name; a second one would
    // describe the same slot twice.
    bool combinedAlready = false;
    for (const GlslResource& existing : m_Code.Resources)
      combinedAlready |=
        existing.ResourceKind == GlslResource::Kind::SampledTexture && existing.Slot == view.second;
    if (combinedAlready)
      continue;
    GlslResource glsl;
    glsl.ResourceKind = GlslResource::Kind::SampledTexture;
    glsl.Slot = view.second;
    glsl.GlslName = Prefixed("t" + std::to_string(glsl.Slot) + "_sn");
    glsl.Dimension = ViewDimension::Buffer;
    glsl.Sampled = SampledTypeOf(bind->ReturnType);
    // The buffer's own variable is renamed here, unlike above where the combined variable was. The
    // "_sn" ending matches textures used without a sampler.
    spvc_compiler_set_name(m_Compiler, view.first, glsl.GlslName.c_str());
    Unbind(view.first);
    m_Code.Resources.push_back(glsl);
  }
  return true;
}

// Order matters throughout: parse, restrict to the active variables, reflect, rename, combine
// samplers, compile, and then fix the names that depend on the finished text. A failing step
// returns false at once, and what was already written to the code object stays there.
bool Translator::Run(std::string* error)
{
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS)
    return Fail("the SPIR-V translator could not start", error);
  // Stored before the first Spvc call, which reads error texts from it; from here on the context
  // is also freed on every return.
  m_Context.reset(context);

  // The parser gets the adjusted module, while the stored SPIR-V stays as it was.
  const std::vector<uint32_t> spirv = SeparateSharedBlockTypes(m_Code.Spirv);
  spvc_parsed_ir ir = nullptr;
  if (!Spvc(spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir), error))
    return false;
  // The compiler takes over the parsed module, so `ir` must not be used after this call.
  if (!Spvc(spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir,
                                         SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &m_Compiler),
            error))
    return false;

  spvc_compiler_options options = nullptr;
  if (!Spvc(spvc_compiler_create_compiler_options(m_Compiler, &options), error))
    return false;
  // Selects desktop GLSL 4.50 for OpenGL. With Vulkan semantics off, separate textures and
  // samplers can't be written out, which is why CombineSamplers must run before compiling.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
  // The instance index starts at 0 in every draw, whatever the first instance.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SUPPORT_NONZERO_BASE_INSTANCE,
                                 SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS,
                                 SPVC_FALSE);
  if (!Spvc(spvc_compiler_install_compiler_options(m_Compiler, options), error))
    return false;

  // Only what the entry point uses is reflected and bound.
  spvc_set active = nullptr;
  if (!Spvc(spvc_compiler_get_active_interface_variables(m_Compiler, &active), error))
    return false;
  if (!Spvc(spvc_compiler_create_shader_resources_for_active_variables(m_Compiler, &m_Resources,
                                                                       active),
            error))
    return false;
  // The resource list above covers just the reflection; this call makes the GLSL leave out the
  // unused variables too, so that the text doesn't declare resources that have no record.
  spvc_compiler_set_enabled_interface_variables(m_Compiler, active);

  // Constant buffers first: ReflectResources moves their bind entries behind its own.
  if (!ReflectConstantBuffers(error) || !ReflectResources(error))
    return false;
  ReflectSignature(true);
  ReflectSignature(false);
  if (m_Code.Stage == ShaderStage::Compute)
    for (unsigned i = 0; i < 3; ++i)
      m_Code.Reflection.ThreadGroupSize[i] = spvc_compiler_get_execution_mode_argument_by_index(
        m_Compiler, SpvExecutionModeLocalSize, i);
  NameStageInterface();
  if (!CombineSamplers(error))
    return false;

  const char* glsl = nullptr;
  if (!Spvc(spvc_compiler_compile(m_Compiler, &glsl), error))
    return false;
  // The text belongs to the context, so it is copied before the context goes.
  m_Code.Glsl = glsl ? glsl : "";
  DropWriteOnlyImageFormats(m_Code);

  // Blocks are found by the name the GLSL declares them under.
  for (const spvc_reflected_resource& r : List(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER))
    for (GlslResource& resource : m_Code.Resources)
      if (resource.ResourceKind == GlslResource::Kind::UniformBlock &&
          resource.GlslName + "v" == NameOf(r.id))
        resource.GlslName = spvc_compiler_get_remapped_declared_block_name(m_Compiler, r.id);
  // The library may declare a block under another name than the one requested, for instance when
  // that name is taken, and knows the real one just after compiling. The variable's name, GLSL
  // name plus "v", leads back to the record. Counters are included because NameCounter follows the
  // same rule.
  for (const spvc_reflected_resource& r : List(SPVC_RESOURCE_TYPE_STORAGE_BUFFER))
  {
    const std::string variable = NameOf(r.id);
    for (GlslResource& resource : m_Code.Resources)
    {
      const bool block = resource.ResourceKind == GlslResource::Kind::StorageBufferSrv ||
                         resource.ResourceKind == GlslResource::Kind::StorageBufferUav ||
                         resource.ResourceKind == GlslResource::Kind::UavCounter;
      if (block && resource.GlslName + "v" == variable)
        resource.GlslName = spvc_compiler_get_remapped_declared_block_name(m_Compiler, r.id);
    }
  }
  return true;
}

// SPIRV-Cross ends the process (std::terminate) when it cannot get memory
// for its containers (the address space at its limit): a crash dump for
// what is a limit of the machine.  While a thread translates, such an end
// is one FATAL report naming it, and a failure status, as for the text
// library's threads and the driver's compiler.
thread_local bool t_Translating = false;
// Atomic because the handler can run on one thread while another is installing it. Null means that
// no earlier handler was found.
std::atomic<std::terminate_handler> g_OtherEnds{nullptr};

// Runs for an end on any thread, so the thread's own flag decides: a translating thread is
// reported and ends the program with a failure status, others are passed to the handler that was
// there before.
[[noreturn]] void EndOnTranslatorEnd()
{
  if (t_Translating)
  {
    // An end inside the report goes on as any other.
    t_Translating = false;
    EH_FATAL("The shader translator cannot go on (SPIRV-Cross ended the translation, as it does "
             "when it cannot get memory); the game ends.");
    GameLog::Get().EndProgram(EXIT_FAILURE);
  }
  if (const std::terminate_handler other = g_OtherEnds.load())
    other();
  // A terminate handler must not return. This covers the case without an earlier handler, and one
  // that comes back.
  std::abort();
}

// Marks the thread as translating while it lives.  The handler, installed
// by the first translation, hands every other end to the handler it found
// (the crash dump's).
class Translating
{
public:
  Translating()
  {
    // A local static is initialised once even when several threads arrive together, so the handler
    // is installed a single time and an earlier handler isn't overwritten.
    static const bool installed = [] {
      const std::terminate_handler before = std::set_terminate(&EndOnTranslatorEnd);
      // Storing this handler as its own predecessor would make it call itself without end.
      if (before != &EndOnTranslatorEnd)
        g_OtherEnds.store(before);
      return true;
    }();
    (void)installed;
    // Set after the installation, so that the handler is in place by the time this thread counts
    // as translating.
    t_Translating = true;
  }
  // The flag is a plain bool, not a count: a second object on the same thread would clear it while
  // the first still lives.
  ~Translating() { t_Translating = false; }
  Translating(const Translating&) = delete;
  Translating& operator=(const Translating&) = delete;
};
}

// Expects the SPIR-V and the stage to be set and the reflection and resource lists to be empty,
// since the translator appends to them. On failure they may be partly filled.
bool TranslateSpirv(ShaderBytecode& code, std::string* error)
{
  // Declared before the translator so that it is destroyed after it; freeing the library's memory
  // is then still covered by the mark.
  const Translating translating;
  Translator translator(code);
  return translator.Run(error);
}
}
