#include <QApplication>
#include <QFontMetrics>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fontconfig/fontconfig.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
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

[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr, "%s: %s. It needs an X display: an X11 session, or XWayland in a Wayland session.\n",
               Application->Title.c_str(), why);
  std::exit(1);
}

// One layout pixel is one screen pixel on every screen, and the windows live
// on X11 (in a Wayland session through XWayland): shapes, placement and
// pointer warps need it.
void PrepareEnvironment() {
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  unsetenv("QT_FONT_DPI");
  // A desktop that asks Qt for Wayland gets X11 all the same; only the
  // headless platforms the tests run on are kept.
  const String platform = getenv("QT_QPA_PLATFORM") != nullptr ? getenv("QT_QPA_PLATFORM") : "";
  if (platform == "offscreen" || platform == "minimal") return;
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') NoDisplay("DISPLAY is not set");
  // Qt would abort on a display it cannot reach; say so plainly instead.
  xcb_connection_t* probe = xcb_connect(display, nullptr);
  const bool reachable = xcb_connection_has_error(probe) == 0;
  xcb_disconnect(probe);
  if (!reachable) NoDisplay((String("cannot open the X display \"") + display + "\"").c_str());
  setenv("QT_QPA_PLATFORM", "xcb", 1);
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
  return "'" + QString(QChar(kFirstStrongIsolate)) + ShownShortened(quoted, quoted_budget) +
         QChar(kPopDirectionalIsolate) + "'" + ShownShortened(std::u32string_view(text).substr(close + 1), 4 * quoted_budget) +
         '.';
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
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  // The font configuration takes about as long to load as Qt takes to start,
  // and the first text needs it: load it beside Qt, not after.
  std::thread fonts([] { FcInit(); });
  qt_app = new QApplication(argc, argv);
  fonts.join();
  QApplication::setStyle(new GuideStyle);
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
