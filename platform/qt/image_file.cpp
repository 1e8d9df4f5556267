#include "platform/image_file.h"

#include <QImage>

#include "platform/qt/native.h"

void SaveBitmapToPngFile(const TBitmap& bitmap, const String& path) {
  if (bitmap.Empty()) throw Exception("No picture to write to " + path);
  // PNG is built into the toolkit's image writer: no application object and
  // no display are needed.
  if (!ToQImage(bitmap).save(QString::fromStdString(path), "PNG")) throw Exception("Cannot write the PNG file " + path);
}
