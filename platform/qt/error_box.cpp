#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <string_view>
#include <vector>

#include "platform/qt/native.h"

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
