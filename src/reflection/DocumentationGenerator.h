#pragma once
#include "reflection/Data.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The HTML reference of every reflected class: one page per type and per
// group of types, an index and a style sheet, made from the templates in the
// data folder's "DocumentationGen/".  Requested with the option "gendoc".

// Handler of the option "gendoc": requests the reference; a value (null when
// none was given) replaces the documentation folder as written, so it has to
// end with a separator ("\" is taken as "/").
void EnableDocumentationGeneration(const char* folder);
bool DocumentationRequested();
// The folder the reference goes to; "../VornDocumentation/" unless the option
// named another.
const std::string& DocumentationFolder();
// Clears the request and restores the default folder (tests).
void ResetDocumentationRequest();

namespace Meta
{
// Writes the reference of the records of one registry.
class DocumentationGenerator
{
public:
  static constexpr std::size_t kGroupCount = 7;
  // The groups, in the order of every list of groups.
  static const std::array<const char*, kGroupCount> kGroupNames;
  static constexpr const char* kPagesFolder = "Files/";
  static constexpr const char* kTemplateFolder = "DocumentationGen/";

  // The records that decide the grouping and the special pages; any may be
  // null when the program has no such class.
  struct Roots
  {
    const Data* component = nullptr;
    const Data* event = nullptr;
    const Data* system = nullptr;
    const Data* luaComponent = nullptr; // left out of the reference
    const Data* gameObject = nullptr;   // its page lists only the property "Space"
  };
  // The component types that a component type requires (by type name).
  using DependencyLookup = std::function<std::vector<std::string>(const std::string& typeName)>;

  DocumentationGenerator(const Data::Registry& registry, const Roots& roots,
                         DependencyLookup dependencies);

  // Writes the whole reference into `documentationFolder` (joined by plain
  // concatenation), reading the templates and the style sheet from
  // `dataFolder` + "DocumentationGen/".  Failures are not reported: a page
  // that cannot be written is left out, a missing template gives empty pages.
  void Write(const std::string& dataFolder, const std::string& documentationFolder);

  // The steps of Write, for tests.
  void LoadTemplates(const std::string& dataFolder);
  void GroupTypes();
  const std::vector<const Data*>& GetGroup(std::size_t group) const { return m_Groups[group]; }
  const std::string& GetTypeTemplate() const { return m_TypeTemplate; }
  const std::string& GetGroupTemplate() const { return m_GroupTemplate; }

  std::string TypePage(std::size_t group, const Data& record) const;
  std::string GroupPage(std::size_t group) const;
  std::string IndexPage() const;
  std::string WriteTypeSections(const Data& record) const;
  // The block of one group and the list of all groups (the current one first
  // unless omitted); links get `prefix` in front (the index links into the
  // pages folder).
  std::string WriteGroupBlock(std::size_t group, const std::string& prefix = std::string()) const;
  std::string WriteGroupList(std::size_t current, bool omitCurrent,
                             const std::string& prefix = std::string()) const;
  std::string ContentsTable(std::size_t group) const;

  // Plain text for built-in types that are no enumerations, else a link to
  // the type's page.
  static std::string TypeLink(const Data& record, const std::string& prefix = std::string());
  // Replaces every occurrence, searching on after each inserted replacement.
  static void ReplaceAll(std::string& text, const std::string& pattern,
                         const std::string& replacement);
  // Reads a template: every line followed by "\n" (so a file ending with a
  // line break adds one more); empty when the file cannot be opened.
  static std::string ReadTemplate(const std::string& path);

private:
  // The group of a record, or -1 when it is left out.
  int GroupOf(const Data& record) const;
  static bool IsBelow(const Data& record, const Data* root);
  std::string Dependencies(const Data& record) const;
  static void WriteEntry(std::string& out, const DataInfo& entry, bool isProperty, bool hasSetter);
  static void WriteFile(const std::string& path, const std::string& text);

  const Data::Registry& m_Registry;
  Roots m_Roots;
  DependencyLookup m_Dependencies;
  std::string m_TypeTemplate;
  std::string m_GroupTemplate;
  std::array<std::vector<const Data*>, kGroupCount> m_Groups;
};
}
