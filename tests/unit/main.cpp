/*
 * Runs the tests after initialising the application, on the offscreen platform unless the
 * environment names another.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
