#pragma once
// A program's window built and created as at start, not yet shown, with every
// exception that leaves a handler collected in `errors` instead of shown.
// Include it after the program's unit1.h: TForm1 and Form1 are that program's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CreatedForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->OnException = [this](TObject*, const Exception& e) { errors.push_back(e.Message); };
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->DoCreate();
  }
  void TearDown() override {
    Application->OnException = nullptr;
    Form1 = nullptr;
  }

  std::unique_ptr<TForm1> form;
  std::vector<String> errors;
};
