#include <QFontMetrics>
#include <algorithm>

#include "platform/qt/native.h"

// Images and labels have no window of their own: their parent paints them.

TImage::TImage(const Props& p)
    : TGraphicControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), picture_(p.Picture) {}

void TImage::Paint(NativePainter* painter) const {
  if (picture_.Empty()) return;
  const int w = std::min(width_, picture_.Width()), h = std::min(height_, picture_.Height());
  Q(painter)->drawImage(QPoint(left_, top_), ToQImage(picture_), QRect(0, 0, w, h));
}

// The picture is drawn from the top-left: where that stays, what the image
// already shows stays too, and only what it gained or gave up is painted.
void TImage::BoundsChanged(const TRect& old) {
  if (old.Left != left_ || old.Top != top_ || parent_ == nullptr || parent_->Native() == nullptr)
    return TGraphicControl::BoundsChanged(old);
  const QRegion before(QRect(old.Left, old.Top, old.Right - old.Left, old.Bottom - old.Top));
  Q(parent_->Native())->update(before.xored(QRegion(QRect(left_, top_, width_, height_))));
}

TLabel::TLabel(const Props& p)
    : TGraphicControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height),
      caption_(p.Caption),
      color_(p.Color),
      transparent_(p.Transparent),
      autosize_(p.AutoSize),
      min_width_(p.MinWidth),
      font_(p.Font) {
  accessible_name_ = p.AccessibleName;
  FitToText();
}

void TLabel::SetCaption(String text) {
  caption_ = std::move(text);
  FitToText();
  Invalidate();
}

void TLabel::FitToText() {
  if (!autosize_) return;
  const QFontMetrics metrics(ToQFont(font_));
  const int text_width = metrics.horizontalAdvance(QString::fromStdString(caption_));
  SetBounds(left_, top_, std::max(text_width, min_width_), metrics.height());
}

void TLabel::Paint(NativePainter* native) const {
  QPainter& p = *Q(native);
  const QRect r(left_, top_, width_, height_);
  if (!transparent_) p.fillRect(r, ToQColor(color_));
  p.setFont(ToQFont(font_));
  p.setPen(ToQColor(font_.Color));
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(caption_));
}
