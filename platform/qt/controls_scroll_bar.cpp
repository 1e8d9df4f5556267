#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "platform/qt/native.h"

namespace {

QScrollBar* Bar(NativeWidget* w) { return static_cast<QScrollBar*>(Q(w)); }

}  // namespace

TScrollBar::TScrollBar(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), kind_(p.Kind) {
  accessible_name_ = p.AccessibleName;
  auto* bar = new QScrollBar(p.Kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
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

int TScrollBar::StandardThickness() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TScrollBar::CreateWnd() {
  // The toolkit's own scroll bar speaks to a screen reader; naming it any
  // earlier would wake the accessibility bridge while the form is still made.
  Bar(Native())->setAccessibleName(QString::fromStdString(accessible_name_));
  if (kind_ != sbVertical) return;
  const int t = StandardThickness();
  SetBounds(left_ + width_ - t, top_, t, height_);
}
