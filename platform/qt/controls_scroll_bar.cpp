#include <QApplication>
#include <QPaintEvent>
#include <QStyle>
#include <algorithm>

#include "platform/qt/native.h"

namespace {

QScrollBar* Bar(NativeWidget* w) { return static_cast<QScrollBar*>(Q(w)); }

// The bar's own repaints at a press and a release wait for the window's next
// paint, so that a step paints the window once (docs/developers.md).
class ScrollBarWidget final : public QScrollBar {
 public:
  explicit ScrollBarWidget(Qt::Orientation orientation) : QScrollBar(orientation) { MakeOpaqueOverParent(this); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    PaintParentUnder(this, e->region());
    QScrollBar::paintEvent(e);
  }
  // The bar a click gave the focus keeps the arrows until Escape.
  void keyPressEvent(QKeyEvent* e) override {
    if (!EscapeHandsKeysToWindow(this, e)) QScrollBar::keyPressEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    Deferred([&] { QScrollBar::mousePressEvent(e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Deferred([&] { QScrollBar::mouseReleaseEvent(e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Deferred([&] { QScrollBar::mouseMoveEvent(e); });
  }

 private:
  // While its updates are off, the bar's repaints do nothing; turning them
  // on again asks for the bar to be painted with the window's next paint.
  template <class Handler>
  void Deferred(Handler&& handle) {
    if (!updatesEnabled()) return handle();
    setUpdatesEnabled(false);
    struct Resume {
      QWidget* bar;
      ~Resume() { bar->setUpdatesEnabled(true); }
    } resume{this};
    handle();
  }
};

}  // namespace

TScrollBar::TScrollBar(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), kind_(p.Kind) {
  accessible_name_ = p.AccessibleName;
  auto* bar = new ScrollBarWidget(p.Kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
  bar->setFocusPolicy(Qt::ClickFocus);
  bar->setRange(p.Min, p.Max);
  bar->setValue(std::clamp(p.Position, p.Min, p.Max));
  bar->setSingleStep(std::max(p.SmallChange, 1));
  bar->setPageStep(std::max(p.LargeChange, 1));
  AttachNative(N(bar));
  // Connected only now: loading the stored position runs no handler.
  OnChange = p.OnChange;
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int) { FireEvent(OnChange, this); });
}

int TScrollBar::GetPosition() const { return Bar(Native())->value(); }
void TScrollBar::SetPosition(int v) { Bar(Native())->setValue(v); }
int TScrollBar::GetMax() const { return Bar(Native())->maximum(); }

int TScrollBar::StandardThickness() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TScrollBar::CreateWnd() {
  // The toolkit's own scroll bar speaks to a screen reader; naming it any
  // earlier would wake the accessibility bridge while the form is still made.
  Bar(Native())->setAccessibleName(QString::fromStdString(accessible_name_));
  if (kind_ != sbVertical) return;
  const int t = StandardThickness();
  SetBounds(left_ + width_ - t, top_, t, height_);
}
