/*
 * Turns the type records of a registry into a set of HTML pages by filling two templates with
 * plain text substitution. Free functions at the top keep one process-wide request, a flag and a
 * target folder; the generator never reads it and takes its folders as arguments. A run loads the
 * templates, makes the folders, copies the style sheet, sorts the records into groups and only
 * then builds pages, because the lists of groups on them are drawn from those sorted groups. Page
 * builders return strings and change no state, so writing to disk and collecting failures stay in
 * one place at the end.
 */
#include "reflection/DocumentationGenerator.h"

#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "reflection/DataInfo.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
const char* const kDefaultFolder = "../VornDocumentation/";

struct Request
{
  bool requested = false;
  std::string folder = kDefaultFolder;
};

Request& TheRequest()
{
  // Built on the first call and shared by every function below, so an option handled early during
  // startup finds it ready.
  static Request request;
  return request;
}

std::string WithForwardSlashes(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Type names become file names as they are; a name with a separator would
// name a file elsewhere (or none), so its page is left out.
bool IsPlainFileName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}
}

void EnableDocumentationGeneration(const char* folder)
{
  Request& request = TheRequest();
  request.requested = true;
  // Null keeps the folder already stored, which is the default or the one an earlier call gave.
  if (folder)
    request.folder = WithForwardSlashes(folder);
}

bool DocumentationRequested()
{
  return TheRequest().requested;
}

// The reference is to the stored request itself, so its text changes with a later enable or reset;
// copy it to keep the value.
const std::string& DocumentationFolder()
{
  return TheRequest().folder;
}

void ResetDocumentationRequest()
{
  TheRequest() = Request();
}

namespace Meta
{
// The position of a name is its group number, so the order must match the Group enumeration below.
// Each name also serves as heading, link text and file name of the group's page, so renaming one
// moves that page.
const std::array<const char*, DocumentationGenerator::kGroupCount>
  DocumentationGenerator::kGroupNames = {"Components", "Events",       "Space Systems", "Systems",
                                         "Math",       "Enumerations", "Other"};

namespace
{
// The values index both kGroupNames and m_Groups; a new group needs an enumerator, a name at the
// same position and a larger kGroupCount.
enum Group
{
  kComponents,
  kEvents,
  kSpaceSystems,
  kSystems,
  kMath,
  kEnumerations,
  kOther,
};
}

// The registry is kept by reference and has to outlive the generator, while the roots and the
// lookup are stored as the generator's own.
DocumentationGenerator::DocumentationGenerator(const Data::Registry& registry, const Roots& roots,
                                               DependencyLookup dependencies)
  : m_Registry(registry), m_Roots(roots), m_Dependencies(std::move(dependencies))
{
}

void DocumentationGenerator::ReplaceAll(std::string& text, const std::string& pattern,
                                        const std::string& replacement)
{
  // An empty pattern is found at every position, so the loop below would never end.
  if (pattern.empty())
    return;
  std::size_t at = text.find(pattern);
  while (at != std::string::npos)
  {
    text.replace(at, pattern.size(), replacement);
    // Going on behind the inserted text keeps a replacement that contains its own pattern from
    // being replaced again. "style.css" becomes "../style.css" once; searching from the old
    // position would find it again without end.
    at = text.find(pattern, at + replacement.size());
  }
}

std::string DocumentationGenerator::ReadTemplate(const std::string& path,
                                                 Util::ReadFailure* failure)
{
  // Line by line, each line followed by "\n": the whole text and one more.
  std::string text;
  if (!Util::ReadTextFile(path, text, failure))
    return std::string();
  // An empty file that was read gives "\n" while a failed read gives an empty string; callers
  // still decide by the failure record, not by the text.
  return text + "\n";
}

bool DocumentationGenerator::LoadTemplates(const std::string& dataFolder)
{
  // The parts are joined without adding a separator, so a data folder that is not empty has to end
  // with one.
  const std::string folder = dataFolder + kTemplateFolder;
  for (const auto& [name, text] : {std::pair{"ComponentTemplate.html", &m_TypeTemplate},
                                   std::pair{"GroupTemplate.html", &m_GroupTemplate}})
  {
    Util::ReadFailure failure;
    const std::string read = ReadTemplate(folder + name, &failure);
    // Stops at the first template that fails. The one before it may already be loaded, so after
    // false the two templates must not be taken as a usable pair.
    if (failure.Failed())
    {
      EH_ERROR(Util::CannotRead("documentation template", folder + name, failure) +
               "; no page of the reference is written.");
      return false;
    }
    *text += read;
  }
  return true;
}

std::string DocumentationGenerator::TypeLink(const Data& record, const std::string& prefix)
{
  const std::string& name = record.GetName();
  // Built-in scalars and the like get no link because GroupOf normally gives them no page to lead
  // to.
  if (record.IsBuiltin() && !record.IsEnum())
    return name;
  return "<a href=\"" + prefix + name + ".html\">" + name + "</a>";
}

// Strictly below: the root itself does not count, and a null root has nothing below it. The parent
// is compared with the root separately because IsDerivedFrom is false for the record itself.
bool DocumentationGenerator::IsBelow(const Data& record, const Data* root)
{
  const Data* parent = record.GetParent();
  return root && parent && (parent == root || parent->IsDerivedFrom(root));
}

// The first test that matches decides, so the order is part of the result. A record of category
// "SpaceSystem" that also derives from the system root lands in Space Systems, since the category
// is asked first. The root records are not below themselves and fall through to the later tests.
int DocumentationGenerator::GroupOf(const Data& record) const
{
  // Has to come before the component test, which would otherwise list this record if it derives
  // from the component root.
  if (&record == m_Roots.luaComponent)
    return -1;
  if (IsBelow(record, m_Roots.component))
    return kComponents;
  if (IsBelow(record, m_Roots.event))
    return kEvents;
  if (record.GetCategory() == "SpaceSystem")
    return kSpaceSystems;
  if (m_Roots.system && record.IsDerivedFrom(m_Roots.system))
    return kSystems;
  if (record.GetCategory() == "Math")
    return kMath;
  if (record.IsEnum() && !record.IsBuiltin())
    return kEnumerations;
  if (!record.IsBuiltin() && !record.IsEnum())
    return kOther;
  // Only built-in records that matched no test above get here.
  return -1;
}

void DocumentationGenerator::GroupTypes()
{
  // Emptying the groups first lets the grouping be repeated without listing records twice.
  for (std::vector<const Data*>& group : m_Groups)
    group.clear();
  for (const auto& entry : m_Registry)
  {
    if (!entry.second)
      continue;
    const int group = GroupOf(*entry.second);
    if (group >= 0)
      m_Groups[static_cast<std::size_t>(group)].push_back(entry.second);
  }
  // The registry is an unordered map, so without sorting the order of the lists could differ
  // between runs.
  for (std::vector<const Data*>& group : m_Groups)
    std::sort(group.begin(), group.end(),
              [](const Data* a, const Data* b) { return a->GetName() < b->GetName(); });
}

std::string DocumentationGenerator::WriteGroupBlock(std::size_t group,
                                                    const std::string& prefix) const
{
  const std::string name = kGroupNames[group];
  std::string block = "<a href=\"" + prefix + name + ".html\"><u><b>" + name + "</b></u></a>\n";
  block += "<ul>\n";
  for (const Data* record : m_Groups[group])
    block += "<li> " + TypeLink(*record, prefix) + "</li>\n";
  block += "</ul>\n";
  return block;
}

// With group 2 as the current one the order is 2, 0, 1, 3, 4, 5, 6, and without 2 when it is
// omitted. Passing 0 and false gives the plain order of the group names, which is what the index
// uses.
std::string DocumentationGenerator::WriteGroupList(std::size_t current, bool omitCurrent,
                                                   const std::string& prefix) const
{
  std::string list;
  if (!omitCurrent)
    list += WriteGroupBlock(current, prefix);
  for (std::size_t group = 0; group < kGroupCount; ++group)
    if (group != current)
      list += WriteGroupBlock(group, prefix);
  return list;
}

std::string DocumentationGenerator::Dependencies(const Data& record) const
{
  // The lookup may be an empty function, and calling that would throw; it then counts as no
  // dependencies.
  const std::vector<std::string> names =
    m_Dependencies ? m_Dependencies(record.GetName()) : std::vector<std::string>();
  if (names.empty())
    return std::string();
  std::string text = names.size() == 1 ? "<u>Dependency:</u> " : "<u>Dependencies:</u> ";
  for (std::size_t i = 0; i < names.size(); ++i)
  {
    if (i > 0)
      text += ", ";
    std::string lookup = names[i];
    // Registry names carry no leading "const ", so its six characters are cut for the search:
    // "const Foo" is looked up as "Foo". A name that is not found is printed as it was given, with
    // the prefix.
    if (lookup.rfind("const ", 0) == 0)
      lookup.erase(0, 6);
    const auto found = m_Registry.find(lookup);
    text += found != m_Registry.end() && found->second ? TypeLink(*found->second) : names[i];
  }
  return text;
}

void DocumentationGenerator::WriteEntry(std::string& out, const DataInfo& entry, bool isProperty,
                                        bool hasSetter)
{
  // An entry without a type record has nothing to print as its type, and unexposed entries stay
  // out of the reference.
  if (!entry.GetType() || !entry.IsExposed())
    return;
  out += "<dt>";
  if (entry.IsStatic())
    out += "static ";
  out += TypeLink(*entry.GetType());
  out += " <b>" + entry.GetName() + "</b>";
  if (isProperty)
  {
    out += " { get";
    if (hasSetter)
      out += ", set";
    out += " }";
  }
  out += "</dt>\n";
  out += "  <dd> " + entry.GetComment() + " </dd>\n";
}

// Lists only what the record's own tables hold; inherited entries are on the parent's page, which
// TypePage links. A heading depends on the table having entries, not on any of them being exposed.
std::string DocumentationGenerator::WriteTypeSections(const Data& record) const
{
  std::string out;

  const std::vector<Data::Signature>& constructors = record.GetConstructorSignatures();
  if (!constructors.empty())
  {
    out += "<h3><u> Constructors </u></h3>\n";
    out += "<dl>\n";
    for (const Data::Signature& signature : constructors)
    {
      out += "<dt><b>" + record.GetName() + "</b>(";
      for (std::size_t i = 0; i < signature.size(); ++i)
      {
        if (i > 0)
          out += ", ";
        if (signature[i])
          out += TypeLink(*signature[i]);
      }
      out += ")</dt>";
    }
    out += "</dl>\n";
  }

  if (!record.GetMembers().empty())
  {
    out += "<h3><u> Members </u></h3>\n";
    out += "<dl>\n";
    for (const auto& member : record.GetMembers())
      if (member.second)
        WriteEntry(out, *member.second, false, false);
    out += "</dl>\n";
  }

  if (!record.GetProperties().empty())
  {
    out += "<h3><u> Properties </u></h3>\n";
    out += "<dl>\n";
    if (&record == m_Roots.gameObject)
    {
      // Every component type adds a read-only accessor property to the
      // object's record; the page keeps to the object's own "Space".
      if (const Property* space = record.GetProperty("Space"))
        WriteEntry(out, *space, true, space->HasSetter());
    }
    else
    {
      for (const auto& property : record.GetProperties())
        if (property.second)
          WriteEntry(out, *property.second, true, property.second->HasSetter());
    }
    out += "</dl>\n";
  }

  if (!record.GetMethods().empty())
  {
    out += "<h3><u> Methods </u></h3>\n";
    out += "<dl>\n";
    // Methods need their own writer: their value type is null, so WriteEntry would skip them, and
    // they carry a result type and parameters instead. The printed name comes from the entry, not
    // from the map key, so the key suffix of static methods does not show.
    auto writeMethod = [&out](const Method& method) {
      if (!method.IsExposed())
        return;
      out += "<dt>";
      if (const Data* result = method.GetResultType())
        out += TypeLink(*result);
      out += " <b>" + method.GetName() + "</b>(";
      const std::vector<Data*>& parameters = method.GetParameterTypes();
      for (std::size_t i = 0; i < parameters.size(); ++i)
      {
        if (i > 0)
          out += ", ";
        if (parameters[i])
          out += TypeLink(*parameters[i]);
      }
      out += ")</dt>\n";
      out += "  <dd> " + method.GetComment() + " </dd>\n";
    };
    for (const auto& method : record.GetMethods())
      if (method.second)
        writeMethod(*method.second);
    // Overloads are kept in lists apart from the method table, and each gets a line of its own
    // with its parameters.
    for (const auto& overloads : record.GetOverloads())
      for (const auto& method : overloads.second)
        if (method)
          writeMethod(*method);
    out += "</dl>\n";
  }
  return out;
}

// Each replacement also searches the text inserted by the ones before it. The short pattern
// "GROUP" therefore goes first, before names and descriptions are on the page, and the type
// sections with all their comments go last, so that no placeholder is looked for in them.
std::string DocumentationGenerator::TypePage(std::size_t group, const Data& record) const
{
  const std::string groupName = kGroupNames[group];
  std::string page = m_TypeTemplate;
  ReplaceAll(page, "GROUP",
             group == kOther ? std::string()
                             : "Group: <a href=\"" + groupName + ".html\">" + groupName + "</a>");
  // Type and group pages lie in the pages folder, one level below the style sheet. The index lies
  // beside it and keeps the template's path.
  ReplaceAll(page, "style.css", "../style.css");
  ReplaceAll(page, "COMPONENTNAME", record.GetName());
  ReplaceAll(page, "COMPONENTCOMMENT", record.GetDescription());
  ReplaceAll(page, "DERIVED",
             record.GetParent() ? "Parent Class: " + TypeLink(*record.GetParent()) : std::string());
  ReplaceAll(page, "DEPENDENCIES", Dependencies(record));
  ReplaceAll(page, "LISTCOMPONENTS", WriteGroupList(group, false));
  ReplaceAll(page, "<!--COMPONENTSTUFF-->", WriteTypeSections(record));
  return page;
}

// Three cells make a row. With four records the third closes the first row in the loop, the fourth
// opens a second row, and the check after the loop closes it; with six the loop has already closed
// both.
std::string DocumentationGenerator::ContentsTable(std::size_t group) const
{
  std::string table = "<table id = \"contents\">\n";
  int column = 0;
  for (const Data* record : m_Groups[group])
  {
    if (column == 0)
      table += "<tr>\n";
    table += "<td><dl>\n";
    table += "<dt><b>" + TypeLink(*record) + "</b></dt>\n";
    table += "<dd>" + record->GetDescription() + "</dd>\n";
    table += "</dl></td>\n";
    column = (column + 1) % 3;
    if (column == 0)
      table += "</tr>\n";
  }
  if (column != 0)
    table += "</tr>\n";
  table += "</table>\n";
  return table;
}

std::string DocumentationGenerator::GroupPage(std::size_t group) const
{
  std::string page = m_GroupTemplate;
  ReplaceAll(page, "GROUPNAME", kGroupNames[group]);
  ReplaceAll(page, "style.css", "../style.css");
  ReplaceAll(page, "LISTCOMPONENTS", WriteGroupList(group, true));
  ReplaceAll(page, "<!--GROUPSTUFF-->", ContentsTable(group));
  return page;
}

std::string DocumentationGenerator::IndexPage() const
{
  // The index lies beside the pages folder: its links lead into it.
  std::string page = m_GroupTemplate;
  ReplaceAll(page, "GROUPNAME", "Vorn Documentation");
  ReplaceAll(page, "LISTCOMPONENTS", WriteGroupList(0, false, kPagesFolder));
  std::string groups = "<ul>\n";
  for (const char* group : kGroupNames)
    groups += std::string("<li>") + "<a href=\"" + kPagesFolder + group + ".html\">" + group +
              "</a>" + "</li>\n";
  groups += "</ul>\n";
  ReplaceAll(page, "<!--GROUPSTUFF-->", groups);
  return page;
}

// Both folders are joined with names as they stand, so each needs its trailing separator.
void DocumentationGenerator::Write(const std::string& dataFolder,
                                   const std::string& documentationFolder)
{
  // Without its templates every page would be empty: none is written, and
  // pages written before stay as they are.
  if (!LoadTemplates(dataFolder))
    return;
  const std::string pagesFolder = documentationFolder + kPagesFolder;
  std::error_code error;
  if (!documentationFolder.empty())
    std::filesystem::create_directories(documentationFolder, error);
  std::filesystem::create_directories(pagesFolder, error);
  std::error_code ignored;
  // What counts is whether the folder is there now, not what creating it reported. The check uses
  // an error code of its own so that the reason from the creation is still there for the message.
  if (!std::filesystem::is_directory(pagesFolder, ignored))
  {
    // Creation may report no error although the path is no folder; this gives the message a reason
    // even then.
    if (!error)
      error = std::make_error_code(std::errc::not_a_directory);
    EH_ERROR("The folder of the reference " + pagesFolder +
             " could not be made: " + error.message() + "; no page of the reference is written.");
    return;
  }
  const std::string styleSheet = dataFolder + kTemplateFolder + "style.css";
  // Replaces the copy of an earlier run. A failure is only reported, since the pages can be read
  // without their style.
  std::filesystem::copy_file(styleSheet, documentationFolder + "style.css",
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error)
    EH_ERROR("The style sheet " + styleSheet + " could not be copied to " + documentationFolder +
             "style.css: " + error.message() + ".");

  // Must run before the first page is built, because every page lists the groups.
  GroupTypes();
  PageWrites writes;
  for (std::size_t group = 0; group < kGroupCount; ++group)
    for (const Data* record : m_Groups[group])
      if (IsPlainFileName(record->GetName()))
        writes.Write(pagesFolder + record->GetName() + ".html", TypePage(group, *record));
  // Written for empty groups too, since the lists of groups link to each of them.
  for (std::size_t group = 0; group < kGroupCount; ++group)
    writes.Write(pagesFolder + kGroupNames[group] + ".html", GroupPage(group));
  writes.Write(documentationFolder + "index.html", IndexPage());
  writes.ReportFailures();
}

void DocumentationGenerator::PageWrites::Write(const std::string& path, const std::string& text)
{
  std::error_code reason;
  if (Util::WriteFileAtomically(path, text, &reason))
    return;
  // Only the first failure is kept in detail; later ones just raise the count, so a full disk
  // gives one message instead of one for each page.
  if (m_Failed++ == 0)
  {
    m_FirstFailed = path;
    m_FirstReason = reason;
  }
}

void DocumentationGenerator::PageWrites::ReportFailures() const
{
  if (m_Failed == 0)
    return;
  // The first page is named and therefore not counted again: three failures read "2 more pages".
  EH_ERROR("The page " + m_FirstFailed +
           " of the reference could not be written: " + m_FirstReason.message() +
           (m_Failed > 1
              ? "; " + std::to_string(m_Failed - 1) + " more pages could not be written either."
              : std::string(".")));
}
}
