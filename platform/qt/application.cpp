#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QThreadPool>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "platform/qt/native.h"

TApplication* Application = [] {
  static TApplication application;
  return &application;
}();

namespace {

String ProgramFile() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "Project1";
  return String(path, static_cast<std::size_t>(n));
}

// Ends the program at once: also from inside the toolkit's start, where
// nothing may be left to clean up.
[[noreturn]] void NoDisplay(const String& why) {
  std::fprintf(stderr, "%s: %s. It needs an X display: an X11 session, or XWayland in a Wayland session.\n",
               Application->Title.c_str(), why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The launcher's start-up notification. Qt would take it out of the
// environment while it starts, beside the thread that loads the font
// configuration and reads the environment; it is taken here first, and the
// launch feedback is ended here once the window shows.
String startup_id;

// One layout pixel is one screen pixel on every screen, and the windows live
// on X11 (in a Wayland session through XWayland): shapes, placement and
// pointer warps need it. Every change to the environment happens here,
// before a second thread exists.
void PrepareEnvironment() {
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  // Every screen is 96 dpi to these programs, at start and when the desktop
  // changes it later: the style sizes scroll-bar and drop-down arrows and the
  // error box's text by the screen's dpi, which the xcb platform takes from
  // the Xft.dpi resource and from the settings daemon's Xft/DPI.
  setenv("QT_FONT_DPI", "96", 1);
  if (const char* id = getenv("DESKTOP_STARTUP_ID")) startup_id = id;
  unsetenv("DESKTOP_STARTUP_ID");
  // A desktop that asks Qt for Wayland gets X11 all the same; only the
  // headless platforms the tests run on are kept.
  const String platform = getenv("QT_QPA_PLATFORM") != nullptr ? getenv("QT_QPA_PLATFORM") : "";
  if (platform == "offscreen" || platform == "minimal") return;
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') NoDisplay("DISPLAY is not set");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Qt's messages while it starts are held back: a display it cannot reach
// ends in Qt's abort, and the user is told so in one line instead. Its one
// connection is the only one: no check of our own opens the display first,
// so the display cannot go away between a check and Qt's start.
struct HeldMessage {
  QtMsgType type;
  String category;
  QString text;
};
std::mutex held_lock;
std::vector<HeldMessage> held;
QtMessageHandler passed_on = nullptr;

void ReleaseHeldMessages() {
  const std::lock_guard lock(held_lock);
  for (const HeldMessage& m : held)
    passed_on(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  held.clear();
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    const std::lock_guard lock(held_lock);
    held.push_back({type, context.category != nullptr ? context.category : "", text});
    return;
  }
  // Qt could not connect, or the display went away while Qt was setting up
  // its connection: asked once more, after the fact, only to say which.
  bool unreachable = false;
  {
    const std::lock_guard lock(held_lock);
    for (const HeldMessage& m : held) unreachable |= m.text.contains(QLatin1String("could not connect to display"));
  }
  const char* display = getenv("DISPLAY");
  if (!unreachable && display != nullptr) {
    xcb_connection_t* again = xcb_connect(display, nullptr);
    unreachable = xcb_connection_has_error(again) != 0;
    xcb_disconnect(again);
  }
  if (unreachable) NoDisplay("cannot open the X display \"" + String(display != nullptr ? display : "") + "\"");
  ReleaseHeldMessages();
  std::fprintf(stderr, "%s: the window system could not be started: %s\n", Application->Title.c_str(),
               text.section('\n', 0, 0).toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

// The start-up notification's end, as the desktop's launcher expects it:
// "remove: ID=<id>" to the root window, in pieces of 20 bytes.
void EndLaunchFeedback() {
  if (startup_id.empty()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  String quoted;  // a value with a space, quote or backslash goes in quotes, escaped
  const bool plain = startup_id.find_first_of(" \"\\") == String::npos;
  for (char ch : startup_id) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  const String message = "remove: ID=" + (plain ? startup_id : "\"" + quoted + "\"");
  const auto intern = [c](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  };
  const xcb_atom_t begin = intern("_NET_STARTUP_INFO_BEGIN"), more = intern("_NET_STARTUP_INFO");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::size_t length = message.size() + 1;  // with its terminating NUL
  for (std::size_t sent = 0; sent < length; sent += 20) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 8;
    e.window = root;
    e.type = sent == 0 ? begin : more;
    std::memcpy(e.data.data8, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
  }
  xcb_flush(c);
  startup_id.clear();
}

QApplication* qt_app = nullptr;

// The desktop's look, with the drop-down's arrow button narrow enough that a
// 39-pixel drop-down still shows its text.
class GuideStyle final : public QProxyStyle {
 public:
  GuideStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control == CC_ComboBox) {
      constexpr int kArrowWidth = 12, kFrame = 2;
      const QRect r = option->rect;
      switch (sub) {
        case SC_ComboBoxArrow:
          return visualRect(option->direction, r, QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
        case SC_ComboBoxEditField:
          return visualRect(option->direction, r,
                            QRect(r.left() + kFrame, r.top() + kFrame, r.width() - kArrowWidth - kFrame - 1,
                                  r.height() - 2 * kFrame));
        default: break;
      }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }
};

}  // namespace

String TitleFromFileName(const String& path) {
  String name = path.substr(path.find_last_of('/') == String::npos ? 0 : path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  if (dot != String::npos && dot > 0) name.erase(dot);
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
}

namespace {

// A character that would change the layout or the direction of the text
// around it: controls, line and paragraph separators, and the invisible
// format characters (bidirectional embeddings, overrides, isolates and marks,
// zero-width joiners and spaces, interlinear annotations ...).
bool Obeyed(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
  }
}

// How one character shows in the box: as itself, or as an escape that every
// face draws and that no character after it can run into ("\n", "\u{202E}").
QString Shown(char32_t c) {
  if (!Obeyed(c)) return QString::fromUcs4(&c, 1);
  switch (c) {
    case '\t': return QStringLiteral("\\t");
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    default: return "\\u{" + QString::number(c, 16).toUpper().rightJustified(4, '0') + "}";
  }
}

// The characters as shown, at most about `budget` of them: beyond that the
// start and the end, around an ellipsis. An escape is never cut.
QString ShownShortened(const std::u32string_view text, int budget) {
  std::vector<QString> shown;
  shown.reserve(text.size());
  qsizetype total = 0;
  for (char32_t c : text) total += shown.emplace_back(Shown(c)).size();
  if (total <= budget) {
    QString all;
    for (const QString& s : shown) all += s;
    return all;
  }
  const qsizetype half = budget / 2;
  QString head, tail;
  std::size_t first = 0, last = shown.size();
  while (first < shown.size() && head.size() + shown[first].size() <= half) head += shown[first++];
  while (last > first && tail.size() + shown[last - 1].size() <= half) tail.prepend(shown[--last]);
  return head + QChar(0x2026) + tail;
}

constexpr char32_t kFirstStrongIsolate = 0x2068, kPopDirectionalIsolate = 0x2069;

QString ErrorBoxQString(const String& message, int quoted_budget) {
  const std::u32string text = QString::fromStdString(message).toStdU32String();
  const std::size_t close = text.rfind(U'\'');
  if (text.empty() || text[0] != U'\'' || close == 0 || close == std::u32string::npos)
    return ShownShortened(text, 4 * quoted_budget) + '.';
  // The quoted text is set apart, so that whatever direction its letters run
  // the message around it reads as written.
  const std::u32string_view quoted = std::u32string_view(text).substr(1, close - 1);
  const std::u32string_view rest = std::u32string_view(text).substr(close + 1);
  return "'" + QString(QChar(kFirstStrongIsolate)) + ShownShortened(quoted, quoted_budget) +
         QChar(kPopDirectionalIsolate) + "'" + ShownShortened(rest, 4 * quoted_budget) + '.';
}

}  // namespace

String ErrorBoxText(const String& message, int quoted_budget) {
  return ErrorBoxQString(message, quoted_budget).toStdString();
}

namespace {

// The exception being handled, as the application's error display takes it.
Exception AsException(const std::exception_ptr& escaped) {
  try {
    std::rethrow_exception(escaped);
  } catch (const Exception& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Exception("Out of memory");
  } catch (const std::exception& e) {
    return Exception(e.what());
  } catch (...) {
    return Exception("Unknown exception");
  }
}

// Allocates nothing, so it works when memory has run out.
void WriteToStandardError(const std::exception_ptr& escaped) noexcept {
  const char* what = "Unknown exception";
  try {
    std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    what = "Out of memory";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "%s: %s\n", Application->Title.c_str(), what);
  std::fflush(stderr);
}

}  // namespace

void ReportEscapedException(Report how) noexcept {
  const std::exception_ptr escaped = std::current_exception();
  if (how == Report::Box) {
    try {
      Application->HandleException(AsException(escaped));
      return;
    } catch (...) {
      // The display failed as well (or OnException threw): the message still
      // reaches the user below.
    }
  }
  WriteToStandardError(escaped);
}

void FireEvent(const TNotifyEvent& handler, TObject* sender) {
  Guarded([&] {
    if (handler) handler(sender);
  });
}

void TApplication::FormNotCreated() noexcept {
  ReportEscapedException(Report::Box);
  exit_status_ = 1;
  terminated_ = true;
}

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  static String program = ProgramFile();
  Title = TitleFromFileName(program);
  PrepareEnvironment();
  // A write to an X server that has just gone away must fail with EPIPE,
  // which the toolkit reports and ends on, not kill the program by SIGPIPE
  // mid-write. Set before any thread starts: the disposition is the process's.
  signal(SIGPIPE, SIG_IGN);
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  // The font configuration takes about as long to load as Qt takes to start,
  // and the first text needs it: load it beside Qt, not after.
  std::thread fonts([] { FcInit(); });
  // The window's X class (WM_CLASS) is the program's file name, so window
  // lists tell the guides apart and match each to its desktop entry.
  QCoreApplication::setApplicationName(QString::fromStdString(program.substr(program.find_last_of('/') + 1)));
  passed_on = qInstallMessageHandler(HoldStartMessage);
  qt_app = new QApplication(argc, argv);
  qInstallMessageHandler(passed_on);
  ReleaseHeldMessages();
  fonts.join();
  QApplication::setStyle(new GuideStyle);
  // The paint engine shares a fill or picture of more than about a hundred
  // rows out among the global pool's threads, one per core, which then stay
  // parked. Our windows are small: one helper paints them as fast, and the
  // program holds one thread for it instead of one per core. It ends a tenth
  // of a second after its last fill, not half a minute later (the pool's
  // default), which would be a wake-up of an idle program.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(100);
  QApplication::setQuitOnLastWindowClosed(false);  // the main window's close ends the program
  // A steady text cursor: a blinking one would wake the program twice a
  // second for as long as the drop-down's field has the focus.
  QApplication::setCursorFlashTime(0);
}

void TApplication::AddForm(TForm* form) {
  if (MainForm != nullptr) return;
  MainForm = form;
  if (!form->Icon().Empty()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(form->Icon()).copy())));
}

int TApplication::Run() {
  if (MainForm == nullptr || terminated_) return exit_status_;
  MainForm->Show();
  EndLaunchFeedback();
  const int status = QApplication::exec();
  delete MainForm;
  MainForm = nullptr;
  return status;
}

void TApplication::Terminate() {
  terminated_ = true;
  QApplication::quit();
}

void TApplication::HandleException(const Exception& e) {
  if (OnException)
    OnException(this, e);
  else
    ShowException(e);
}

void TApplication::ShowException(const Exception& e) {
  QWidget* parent = MainForm != nullptr ? Q(MainForm->Native()) : nullptr;
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title), QString(), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // whatever the message holds, it is never markup
  // The box takes the text on one line as far as it can: wide characters
  // shorten the quoted text further, so that the message and the OK button
  // stay on the screen.
  const QScreen* screen = parent != nullptr && parent->screen() != nullptr ? parent->screen()
                                                                          : QGuiApplication::primaryScreen();
  const int room = screen != nullptr ? std::min(screen->availableGeometry().width() - 200, 900) : 600;
  const QFontMetrics metrics(box.font());
  QString text;
  for (int budget = kErrorBoxQuotedLength; budget >= 4; budget /= 2) {
    text = ErrorBoxQString(e.Message, budget);
    if (metrics.horizontalAdvance(text) <= room) break;
  }
  box.setText(text);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// --- desktop size and cursor -------------------------------------------------

int GetSystemMetrics(int index) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  const QSize desktop = screen->virtualSize();
  switch (index) {
    case SM_CXVIRTUALSCREEN: return desktop.width();
    case SM_CYVIRTUALSCREEN: return desktop.height();
    default: return 0;
  }
}

bool SetCursorPos(int x, int y) {
  QCursor::setPos(QGuiApplication::primaryScreen(), x, y);
  return true;
}

bool GetCursorPos(TPoint& point) {
  const QPoint at = QCursor::pos();
  point = {at.x(), at.y()};
  return true;
}
