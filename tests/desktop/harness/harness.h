// Everything a desktop test needs: #include "harness/harness.h".
// Include <gtest/gtest.h> before it: these headers bring in Xlib, whose None
// and Bool macros break GoogleTest's headers if they come first.
//
//   desk::XSession x;                         // Xvfb + openbox, private to this test
//   desk::App app = desk::Launch(x, ROWGUIDE_BINARY, {"--some-flag"});
//   Window w = app.WaitForWindow();
//   ASSERT_NE(w, None) << app.Describe();
//   const desk::Rect g = *desk::RootGeometry(x, w);
//   desk::Drag(x, {g.x + 5, g.y + 5}, {g.x + 105, g.y + 5});
//   ASSERT_TRUE(desk::WaitUntil([&] { return desk::RootGeometry(x, w)->x == g.x + 100; }));
//   desk::Screenshot(x).SavePng("/tmp/after-drag.png");
#pragma once

#include "harness/app.h"
#include "harness/clipboard.h"
#include "harness/image.h"
#include "harness/input.h"
#include "harness/query.h"
#include "harness/types.h"
#include "harness/wait.h"
#include "harness/xsession.h"
