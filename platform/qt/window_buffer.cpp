#include "platform/qt/window_buffer.h"

#include <QBackingStore>
#include <QRegion>
#include <QWidget>
#include <algorithm>

namespace {

qint64 Area(QSize size) { return qint64(size.width()) * size.height(); }

// The whole window is painted again, every control in it too: a window told
// to repaint leaves out the opaque controls that lie over it.
void RepaintEverything(QWidget* window) {
  window->update();
  for (QWidget* child : window->findChildren<QWidget*>())
    if (!child->isWindow() && child->isVisible()) child->update();
}

}  // namespace

// Where the window outgrows the room last made (or needs half of it or less),
// the buffer is made half as large again, never more than the largest window,
// so that growing a pixel at a time does not fault in a new buffer at every
// step (docs/developers.md, "Where speed leans on Qt's ways"). A buffer given
// new room holds nothing to rely on, so all of it is painted.
void WindowBuffer::Resized(QSize size) {
  QBackingStore* store = window_->backingStore();
  if (store == nullptr || size.isEmpty() || !window_->isVisible()) return;
  const qint64 needed = Area(size), room = Area(room_);
  if (needed <= room && 2 * needed > room) return;
  const qint64 wanted = std::min(needed * 3 / 2, std::max(Area(largest_), needed));
  room_ = QSize(size.width(), static_cast<int>(wanted / size.width()));
  store->resize(room_);
  RepaintEverything(window_);
}
