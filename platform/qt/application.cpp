#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QThreadPool>
#include <csignal>

#include "platform/qt/accessibility.h"
#include "platform/qt/native.h"
#include "platform/qt/start.h"
#include "platform/qt/termination.h"

TApplication* Application = [] {
  static TApplication application;
  return &application;
}();

String TitleFromFileName(const String& path) {
  String name = path.substr(path.find_last_of('/') == String::npos ? 0 : path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  if (dot != String::npos && dot > 0) name.erase(dot);
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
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
  MakeRoomToRun();
  PrepareEnvironment();
  // A write to an X server that has just gone away must fail with EPIPE,
  // which the toolkit reports and ends on, not kill the program by SIGPIPE
  // mid-write. Set before any thread starts: the disposition is the process's.
  signal(SIGPIPE, SIG_IGN);
  StartToolkit(program);
  // The toolkit's own text (the error box's) in pixels, as a 96-dpi screen
  // shows its size in points: the desktop's dpi changes no text.
  QFont face = QApplication::font();
  if (face.pixelSize() <= 0 && face.pointSizeF() > 0) {
    face.setPixelSize(qRound(face.pointSizeF() * 96 / 72));
    QApplication::setFont(face);
  }
  InstallAccessibility();
  QApplication::setStyle(NewGuideStyle());
  // One painting helper, not one parked thread per core, gone a tenth of a
  // second after its last fill so it never wakes an idle program
  // (docs/developers.md).
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(100);
  // No pixmap cache, whose flush timer would wake an idle program; our few
  // small controls draw as fast without it (docs/developers.md).
  QPixmapCache::setCacheLimit(0);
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
  CloseOnTermination(MainForm);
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
