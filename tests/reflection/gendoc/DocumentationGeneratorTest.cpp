// The HTML reference: grouping of the type records, the markup of the pages
// and the files written.
#include "reflection/DocumentationGenerator.h"
#include "core/Immortal.h"
#include "reflection/Reflection.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>

namespace
{
using Meta::Data;
using Meta::DocumentationGenerator;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;

// The final slash is part of the value: the tests join names such as "DocumentationGen/style.css"
// to such a folder directly. These fixture templates put a "|" between the fields of a page's
// first line, which lets the tests compare that line whole.
const std::string kFixtureData = std::string(EMBERHOLLOW_TEST_DIR) + "/Templates/";
const std::string kSampleData = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";

// Each search resumes one character after the last hit, not after the whole pattern, so
// overlapping hits count as well: "aa" is found twice in "aaa". The patterns used here cannot
// overlap themselves.
std::size_t Count(const std::string& text, const std::string& pattern)
{
  std::size_t count = 0;
  for (std::size_t at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + 1))
    ++count;
  return count;
}

// A property with or without setter, for the markup of property entries.
class FixtureProperty : public Meta::Property
{
public:
  // The setter flag decides between "{ get, set }" and "{ get }" in the expected markup, and
  // isStatic goes to the base class and yields the "static " before the type.
  FixtureProperty(Data* type, const std::string& name, bool setter, bool isStatic = false)
    : Meta::Property(type, name, isStatic), m_Setter(setter)
  {
  }
  // Get and Set do nothing, since the tests only describe a property and compare the text; no
  // object stands behind it.
  Any Get(void*) const override { return Any(); }
  void Set(void*, const void*) const override {}
  bool HasSetter() const override { return m_Setter; }

private:
  bool m_Setter;
};

// A small program's worth of type records in a registry of their own.
class Fixture
{
public:
  // The expected groups, page texts and file counts of the tests below are derived from these
  // records. A type added here shifts the sorted groups, the tables of contents and the total
  // number of pages.
  Fixture()
  {
    // Stands before the loop because the loop takes the void record's name as its registry key.
    Meta::FillVoidRecord();
    // Built-in types are entered so that the tests can show them being passed over: they belong to
    // no group and get no page such as int.html.
    for (Data* builtin : {&Meta::TypeOf<int>(), &Meta::TypeOf<float>(),
                          &Meta::TypeOf<std::string>(), &Meta::TypeOf<void>()})
      registry[builtin->GetName()] = builtin;

    Data& component = Add("Component");
    Data& transform = Add("Transform", &component);
    transform.SetDescription("Position, rotation and scale of an object.");
    Data& vector = Add("Vector3D");
    vector.SetCategory("Math");
    // The text goes to the next entry added and to that one alone. Here it describes m_Position;
    // further down, the text for Length does not reach operator+, whose description stays blank.
    Meta::Comment::Add("Where the object stands.");
    transform.AddMember(std::make_shared<Meta::Member>(&vector, "m_Position")).SetExpose();
    transform.AddMember(std::make_shared<Meta::Member>(&vector, "m_Scale")).SetExpose();
    transform.AddMember(std::make_shared<Meta::Member>(&vector, "m_Rotation")).SetExpose();
    transform.AddMember(std::make_shared<Meta::Member>(&Meta::TypeOf<int>(), "m_Layer")).SetExpose();
    // Not exposed, unlike the four members above it, so it must not appear on the page of
    // Transform.
    transform.AddMember(std::make_shared<Meta::Member>(&vector, "m_Hidden"));
    // Two signatures, one without parameters and one mixing a linked type with a plain built-in,
    // give "Transform()" and "Transform(Vector3D, float)" on the page.
    transform.AddConstructorSignature({});
    transform.AddConstructorSignature({&vector, &Meta::TypeOf<float>()});
    Meta::Comment::Add("Length of the vector.");
    vector
      .AddMethod(std::make_shared<Meta::Method>("Length", &Meta::TypeOf<float>(),
                                                std::vector<Data*>{},
                                                std::vector<Meta::ParameterKind>{}, true))
      .SetExpose();
    // Entered through AddOverload rather than AddMethod. It is still listed under Methods, after
    // Length, because Vector3D also has an ordinary exposed method; the type "Overloaded" below
    // has none and gets no such section.
    vector
      .AddOverload(std::make_shared<Meta::Method>(
        "operator+", &vector, std::vector<Data*>{&vector},
        std::vector<Meta::ParameterKind>{Meta::ParameterKind::Object}, true))
      .SetExpose();
    vector.AddMethod(std::make_shared<Meta::Method>("Hidden", &Meta::TypeOf<void>(),
                                                    std::vector<Data*>{},
                                                    std::vector<Meta::ParameterKind>{}, false));

    // Also registered as a root below. Although it derives from Component, it is expected in no
    // group and gets no page.
    Data& luaComponent = Add("LuaComponent", &component);
    Data& mesh = Add("Mesh", &transform); // below Component through Transform
    // The capital word is a placeholder of the page template. It stands in the description to show
    // that a later replacement also reaches text inserted by an earlier one.
    mesh.SetDescription("Draws a model. DERIVED");
    Add("Camera", &component);

    Data& event = Add("Event");
    Add("WindowResize", &event);

    // PhysicsSystem and LuaSystem share this parent but end up in groups 2 and 3. Only the first
    // carries the category "SpaceSystem".
    Data& system = Add("System");
    Data& physics = Add("PhysicsSystem", &system);
    physics.SetCategory("SpaceSystem");
    Add("LuaSystem", &system);
    Add("Quaternion").SetCategory("Math");

    Data& lightType = Add("LightType");
    // Initialises the record a second time, now with the last flag set, which Add leaves false.
    // The record is then expected in group 5 instead of "Other".
    lightType.Init("LightType", 4, nullptr, false, true);
    Data& light = Add("Light", &component);
    Meta::Comment::Add("The kind of light.");
    light.AddProperty(std::make_shared<FixtureProperty>(&lightType, "Type", true)).SetExpose();

    Data& space = Add("Space");
    Data& gameObject = Add("GameObject");
    // All three properties of this type are exposed, yet only Space is expected on its page.
    // Transform and the static Count are there to be left out.
    gameObject.AddProperty(std::make_shared<FixtureProperty>(&space, "Space", false)).SetExpose();
    gameObject.AddProperty(std::make_shared<FixtureProperty>(&transform, "Transform", false))
      .SetExpose();
    gameObject
      .AddProperty(std::make_shared<FixtureProperty>(&Meta::TypeOf<int>(), "Count", false, true))
      .SetExpose();

    Data& overloadsOnly = Add("Overloaded");
    overloadsOnly
      .AddOverload(std::make_shared<Meta::Method>("Do", &Meta::TypeOf<void>(), std::vector<Data*>{},
                                                  std::vector<Meta::ParameterKind>{}, false))
      .SetExpose();

    // The generator receives these records by address, so they must be the same objects that the
    // registry holds and that serve as parents above.
    roots.component = &component;
    roots.event = &event;
    roots.system = &system;
    roots.luaComponent = &luaComponent;
    roots.gameObject = &gameObject;
  }

  // Filling a record also enters it in the process-wide registry, which keeps
  // its address: fixture records therefore live until the process ends.
  static std::list<Data>& Records()
  {
    // A list keeps its elements in place while it grows. The registry, the roots and the parent
    // links hold plain pointers to the records, which a vector would leave dangling when it
    // reallocates.
    static Meta::Immortal<std::list<Data>> records;
    return records.Get();
  }

  // Creates a record and enters it under its name. A name used twice replaces the registry entry,
  // while the earlier record stays in the list. Each Fixture makes records of its own, so tests
  // can change theirs without touching those of another.
  Data& Add(const std::string& name, Data* parent = nullptr)
  {
    Data& record = Records().emplace_back();
    record.Init(name, 8, nullptr, false, false);
    if (parent)
      record.AddParent(parent);
    registry[name] = &record;
    return record;
  }

  // The tests finish changing the registry before they call this, so none of them depends on
  // whether the generator copies it or refers to it. Without a lookup the dependency field of a
  // page stays blank.
  DocumentationGenerator Generator(DocumentationGenerator::DependencyLookup dependencies = {}) const
  {
    return DocumentationGenerator(registry, roots, std::move(dependencies));
  }

  // Holds pointers only; erasing an entry hides a type from the generator but leaves the record
  // alive.
  Data::Registry registry;
  DocumentationGenerator::Roots roots;
};

// Keeps the order of the group, so comparing the names checks the sorting as well as the
// membership.
std::vector<std::string> Names(const std::vector<const Data*>& group)
{
  std::vector<std::string> names;
  for (const Data* record : group)
    names.push_back(record->GetName());
  return names;
}

TEST(DocumentationGenerator, GroupsRecordsByTheFirstMatchingRuleAndSortsThem)
{
  Fixture fixture;
  DocumentationGenerator generator = fixture.Generator();
  // The groups are filled here and not on construction, which is why every test that reads a group
  // or builds a page calls this first.
  generator.GroupTypes();
  using V = std::vector<std::string>;
  // Mesh belongs here through its grandparent. The parentheses around V{...} keep the preprocessor
  // from taking the commas within the braces as separators of macro arguments.
  EXPECT_EQ(Names(generator.GetGroup(0)), (V{"Camera", "Light", "Mesh", "Transform"}));
  EXPECT_EQ(Names(generator.GetGroup(1)), (V{"WindowResize"}));
  EXPECT_EQ(Names(generator.GetGroup(2)), (V{"PhysicsSystem"}));
  EXPECT_EQ(Names(generator.GetGroup(3)), (V{"LuaSystem"}));
  EXPECT_EQ(Names(generator.GetGroup(4)), (V{"Quaternion", "Vector3D"}));
  EXPECT_EQ(Names(generator.GetGroup(5)), (V{"LightType"}));
  // Roots without parent land in "Other"; built-in records and LuaComponent nowhere.
  EXPECT_EQ(Names(generator.GetGroup(6)),
            (V{"Component", "Event", "GameObject", "Overloaded", "Space", "System"}));
}

TEST(DocumentationGenerator, ReplaceAllDoesNotExpandItsOwnReplacement)
{
  struct Case
  {
    std::string text, pattern, replacement, expected;
  };
  // In the first case a search resuming inside the inserted "aa" would find the pattern again and
  // never end. The second shows that a pattern also matches within a longer word, so a placeholder
  // that begins another one has to be replaced after it.
  const Case cases[] = {
    {"a-a-a", "a", "aa", "aa-aa-aa"},
    {"GROUPNAME GROUP", "GROUP", "G", "GNAME G"},
    {"none here", "x", "y", "none here"},
    {"xxx", "xx", "", "x"},
  };
  for (const Case& c : cases)
  {
    std::string text = c.text;
    DocumentationGenerator::ReplaceAll(text, c.pattern, c.replacement);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(DocumentationGenerator, LinksTypesExceptPlainBuiltIns)
{
  // TypeLink is called without a generator; the fixture only supplies the records.
  Fixture fixture;
  EXPECT_EQ(DocumentationGenerator::TypeLink(Meta::TypeOf<int>()), "int");
  EXPECT_EQ(DocumentationGenerator::TypeLink(Meta::TypeOf<std::string>()), "string");
  EXPECT_EQ(DocumentationGenerator::TypeLink(*fixture.registry.at("LightType")),
            "<a href=\"LightType.html\">LightType</a>");
  // The prefix is for pages that lie outside the "Files" folder, as the index does.
  EXPECT_EQ(DocumentationGenerator::TypeLink(*fixture.registry.at("Transform"), "Files/"),
            "<a href=\"Files/Transform.html\">Transform</a>");
}

TEST(DocumentationGenerator, ReadsTemplatesLineByLine)
{
  const TemporaryFolder folder("eh-gendoc");
  const std::filesystem::path withBreak = folder / "a.html";
  const std::filesystem::path withoutBreak = folder / "b.html";
  // The stream is a temporary destroyed at the end of the statement, so the file is flushed and
  // closed before it is read below.
  std::ofstream(withBreak) << "one\ntwo\n";
  std::ofstream(withoutBreak) << "one\ntwo";
  // Each line read gets a break appended, and a final break in the file counts as starting one
  // more, blank line. So "one\ntwo\n" comes back with two breaks at its end and "one\ntwo" with
  // one.
  EXPECT_EQ(DocumentationGenerator::ReadTemplate(withBreak.string()), "one\ntwo\n\n");
  EXPECT_EQ(DocumentationGenerator::ReadTemplate(withoutBreak.string()), "one\ntwo\n");
  EXPECT_EQ(DocumentationGenerator::ReadTemplate(folder / "missing.html"), "");
}

TEST(DocumentationGenerator, TypePageOfAComponent)
{
  Fixture fixture;
  DocumentationGenerator generator = fixture.Generator();
  // A page is made by filling in the templates with the grouped records, so both this call and
  // GroupTypes have to come before TypePage.
  generator.LoadTemplates(kFixtureData);
  generator.GroupTypes();
  const std::string page = generator.TypePage(0, *fixture.registry.at("Transform"));

  // The fields are the group link, the style sheet, the name, the description, the parent and the
  // dependencies. The last is blank because this generator has no lookup. Type pages lie in
  // "Files", hence the "../" before the style sheet.
  const std::string head =
    "Group: <a href=\"Components.html\">Components</a>|../style.css|Transform|"
    "Position, rotation and scale of an object.|"
    "Parent Class: <a href=\"Component.html\">Component</a>|\n";
  EXPECT_EQ(page.substr(0, head.size()), head);
  // The type's own group comes first in the list of groups.
  EXPECT_EQ(page.find("<a href=\"Components.html\"><u><b>Components</b></u></a>\n<ul>\n"
                      "<li> <a href=\"Camera.html\">Camera</a></li>\n"),
            head.size());
  EXPECT_LT(page.find("<u><b>Components</b>"), page.find("<u><b>Events</b>"));
  // Constructor entries follow each other without a line break and have no description, unlike the
  // entries of the other sections.
  EXPECT_NE(
    page.find("<h3><u> Constructors </u></h3>\n<dl>\n<dt><b>Transform</b>()</dt>"
              "<dt><b>Transform</b>(<a href=\"Vector3D.html\">Vector3D</a>, float)</dt></dl>\n"),
    std::string::npos)
    << page;
  // The prefix "m_" is dropped from the name shown: m_Position is listed as Position.
  EXPECT_NE(page.find("<dt><a href=\"Vector3D.html\">Vector3D</a> <b>Position</b></dt>\n"
                      "  <dd> Where the object stands. </dd>\n"),
            std::string::npos);
  for (const char* member : {"<b>Scale</b>", "<b>Rotation</b>", "<dt>int <b>Layer</b></dt>"})
    EXPECT_NE(page.find(member), std::string::npos) << member;
  EXPECT_EQ(page.find("Hidden"), std::string::npos);
  // Two constructors and the four exposed members, Position, Scale, Rotation and Layer.
  EXPECT_EQ(Count(page, "<dt>"), 6u);
  // A type without exposed properties or methods gets no heading for them either.
  EXPECT_EQ(page.find("Properties"), std::string::npos);
  EXPECT_EQ(page.find("Methods"), std::string::npos);
}

TEST(DocumentationGenerator, MethodsPropertiesAndTheirMarkup)
{
  Fixture fixture;
  DocumentationGenerator generator = fixture.Generator();
  // The sections are built from the record alone, so neither templates nor groups are needed here.
  // The unexposed method "Hidden" is missing, and operator+ has no comment text but keeps its
  // description line.
  EXPECT_EQ(generator.WriteTypeSections(*fixture.registry.at("Vector3D")),
            "<h3><u> Methods </u></h3>\n<dl>\n"
            "<dt>float <b>Length</b>()</dt>\n  <dd> Length of the vector. </dd>\n"
            "<dt><a href=\"Vector3D.html\">Vector3D</a> <b>operator+</b>(<a "
            "href=\"Vector3D.html\">Vector3D</a>)</dt>\n"
            "  <dd>  </dd>\n"
            "</dl>\n");
  EXPECT_EQ(generator.WriteTypeSections(*fixture.registry.at("Light")),
            "<h3><u> Properties </u></h3>\n<dl>\n"
            "<dt><a href=\"LightType.html\">LightType</a> <b>Type</b> { get, set }</dt>\n"
            "  <dd> The kind of light. </dd>\n</dl>\n");
  // Only overload groups: no Methods section.
  EXPECT_EQ(generator.WriteTypeSections(*fixture.registry.at("Overloaded")), "");
  // The object's page lists only its "Space".
  EXPECT_EQ(
    generator.WriteTypeSections(*fixture.registry.at("GameObject")),
    "<h3><u> Properties </u></h3>\n<dl>\n"
    "<dt><a href=\"Space.html\">Space</a> <b>Space</b> { get }</dt>\n  <dd>  </dd>\n</dl>\n");
}

TEST(DocumentationGenerator, StaticPropertiesAndEntriesLeftOut)
{
  Fixture fixture;
  Data& record = fixture.Add("Counter");
  record.AddProperty(std::make_shared<FixtureProperty>(&Meta::TypeOf<int>(), "Total", false, true))
    .SetExpose();
  // A member without a type is skipped, but being exposed it still brings up the Members heading,
  // so the expected section has a heading and an empty list.
  record.AddMember(std::make_shared<Meta::Member>(nullptr, "m_Untyped")).SetExpose();
  DocumentationGenerator generator = fixture.Generator();
  EXPECT_EQ(generator.WriteTypeSections(record),
            "<h3><u> Members </u></h3>\n<dl>\n</dl>\n"
            "<h3><u> Properties </u></h3>\n<dl>\n<dt>static int <b>Total</b> { get }</dt>\n  <dd>  "
            "</dd>\n</dl>\n");
}

TEST(DocumentationGenerator, DependenciesAndLaterPlaceholdersInDescriptions)
{
  Fixture fixture;
  // The lookup is asked by type name and answers with the names of the types it depends on. Mesh
  // covers several dependencies, Camera a single one, and the rest have none.
  DocumentationGenerator generator = fixture.Generator([](const std::string& name) {
    // ShaderComponent is not in the registry, so there is no page to link to and its name is
    // expected as plain text.
    if (name == "Mesh")
      return std::vector<std::string>{"Transform", "ShaderComponent"};
    if (name == "Camera")
      return std::vector<std::string>{"Transform"};
    return std::vector<std::string>{};
  });
  generator.LoadTemplates(kFixtureData);
  generator.GroupTypes();
  const std::string mesh = generator.TypePage(0, *fixture.registry.at("Mesh"));
  // The description's "DERIVED" is replaced by the later replacement too.
  EXPECT_EQ(mesh.substr(0, mesh.find('\n')),
            "Group: <a href=\"Components.html\">Components</a>|../style.css|Mesh|Draws a model. "
            "Parent Class: <a href=\"Transform.html\">Transform</a>|"
            "Parent Class: <a href=\"Transform.html\">Transform</a>|"
            "<u>Dependencies:</u> <a href=\"Transform.html\">Transform</a>, ShaderComponent");
  const std::string camera = generator.TypePage(0, *fixture.registry.at("Camera"));
  // A single dependency changes the label from "Dependencies:" to "Dependency:". The line break in
  // the pattern makes sure that nothing follows the link.
  EXPECT_NE(camera.find("|<u>Dependency:</u> <a href=\"Transform.html\">Transform</a>\n"),
            std::string::npos);
  // Pages of the group "Other" carry no group link.
  const std::string space = generator.TypePage(6, *fixture.registry.at("Space"));
  // Space has no parent, description or dependencies, so those three fields are blank, as is the
  // group field in front.
  EXPECT_EQ(space.substr(0, space.find('\n')), "|../style.css|Space|||");
}

TEST(DocumentationGenerator, ContentsTableHoldsThreeCellsARow)
{
  Fixture fixture;
  // Gamma is added before Beta so that the expected order, Beta first, comes from the sorting and
  // not from the order of entry.
  fixture.Add("Gamma", fixture.registry.at("Event"));
  fixture.Add("Beta", fixture.registry.at("Event")).SetDescription("Second.");
  DocumentationGenerator generator = fixture.Generator();
  generator.GroupTypes();
  // Events: Beta, Gamma, WindowResize: one full row.
  EXPECT_EQ(
    generator.ContentsTable(1),
    "<table id = \"contents\">\n<tr>\n"
    "<td><dl>\n<dt><b><a href=\"Beta.html\">Beta</a></b></dt>\n<dd>Second.</dd>\n</dl></td>\n"
    "<td><dl>\n<dt><b><a href=\"Gamma.html\">Gamma</a></b></dt>\n<dd></dd>\n</dl></td>\n"
    "<td><dl>\n<dt><b><a "
    "href=\"WindowResize.html\">WindowResize</a></b></dt>\n<dd></dd>\n</dl></td>\n"
    "</tr>\n</table>\n");
  // One type: one row, closed.
  EXPECT_EQ(generator.ContentsTable(2),
            "<table id = \"contents\">\n<tr>\n"
            "<td><dl>\n<dt><b><a "
            "href=\"PhysicsSystem.html\">PhysicsSystem</a></b></dt>\n<dd></dd>\n</dl></td>\n"
            "</tr>\n</table>\n");
  // Four types: a full row and an open one, closed after the last.
  EXPECT_EQ(Count(generator.ContentsTable(0), "<tr>\n"), 2u);
  // The four components make rows of three and one. The pattern "<tr>\n" does not match within
  // "</tr>\n", so equal counts mean that both rows are closed.
  EXPECT_EQ(Count(generator.ContentsTable(0), "</tr>\n"), 2u);

  // With its only event erased, group 1 is empty, because Event itself belongs to "Other". The
  // table is then expected without any row, not with an empty one.
  Fixture empty;
  empty.registry.erase("WindowResize");
  DocumentationGenerator none = empty.Generator();
  none.GroupTypes();
  EXPECT_EQ(none.ContentsTable(1), "<table id = \"contents\">\n</table>\n");
}

TEST(DocumentationGenerator, GroupPagesListTheOtherGroupsAndIndexLinksIntoThePages)
{
  Fixture fixture;
  DocumentationGenerator generator = fixture.Generator();
  generator.LoadTemplates(kFixtureData);
  generator.GroupTypes();

  const std::string events = generator.GroupPage(1);
  EXPECT_EQ(events.substr(0, events.find('\n')), "Events|../style.css");
  // A group's page leaves its own group out of the list, whereas the page of a type puts that
  // group first.
  EXPECT_EQ(events.find("<u><b>Events</b>"), std::string::npos);
  EXPECT_LT(events.find("<u><b>Components</b>"), events.find("<u><b>Space Systems</b>"));
  EXPECT_NE(events.find("<table id = \"contents\">"), std::string::npos);

  const std::string index = generator.IndexPage();
  // The index lies beside the style sheet and above the pages, so its style sheet has no "../" and
  // its links start with "Files/".
  EXPECT_EQ(index.substr(0, index.find('\n')), "Vorn Documentation|style.css");
  EXPECT_NE(index.find("<a href=\"Files/Components.html\"><u><b>Components</b></u></a>\n<ul>\n"
                       "<li> <a href=\"Files/Camera.html\">Camera</a></li>\n"),
            std::string::npos);
  EXPECT_NE(index.find("<ul>\n<li><a href=\"Files/Components.html\">Components</a></li>\n"
                       "<li><a href=\"Files/Events.html\">Events</a></li>\n"),
            std::string::npos);
  EXPECT_NE(index.find("<li><a href=\"Files/Other.html\">Other</a></li>\n</ul>\n"),
            std::string::npos);
}

TEST(DocumentationGenerator, WritesIndexStyleSheetGroupAndTypePages)
{
  Fixture fixture;
  // A component by its parent, so it would be due a page, but the slash in its name would point
  // into a folder "Bad".
  fixture.Add("Bad/Name", fixture.registry.at("Component"));
  const TemporaryFolder out("eh-gendoc");
  const std::string folder = out.Slash() + "doc/";
  // Write loads the templates, groups the records and makes the output folders itself; "doc/" does
  // not exist before this call.
  fixture.Generator().Write(kSampleData, folder);

  EXPECT_EQ(ReadFile(folder + "style.css"), ReadFile(kSampleData + "DocumentationGen/style.css"));
  EXPECT_FALSE(ReadFile(folder + "index.html").empty());
  for (const char* group : DocumentationGenerator::kGroupNames)
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "Files/" + group + ".html")) << group;
  const std::string transform = ReadFile(folder + "Files/Transform.html");
  EXPECT_NE(transform.find("Parent Class: <a href=\"Component.html\">Component</a>"),
            std::string::npos);
  EXPECT_NE(transform.find("href=\"../style.css\""), std::string::npos);
  for (const char* member : {"<b>Position</b>", "<b>Scale</b>", "<b>Rotation</b>", "<b>Layer</b>"})
    EXPECT_NE(transform.find(member), std::string::npos) << member;
  // A placeholder left in the page would show up here. The search is case-sensitive, so type names
  // such as Component do not match.
  EXPECT_EQ(transform.find("COMPONENT"), std::string::npos);
  EXPECT_EQ(transform.find("LISTCOMPONENTS"), std::string::npos);
  // Every type in a group has a page; built-in types and LuaComponent none.
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "Files"))
    pages += entry.is_regular_file() ? 1 : 0;
  // Seven group pages and one page for each of the 4 + 1 + 1 + 1 + 2 + 1 + 6 types in groups 0 to
  // 6. "Bad/Name" adds none to the sum.
  EXPECT_EQ(pages, 7u + 16u);
  EXPECT_FALSE(std::filesystem::exists(folder + "Files/LuaComponent.html"));
  EXPECT_FALSE(std::filesystem::exists(folder + "Files/int.html"));
  // The name with a separator names no file of its own.
  EXPECT_FALSE(std::filesystem::exists(folder + "Files/Bad"));
}

// The folder is used as written: without a final separator the names are
// joined to it directly.
TEST(DocumentationGenerator, FolderWithoutSeparatorIsJoinedDirectly)
{
  Fixture fixture;
  const TemporaryFolder out("eh-gendoc");
  fixture.Generator().Write(kFixtureData, out.Slash() + "ref");
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Slash() + "refstyle.css"));
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Slash() + "refindex.html"));
  // The folder for the pages is joined in the same way, so it is named "refFiles" and lies beside
  // the other two files.
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Slash() + "refFiles/Other.html"));
}

// A template that cannot be read would make every page empty: it is an
// ERROR naming it and the system's reason, and no page is written over
// those of an earlier run.
TEST(DocumentationGenerator, AMissingTemplateIsAnErrorAndWritesNoPage)
{
  Fixture fixture;
  const TemporaryFolder out("eh-gendoc");
  const TemporaryFolder data("eh-gendoc-data");
  // This template is readable, so the error has to name the other one.
  data.Write("DocumentationGen/ComponentTemplate.html", "COMPONENTNAME");
  // A folder in the place of the template exists but cannot be read as a file, which gives another
  // reason than the absent file in the second run.
  std::filesystem::create_directories(data / "DocumentationGen/GroupTemplate.html");
  out.Write("Files/Transform.html", "the earlier page");
  const std::string folderInPlace =
    TestSupport::CaptureLog([&] { fixture.Generator().Write(data.Slash(), out.Slash()); });
  // Here both templates are absent, and the message names ComponentTemplate.html, the one reported
  // first.
  const std::string missing = TestSupport::CaptureLog(
    [&] { fixture.Generator().Write(out.Slash() + "no-data/", out.Slash()); });

  EXPECT_NE(folderInPlace.find("[ERROR] Cannot read the documentation template \"" + data.Slash() +
                               "DocumentationGen/GroupTemplate.html\": Is a directory; no page "
                               "of the reference is written.\n"),
            std::string::npos)
    << folderInPlace;
  EXPECT_NE(missing.find("[ERROR] Cannot read the documentation template \"" + out.Slash() +
                         "no-data/DocumentationGen/ComponentTemplate.html\": No such file or "
                         "directory; no page of the reference is written.\n"),
            std::string::npos)
    << missing;
  EXPECT_EQ(ReadFile(out / "Files/Transform.html"), "the earlier page");
  // Not even the style sheet is there, so the templates are checked before anything is written.
  EXPECT_FALSE(std::filesystem::exists(out / "index.html"));
  EXPECT_FALSE(std::filesystem::exists(out / "style.css"));
}

// A folder that cannot be made (a file stands in the path) and pages that
// cannot be written are ERRORs naming the place and the system's reason.
TEST(DocumentationGenerator, AFolderOrPagesThatCannotBeWrittenAreErrorsWithTheReason)
{
  Fixture fixture;
  const TemporaryFolder out("eh-gendoc");
  // A regular file in the middle of the path makes it impossible to create the folders below it.
  out.Write("file", "a file, not a folder");
  const std::string throughFile = TestSupport::CaptureLog(
    [&] { fixture.Generator().Write(kFixtureData, out.Slash() + "file/doc/"); });
  EXPECT_NE(throughFile.find("[ERROR] The folder of the reference " + out.Slash() +
                             "file/doc/Files/ could not be made: Not a directory; no page of "
                             "the reference is written.\n"),
            std::string::npos)
    << throughFile;

  // Folders in the places of the index and of two pages.
  std::filesystem::create_directories(out / "doc/index.html");
  std::filesystem::create_directories(out / "doc/Files/Transform.html");
  std::filesystem::create_directories(out / "doc/Files/Other.html");
  const std::string pages =
    TestSupport::CaptureLog([&] { fixture.Generator().Write(kFixtureData, out / "doc/"); });
  // Three places are blocked, the index, Transform and Other, but they share one message: it gives
  // the first failure with its reason and counts the remaining two. The pattern starts after the
  // page's name, so the test does not fix which one fails first.
  EXPECT_EQ(Count(pages, "[ERROR]"), 1u) << pages;
  EXPECT_NE(pages.find(" of the reference could not be written: Is a directory; 2 more pages "
                       "could not be written either.\n"),
            std::string::npos)
    << pages;
  // A page that fails does not stop the others from being written.
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "doc/Files/Components.html"));
}

TEST(DocumentationRequest, OptionSetsFlagAndFolder)
{
  // The request is kept outside any object and outlives a test, so it is reset before the first
  // check and again at the end.
  ResetDocumentationRequest();
  EXPECT_FALSE(DocumentationRequested());
  EXPECT_EQ(DocumentationFolder(), "../VornDocumentation/");
  // A null folder only sets the flag and leaves the default folder as it was.
  EnableDocumentationGeneration(nullptr);
  EXPECT_TRUE(DocumentationRequested());
  EXPECT_EQ(DocumentationFolder(), "../VornDocumentation/");
  // Backslashes are turned into forward slashes; the final one is kept, since file names are
  // joined to the folder directly.
  EnableDocumentationGeneration("..\\Reference\\");
  EXPECT_EQ(DocumentationFolder(), "../Reference/");
  EnableDocumentationGeneration("");
  EXPECT_EQ(DocumentationFolder(), "");
  ResetDocumentationRequest();
  EXPECT_FALSE(DocumentationRequested());
}
}
