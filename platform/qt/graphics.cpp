/*
 * Turns the program's colours, fonts and pictures into the toolkit's types for the painting code.
 * System colours are looked up in the application's palette at each call, so nothing here caches
 * them.
 */
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>

#include "platform/qt/native.h"

TBitmap::TBitmap(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  // Format_RGB32 expects the top byte to be 0xFF, so 0x00123456 is stored as 0xFF123456.
  for (auto& p : pixels_) p |= 0xFF000000u;
}

std::uint32_t ColorToRGB(TColor color) {
  if (!IsSystemColor(color)) return color;
  const QPalette palette = QApplication::palette();
  QPalette::ColorRole role = QPalette::Button;
  switch (color) {
    case clBtnFace: role = QPalette::Button; break;
    case clBtnHighlight: role = QPalette::Light; break;
    case clBtnShadow: role = QPalette::Dark; break;
    case clWindow: role = QPalette::Base; break;
    case clWindowText: role = QPalette::Text; break;
    case clWindowFrame: role = QPalette::Shadow; break;
    default: break;
  }
  // The active group is read even for an inactive window; the mask drops the alpha byte that rgb()
  // carries.
  return palette.color(QPalette::Active, role).rgb() & 0xFFFFFF;
}

QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToRGB(color)); }

QFont ToQFont(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  // A negative height is the characters' height in pixels, whatever the screen.
  f.setPixelSize(font.Height < 0 ? -font.Height : (font.Height > 0 ? font.Height : 11));
  return f;
}

int AddFontMemResource(const String& font_file) {
  const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromStdString(font_file));
  // The result is the number of families loaded, not the font's id, and 0 on failure.
  return id < 0 ? 0 : static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
}

// The image borrows the pixels without copying them, so they must outlive it; TForm takes a copy()
// for its icon.
QImage ToQImage(const TBitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(), bitmap.Width() * 4,
                QImage::Format_RGB32);
}
