#include <gtest/gtest.h>

#include "platform/forms.h"

namespace {

TEST(ApplicationTitle, FileNameWithoutFolderOrExtensionLowerCasedAfterTheFirstLetter) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/bin/rowguide", "rowguide"},
      {"ColGuide", "Colguide"},
      {"/opt/x/CENTREGRID.EXE", "Centregrid"},
      {"./lineGuide.bin", "lineguide"},
      {"/a.b/rowguide", "rowguide"},
      {"/x/row.guide.exe", "row.guide"},
      {"R", "R"},
      {"/x/.Hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleFromFileName(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, IsTheRunningProgramsName) { EXPECT_EQ(Application->Title, "unit_tests"); }

// The left-to-right mark every message opens with.
const String kLeftToRight = "\u200e";
// The start of a message with the quoted text as the box sets it apart: a
// first-strong isolate.
String Isolated(const String& quoted) { return kLeftToRight + "'\u2068" + quoted + "\u2069'"; }
const String kRest = " is not a valid integer value";

TEST(ErrorBox, AddsAFullStopAndShowsEveryCharacterThatWouldBeObeyedAsAnEscape) {
  const struct {
    String quoted, shown;
  } cases[] = {
      {"ro", "ro"},
      {"<b>x</b>&amp;", "<b>x</b>&amp;"},  // plain text, never markup
      {"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd"},
      {String("\0\x1b\x7f", 3), "\\x00\\x1b\\x7f"},
      // Bytes that are no UTF-8 show as they are, not as a replacement character.
      {"a\xff\xc3", "a\\xff\\xc3"},
      // Letters of any script stay as they are.
      {"\u00e9\u4e2d\u05e9\u0645", "\u00e9\u4e2d\u05e9\u0645"},
      // Line and paragraph separators, and the C1 controls with next line.
      {"1\u20282\u20293", "1\\u{2028}2\\u{2029}3"},
      {"\u0085\u009b", "\\u{85}\\u{9b}"},
      // Overrides, embeddings, isolates and direction marks.
      {"a\u202eb\u202dc\u202ad", "a\\u{202e}b\\u{202d}c\\u{202a}d"},
      {"\u202be\u202cf", "\\u{202b}e\\u{202c}f"},
      {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
      {"\u200e\u200f\u061c", "\\u{200e}\\u{200f}\\u{61c}"},
      // Zero-width characters, annotations and tags.
      {"\u200b\u200d\ufeff\ufff9", "\\u{200b}\\u{200d}\\u{feff}\\u{fff9}"},
      {"\U000e0041", "\\u{e0041}"},
      // An escape the user typed reads as typed; ours can't run into what follows.
      {"\\u2028", "\\u2028"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorBoxText("'" + c.quoted + "'" + kRest), Isolated(c.shown) + kRest + ".") << c.shown;
  // A message of another form is shown the same way, as a whole.
  EXPECT_EQ(ErrorBoxText("Out of memory"), kLeftToRight + "Out of memory.");
  EXPECT_EQ(ErrorBoxText("a\u202eb"), kLeftToRight + "a\\u{202e}b.");
  // A message in a right-to-left script reads left to right too.
  EXPECT_EQ(ErrorBoxText("\u05e9\u05dc\u05d5\u05dd"), kLeftToRight + "\u05e9\u05dc\u05d5\u05dd.");
}

// Every character of the shown text that the layout would obey, apart from
// the mark that opens it and the one isolate around the quoted text.
int ObeyedCharacters(const String& shown) {
  int n = 0;
  for (const char* obeyed : {"\n", "\r", "\u2028", "\u2029", "\u202e", "\u202d", "\u202a", "\u202b", "\u202c", "\u2066",
                             "\u2067", "\u200f", "\u200e"})
    for (auto at = shown.find(obeyed); at != String::npos; at = shown.find(obeyed, at + 1)) ++n;
  for (auto at = shown.find("\u2068"); at != String::npos; at = shown.find("\u2068", at + 1)) ++n;
  for (auto at = shown.find("\u2069"); at != String::npos; at = shown.find("\u2069", at + 1)) ++n;
  return n - 3;
}

TEST(ErrorBox, ALongTextKeepsItsStartAndEndAroundAnEllipsisAndTheWholeMessage) {
  auto repeat = [](const String& s, int n) {
    String out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    String quoted, shown;
  } cases[] = {
      {String(1000, 'x'), String(20, 'x') + "\u2026" + String(20, 'x')},
      {repeat("7 ", 16383) + "7", "7 7 7 7 7 7 7 7 7 7 \u2026 7 7 7 7 7 7 7 7 7 7"},
      {"begin" + String(500, '5') + "end", "begin" + String(15, '5') + "\u2026" + String(17, '5') + "end"},
      {repeat("\u4e2d", 100), repeat("\u4e2d", 20) + "\u2026" + repeat("\u4e2d", 20)},
      {String(40, 'y'), String(40, 'y')},  // 40 characters still show whole
      // Escapes count as they show, and are never cut.
      {repeat("\u2028", 1000), repeat("\\u{2028}", 2) + "\u2026" + repeat("\\u{2028}", 2)},
      {repeat("ab\n", 30), "ab\\x0aab\\x0aab\\x0aab\u2026ab\\x0aab\\x0aab\\x0a"},
  };
  for (const auto& c : cases) {
    const String shown = ErrorBoxText("'" + c.quoted + "'" + kRest);
    EXPECT_EQ(shown, Isolated(c.shown) + kRest + ".") << c.quoted.substr(0, 20);
    EXPECT_EQ(ObeyedCharacters(shown), 0);
  }
  // A shorter budget, which the box takes for very wide characters.
  EXPECT_EQ(ErrorBoxText("'" + String(100, 'W') + "'" + kRest, 10), Isolated("WWWWW\u2026WWWWW") + kRest + ".");
  const String unquoted = ErrorBoxText(String(100000, 'e'));
  EXPECT_EQ(unquoted, kLeftToRight + String(80, 'e') + "\u2026" + String(80, 'e') + ".");
}

// The budgets a narrow screen leaves: the quoted text down to its ellipsis,
// the words of the message whole.
TEST(ErrorBox, AShorterBudgetShortensOnlyTheQuotedText) {
  const String quoted = "'" + String(100, 'W') + "'";
  EXPECT_EQ(ErrorBoxText(quoted + kRest, 5), Isolated("WW\u2026WW") + kRest + ".");
  EXPECT_EQ(ErrorBoxText(quoted + kRest, 2), Isolated("W\u2026W") + kRest + ".");
  EXPECT_EQ(ErrorBoxText(quoted + kRest, 1), Isolated("\u2026") + kRest + ".");
  EXPECT_EQ(ErrorBoxText("'x'" + kRest, 1), Isolated("x") + kRest + ".");
  EXPECT_EQ(ErrorBoxText(String(150, 'e'), 2), kLeftToRight + String(150, 'e') + ".");
  EXPECT_EQ(ErrorBoxText(quoted + String(200, 'r'), 2),
            Isolated("W\u2026W") + String(80, 'r') + "\u2026" + String(80, 'r') + ".");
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
