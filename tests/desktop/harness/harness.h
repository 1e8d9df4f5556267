// Everything a desktop test needs: #include "harness/harness.h".
// Include <gtest/gtest.h> before it: these headers bring in Xlib, whose None
// and Bool macros break GoogleTest's headers if they come first.
#pragma once

#include "harness/app.h"
#include "harness/image.h"
#include "harness/input.h"
#include "harness/query.h"
#include "harness/types.h"
#include "harness/wait.h"
#include "harness/xsession.h"
