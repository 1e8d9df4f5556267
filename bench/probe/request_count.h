#pragma once
// How many image requests one client sends the X server: PutImage, MIT-SHM's
// ShmPutImage, and CopyArea beside them. They are counted as the server
// takes them, through the RECORD extension, on a connection of the probe's
// own: no guess from what the window shows afterwards, and nothing the
// program has to be told about.
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <memory>
#include <string>

class ImageRequestCount {
 public:
  // Starts counting the requests of the client that made `window` (any of a
  // client's resources names it). Null, with the reason in *why, where the
  // server cannot record.
  static std::unique_ptr<ImageRequestCount> Start(Display* control, Window window, std::string* why);
  ~ImageRequestCount();

  // Counts what has been recorded so far, without waiting. Called between
  // steps, so that the server does not hold a whole sweep's images for us.
  void Pump();
  // Stops recording and counts the rest. False if the server never said it
  // had sent everything.
  bool Stop(int timeout_ms);

  long long put_image() const { return put_image_; }
  long long shm_put_image() const { return shm_put_image_; }
  long long copy_area() const { return copy_area_; }

 private:
  ImageRequestCount(Display* control, Display* data, XRecordContext context, int shm_major);
  static void Intercepted(XPointer self, XRecordInterceptData* data);
  bool PumpUntil(const bool& flag, int timeout_ms);

  Display* control_;
  Display* data_;
  XRecordContext context_;
  int shm_major_;
  bool started_ = false;
  bool ended_ = false;
  bool stopped_ = false;
  long long put_image_ = 0;
  long long shm_put_image_ = 0;
  long long copy_area_ = 0;
};
