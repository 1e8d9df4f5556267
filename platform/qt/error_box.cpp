#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <string_view>

#include "platform/qt/native.h"

namespace {

constexpr char32_t kLeftToRightMark = 0x200E, kFirstStrongIsolate = 0x2068, kPopDirectionalIsolate = 0x2069;

// The message's own words (all of an unquoted message, or what follows the
// quoted text) are cut only beyond this, whatever room the box has: a narrow
// screen shortens the quoted text, never the words around it.
constexpr int kWordingLength = 4 * kErrorBoxQuotedLength;

QString ErrorBoxQString(const String& message, int quoted_budget) {
  const auto shown = [](std::string_view text, int budget) {
    return QString::fromStdString(Escaped(text, static_cast<std::size_t>(budget)));
  };
  // A strong left-to-right character first, so that a quoted Hebrew or Arabic
  // text cannot turn the whole message round (docs/developers.md).
  const QString left_to_right{QChar(kLeftToRightMark)};
  const std::size_t close = message.rfind('\'');
  if (message.empty() || message[0] != '\'' || close == 0 || close == String::npos)
    return left_to_right + shown(message, kWordingLength) + '.';
  // The quoted text is set apart, so that whatever direction its letters run
  // the message around it reads as written.
  const std::string_view quoted = std::string_view(message).substr(1, close - 1);
  const std::string_view rest = std::string_view(message).substr(close + 1);
  return left_to_right + "'" + QChar(kFirstStrongIsolate) + shown(quoted, quoted_budget) +
         QChar(kPopDirectionalIsolate) + "'" + shown(rest, kWordingLength) + '.';
}

// One OK button picture for every box, made again when the icon theme
// changes: a fresh icon for each box would leave about 2 KB behind in the
// toolkit's pixmap cache (docs/developers.md).
void ShareButtonIcon(QAbstractButton* button) {
  if (button == nullptr || button->icon().isNull()) return;  // the desktop's buttons show no pictures
  struct Kept {
    QString theme;
    QIcon icon;
  };
  static Kept* const kept = new Kept;  // never freed: no pixmap may go after the toolkit has
  if (kept->icon.isNull() || kept->theme != QIcon::themeName()) *kept = {QIcon::themeName(), button->icon()};
  button->setIcon(kept->icon);
}

// The widths at which the toolkit wraps a message box's text and beyond which
// the box grows no wider, on the screen it opens on (docs/developers.md).
struct BoxLimits {
  int wrap_beyond, widest;
};
BoxLimits Limits(const QMessageBox& box) {
  const QWidget* placed_by = box.parentWidget() != nullptr ? box.parentWidget() : &box;
  const QScreen* screen = placed_by->screen() != nullptr ? placed_by->screen() : QGuiApplication::primaryScreen();
  const int width = screen != nullptr ? screen->availableGeometry().width() : 1024;
  return {std::min(width / 2, 500), width <= 1024 ? width : std::min(width - 480, 1000)};
}

// Sets the message on one line: with the longest quoted text whose line
// fits within the width at which the toolkit would wrap it, or, where even
// the shortest does not (a narrow screen), within the widest box the toolkit
// allows. The label then keeps the line's width, so that the toolkit's
// wrapping cannot break it; a message too wide for any box is left to that
// wrapping.
void SetOneLineText(QMessageBox& box, const String& message) {
  QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  box.ensurePolished();
  const BoxLimits limits = Limits(box);
  const auto box_width = [&](const QString& text) {
    box.setText(text);
    if (label != nullptr) label->setWordWrap(false);
    box.layout()->activate();
    return box.layout()->totalMinimumSize().width();
  };
  QString one_line, shortest;
  for (int budget = kErrorBoxQuotedLength; budget >= 1; budget /= 2) {
    const QString text = ErrorBoxQString(message, budget);
    const int width = box_width(text);
    if (width <= limits.wrap_beyond) {
      one_line = text;
      break;
    }
    if (one_line.isEmpty() && width <= limits.widest) one_line = text;
    shortest = text;
  }
  box_width(one_line.isEmpty() ? shortest : one_line);
  if (label != nullptr && !one_line.isEmpty()) label->setMinimumWidth(label->sizeHint().width());
}

}  // namespace

String ErrorBoxText(const String& message, int quoted_budget) {
  return ErrorBoxQString(message, quoted_budget).toStdString();
}

void TApplication::ShowException(const Exception& e) {
  QWidget* parent = MainForm != nullptr ? Q(MainForm->Native()) : nullptr;
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title), QString(), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // whatever the message holds, it is never markup
  ShareButtonIcon(box.button(QMessageBox::Ok));
  SetOneLineText(box, e.Message);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
