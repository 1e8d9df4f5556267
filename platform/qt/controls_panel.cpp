#include <QFontMetricsF>
#include <QMouseEvent>
#include <QStaticText>

#include "platform/qt/native.h"

namespace {

class PanelWidget final : public QWidget, public FacePainter {
 public:
  explicit PanelWidget(TPanel* panel) : panel_(panel) {
    setFocusPolicy(Qt::NoFocus);
    // It fills its whole rectangle, so what it covers is never painted: the
    // parked dividers under the last one, and the window's face under them.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Guarded(
        [&] {
          QPainter p(this);
          Paint(p);
        },
        Report::StandardError);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (rect().contains(e->position().toPoint())) FireEvent(panel_->OnClick, panel_);
  }

 public:
  void PaintFace(QPainter& p, const QRegion& region) override {
    p.setClipRegion(region);
    Paint(p);
  }

 private:
  void Paint(QPainter& p) {
    p.setFont(font());
    const int w = width(), h = height();
    p.fillRect(rect(), ToQColor(panel_->Color));
    if (panel_->BevelOuter == bvRaised && w > 0 && h > 0) {
      const QColor light = ToQColor(clBtnHighlight);
      const QColor dark = ToQColor(clBtnShadow);
      p.fillRect(0, 0, w, 1, light);
      p.fillRect(0, 0, 1, h, light);
      p.fillRect(w - 1, 0, 1, h, dark);  // the top-right and bottom-left corners are dark
      p.fillRect(0, h - 1, w, 1, dark);
    }
    if (!panel_->Caption->empty()) {
      // Centred on the panel even where it is wider than the panel: a one-pixel
      // line shows only the text's middle column. Laid out once, since a line
      // is painted again with every step of the extent.
      if (caption_.text().isEmpty()) {
        caption_.setTextFormat(Qt::PlainText);
        caption_.setText(QString::fromStdString(panel_->Caption));
      }
      const QFontMetricsF metrics(font());
      const qreal text_width = metrics.horizontalAdvance(caption_.text());
      p.setPen(ToQColor(clWindowText));
      p.drawStaticText(QPointF((w - text_width) / 2, (h - metrics.height()) / 2), caption_);
    }
    PaintGraphicChildren(panel_, p);
  }

  TPanel* panel_;
  bool pressed_ = false;
  QStaticText caption_;
};

}  // namespace

TPanel::TPanel(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height),
      OnClick(p.OnClick),
      caption_(p.Caption),
      color_(p.Color),
      bevel_(p.BevelOuter) {
  accessible_name_ = p.AccessibleName;
  AttachNative(N(new PanelWidget(this)));
}

void TPanel::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Q(Native())->update();
}
