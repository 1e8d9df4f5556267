#include <cstdio>
#include <exception>
#include <new>

#include "platform/qt/native.h"

namespace {

// The exception being handled, as the application's error display takes it.
Exception AsException(const std::exception_ptr& escaped) {
  try {
    std::rethrow_exception(escaped);
  } catch (const Exception& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Exception("Out of memory");
  } catch (const std::exception& e) {
    return Exception(e.what());
  } catch (...) {
    return Exception("Unknown exception");
  }
}

// Allocates nothing, so it works when memory has run out.
void WriteToStandardError(const std::exception_ptr& escaped) noexcept {
  const char* what = "Unknown exception";
  try {
    std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    what = "Out of memory";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  WriteEscaped(stderr, Application->Title);
  std::fputs(": ", stderr);
  WriteEscaped(stderr, what);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void ReportEscapedException(Report how) noexcept {
  const std::exception_ptr escaped = std::current_exception();
  if (how == Report::Box) {
    try {
      Application->HandleException(AsException(escaped));
      return;
    } catch (...) {
      // The display failed as well (or OnException threw): the message still
      // reaches the user below.
    }
  }
  WriteToStandardError(escaped);
}

void FireEvent(const TNotifyEvent& handler, TObject* sender) {
  Guarded([&] {
    if (handler) handler(sender);
  });
}

void TApplication::HandleException(const Exception& e) {
  if (OnException)
    OnException(this, e);
  else
    ShowException(e);
}
