// Which texts of the GUI's widgets go through the installed text painter:
// every text that holds a character beyond Latin-1 (the GUI's own font
// holds Latin-1 alone and cannot join, reorder or combine letters), in
// every widget that shows a name; a text of Latin-1 alone is drawn by the
// GUI's font as before.  A painter that cannot draw now (no device) is told
// the characters instead, which the GUI's font then draws.
#include "reflection/TextPainter.h"
#include "reflection/TextWidgets.h"
#include "support/GuiContext.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records what it was asked to draw and to note; sizes a text at the width
// of one blank a byte.
class RecordingPainter : public Meta::Widgets::TextPainter
{
public:
  bool Ready() const override { return m_Ready; }
  ImVec2 Size(const std::string& text, float) override
  {
    return ImVec2(static_cast<float>(text.size()) * 7.0f, ImGui::GetFontSize());
  }
  void Draw(ImDrawList&, const ImVec2&, ImU32, const ImVec4&, const std::string& text,
            float) override
  {
    m_Drawn.push_back(text);
  }
  void NoteFontText(std::string_view text) override { m_Noted.emplace_back(text); }

  bool m_Ready = true;
  std::vector<std::string> m_Drawn;
  std::vector<std::string> m_Noted;
};

void Frame(const std::function<void()>& widgets)
{
  TestSupport::GuiContext::WindowFrame("Texts", 0, [&widgets] {
    widgets();
    return false;
  });
}
}

TEST(ShownText, TextsBeyondLatin1GoThroughThePainterInEveryWidget)
{
  const TestSupport::GuiContext gui;
  RecordingPainter painter;
  const Meta::Widgets::TextPainter::Installation installed(painter);
  const std::string urdu = "\u0630\u0645\u06C1\u200C\u062F\u0627\u0631\u06CC";
  const struct
  {
    const char* widget;
    std::function<void(const std::string&)> show;
  } widgets[] = {
    {"list",
     [](const std::string& name) {
       int chosen = 0;
       Meta::Widgets::TextCombo("List", chosen, 1, [&name](int) { return name; });
     }},
    {"entry", [](const std::string& name) { Meta::Widgets::TextSelectable(name, false); }},
    {"tree node",
     [](const std::string& name) {
       if (Meta::Widgets::TextTreeNode(name))
         ImGui::TreePop();
     }},
    {"header", [](const std::string& name) { Meta::Widgets::TextCollapsingHeader(name); }},
    {"button", [](const std::string& name) { Meta::Widgets::TextButton(name); }},
    {"text", [](const std::string& name) { Meta::Widgets::ShownTextItem(name, 200.0f); }},
  };
  for (const auto& widget : widgets)
  {
    SCOPED_TRACE(widget.widget);
    for (const bool ready : {true, false})
    {
      painter = RecordingPainter();
      painter.m_Ready = ready;
      Frame([&] {
        widget.show("Caf\u00E9 Guard");
        widget.show(urdu);
      });
      const std::vector<std::string> asked{urdu};
      EXPECT_EQ(painter.m_Drawn, ready ? asked : std::vector<std::string>());
      // Noted at least once where the GUI's font draws it.
      EXPECT_EQ(!painter.m_Noted.empty(), !ready);
      for (const std::string& noted : painter.m_Noted)
        EXPECT_EQ(noted, urdu);
    }
  }
}
