/*
 * Checks the conversions between text and integers, and the escaping that makes text fit to show.
 * Most tests run a table of inputs against exact results. StrToInt and TryStrToInt are held to one
 * set of rules, the first throwing where the second returns false. Escaped is tried on chosen
 * texts, then swept over bytes and characters with Qt's character tables as judge, then given
 * length budgets, and last compared with what WriteEscaped puts in a file. No state passes from
 * one test to another.
 */
#include <gtest/gtest.h>

#include <QString>
#include <climits>
#include <cstdio>

#include "platform/system.h"

namespace {

struct Accepted {
  const char* text;
  int value;
};

TEST(StrToInt, AcceptsEachForm) {
  // Leading spaces are skipped, and a sign may stand before decimal digits. Hexadecimal starts
  // with $, x, X, 0x or 0X and is read as a 32-bit pattern, so $80000000 is INT_MIN and $FFFFFFFF
  // is -1. Leading zeros do not count towards overflow in either base.
  const Accepted cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"   9", 9},
      {"007", 7},
      {"-0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"+0002147483647", INT_MAX},
      {"$A", 10},
      {"xff", 255},
      {"Xff", 255},
      {"0x1f", 31},
      {"0X1F", 31},
      {"  $10", 16},
      {"$7FFFFFFF", INT_MAX},
      {"$80000000", INT_MIN},
      {"$FFFFFFFF", -1},
      {"$000000000001", 1},
      {"0x00000000FFFFFFFF", -1},
      {"0", 0},
  };
  for (const auto& c : cases) {
    // No case expects 12345, so a conversion that returned true without storing a result would
    // fail the comparison below.
    int value = 12345;
    EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
}

TEST(StrToInt, RejectsEverythingElse) {
  // Each text is a near miss of an accepted form: a space after the digits, a tab before them, a
  // sign before a hexadecimal prefix, two zeros before the x. Decimal fails one step past either
  // end of int, while hexadecimal fails from $100000000, the first value that needs 33 bits.
  const char* cases[] = {
      "",
      " ",
      "row",
      "ro",
      "r",
      "3 ",
      "3a",
      "a3",
      "+",
      "-",
      "+-3",
      "--3",
      " - 3",
      "\t3",
      "2147483648",
      "-2147483649",
      "99999999999999999999",
      "$",
      "0x",
      "x",
      "$100000000",
      "-$5",
      "+0x5",
      "$G",
      "0x-1",
      "00x10",
      "1e3",
      "3.0",
      "٣",
      "\xEF\xBC\x93",  // a full-width digit three
  };
  for (const char* text : cases) {
    int value = 12345;
    EXPECT_FALSE(TryStrToInt(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 12345) << "a failed conversion leaves the value alone: " << text;
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
  }
}

TEST(StrToInt, ErrorMessageQuotesTheTextAsItIs) {
  // The message must carry the text raw: an empty text leaves two quotes side by side, and markup,
  // a quote or a line break goes in unchanged.
  const char* cases[] = {"ro", "", "<b>9</b>", "'", "a\nb"};
  for (const char* text : cases) {
    try {
      StrToInt(text);
      // Without this line a call that returned normally would let the case pass. It records the
      // failure and the loop goes on to the next text.
      ADD_FAILURE() << "no error for " << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "'" + String(text) + "' is not a valid integer value");
    }
  }
}

TEST(StrToInt, LongTextIsRejectedInLinearTime) {
  // With a million characters, work that grew with the square of the length would take about 10^12
  // steps and stall the run.
  const String digits(1'000'000, '1');
  EXPECT_THROW(StrToInt(digits), EConvertError);
  // Length alone must not count as overflow: after a million zeros the value is still 5, in
  // decimal and, with the $ in front, in hexadecimal.
  const String zeros = String(1'000'000, '0') + "5";
  EXPECT_EQ(StrToInt(zeros), 5);
  EXPECT_EQ(StrToInt("$" + zeros), 5);
}

struct ShownCase {
  String text, shown;
};

TEST(Escaped, ShowsEveryCharacterATerminalOrALayoutWouldObeyAsAnEscape) {
  const ShownCase cases[] = {
      {"rowguide", "rowguide"},
      {"", ""},
      // Letters of any script, and characters beside the obeyed ranges, stay.
      {"\u00e9\u4e2d\u05e9\u0645\U0001f600", "\u00e9\u4e2d\u05e9\u0645\U0001f600"},
      {"\u00ac\u2010\u2030\u206f\u2070\ufffd", "\u00ac\u2010\u2030\\u{206f}\u2070\ufffd"},
      // Controls below 0x80, the delete among them.
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {String("a\0b\n\t\r\x7f", 7), "a\\x00b\\x0a\\x09\\x0d\\x7f"},
      // C1 controls, written in UTF-8.
      {"\u0085\u009b\u009f", "\\u{85}\\u{9b}\\u{9f}"},
      // Bytes that are no UTF-8: lone, cut short, over-long, surrogates, past U+10FFFF.
      {"a\x9b"
       "2J",
       "a\\x9b2J"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"ab\xc3", "ab\\xc3"},
      {"\xe4\xb8"
       "x",
       "\\xe4\\xb8x"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // Direction overrides, embeddings, isolates and marks.
      {"txt.\u202eexe", "txt.\\u{202e}exe"},
      {"\u202a\u202b\u202c\u202d", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
      {"\u200e\u200f\u061c", "\\u{200e}\\u{200f}\\u{61c}"},
      // Line and paragraph separators, invisible and zero-width characters, tags.
      {"1\u20282\u20293", "1\\u{2028}2\\u{2029}3"},
      {"\u00ad\u200b\u200d\u2060\ufeff\ufff9", "\\u{ad}\\u{200b}\\u{200d}\\u{2060}\\u{feff}\\u{fff9}"},
      {"\u0600\u06dd\u180e\U00013439\U0001d173", "\\u{600}\\u{6dd}\\u{180e}\\u{13439}\\u{1d173}"},
      {"\U000e0001\U000e0041\U000e007f", "\\u{e0001}\\u{e0041}\\u{e007f}"},
      // An escape typed in the text reads as typed.
      {"\\x1b\\u{202e}", "\\x1b\\u{202e}"},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(Escaped(c.text), c.shown) << c.shown;
}

// Whatever the bytes, and whatever the character, what is shown is UTF-8 with
// nothing the toolkit's character tables call a control, format or separator.
TEST(Escaped, EveryTextOfOneOrTwoBytesAndEveryCharacterShowsAsUtf8WithNothingToObey) {
  const auto obeyed_or_no_utf8 = [](const String& shown) {
    const QString text = QString::fromStdString(shown);
    // Qt decodes invalid UTF-8 to U+FFFD, so a stray byte does not survive the round trip: 0xff
    // would come back as ef bf bd.
    if (text.toStdString() != shown) return true;
    // Whole code points are needed here, since a character past U+FFFF is two surrogates in a
    // QString and its category would be missed.
    for (const char32_t c : text.toStdU32String())
      if (QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format ||
          QChar::category(c) == QChar::Separator_Line || QChar::category(c) == QChar::Separator_Paragraph)
        return true;
    return false;
  };
  // Counts failures over both sweeps. Only the first four are reported one by one, which keeps a
  // broad failure from flooding the log; the check at the end catches the rest.
  int bad = 0;
  for (int first = 0; first < 256; ++first)
    for (int second = -1; second < 256; ++second) {
      String text(1, static_cast<char>(first));
      // A second value of -1 stands for the text of one byte, so each first byte is tried alone
      // and then with all 256 followers.
      if (second >= 0) text += static_cast<char>(second);
      if (obeyed_or_no_utf8(Escaped(text)) && ++bad < 5) ADD_FAILURE() << first << " " << second;
    }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form; the table above covers their
    // bytes.
    if (c >= 0xD800 && c < 0xE000) continue;
    if (obeyed_or_no_utf8(Escaped(QString::fromUcs4(&c, 1).toStdString())) && ++bad < 5)
      ADD_FAILURE() << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(bad, 0);
}

TEST(Escaped, ALongTextKeepsItsStartAndEndAroundAnEllipsisAndNeverCutsAnEscape) {
  // The budget counts characters as shown, not bytes, and the ellipsis comes on top of it. Each
  // side gets half: 10 gives "begin" and "55end". An escape such as \x1b takes four places, so a
  // half of 5 holds one, while a budget of 7 leaves halves of 3 that hold none and only the
  // ellipsis remains.
  const struct {
    String text;
    std::size_t budget;
    String shown;
  } cases[] = {
      {String(kShownInALine, 'a'), kShownInALine, String(kShownInALine, 'a')},
      {String(kShownInALine + 1, 'a'), kShownInALine, String(2048, 'a') + "\u2026" + String(2048, 'a')},
      {"begin" + String(500, '5') + "end", 10, "begin\u202655end"},
      {String(100, '\x1b'), 10, "\\x1b\u2026\\x1b"},
      {String(100, '\x1b'), 7, "\u2026"},
      {"ab", 1, "\u2026"},
      {"a", 1, "a"},
      {"\u4e2d\u4e2d\u4e2d\u4e2d\u4e2d", 4, "\u4e2d\u4e2d\u2026\u4e2d\u4e2d"},
      {"\xff\xff\xff", 9, "\\xff\u2026\\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.text, c.budget), c.shown) << c.shown.substr(0, 20);
}

TEST(Escaped, WrittenToAFileAsItIsReturned) {
  for (const String& text : {String("a\x1b[2J\u202e\xff"), String(10000, 'w')}) {
    // The stream is given one byte less than the array, so the last byte stays zero and the buffer
    // can be read as a C string. The 10000 letters would not fit, so that case passes only if the
    // text is shortened.
    char buffer[8192] = {};
    std::FILE* to = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(to, nullptr);
    WriteEscaped(to, text);
    // Closing flushes the stream; before that the buffer may not hold the output yet.
    std::fclose(to);
    EXPECT_EQ(String(buffer), Escaped(text));
  }
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(214), "214");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  // INT_MIN has no positive counterpart in int, so negating it before printing would overflow.
  EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
}

}  // namespace
