#include "platform/qt/window_buffer.h"

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/x11.h"

namespace {

qint64 Area(QSize size) { return qint64(size.width()) * size.height(); }

QImage* BufferImage(QBackingStore* store) {
  QPaintDevice* device = store->paintDevice();
  return device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// Whether the memory at `at` is mapped shared, as a buffer the X server
// reads from is. Such memory is no allocator's: the toolkit keeps it, and
// what it holds, for as long as the window fits in it.
bool InSharedMemory(const void* at) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  unsigned long long from = 0, to = 0;
  char permissions[5] = {};
  bool shared = false;
  while (std::fscanf(maps, "%llx-%llx %4s%*[^\n]", &from, &to, permissions) == 3) {
    if (address >= from && address < to) {
      shared = permissions[3] == 's';
      break;
    }
  }
  std::fclose(maps);
  return shared;
}

// The X server may still be reading what was last sent from the buffer; one
// round trip and it has read all of it.
void WaitForServer() {
  xcb_connection_t* c = XConnection();
  if (c != nullptr) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The buffer's rows start at new places when its width changes: each row
// that stays is moved to its new start, in the order that never writes over
// a row not yet moved.
void LayRowsOutAgain(std::uint8_t* bits, qsizetype old_stride, qsizetype new_stride, qsizetype row_bytes, int rows) {
  if (new_stride > old_stride) {
    for (int y = rows - 1; y > 0; --y)
      std::memmove(bits + y * new_stride, bits + y * old_stride, std::size_t(row_bytes));
  } else {
    for (int y = 1; y < rows; ++y) std::memmove(bits + y * new_stride, bits + y * old_stride, std::size_t(row_bytes));
  }
}

// Marks `region` of the window dirty for every control in it, not only for
// the window's own face: a window told to repaint leaves out the opaque
// controls that lie over it.
void MarkDirty(QWidget* window, const QRegion& region) {
  if (region.isEmpty()) return;
  window->update(region);
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (child->isWindow() || !child->isVisible()) continue;
    const QRegion mine = region.translated(-child->mapTo(window, QPoint())).intersected(child->rect());
    if (!mine.isEmpty()) child->update(mine);
  }
}

}  // namespace

// The toolkit keeps the window's buffer while the window needs more than
// half of it, and otherwise makes a new one of just the window's size and
// faults it all in: a window growing a pixel at a time would get a new
// buffer with every step. Wherever it would, the buffer is made half as
// large again as the window needs, never more than the largest window, so
// that the steps after it reuse that room. True where it made a new buffer.
bool WindowBuffer::MakeRoomFor(QSize size) {
  QBackingStore* store = window_->backingStore();
  const qint64 needed = Area(size), room = Area(room_);
  if (needed <= room && 2 * needed > room) return false;
  const qint64 wanted = std::min(needed * 3 / 2, std::max(Area(largest_), needed));
  room_ = QSize(size.width(), static_cast<int>(wanted / size.width()));
  store->resize(room_);
  asked_about_ = nullptr;
  return true;
}

// Whenever the buffer's size differs from the window's, the toolkit repaints
// the whole window and every control in it. The buffer is sized here
// instead. Where it stays in the same shared memory, the pixels that stay
// are already there (at most their rows move), and only what the window
// gained is painted, besides what the step itself changed: the lines that
// moved, the label, the scroll bar. Anywhere else the whole window is
// painted again, as the toolkit would.
void WindowBuffer::Resized(QSize size) {
  QBackingStore* store = window_->backingStore();
  if (store == nullptr || size.isEmpty()) return;
  QImage* image = BufferImage(store);
  const QSize before = store->size();
  if (!window_->isVisible() || image == nullptr || before.isEmpty() || image->size() != before) {
    // Unshown, the whole window is painted when it shows.
    if (MakeRoomFor(size) && window_->isVisible()) MarkDirty(window_, QRect(QPoint(), size));
    return;
  }
  if (before == size) return;
  const std::uint8_t* bits = image->constBits();
  const qsizetype old_stride = image->bytesPerLine();
  if (bits != asked_about_) {  // once for each new buffer
    asked_about_ = bits;
    shared_ = InSharedMemory(bits);
  }
  const bool carried = !MakeRoomFor(size) && shared_;
  store->resize(size);
  image = BufferImage(store);
  const QRect window(QPoint(), size);
  if (!carried || image == nullptr || image->constBits() != bits) {
    MarkDirty(window_, window);
    return;
  }
  const QRect kept = window.intersected(QRect(QPoint(), before));
  if (image->bytesPerLine() != old_stride) {
    WaitForServer();
    std::uint8_t* writable = image->bits();
    if (writable != bits) {  // the image was shared and copied: nothing stays
      MarkDirty(window_, window);
      return;
    }
    LayRowsOutAgain(writable, old_stride, image->bytesPerLine(), qsizetype(kept.width()) * image->depth() / 8,
                    kept.height());
  }
  MarkDirty(window_, QRegion(window).subtracted(kept));
}
