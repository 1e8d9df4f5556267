#include <gtest/gtest.h>

#include "platform/forms.h"

namespace {

TEST(ApplicationTitle, FileNameWithoutFolderOrExtensionLowerCasedAfterTheFirstLetter) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/bin/rowguide", "rowguide"},   {"ColGuide", "Colguide"},        {"/opt/x/CENTREGRID.EXE", "Centregrid"},
      {"./lineGuide.bin", "lineguide"},    {"/a.b/rowguide", "rowguide"},   {"/x/row.guide.exe", "row.guide"},
      {"R", "R"},                          {"/x/.Hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleFromFileName(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, IsTheRunningProgramsName) { EXPECT_EQ(Application->Title, "unit_tests"); }

TEST(ErrorBox, AddsAFullStopAndShowsControlCharactersAsPictures) {
  const struct {
    String message, shown;
  } cases[] = {
      {"'ro' is not a valid integer value", "'ro' is not a valid integer value."},
      {"'<b>x</b>&amp;' is not a valid integer value", "'<b>x</b>&amp;' is not a valid integer value."},
      {"'a\nb\tc' x", "'a\u240Ab\u2409c' x."},
      {String("'\0\x1b\x7f' x", 7), "'\u2400\u241B\u2421' x."},
      {"'\u00e9\u4e2d' x", "'\u00e9\u4e2d' x."},  // other characters stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown);
}

TEST(ErrorDisplay, AnExceptionLeavingAHandlerIsShownAndTheProgramCarriesOn) {
  std::vector<String> shown;
  Application->OnException = [&](TObject*, const Exception& e) { shown.push_back(e.Message); };
  int after = 0;
  FireEvent([](TObject*) { StrToInt("row"); }, nullptr);
  FireEvent([](TObject*) { throw std::runtime_error("plain"); }, nullptr);
  FireEvent([&](TObject*) { ++after; }, nullptr);
  FireEvent(TNotifyEvent{}, nullptr);  // no handler: nothing happens
  Application->OnException = nullptr;
  EXPECT_EQ(shown, (std::vector<String>{"'row' is not a valid integer value", "plain"}));
  EXPECT_EQ(after, 1);
}

}  // namespace
