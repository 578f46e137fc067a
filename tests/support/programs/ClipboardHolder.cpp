// A program of the tests' own that holds the X clipboard (CLIPBOARD) and
// hands its text over as a holder that misbehaves does, for the game's
// paste to live with:
//
//   clipboard_holder <status file> trickle <milliseconds>
//     in increments (INCR) of one byte each, one every <milliseconds>,
//     without end;
//   clipboard_holder <status file> flood <bytes> <piece bytes>
//     in increments of <piece bytes> each, each as soon as it is asked for,
//     <bytes> in all (made as they go: the holder keeps no more than one);
//   clipboard_holder <status file> whole <bytes>
//     in one property of <bytes> bytes;
//   clipboard_holder <status file> cut <announced bytes> <bytes>
//     in increments, announcing <announced bytes> and ending the transfer
//     after a piece of <bytes>;
//   clipboard_holder <status file> answer <type> <format> <hex>
//     in one property of the type (any name: image/png, INTEGER, STRING)
//     whose items of <format> bits (8, 16 or 32) are the bytes given in
//     hex, each item's bytes in order from its highest.
//
// The status file is rewritten whole (a temporary file renamed over it)
// whenever something changes: "holding" once the holder owns the clipboard,
// then "asked <n>" (requests for the text), "handed <bytes>" (the bytes set
// on requestors' properties) and "ended <n>" (transfers that ended, whole
// or given up because the requestor went away), one a line.  The holder
// runs until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Report
{
  std::string file;
  bool holding = false;
  unsigned long asked = 0;
  unsigned long long handed = 0;
  unsigned long ended = 0;

  void Write() const
  {
    const std::string temporary = file + ".tmp";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << (holding ? "holding\n" : "") << "asked " << asked << "\nhanded " << handed
          << "\nended " << ended << "\n";
    }
    std::rename(temporary.c_str(), file.c_str());
  }
};

// A requestor's window went away in the middle of a transfer: the X server
// says so by an error, which ends that transfer rather than the holder.
bool g_RequestorGone = false;

int OnError(Display*, XErrorEvent* error)
{
  if (error->error_code == BadWindow)
    g_RequestorGone = true;
  return 0;
}

// One transfer in increments to a requestor's property.
struct Transfer
{
  Window requestor = None;
  Atom property = None;
  unsigned long long sent = 0;
  bool active = false;
  Clock::time_point next;
};

// An answer of one property of a type of the holder's choice.
struct TypedAnswer
{
  std::string type;
  int format = 8;
  // The items: bytes, or for 16 and 32 bits the numbers Xlib takes (short
  // and long), in the bytes of a long each.
  std::vector<unsigned char> bytes;
  std::vector<long> items;
  int count = 0;
};

TypedAnswer AnswerOf(const std::string& type, int format, const std::string& hex)
{
  TypedAnswer answer{type, format, {}, {}, 0};
  std::vector<unsigned char> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(at, 2), nullptr, 16)));
  if (format == 8)
  {
    answer.bytes = bytes;
    answer.count = static_cast<int>(bytes.size());
    return answer;
  }
  const std::size_t size = static_cast<std::size_t>(format / 8);
  for (std::size_t at = 0; at + size <= bytes.size(); at += size)
  {
    long item = 0;
    for (std::size_t i = 0; i < size; ++i)
      item = (item << 8) | bytes[at + i];
    answer.items.push_back(format == 16 ? static_cast<short>(item) : item);
  }
  answer.count = static_cast<int>(answer.items.size());
  return answer;
}

class Holder
{
public:
  // `announced`: the bytes an increment's announcement gives (0: `bytes`).
  Holder(Display* display, Report& report, std::string mode, unsigned long long bytes,
         unsigned long long piece, int milliseconds, unsigned long long announced = 0,
         TypedAnswer answer = TypedAnswer())
    : m_Display(display), m_Report(report), m_Mode(std::move(mode)), m_Bytes(bytes), m_Piece(piece),
      m_Announced(announced != 0 ? announced : bytes), m_Interval(milliseconds),
      m_Answer(std::move(answer))
  {
    m_Window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    m_Clipboard = XInternAtom(display, "CLIPBOARD", False);
    m_Utf8 = XInternAtom(display, "UTF8_STRING", False);
    m_Incr = XInternAtom(display, "INCR", False);
    m_Targets = XInternAtom(display, "TARGETS", False);
    if (m_Mode == "whole")
    {
      long units = XExtendedMaxRequestSize(display);
      if (units == 0)
        units = XMaxRequestSize(display);
      m_Buffer.assign(
        std::min<unsigned long long>(static_cast<unsigned long long>(units) * 4 - 1024, m_Bytes),
        'e');
    }
    XSetSelectionOwner(display, m_Clipboard, m_Window, CurrentTime);
    XSync(display, False);
  }

  bool Holding() const { return XGetSelectionOwner(m_Display, m_Clipboard) == m_Window; }

  void Run()
  {
    for (;;)
    {
      while (XPending(m_Display))
      {
        XEvent event;
        XNextEvent(m_Display, &event);
        if (event.type == SelectionRequest)
          Answer(event.xselectionrequest);
        else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
          Deleted(event.xproperty.window, event.xproperty.atom);
        else if (event.type == DestroyNotify && event.xdestroywindow.window == m_Transfer.requestor)
          End();
      }
      Tick();
      pollfd ready{ConnectionNumber(m_Display), POLLIN, 0};
      ::poll(&ready, 1, m_Transfer.active && m_Mode == "trickle" ? 10 : 100);
    }
  }

private:
  void Notify(const XSelectionRequestEvent& request, Atom property)
  {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_Display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(m_Display, request.requestor, False, 0, &reply);
    XFlush(m_Display);
  }

  void Answer(const XSelectionRequestEvent& request)
  {
    if (request.target == m_Targets)
    {
      const Atom targets[] = {m_Utf8, m_Targets};
      XChangeProperty(m_Display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      Notify(request, request.property);
      return;
    }
    if (request.target != m_Utf8)
    {
      Notify(request, None);
      return;
    }
    ++m_Report.asked;
    if (m_Mode == "answer")
    {
      const unsigned char* data = m_Answer.format == 8
                                    ? m_Answer.bytes.data()
                                    : reinterpret_cast<const unsigned char*>(m_Answer.items.data());
      XChangeProperty(m_Display, request.requestor, request.property,
                      XInternAtom(m_Display, m_Answer.type.c_str(), False), m_Answer.format,
                      PropModeReplace, data, m_Answer.count);
      m_Report.handed += m_Answer.bytes.size() + m_Answer.items.size() * (m_Answer.format / 8);
      // Said before the requestor is told, so that a test that reads the
      // report once its paste is done finds this request in it.
      m_Report.Write();
      Notify(request, request.property);
      return;
    }
    if (m_Mode == "whole")
    {
      // In the largest requests the server takes (made before the holder
      // was asked), appended.
      XChangeProperty(m_Display, request.requestor, request.property, m_Utf8, 8, PropModeReplace,
                      m_Buffer.data(), 0);
      for (unsigned long long put = 0; put < m_Bytes;)
      {
        const unsigned long long size =
          std::min<unsigned long long>(m_Buffer.size(), m_Bytes - put);
        XChangeProperty(m_Display, request.requestor, request.property, m_Utf8, 8, PropModeAppend,
                        m_Buffer.data(), static_cast<int>(size));
        put += size;
      }
      m_Report.handed += m_Bytes;
      m_Report.Write();
      Notify(request, request.property);
      return;
    }
    // In increments: INCR announces them, and each deletion of the
    // property asks for the next.
    g_RequestorGone = false;
    XSelectInput(m_Display, request.requestor, PropertyChangeMask | StructureNotifyMask);
    const long announced = static_cast<long>(m_Mode == "trickle" ? 1 : m_Announced);
    XChangeProperty(m_Display, request.requestor, request.property, m_Incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&announced), 1);
    m_Report.Write();
    Notify(request, request.property);
    m_Transfer = Transfer{request.requestor, request.property, 0, false, Clock::now()};
  }

  // The requestor deleted the property: it took the announcement or the
  // last piece and asks for the next.
  void Deleted(Window window, Atom property)
  {
    if (window != m_Transfer.requestor || property != m_Transfer.property)
      return;
    if (m_Transfer.active && Done())
    {
      // The empty piece after the last ends the transfer.
      XChangeProperty(m_Display, window, property, m_Utf8, 8, PropModeReplace, nullptr, 0);
      XFlush(m_Display);
      End();
      return;
    }
    m_Transfer.active = true;
    m_Transfer.next = m_Mode == "trickle" ? Clock::now() + m_Interval : Clock::now();
    m_Waiting = true;
  }

  bool Done() const { return m_Mode != "trickle" && m_Transfer.sent >= m_Bytes; }

  // Hands the next piece when it is asked for and its time has come.
  void Tick()
  {
    if (g_RequestorGone && m_Transfer.requestor != None)
    {
      End();
      return;
    }
    if (!m_Waiting || Clock::now() < m_Transfer.next)
      return;
    m_Waiting = false;
    const unsigned long long size =
      m_Mode == "trickle" ? 1 : std::min<unsigned long long>(m_Piece, m_Bytes - m_Transfer.sent);
    if (m_Buffer.size() < size)
      m_Buffer.assign(size, 'e');
    XChangeProperty(m_Display, m_Transfer.requestor, m_Transfer.property, m_Utf8, 8,
                    PropModeReplace, m_Buffer.data(), static_cast<int>(size));
    XSync(m_Display, False);
    if (g_RequestorGone)
    {
      End();
      return;
    }
    m_Transfer.sent += size;
    m_Report.handed += size;
    m_Report.Write();
  }

  void End()
  {
    if (m_Transfer.requestor != None)
      XSelectInput(m_Display, m_Transfer.requestor, NoEventMask);
    XSync(m_Display, False);
    g_RequestorGone = false;
    m_Transfer = Transfer{};
    m_Waiting = false;
    ++m_Report.ended;
    m_Report.Write();
  }

  Display* m_Display;
  Report& m_Report;
  std::string m_Mode;
  unsigned long long m_Bytes;
  unsigned long long m_Piece;
  unsigned long long m_Announced;
  std::chrono::milliseconds m_Interval;
  TypedAnswer m_Answer;
  Window m_Window = None;
  Atom m_Clipboard = None;
  Atom m_Utf8 = None;
  Atom m_Incr = None;
  Atom m_Targets = None;
  Transfer m_Transfer;
  bool m_Waiting = false;
  std::vector<unsigned char> m_Buffer;
};
}

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr,
                 "usage: %s <status file> trickle <ms> | flood <bytes> <piece> | "
                 "whole <bytes> | cut <announced> <bytes> | answer <type> <format> <hex>\n",
                 argv[0]);
    return 2;
  }
  Report report;
  report.file = argv[1];
  const std::string mode = argv[2];
  const auto number = [&](int at) {
    return at < argc ? std::strtoull(argv[at], nullptr, 10) : 0ull;
  };
  const bool answer = mode == "answer" && argc == 6;
  if ((mode != "trickle" && mode != "flood" && mode != "whole" && mode != "cut" && !answer) ||
      ((mode == "flood" || mode == "cut") && number(4) == 0))
  {
    std::fprintf(stderr, "unknown mode or missing size: %s\n", mode.c_str());
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display)
  {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler(&OnError);
  const auto made = [&]() -> Holder {
    if (mode == "answer")
      return Holder(display, report, mode, 0, 0, 0, 0,
                    AnswerOf(argv[3], static_cast<int>(number(4)), argv[5]));
    // A cut transfer hands its bytes in one piece, and announces more.
    if (mode == "cut")
      return Holder(display, report, mode, number(4), number(4), 0, number(3));
    return Holder(display, report, mode, number(3), number(4),
                  mode == "trickle" ? static_cast<int>(number(3)) : 0);
  };
  Holder holder = made();
  report.holding = holder.Holding();
  report.Write();
  if (!report.holding)
    return 1;
  holder.Run();
}
