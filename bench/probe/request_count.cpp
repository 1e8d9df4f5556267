/*
 * Sets up an X RECORD context over two connections: the control connection creates, disables and
 * frees it, while the data connection carries the recorded requests. Start returns an object only
 * once the server has reported that recording began. From then on the counters move only while
 * Pump or Stop runs, since both process replies on the data connection and so call Intercepted.
 * Stop has to come before the final counts are read, because requests may still be on their way
 * until the end marker arrives.
 */
#include "request_count.h"

#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>
#include <poll.h>

#include <algorithm>

#include "clock.h"
#include "x_errors.h"

std::unique_ptr<ImageRequestCount> ImageRequestCount::Start(Display* control, Window window, std::string* why) {
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    *why = "the X server has no RECORD extension";
    return nullptr;
  }
  int shm_major = -1, first_event = 0, first_error = 0;
  // A major opcode fits in one byte, so -1 can never match a recorded request, and ShmPutImage
  // then simply stays at zero.
  if (!XQueryExtension(control, "MIT-SHM", &shm_major, &first_event, &first_error)) shm_major = -1;

  // CopyArea to PutImage is one range of core requests; the drawing
  // requests between them are read and left uncounted.
  XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  if (!ranges[0] || !ranges[1]) {
    *why = "out of memory";
    return nullptr;
  }
  ranges[0]->core_requests.first = X_CopyArea;
  ranges[0]->core_requests.last = X_PutImage;
  int range_count = 1;
  // An extension's major opcode is assigned by the server at run time, so this range can only be
  // filled in from the query above.
  if (shm_major >= 0) {
    ranges[1]->ext_requests.ext_major.first = static_cast<unsigned char>(shm_major);
    ranges[1]->ext_requests.ext_major.last = static_cast<unsigned char>(shm_major);
    ranges[1]->ext_requests.ext_minor.first = X_ShmPutImage;
    ranges[1]->ext_requests.ext_minor.last = X_ShmPutImage;
    range_count = 2;
  }
  XRecordClientSpec client = window;
  ClearXError();
  const XRecordContext context = XRecordCreateContext(control, 0, &client, 1, ranges, range_count);
  // Creating the context is asynchronous: the round trip brings back any error before LastXError
  // is read, and makes the context exist on the server before the second connection names it.
  XSync(control, False);
  XFree(ranges[0]);
  XFree(ranges[1]);
  if (!context || LastXError()) {
    *why = "the X server refused a recording context";
    return nullptr;
  }
  // The recorded requests come on a connection of their own, which does
  // nothing else while it records.
  Display* data = XOpenDisplay(DisplayString(control));
  if (!data) {
    XRecordFreeContext(control, context);
    *why = "cannot open a second connection for the recording";
    return nullptr;
  }
  // From here the object owns the data connection and the context, so the failure returns below
  // release both through its destructor.
  std::unique_ptr<ImageRequestCount> count(new ImageRequestCount(control, data, context, shm_major));
  if (!XRecordEnableContextAsync(data, context, Intercepted, reinterpret_cast<XPointer>(count.get()))) {
    *why = "the X server would not start recording";
    return nullptr;
  }
  // Nothing of the first step may be missed: wait until the server says it
  // records.
  if (!count->PumpUntil(count->started_, 2000)) {
    *why = "the recording did not start in 2 s";
    return nullptr;
  }
  return count;
}

ImageRequestCount::ImageRequestCount(Display* control, Display* data, XRecordContext context, int shm_major)
    : control_(control), data_(data), context_(context), shm_major_(shm_major) {}

ImageRequestCount::~ImageRequestCount() {
  if (!stopped_) Stop(1000);
  // Stopping comes first because it needs both the context and the data connection; the latter is
  // closed last.
  XRecordFreeContext(control_, context_);
  XSync(control_, False);
  XCloseDisplay(data_);
}

void ImageRequestCount::Intercepted(XPointer self, XRecordInterceptData* data) {
  auto& count = *reinterpret_cast<ImageRequestCount*>(self);
  if (data->category == XRecordStartOfData) {
    count.started_ = true;
  } else if (data->category == XRecordEndOfData) {
    count.ended_ = true;
  } else if (data->category == XRecordFromClient && data->data_len > 0) {
    // The first byte of a request is its major opcode; for an extension the second byte is the
    // minor one.
    const int major = data->data[0];
    if (major == X_PutImage)
      ++count.put_image_;
    else if (major == X_CopyArea)
      ++count.copy_area_;
    else if (major == count.shm_major_ && data->data[1] == X_ShmPutImage)
      ++count.shm_put_image_;
  }
  XRecordFreeData(data);
}

void ImageRequestCount::Pump() { XRecordProcessReplies(data_); }

bool ImageRequestCount::PumpUntil(const bool& flag, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    Pump();
    // The flag is a reference to a member that Intercepted sets during Pump, and it is tested
    // before the deadline, so even a zero timeout processes what has already arrived.
    if (flag) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(data_), POLLIN, 0};
    // Sleeps until data arrives, but at most 20 ms at a time: with 2000 ms left it waits 20, with
    // 7 left it waits 7.
    poll(&connection, 1, static_cast<int>(std::min<long long>(left, 20)));
  }
}

bool ImageRequestCount::Stop(int timeout_ms) {
  // A repeated call does not wait again; it reports whether the end marker has been seen by now.
  if (stopped_) return ended_;
  stopped_ = true;
  // After the disable the server sends what it still holds, then the end.
  XRecordDisableContext(control_, context_);
  XSync(control_, False);
  return PumpUntil(ended_, timeout_ms);
}
