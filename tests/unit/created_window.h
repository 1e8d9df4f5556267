#pragma once
// A program's window built and created as at start, not yet shown, with every
// exception that leaves a handler collected in `errors` instead of shown.
// Include it after naming the program's window class WindowUnderTest.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CreatedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->OnException = [this](TObject*, const Exception& e) { errors.push_back(e.Message); };
    form = std::make_unique<WindowUnderTest>();
    form->DoCreate();
  }
  void TearDown() override { Application->OnException = nullptr; }

  std::unique_ptr<WindowUnderTest> form;
  std::vector<String> errors;
};
