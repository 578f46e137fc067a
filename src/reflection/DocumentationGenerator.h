#pragma once
#include "core/ReadFailure.h"
#include "reflection/Data.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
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
  // `dataFolder` + "DocumentationGen/".  A template that cannot be read or
  // a folder that cannot be made is an ERROR naming it and the system's
  // reason, and no page is written (those of an earlier run stay as they
  // are).  Pages that cannot be written are left out, and one ERROR names
  // the first of them, its reason and how many more failed; a style sheet
  // that cannot be copied is an ERROR as well.
  void Write(const std::string& dataFolder, const std::string& documentationFolder);

  // The steps of Write, for tests.  LoadTemplates reports a template that
  // cannot be read and then returns false.
  bool LoadTemplates(const std::string& dataFolder);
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
  // line break adds one more); empty when the file cannot be read, and then
  // `failure`, when given, says why.
  static std::string ReadTemplate(const std::string& path, Util::ReadFailure* failure = nullptr);

private:
  // The group of a record, or -1 when it is left out.
  int GroupOf(const Data& record) const;
  static bool IsBelow(const Data& record, const Data* root);
  std::string Dependencies(const Data& record) const;
  static void WriteEntry(std::string& out, const DataInfo& entry, bool isProperty, bool hasSetter);

  // The pages of one run: each written whole or not at all; the failures
  // are reported together, by the first one and their count.
  class PageWrites
  {
  public:
    void Write(const std::string& path, const std::string& text);
    void ReportFailures() const;

  private:
    std::size_t m_Failed = 0;
    std::string m_FirstFailed;
    std::error_code m_FirstReason;
  };

  const Data::Registry& m_Registry;
  Roots m_Roots;
  DependencyLookup m_Dependencies;
  std::string m_TypeTemplate;
  std::string m_GroupTemplate;
  std::array<std::vector<const Data*>, kGroupCount> m_Groups;
};
}
