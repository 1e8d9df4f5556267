/*
 * Puts text on the system clipboard and, where the platform keeps a separate mouse selection,
 * there as well.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void CopyToClipboard(const String& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString copied = QString::fromStdString(text);
  clipboard->setText(copied, QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->setText(copied, QClipboard::Selection);
}
