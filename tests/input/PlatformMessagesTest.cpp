// The platform window's message queue: synthetic platform events in,
// Windows-style messages out.
#include "platform/InputInjection.h"
#include "platform/Window.h"
#include "platform/WindowMessageQueue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform;

namespace
{
class MessageQueueTest : public ::testing::Test
{
protected:
  // Opening the window may itself queue messages; draining them here lets a test see only what it
  // causes. The body runs after all members, queue included, are built.
  MessageQueueTest() : window(MakeDesc()), inject(window) { Drain(); }

  static WindowDesc MakeDesc()
  {
    WindowDesc desc;
    desc.title = "Messages";
    desc.clientWidth = 640;
    desc.clientHeight = 360;
    return desc;
  }

  // Takes messages until Peek reports none, keeping their order. Tests with several stages rely on
  // this to start each stage from an empty queue.
  std::vector<Message> Drain()
  {
    std::vector<Message> messages;
    Message message;
    while (queue.Peek(message))
      messages.push_back(message);
    return messages;
  }

  // Only the messages of one kind family, to keep the expectations short.
  static std::vector<Message> Only(const std::vector<Message>& messages,
                                   std::initializer_list<std::uint32_t> kinds)
  {
    // The result keeps the order of the messages, not that of kinds. A kind listed twice would add
    // its messages twice.
    std::vector<Message> result;
    for (const Message& m : messages)
      for (std::uint32_t kind : kinds)
        if (m.message == kind)
          result.push_back(m);
    return result;
  }

  // Members are built in this order whatever the initialiser list says: inject is constructed from
  // window, so window has to stand before it.
  Window window;
  MessageQueue queue;
  InputInjector inject;
};

struct Expected
{
  std::uint32_t message;
  WPARAM wParam;
};

void ExpectSequence(const std::vector<Message>& actual, const std::vector<Expected>& expected)
{
  // A failed size check ends only this function, not the calling test; it keeps the loop from
  // indexing past the end of actual. Callers that index their messages afterwards still run.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(actual[i].message, expected[i].message) << "message " << i;
    EXPECT_EQ(actual[i].wParam, expected[i].wParam) << "message " << i;
  }
}
}

TEST_F(MessageQueueTest, PlainKeysGiveKeyMessagesWithTransitionBits)
{
  inject.KeyDown('W');
  inject.KeyDown('W', true);
  inject.KeyUp('W');
  const std::vector<Message> messages = Drain();
  // The whole queue is compared, so this also shows that a letter key alone queues no WM_CHAR; its
  // character comes from Text.
  ExpectSequence(messages, {{WM_KEYDOWN, 'W'}, {WM_KEYDOWN, 'W'}, {WM_KEYUP, 'W'}});
  for (const Message& m : messages)
    EXPECT_EQ(m.window, window.Id());
  // Repeat count 1 in every message; the repeat sets the previous-state bit;
  // the release sets previous state and transition.
  EXPECT_EQ(messages[0].lParam & 0xFFFF, 1);
  EXPECT_EQ(messages[0].lParam & (KF_REPEAT_BIT | KF_UP_BIT | KF_ALTDOWN_BIT), 0);
  EXPECT_EQ(messages[1].lParam & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT);
  EXPECT_EQ(messages[2].lParam & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
}

TEST_F(MessageQueueTest, VirtualKeyCodesOfCommonKeys)
{
  struct Case
  {
    int virtualKey;
    // Whether lParam must carry the extended-key bit, which tells the arrow and navigation keys
    // from their keypad twins.
    bool extended;
  };
  const Case cases[] = {
    {'A', false},         {'Z', false},          {'0', false},          {'9', false},
    {VK_SPACE, false},    {VK_ESCAPE, false},    {VK_TAB, false},       {VK_BACK, false},
    {VK_LEFT, true},      {VK_UP, true},         {VK_RIGHT, true},      {VK_DOWN, true},
    {VK_HOME, true},      {VK_END, true},        {VK_DELETE, true},     {VK_INSERT, true},
    {VK_PRIOR, true},     {VK_NEXT, true},       {VK_F1, false},        {VK_F1 + 11, false},
    {VK_SHIFT, false},    {VK_CONTROL, false},   {VK_OEM_1, false},     {VK_OEM_2, false},
    {VK_OEM_PLUS, false}, {VK_OEM_MINUS, false}, {VK_OEM_COMMA, false}, {VK_OEM_PERIOD, false},
    {VK_OEM_3, false},    {VK_OEM_4, false},     {VK_OEM_5, false},     {VK_OEM_6, false},
    {VK_OEM_7, false},    {VK_MULTIPLY, false},  {VK_ADD, false},       {VK_SUBTRACT, false},
    {VK_DIVIDE, true},    {VK_CAPITAL, false},   {VK_PAUSE, false},     {VK_SNAPSHOT, true},
  };
  for (const Case& c : cases)
  {
    inject.KeyDown(c.virtualKey);
    inject.KeyUp(c.virtualKey);
    // Keys such as Tab, Escape and Back also queue a WM_CHAR, which would break the count of two.
    // F10 could not stand in this table: it sends system-key messages, which the filter drops.
    const std::vector<Message> keys = Only(Drain(), {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 2u) << "key " << c.virtualKey;
    EXPECT_EQ(keys[0].wParam, WPARAM(c.virtualKey));
    EXPECT_EQ(keys[1].wParam, WPARAM(c.virtualKey));
    EXPECT_EQ((keys[0].lParam & KF_EXTENDED_BIT) != 0, c.extended) << "key " << c.virtualKey;
  }
}

TEST_F(MessageQueueTest, KeypadFollowsNumLock)
{
  // The same two keypad codes are pressed in both lock states, and the lock alone decides what
  // arrives: once it is off, 5 becomes VK_CLEAR and the decimal key VK_DELETE.
  inject.SetNumLock(true);
  inject.KeyPress(VK_NUMPAD0 + 5);
  inject.KeyPress(VK_DECIMAL);
  inject.SetNumLock(false);
  inject.KeyPress(VK_NUMPAD0 + 5);
  inject.KeyPress(VK_DECIMAL);
  ExpectSequence(Only(Drain(), {WM_KEYDOWN}), {{WM_KEYDOWN, VK_NUMPAD0 + 5},
                                               {WM_KEYDOWN, VK_DECIMAL},
                                               {WM_KEYDOWN, VK_CLEAR},
                                               {WM_KEYDOWN, VK_DELETE}});
}

TEST_F(MessageQueueTest, AltCombinationsAreSystemKeys)
{
  // Alt+Enter: system keys with the Alt context bit, and a system character
  // instead of a plain one.
  inject.KeyDown(VK_MENU);
  inject.KeyDown(VK_RETURN);
  inject.KeyUp(VK_RETURN);
  inject.KeyUp(VK_MENU);
  std::vector<Message> messages = Drain();
  // Enter's character 13 comes between its press and its release. Alt's own release is a plain
  // WM_KEYUP here because another key was pressed under it, unlike the lone Alt further down.
  ExpectSequence(messages, {{WM_SYSKEYDOWN, VK_MENU},
                            {WM_SYSKEYDOWN, VK_RETURN},
                            {WM_SYSCHAR, 13},
                            {WM_SYSKEYUP, VK_RETURN},
                            {WM_KEYUP, VK_MENU}});
  EXPECT_NE(messages[0].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_NE(messages[1].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_NE(messages[3].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_EQ(messages[4].lParam & KF_ALTDOWN_BIT, 0);

  // Alt+F4 carries the context bit that the window's close shortcut checks.
  inject.KeyDown(VK_MENU);
  inject.KeyDown(VK_F4);
  messages = Only(Drain(), {WM_SYSKEYDOWN});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].wParam, WPARAM(VK_F4));
  EXPECT_NE(messages[1].lParam & KF_ALTDOWN_BIT, 0);
  inject.KeyUp(VK_F4);
  inject.KeyUp(VK_MENU);
  // Discards the releases, so that the lone Alt press is compared from an empty queue.
  Drain();

  // Alt pressed and released alone stays a system key on release.
  inject.KeyPress(VK_MENU);
  ExpectSequence(Drain(), {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}});

  // F10 is a system key without Alt and without the context bit.
  inject.KeyPress(VK_F10);
  messages = Drain();
  ExpectSequence(messages, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}});
  EXPECT_EQ(messages[0].lParam & KF_ALTDOWN_BIT, 0);
}

TEST_F(MessageQueueTest, CharactersFromTextAndFromKeys)
{
  // C3 A9 is U+00E9 and fits one message. F0 9F 98 80 is U+1F600, so it comes as a surrogate pair:
  // 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten 0x200 give
  // 0xDE00.
  inject.Text("a\xC3\xA9\xF0\x9F\x98\x80"); // a, e acute, a character outside the 16-bit range
  inject.KeyPress(VK_RETURN);
  inject.KeyPress(VK_BACK);
  inject.KeyPress(VK_TAB);
  inject.KeyPress(VK_ESCAPE);
  inject.KeyDown(VK_CONTROL);
  // With Ctrl held, a letter key gives its place in the alphabet as a control character: C is the
  // third letter, so 3.
  inject.KeyPress('C');
  inject.Text("c"); // text typed with Ctrl held is not a character
  inject.KeyUp(VK_CONTROL);
  ExpectSequence(Only(Drain(), {WM_CHAR, WM_SYSCHAR}), {{WM_CHAR, 'a'},
                                                        {WM_CHAR, 0xE9},
                                                        {WM_CHAR, 0xD83D},
                                                        {WM_CHAR, 0xDE00},
                                                        {WM_CHAR, 13},
                                                        {WM_CHAR, 8},
                                                        {WM_CHAR, 9},
                                                        {WM_CHAR, 27},
                                                        {WM_CHAR, 3}});
}

TEST_F(MessageQueueTest, MouseMessagesCarryPositionAndButtons)
{
  inject.MouseMove(300, 200);
  inject.MouseButtonDown(InputInjector::MouseButton::Left);
  inject.MouseButtonDown(InputInjector::MouseButton::Right);
  inject.MouseButtonUp(InputInjector::MouseButton::Left);
  inject.MouseButtonDown(InputInjector::MouseButton::Middle);
  inject.MouseButtonUp(InputInjector::MouseButton::Middle);
  inject.MouseButtonUp(InputInjector::MouseButton::Right);
  inject.MouseButtonDown(InputInjector::MouseButton::X2);
  const std::vector<Message> messages = Drain();
  // The button bits show the state after each event: a press includes its own button, a release no
  // longer does, so letting go of left while right is held gives MK_RBUTTON. X2 also puts its
  // number 2 in the high word.
  ExpectSequence(messages, {{WM_MOUSEMOVE, 0},
                            {WM_LBUTTONDOWN, MK_LBUTTON},
                            {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
                            {WM_LBUTTONUP, MK_RBUTTON},
                            {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON},
                            {WM_MBUTTONUP, MK_RBUTTON},
                            {WM_RBUTTONUP, 0},
                            {WM_XBUTTONDOWN, MK_XBUTTON2 | (WPARAM(2) << 16)}});
  for (const Message& m : messages)
  {
    EXPECT_EQ(LowWord(m.lParam), 300);
    EXPECT_EQ(HighWord(m.lParam), 200);
  }
}

TEST_F(MessageQueueTest, WheelComesInNotchesOf120)
{
  // One notch is 120, so 1 gives 120 and -2 gives -240 in a single message. The first half notch
  // sends nothing and the second completes it, which makes three messages from four calls.
  inject.Wheel(1.0f);
  inject.Wheel(-2.0f);
  inject.Wheel(0.5f); // half notches add up
  inject.Wheel(0.5f);
  const std::vector<Message> messages = Drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].message, WM_MOUSEWHEEL);
  EXPECT_EQ(SignedHighWord(messages[0].wParam), 120);
  EXPECT_EQ(SignedHighWord(messages[1].wParam), -240);
  EXPECT_EQ(SignedHighWord(messages[2].wParam), 120);
}

TEST_F(MessageQueueTest, WindowEventsBecomeWindowMessages)
{
  inject.Resized(800, 450);
  inject.Minimized();
  inject.Restored();
  inject.FocusLost();
  inject.FocusGained();
  inject.Moved(10, 20);
  inject.Exposed();
  inject.CloseRequested();
  inject.QuitRequested();
  const std::vector<Message> messages = Drain();
  ExpectSequence(messages, {{WM_SIZE, SIZE_RESTORED},
                            {WM_SIZE, SIZE_MINIMIZED},
                            {WM_SIZE, SIZE_RESTORED},
                            {WM_ACTIVATE, WA_INACTIVE},
                            {WM_ACTIVATE, WA_ACTIVE},
                            {WM_MOVE, 0},
                            {WM_PAINT, 0},
                            {WM_CLOSE, 0},
                            {WM_CLOSE, 0}});
  EXPECT_EQ(LowWord(messages[0].lParam), 800);
  EXPECT_EQ(HighWord(messages[0].lParam), 450);
  // Zero in both halves: a minimised window reports a client size of 0 by 0.
  EXPECT_EQ(messages[1].lParam, 0);
  EXPECT_EQ(messages[3].lParam, 0);
  EXPECT_EQ(messages[4].lParam, 0);
  // Both requests arrive as WM_CLOSE; only the window field tells closing this window from ending
  // the process, which names no window.
  EXPECT_EQ(messages[7].window, window.Id());
  EXPECT_EQ(messages[8].window, 0u); // the process is asked to end
}

TEST_F(MessageQueueTest, QuitComesAfterEverythingElse)
{
  // Posted first, yet expected last: quit waits until injected events and posted messages are used
  // up. The code 3 comes back as the wParam of WM_QUIT.
  queue.PostQuit(3);
  inject.KeyPress('Q');
  Message posted;
  posted.window = window.Id();
  posted.message = WM_PAINT;
  queue.Post(posted);
  ExpectSequence(Drain(), {{WM_KEYDOWN, 'Q'}, {WM_KEYUP, 'Q'}, {WM_PAINT, 0}, {WM_QUIT, 3}});
  Message none;
  EXPECT_FALSE(queue.Peek(none));
}

TEST_F(MessageQueueTest, ResizingTheRealWindowSendsSize)
{
  window.SetClientSize(1280, 720);
  const std::vector<Message> sizes = Only(Drain(), {WM_SIZE});
  // Guards back(), which is undefined on an empty vector. One resize may queue several WM_SIZE
  // messages, so only the last has to hold the final size.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(LowWord(sizes.back().lParam), 1280);
  EXPECT_EQ(HighWord(sizes.back().lParam), 720);
  EXPECT_EQ(window.GetClientSize().width, 1280);
  EXPECT_EQ(window.GetClientSize().height, 720);
}
