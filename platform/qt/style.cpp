/*
 * Draws widgets as Qt's Fusion style does, through a proxy that answers two questions itself,
 * where a combo box's arrow and text lie and how long a tool tip waits, and passes the others on.
 */
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <limits>

#include "platform/qt/native.h"

namespace {

class GuideStyle final : public QProxyStyle {
 public:
  // The proxy takes ownership of the Fusion style and deletes it with itself.
  GuideStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control == CC_ComboBox) {
      constexpr int kArrowWidth = 12, kFrame = 2;
      const QRect r = option->rect;
      switch (sub) {
        case SC_ComboBoxArrow:
          // QRect's right() is the last column inside, hence the + 1: in a box 100 wide from 0,
          // the arrow takes columns 88 to 99. visualRect mirrors this for right-to-left layouts.
          return visualRect(option->direction, r, QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
        case SC_ComboBoxEditField:
          // In the same box the text takes columns 2 to 86, leaving column 87 free before the
          // arrow.
          return visualRect(option->direction, r,
                            QRect(r.left() + kFrame, r.top() + kFrame, r.width() - kArrowWidth - kFrame - 1,
                                  r.height() - 2 * kFrame));
        // The frame and the popup list keep Fusion's own geometry.
        default: break;
      }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }

  // No control here has a tool tip: the toolkit's timer for one is set so far
  // off that it never wakes the program (docs/developers.md).
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return std::numeric_limits<int>::max();
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

QStyle* NewGuideStyle() { return new GuideStyle; }
